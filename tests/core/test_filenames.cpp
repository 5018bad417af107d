// File names between text and the file system's bytes: every byte string
// comes back as it was, valid UTF-8 reads as its text, and a name that is
// not UTF-8 still opens its file. What stands at a name: a device is no
// file of data. How a title names a file from the working folder.
#include "core/filenames.h"
#include "core/typednames.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/files.h"
#include "support/qtprinters.h"

TEST(FileNames, EveryByteStringComesBackAndUtf8ReadsAsText)
{
    struct Case {
        QByteArray bytes;
        bool utf8;
    } cases[] = {
        {"plain.dat", true},
        {"r\xC3\xA9sum\xC3\xA9.dat", true},
        {"\xF0\x9F\x98\x80 smile", true},         // outside the basic plane
        {"bad\xff\xfename.dat", false},
        {"\xC0\xAF overlong slash", false},
        {"\xED\xB3\xBF encoded surrogate", false}, // U+DCFF written as UTF-8
        {"cut \xE2\x82", false},
        {"\x80\x81\xBF lone continuations", false},
        {"\xF4\x90\x80\x80 past U+10FFFF", false},
    };
    for (const Case& c : cases) {
        const QString text = kro::decodeFileName(c.bytes);
        EXPECT_EQ(kro::encodeFileName(text), c.bytes) << c.bytes.toHex().constData();
        if (c.utf8)
            EXPECT_EQ(text, QString::fromUtf8(c.bytes));
        else
            EXPECT_NE(kro::encodeFileName(QString::fromUtf8(c.bytes)), c.bytes) << "the toolkit's own reading loses it";
    }
    // Two different names never read as the same text.
    EXPECT_NE(kro::decodeFileName(QByteArray("\xff")), kro::decodeFileName(QByteArray("\xfe")));
    EXPECT_NE(kro::decodeFileName(QByteArray("\xef\xbf\xbd")), kro::decodeFileName(QByteArray("\xff")));
}

TEST(FileNames, ANameThatIsNotUtf8OpensAndIsFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = kro::encodeFileName(dir.path()) + "/bad\xff\xfename.dat";
    kro::test::writeFileAtBytes(path, "1 2\n");

    const QString name = kro::decodeFileName(path);
    EXPECT_TRUE(kro::pathExists(name));
    EXPECT_FALSE(kro::isDirectory(name));
    EXPECT_TRUE(kro::isDirectory(dir.path()));
    struct stat st {};
    ASSERT_TRUE(kro::statPath(name, st));
    EXPECT_EQ(st.st_size, 4);
    const int in = kro::openForReading(name);
    ASSERT_GE(in, 0);
    char buffer[8] = {};
    EXPECT_EQ(::read(in, buffer, sizeof buffer), 4);
    ::close(in);
    EXPECT_FALSE(kro::pathExists(kro::decodeFileName(path + "x")));
}

// What is no file of data, whatever its name: a device (which may never
// end), a disk and a socket; a regular file, a FIFO (which ends when its
// writer does) and a folder are for other checks. The nodes are the test's
// own, made in its folder; they are never opened.
TEST(FileNames, DevicesAndSocketsAreNoFilesOfData)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    kro::test::writeFile(dir.filePath("data.dat"), "1 2\n");
    ASSERT_EQ(::mkfifo((folder + "/pipe").constData(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((folder + "/null").constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
        ASSERT_EQ(::mknod((folder + "/disk").constData(), S_IFBLK | 0600, makedev(240, 240)), 0);
    }
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = folder + "/socket";
    ASSERT_LT(std::size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const struct {
        const char* name;
        bool needsRoot;
        QString reason;
    } cases[] = {
        {"data.dat", false, QString()},
        {"pipe", false, QString()},
        {".", false, QString()},
        {"socket", false, QStringLiteral("it is a socket, not a file of data")},
        {"null", true, QStringLiteral("it is a device, not a file of data")},
        {"disk", true, QStringLiteral("it is a device, not a file of data")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root)
            continue;
        struct stat st {};
        ASSERT_TRUE(kro::statPath(dir.filePath(c.name), st));
        EXPECT_EQ(kro::notDataReason(st), c.reason);
    }
    ::close(sock);
    if (!root)
        GTEST_SKIP() << "device nodes are made only as root";
}

// What stands at a path where the program looks for a file of its own: a
// regular file, a link to one, nothing and a link to nothing are no
// obstacle; anything else is named for what it is, through a link too.
TEST(FileNames, WhatStandsAtAPathOtherThanARegularFileIsNamed)
{
    QTemporaryDir dir;
    const QString aside = dir.filePath("aside");
    const QString file = kro::test::writeFile(dir.filePath("plain"), "x");
    ASSERT_EQ(::symlink("plain", QFile::encodeName(dir.filePath("to-plain")).constData()), 0);
    ASSERT_EQ(::symlink("gone", QFile::encodeName(dir.filePath("to-nothing")).constData()), 0);
    for (const QString& name : {file, dir.filePath("to-plain"), dir.filePath("missing"), dir.filePath("to-nothing")})
        EXPECT_EQ(kro::notRegularFileKind(name), QString()) << name.toStdString();
    for (const kro::test::Standing standing : kro::test::kAllStandings) {
        const QString path = dir.filePath(QStringLiteral("s%1").arg(int(standing)));
        if (!kro::test::makeStanding(standing, path, aside))
            continue;  // a device, made by root alone
        EXPECT_EQ(kro::notRegularFileKind(path), QString::fromLatin1(kro::test::standingName(standing)));
    }
    ASSERT_EQ(::symlink(QFile::encodeName(aside).constData(), QFile::encodeName(dir.filePath("to-folder")).constData()),
              0);
    EXPECT_EQ(kro::notRegularFileKind(dir.filePath("to-folder")), "a symbolic link to a folder");
}

// A title names a file from the working folder: inside it by the path below
// it, next to it by climbing out, far from it by the whole path (which is
// then shorter). A name given relative to the folder is cleaned.
TEST(FileNames, ATitleNamesAFileFromTheWorkingFolder)
{
    const struct {
        const char* path;
        const char* folder;
        const char* shown;
    } cases[] = {
        {"/home/ann/work/run.dat", "/home/ann/work", "run.dat"},
        {"/home/ann/work/data/run 2.dat", "/home/ann/work", "data/run 2.dat"},
        {"/home/ann/work/./data//run.dat", "/home/ann/work/", "data/run.dat"},
        {"/home/ann/other/run.dat", "/home/ann/work", "../other/run.dat"},
        {"/tmp/run.dat", "/home/ann/work/a/b", "/tmp/run.dat"},
        {"/tmp/run.dat", "/", "tmp/run.dat"},
        {"./run.dat", "/home/ann/work", "run.dat"},
        {"data/../run.dat", "/home/ann/work", "run.dat"},
        {"../work/run.dat", "/home/ann/work", "run.dat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kro::nameInFolder(c.path, c.folder), QString::fromUtf8(c.shown)) << c.path << " from " << c.folder;
}
