// The program's settings files as outside input: what the start's check
// finds in them, what it keeps aside or leaves out, and saving afterwards.
#include "core/settingsfile.h"

#include "core/savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "support/files.h"
#include "support/ordinaryuser.h"

namespace {

using kro::test::readFile;
using kro::test::writeFile;

// Bytes of a literal, NUL bytes and all.
template <std::size_t N>
QByteArray raw(const char (&bytes)[N])
{
    return QByteArray(bytes, qsizetype(N - 1));
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Files the toolkit's reader cannot take, or takes wrongly, and the fault
// each is named by.
struct Damaged {
    const char* name;
    QByteArray bytes;
    const char* fault;
};

const std::vector<Damaged>& damagedFiles()
{
    static const std::vector<Damaged> files = {
        {"a NUL byte", raw("[General]\neula=x\ntitle=a\0b\n"), "line 3 holds a NUL byte"},
        {"a line without =", "[General]\neula=x\njunk line\ntitle=T\n", "line 3 has no \"=\" (junk line)"},
        {"a # comment", "# mine\n[General]\neula=x\n", "line 1 has no \"=\" (# mine)"},
        {"a group that is not UTF-8", "[General]\neula=x\n[Gr\xe9]\ntitle=T\n",
         "the group name on line 3 is not UTF-8"},
        {"an unclosed group", "[General\neula=x\n", "the group on line 1 has no closing \"]\""},
        {"UTF-16 with its mark", raw("\xff\xfe[\0G\0]\0\n\0e\0=\0x\0\n\0"), "it is UTF-16 text, not UTF-8"},
        {"UTF-16 without a mark", raw("[\0G\0]\0\n\0e\0=\0x\0\n\0"), "it is UTF-16 text, not UTF-8"},
        {"a binary file", raw("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0"), "line 1 holds a NUL byte"},
        {"a binary file that starts with NUL bytes", raw("\0\0\0\x18" "ftypmp42\0\0\0\0mp42isom\0\0\x01\x02"),
         "line 1 holds a NUL byte"},
        {"a byte order mark and a line without =", "\xEF\xBB\xBF[General]\n\r\njunk\n", "line 3 has no \"=\" (junk)"},
        {"text after the last line break", "[General]\neula=x\njunk", "line 3 has no \"=\" (junk)"},
    };
    return files;
}

// Files the toolkit reads as their writer meant them: none is a fault.
const std::vector<std::pair<const char*, QByteArray>>& soundFiles()
{
    static const std::vector<std::pair<const char*, QByteArray>> files = {
        {"plain", "[General]\neula=x\ntitle=T\n"},
        {"empty", ""},
        {"blank lines and comments", "\n  ; a comment\n[General]\n\n\teula = x \n;last"},
        {"a continued line", "[General]\ntitle=abc\\\n  def\neula=x\n"},
        {"a continued line ending CR LF", "[General]\r\ntitle=abc\\\r\n  def\r\neula=x\r\n"},
        {"a quoted line break and semicolon", "[General]\ntitle=\"a\nb; c\"\neula=x\n"},
        {"an inline comment", "[General]\neula=x ; accepted\n"},
        {"old Mac line ends", "[General]\reula=x\rtitle=T\r"},
        {"words after a group", "[General] here\neula=x\n"},
        {"a key and a value that are not UTF-8", "[General]\nti\xfftle=T\xe9\n"},
        {"an empty key", "[General]\n=x\neula=x\n"},
        {"another group", "[General]\neula=x\n[Other]\na=1\n"},
    };
    return files;
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path() const { return m_dir.filePath("kro.conf"); }
    QStringList names() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

// What the toolkit's reader says of bytes: whether it finds them malformed.
bool toolkitFindsMalformed(const char* name, const QByteArray& bytes)
{
    static const QTemporaryDir folder;
    const QString file = writeFile(folder.filePath(QString::fromLatin1(name).replace(' ', '_') + ".ini"), bytes);
    const QSettings reader(file, QSettings::IniFormat);
    reader.allKeys();
    return reader.status() == QSettings::FormatError;
}

} // namespace

// The fault finder splits lines as the toolkit's reader does: it finds no
// fault where that reader reads the file whole, and where that reader
// finds the file malformed it names why.
TEST_F(SettingsFile, FaultsAreFoundWhereTheToolkitsReaderFailsAndNowhereElse)
{
    for (const auto& [name, bytes] : soundFiles()) {
        EXPECT_EQ(kro::settingsTextFault(bytes), QString()) << name;
        EXPECT_FALSE(toolkitFindsMalformed(name, bytes)) << name;
    }
    for (const Damaged& d : damagedFiles())
        EXPECT_EQ(kro::settingsTextFault(d.bytes), QString::fromUtf8(d.fault)) << d.name;
    // Those the toolkit itself refuses (the others it reads wrongly: a NUL
    // ends a text, a group that is not UTF-8 hides its keys).
    for (const char* refused : {"a line without =", "a # comment", "an unclosed group", "UTF-16 with its mark",
                                "a binary file", "a byte order mark and a line without ="})
        for (const Damaged& d : damagedFiles()) {
            if (QLatin1String(d.name) == QLatin1String(refused)) {
                EXPECT_TRUE(toolkitFindsMalformed(d.name, d.bytes)) << d.name;
            }
        }
}

// A file that cannot be read goes aside whole, under a name that says
// when; the notice names the file, the fault and where it went; settings
// are saved afterwards to a fresh file.
TEST_F(SettingsFile, AFileThatCannotBeReadIsKeptAsideAndSavingGoesOn)
{
    for (const Damaged& d : damagedFiles()) {
        SCOPED_TRACE(d.name);
        writeFile(path(), d.bytes);
        const kro::SettingsFileCheck check = kro::checkSettingsFile(path());
        EXPECT_EQ(check.fault, QString::fromUtf8(d.fault));
        EXPECT_TRUE(check.error.isEmpty()) << check.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path()));
        EXPECT_TRUE(QFileInfo(check.keptAs).fileName().startsWith("kro.conf.unused-")) << check.keptAs.toStdString();
        EXPECT_EQ(readFile(check.keptAs), d.bytes);
        EXPECT_EQ(check.notice(path()), QStringLiteral("Warning: The settings file\n%1\ncould not be read: %2.\n"
                                                       "It was kept as\n%3\nand the program goes on with fresh "
                                                       "settings.")
                                            .arg(path(), QString::fromUtf8(d.fault), check.keptAs));

        QString why;
        ASSERT_TRUE(kro::writeSettingsFile(path(), {{"eula", "Version 1"}}, &why)) << why.toStdString();
        EXPECT_EQ(QSettings(path(), QSettings::IniFormat).value("eula").toString(), "Version 1");
        EXPECT_TRUE(kro::checkSettingsFile(path()).notice(path()).isEmpty()) << "said once";
        QFile::remove(check.keptAs);
        QFile::remove(path());
    }
}

// The settings file is a link (to a file kept with the user's other
// files, also through a second link) whose file cannot be read whole: that
// file is kept aside beside itself, the link stays, and the settings are
// saved through it, so the file behind the link is the program's settings
// again. Where entries were left out, the file behind the link keeps the
// others. The notice says that a link was followed, and where the file
// went; the file as it was is never changed.
TEST_F(SettingsFile, OfALinkTheFileItNamesIsKeptAsideAndTheLinkStays)
{
    const QString linked = m_dir.filePath("dotfiles/kro.conf");
    const QString middle = m_dir.filePath("dotfiles/current.conf");
    const struct {
        const char* what;
        bool chain;
        QByteArray bytes;
        QByteArray left;  // what the file behind the link holds afterwards; empty: nothing yet
        const char* fault;
    } cases[] = {
        {"damaged", false, "[General]\neula=x\njunk line\n", QByteArray(), "line 3 has no \"=\" (junk line)"},
        {"damaged, through a chain", true, "[General]\neula=x\njunk line\n", QByteArray(),
         "line 3 has no \"=\" (junk line)"},
        {"a value too long", false, "[General]\neula=Version 1\ntitle=" + QByteArray(200, 'a') + "\n",
         "[General]\neula=Version 1\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(linked, c.bytes);
        ASSERT_TRUE(QFile::setPermissions(linked, QFile::ReadOwner | QFile::WriteOwner));
        if (c.chain) {
            ASSERT_EQ(::symlink("kro.conf", QFile::encodeName(middle).constData()), 0);
            ASSERT_EQ(::symlink("dotfiles/current.conf", QFile::encodeName(path()).constData()), 0);
        } else {
            ASSERT_EQ(::symlink("dotfiles/kro.conf", QFile::encodeName(path()).constData()), 0);
        }
        const kro::SettingsFileCheck check = kro::checkSettingsFile(path(), 100);
        EXPECT_TRUE(check.error.isEmpty()) << check.error.toStdString();
        EXPECT_EQ(QFileInfo(check.keptAs).dir(), QFileInfo(linked).dir()) << "beside the file it names";
        EXPECT_TRUE(QFileInfo(check.keptAs).fileName().startsWith("kro.conf.unused-")) << check.keptAs.toStdString();
        EXPECT_FALSE(QFileInfo(check.keptAs).isSymLink());
        EXPECT_EQ(readFile(check.keptAs), c.bytes);
        EXPECT_EQ(modeOf(check.keptAs), 0600);
        EXPECT_TRUE(QFileInfo(path()).isSymLink()) << "the link stays";
        if (c.chain) {
            EXPECT_TRUE(QFileInfo(middle).isSymLink());
        }
        if (c.left.isEmpty()) {
            // The program goes on with fresh settings, saved through the
            // link: a new file stands there at once.
            EXPECT_TRUE(QFileInfo(linked).isFile()) << "made through the link at once";
            EXPECT_EQ(readFile(linked), QByteArray());
            EXPECT_EQ(check.notice(path()).toStdString(),
                      QStringLiteral("Warning: The settings file\n%1\nis a link to\n%2\nwhich could not be read: "
                                     "%3.\nThat file was kept as\n%4\nand the program goes on with fresh settings, "
                                     "saved through the link.")
                          .arg(path(), QDir(m_dir.filePath("dotfiles")).canonicalPath() + "/kro.conf", c.fault, check.keptAs)
                          .toStdString());
        } else {
            EXPECT_EQ(readFile(linked), c.left);
            EXPECT_EQ(modeOf(linked), 0600);
        }
        QString why;
        ASSERT_TRUE(kro::writeSettingsFile(path(), {{"title", "saved"}}, &why)) << why.toStdString();
        EXPECT_TRUE(QFileInfo(path()).isSymLink());
        EXPECT_EQ(QSettings(linked, QSettings::IniFormat).value("title").toString(), "saved");
        EXPECT_TRUE(kro::checkSettingsFile(path()).notice(path()).isEmpty()) << "said once";
        EXPECT_EQ(names(), QStringList() << "dotfiles" << "kro.conf") << "nothing beside the link";
        QDir(m_dir.filePath("dotfiles")).removeRecursively();
        QFile::remove(path());
    }
}

// Anything but a regular file in the file's place (a FIFO, whose opening
// would wait for a writer, a device, a folder, a link to one) is named and
// left as it is: nothing is opened, moved, locked or written there.
TEST_F(SettingsFile, WhatIsNoRegularFileIsNamedAndLeftAsItIs)
{
    const QString aside = m_dir.filePath("aside");
    for (const kro::test::Standing standing : kro::test::kAllStandings) {
        SCOPED_TRACE(kro::test::standingName(standing));
        if (!kro::test::makeStanding(standing, path(), aside))
            continue;  // a device, made by root alone
        const QString before = kro::test::standingAt(path());
        const QStringList besideTarget = QDir(aside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const kro::SettingsFileCheck check = kro::checkSettingsFile(path());
        EXPECT_EQ(check.standsThere, QString::fromLatin1(kro::test::standingName(standing)));
        EXPECT_EQ(check.fault, QString());
        EXPECT_EQ(check.keptAs, QString());
        EXPECT_EQ(check.notice(path()),
                  QStringLiteral("Warning: The settings file\n%1\nis %2, not a file of settings. It is left as it is; "
                                 "the program goes on with its default settings and %3.")
                      .arg(path(), check.standsThere,
                           standing == kro::test::Standing::Folder ? "cannot save them"
                                                                   : "keeps what is changed only until it ends"));
        EXPECT_EQ(kro::test::standingAt(path()), before);
        EXPECT_EQ(names(), QStringList() << "aside" << "kro.conf");
        EXPECT_EQ(QDir(aside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), besideTarget);
        QFile::remove(path());
        QDir(path()).removeRecursively();
        QDir(aside).removeRecursively();
    }
}

// Sound files are left as they are; a byte order mark, which the toolkit's
// reader takes for part of the first line (the file then cannot be
// saved), is dropped without a word and nothing else changes.
TEST_F(SettingsFile, SoundFilesStayAndAByteOrderMarkIsDropped)
{
    for (const auto& [name, bytes] : soundFiles()) {
        SCOPED_TRACE(name);
        writeFile(path(), bytes);
        const kro::SettingsFileCheck check = kro::checkSettingsFile(path());
        EXPECT_TRUE(check.notice(path()).isEmpty()) << check.notice(path()).toStdString();
        EXPECT_EQ(readFile(path()), bytes);
        EXPECT_EQ(names(), QStringList{"kro.conf"});
    }

    const QByteArray body = "[General]\r\neula=Version 1\r\ntitle=Caf\xc3\xa9\r\n";
    writeFile(path(), "\xEF\xBB\xBF" + body);
    EXPECT_TRUE(toolkitFindsMalformed("with a mark", "\xEF\xBB\xBF" + body)) << "the toolkit's reader";
    const kro::SettingsFileCheck check = kro::checkSettingsFile(path());
    EXPECT_TRUE(check.byteOrderMark);
    EXPECT_TRUE(check.notice(path()).isEmpty());
    EXPECT_EQ(readFile(path()), body);
    EXPECT_EQ(names(), QStringList{"kro.conf"});
    const QSettings read(path(), QSettings::IniFormat);
    EXPECT_EQ(read.value("title").toString(), QString::fromUtf8("Caf\xc3\xa9"));
    EXPECT_EQ(read.status(), QSettings::NoError);
}

// Saving a file that was not looked at (damaged while the program runs)
// keeps it and names its fault, not the temporary folder; one with a byte
// order mark is saved without it.
TEST_F(SettingsFile, SavingNamesTheFilesFaultAndKeepsIt)
{
    for (const Damaged& d : damagedFiles()) {
        SCOPED_TRACE(d.name);
        writeFile(path(), d.bytes);
        QString why;
        EXPECT_FALSE(kro::writeSettingsFile(path(), {{"eula", "Version 1"}}, &why));
        EXPECT_EQ(why, "it could not be read: " + QString::fromUtf8(d.fault));
        EXPECT_EQ(readFile(path()), d.bytes);
    }
    writeFile(path(), "\xEF\xBB\xBF[General]\ntitle=T\n");
    QString why;
    ASSERT_TRUE(kro::writeSettingsFile(path(), {{"eula", "Version 1"}}, &why)) << why.toStdString();
    EXPECT_EQ(readFile(path()), "[General]\neula=Version 1\ntitle=T\n");
}

// A value far longer than any the program writes (each read of the file
// took seconds) is left out, as is a comment as long; the other entries
// stay in the program's file, the file as it was is kept aside, and the
// notice names the keys. Past the size of any file the program writes the
// rest is left out.
TEST_F(SettingsFile, EntriesLongerThanTheProgramWritesAreLeftOut)
{
    const QByteArray huge = QByteArray(kro::kLongestSettingsLine * 4, 'a');
    const QByteArray original = "[General]\r\neula=Version 1\r\ntitle=" + huge + "\r\nxlbl=Time\r\n; " + huge +
                                "\r\nfootnote=\"" + huge + "\"\r\nylbl=Volt\r\n";
    writeFile(path(), original);
    ::chmod(QFile::encodeName(path()).constData(), 0600);
    const kro::SettingsFileCheck check = kro::checkSettingsFile(path());
    EXPECT_TRUE(check.fault.isEmpty()) << check.fault.toStdString();
    EXPECT_EQ(check.leftOut, (QStringList{"title", "a comment on line 5", "footnote"}));
    EXPECT_EQ(readFile(check.keptAs), original);
    EXPECT_EQ(readFile(path()), "[General]\neula=Version 1\nxlbl=Time\nylbl=Volt\n");
    EXPECT_EQ(modeOf(path()), 0600);
    EXPECT_EQ(modeOf(check.keptAs), 0600);
    EXPECT_EQ(check.notice(path()),
              QStringLiteral("Warning: In the settings file\n%1\nentries longer than any the program writes (title, a "
                             "comment on line 5, footnote) were left out.\nThe file as it was is kept as\n%2")
                  .arg(path(), check.keptAs));
    EXPECT_TRUE(kro::checkSettingsFile(path()).notice(path()).isEmpty()) << "said once";
    QFile::remove(check.keptAs);

    // The same with smaller bounds: a file past its largest size.
    QByteArray lines = "[General]\n";
    for (int i = 0; i < 20; ++i)
        lines += "key" + QByteArray::number(i) + "=" + QByteArray(10, 'v') + "\n";
    writeFile(path(), lines);
    const kro::SettingsFileCheck tail = kro::checkSettingsFile(path(), 64, 100);
    EXPECT_EQ(tail.tailFromLine, 7);
    EXPECT_EQ(readFile(path()), lines.left(lines.indexOf("key5=")));
    EXPECT_EQ(readFile(tail.keptAs), lines);
    EXPECT_TRUE(tail.notice(path()).contains("the lines from line 7 on, past the size of any settings file the "
                                             "program writes were left out."));
    QFile::remove(tail.keptAs);

    // Far more keys than the program writes (each start read them all, for
    // seconds): the first thousand entries stay.
    QByteArray many = "[General]\neula=Version 1\n";
    for (int i = 0; i < 200000; ++i)
        many += "k" + QByteArray::number(i) + "=1\n";
    writeFile(path(), many);
    const kro::SettingsFileCheck keys = kro::checkSettingsFile(path());
    EXPECT_EQ(keys.tailFromLine, kro::kMostSettingsEntries + 1);
    const QByteArray kept = readFile(path());
    EXPECT_EQ(kept, many.left(many.indexOf("\nk998=") + 1));
    EXPECT_EQ(readFile(keys.keptAs), many);
    EXPECT_EQ(QSettings(path(), QSettings::IniFormat).value("eula").toString(), "Version 1");
}

// A settings file the user who runs the program cannot use for another
// reason than what stands there: a chain of links that reaches no file,
// or a file that user may not write. It is left as it is and said once;
// the failed saves are not said again. Root reads and writes any file.
TEST_F(SettingsFile, OneThatCannotBeReadOrWrittenIsNamedAndLeftAsItIs)
{
    enum State { Loop, IntoMissingFolder, ReadOnly, InReadOnlyFolder };
    const struct {
        const char* name;
        State state;
        const char* asRoot;  // the problem said; "" for none
        const char* asOrdinary;
    } cases[] = {
        {"a loop of links", Loop, "cannot be used: its links go round in a loop",
         "cannot be used: its links go round in a loop"},
        {"a link into a folder that does not exist", IntoMissingFolder, "cannot be used: No such file or directory",
         "cannot be used: No such file or directory"},
        {"a read-only file", ReadOnly, "", "cannot be written: Permission denied"},
        {"a file in a read-only folder", InReadOnlyFolder, "", "cannot be written: Permission denied"},
    };
    for (const bool ordinary : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ordinary ? " as an ordinary user" : " as root"));
            QTemporaryDir dir;
            const QString folder = dir.filePath("config");
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString file = folder + "/kro.conf";
            const QByteArray at = QFile::encodeName(file);
            const QByteArray settings = "[General]\neula=Version 1\n";
            switch (c.state) {
            case Loop:
                ASSERT_EQ(::symlink("other.conf", at.constData()), 0);
                ASSERT_EQ(::symlink("kro.conf", QFile::encodeName(folder + "/other.conf").constData()), 0);
                break;
            case IntoMissingFolder: ASSERT_EQ(::symlink("../dotfiles/kro.conf", at.constData()), 0); break;
            case ReadOnly:
                writeFile(file, settings);
                ASSERT_EQ(::chmod(at.constData(), 0444), 0);
                break;
            case InReadOnlyFolder: writeFile(file, settings); break;
            }
            ASSERT_TRUE(kro::test::giveToOrdinaryUser(dir.path()));
            if (c.state == InReadOnlyFolder) {
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
            }
            const QString before = kro::test::standingAt(file);
            kro::SettingsFileCheck check;
            bool saved = false;
            QString why;
            {
                std::unique_ptr<kro::test::AsOrdinaryUser> user;
                if (ordinary) {
                    ASSERT_TRUE(kro::test::letOrdinaryUserReach(file));
                    user = std::make_unique<kro::test::AsOrdinaryUser>();
                    ASSERT_TRUE(user->ok());
                } else if (::geteuid() != 0) {
                    GTEST_SKIP() << "the tests do not run as root";
                }
                check = kro::checkSettingsFile(file);
                saved = kro::writeSettingsFile(file, {{"title", "saved"}}, &why);
            }
            const QString problem = QString::fromLatin1(ordinary ? c.asOrdinary : c.asRoot);
            EXPECT_EQ(check.cannotUse, problem);
            const bool unwritable = problem.startsWith("cannot be written");
            EXPECT_EQ(check.notice(file),
                      problem.isEmpty()
                          ? QString()
                          : QStringLiteral("Warning: The settings file\n%1\n%2. It is left as it is; the program goes "
                                           "on with %3 and cannot save %4.")
                                .arg(file, problem, unwritable ? "the settings it holds" : "its default settings",
                                     unwritable ? "changes to them" : "them"));
            EXPECT_EQ(saved, problem.isEmpty()) << why.toStdString();
            if (!problem.isEmpty()) {
                EXPECT_EQ(kro::test::standingAt(file), before) << "left as it was";
                EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
                          c.state == Loop ? QStringList({"kro.conf", "other.conf"}) : QStringList("kro.conf"))
                    << "nothing made beside it";
                EXPECT_FALSE(QFileInfo::exists(dir.filePath("dotfiles"))) << "no folder made where a link points";
            }
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        }
    }
}
