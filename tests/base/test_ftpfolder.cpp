// Remote folders listed and files fetched over FTP, against a real
// pyftpdlib server on loopback and against peers that refuse or go silent.
#include "base/ftpfolder.h"
#include "support/files.h"
#include "support/webpeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

using kro::test::FtpServer;
using kro::test::readFile;
using kro::test::writeFile;

// One listing run to its end, with the batches it delivered.
struct Listed {
    std::vector<QList<DirEntry>> batches;
    FtpFolderListing::Failure failure = FtpFolderListing::NoFailure;
    QString error;

    QList<DirEntry> all() const
    {
        QList<DirEntry> out;
        for (const auto& b : batches)
            out += b;
        return out;
    }
    const DirEntry* find(const QString& name) const
    {
        for (const auto& b : batches)
            for (const DirEntry& e : b)
                if (e.name == name)
                    return &e;
        return nullptr;
    }
};

Listed list(const QString& url, int timeoutMs = 10000)
{
    Listed out;
    QObject context;
    FtpFolderListing listing(QUrl(url), timeoutMs);
    QObject::connect(&listing, &FtpFolderListing::entriesArrived, &context,
                     [&](const QList<DirEntry>& entries) { out.batches.push_back(entries); });
    listing.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return listing.isFinished(); }, 60000));
    listing.wait();
    QCoreApplication::processEvents();  // the batches still queued
    out.failure = listing.failure();
    out.error = listing.errorText();
    return out;
}

class FtpFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString base(const FtpServer& s, const QString& login = QString()) const { return s.address(QString(), login); }
    QTemporaryDir m_dir;
};

TEST_F(FtpFolderTest, AFolderListsItsEntriesWithKindSizeAndAwkwardNames)
{
    const QString blank = QStringLiteral("data file 1.dat");
    const QString letters = QString::fromUtf8("M\xC3\xBCller \xC3\x9F \xE6\x97\xA5.txt");
    writeFile(m_dir.filePath(blank), "12345");
    writeFile(m_dir.filePath(letters), "abc");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Sub dir/deeper")));
    writeFile(m_dir.filePath(QStringLiteral("Sub dir/inner.txt")), "inner");
    FtpServer server(m_dir.path());
    KRO_START_FTP_SERVER(server);

    const Listed root = list(base(server));
    ASSERT_EQ(root.failure, FtpFolderListing::NoFailure) << qPrintable(root.error);
    ASSERT_EQ(root.all().size(), 3);
    ASSERT_NE(root.find(blank), nullptr);
    EXPECT_TRUE(root.find(blank)->isFile);
    EXPECT_EQ(root.find(blank)->size, 5);
    EXPECT_TRUE(root.find(blank)->timeValid);
    ASSERT_NE(root.find(letters), nullptr);
    EXPECT_EQ(root.find(letters)->size, 3);
    ASSERT_NE(root.find("Sub dir"), nullptr);
    EXPECT_TRUE(root.find("Sub dir")->isDir);

    // A folder whose name has a blank, reached by its escaped address.
    const Listed sub = list(base(server) + QStringLiteral("Sub%20dir"));
    ASSERT_EQ(sub.failure, FtpFolderListing::NoFailure) << qPrintable(sub.error);
    std::set<QString> names;
    for (const DirEntry& e : sub.all())
        names.insert(e.name);
    EXPECT_EQ(names, (std::set<QString>{"deeper", "inner.txt"}));
}

TEST_F(FtpFolderTest, TenThousandEntriesArriveInBatchesAsTheyAreRead)
{
    for (int i = 0; i < 10000; ++i) {
        QFile f(m_dir.filePath(QStringLiteral("entry%1.dat").arg(i, 5, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FtpServer server(m_dir.path());
    KRO_START_FTP_SERVER(server);
    const Listed listed = list(base(server), 30000);
    ASSERT_EQ(listed.failure, FtpFolderListing::NoFailure) << qPrintable(listed.error);
    std::set<QString> names;
    for (const DirEntry& e : listed.all())
        names.insert(e.name);
    EXPECT_EQ(names.size(), 10000u);
    // Each delivery holds what one read gave: the first entries were there
    // long before the last.
    ASSERT_GT(listed.batches.size(), 10u);
    EXPECT_LT(listed.batches.front().size(), 1000);
}

TEST_F(FtpFolderTest, AUserLogsInAndAWrongPasswordIsRefused)
{
    writeFile(m_dir.filePath(QStringLiteral("private.dat")), "1 2\n");
    FtpServer server(m_dir.path(), QStringLiteral("kro"), QStringLiteral("s3cret"));
    KRO_START_FTP_SERVER(server);
    const Listed ok = list(base(server, QStringLiteral("kro:s3cret@")));
    ASSERT_EQ(ok.failure, FtpFolderListing::NoFailure) << qPrintable(ok.error);
    EXPECT_NE(ok.find("private.dat"), nullptr);

    for (const QString& login : {QStringLiteral("kro:wrong@"), QString()}) {
        SCOPED_TRACE(login.toStdString());
        const Listed refused = list(base(server, login));
        EXPECT_EQ(refused.failure, FtpFolderListing::LoginRefused) << qPrintable(refused.error);
        EXPECT_TRUE(refused.all().isEmpty());
        // The password never shows in the message.
        EXPECT_FALSE(refused.error.contains("wrong"));
    }
}

TEST_F(FtpFolderTest, MissingFoldersRefusedAndSilentServersEndWithTheirReason)
{
    writeFile(m_dir.filePath(QStringLiteral("plain.txt")), "x");
    FtpServer server(m_dir.path());
    KRO_START_FTP_SERVER(server);
    for (const QString& path : {QStringLiteral("missing"), QStringLiteral("plain.txt")}) {
        const Listed l = list(base(server) + path);
        EXPECT_EQ(l.failure, FtpFolderListing::NotFound) << qPrintable(l.error);
        EXPECT_TRUE(l.error.contains(path)) << qPrintable(l.error);
    }

    // Nobody listens on a port just freed.
    quint16 closed = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed = probe.serverPort();
    }
    EXPECT_EQ(list(QStringLiteral("ftp://127.0.0.1:%1/").arg(closed)).failure, FtpFolderListing::Refused);
    EXPECT_EQ(list(QStringLiteral("ftp://no-such-host.invalid/")).failure, FtpFolderListing::UnknownHost);

    // A server that takes the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const Listed quiet = list(QStringLiteral("ftp://127.0.0.1:%1/").arg(silent.serverPort()), 1000);
    EXPECT_EQ(quiet.failure, FtpFolderListing::TimedOut) << qPrintable(quiet.error);
}

} // namespace
