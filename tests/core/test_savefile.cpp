// Whole-file writes: a file is replaced only by a complete new one; a write
// that fails for any reason (no room, a size limit, a read-only disk, a final
// rename refused, a flush refused) keeps the old file, leaves nothing beside
// it and says the system's reason. Settings files get the same promise
// although the toolkit makes their text.
#include "core/savefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/lockholder.h"
#include "support/peers.h"
#include "support/qtprinters.h"
#include "support/savetargets.h"
#include "support/scratchmount.h"

using kro::test::readFile;
using kro::test::writeFile;

namespace {

// The two ways in: bytes in hand, or a writer that opens the file by name
// (as a printer does) and reports its own failure.
using Writer = std::function<bool(const QString& path, const QByteArray& bytes, QString* error)>;

bool throughName(const QString& path, const QByteArray& bytes, QString* error)
{
    return kro::writeFileThrough(
        path,
        [&](const QString& temporary, QString* why) {
            QFile file(temporary);
            if (!file.open(QIODevice::WriteOnly)) {
                *why = file.errorString();
                return false;
            }
            if (file.write(bytes) != bytes.size() || !file.flush()) {
                *why = file.errorString();
                return false;
            }
            return true;
        },
        error);
}

const struct {
    const char* name;
    Writer write;
} kWriters[] = {
    {"bytes", [](const QString& p, const QByteArray& b, QString* e) { return kro::writeFileReplacing(p, b, e); }},
    {"by name", throughName},
};

// What a folder holds beside the test's own files.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

QByteArray bigText() { return QByteArray(64 * 1024, 'n'); }

} // namespace

TEST(SaveFile, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    enum Trouble { NoRoom, LittleRoom, SizeLimit, ReadOnlyDisk, RenameRefused, FlushRefused };
    const struct {
        const char* what;
        Trouble trouble;
        const char* reason;
        const char* orReason = nullptr;  // the same fault in other words (older kernels)
    } cases[] = {
        {"no room", NoRoom, "No space left on device"},
        {"8 KB of room", LittleRoom, "No space left on device"},
        {"a file-size limit", SizeLimit, "File too large"},
        {"a read-only disk", ReadOnlyDisk, "Read-only file system"},
        // A file mounted over the target: everything is written, only the
        // final rename is refused.
        {"the rename refused", RenameRefused, "Device or resource busy"},
        // Every write taken, the flush to the disk refused (a thin or a
        // network disk out of room).
        {"the flush refused", FlushRefused, "No space left on device", "Input/output error"},
    };
    std::string skipped;
    for (const auto& c : cases) {
        for (const auto& w : kWriters) {
            SCOPED_TRACE(std::string(c.what) + ", " + w.name);
            const bool mounted = c.trouble != SizeLimit && c.trouble != FlushRefused;
            std::unique_ptr<kro::test::ScratchMount> disk;
            std::unique_ptr<kro::test::ThinDisk> thin;
            QString folder = dir.filePath(QStringLiteral("plain"));
            if (c.trouble == FlushRefused) {
                thin = std::make_unique<kro::test::ThinDisk>(dir.filePath(QStringLiteral("thin")));
                if (!thin->ok()) {
                    skipped += std::string(c.what) + ": " + thin->error().toStdString() + "\n";
                    continue;
                }
                folder = thin->path();
            }
            if (mounted) {
                disk = std::make_unique<kro::test::ScratchMount>(dir.filePath(QStringLiteral("disk")),
                                                                 QStringLiteral("size=256k"));
                if (!disk->ok())
                    GTEST_SKIP() << disk->error().toStdString();
                folder = disk->path();
            }
            QDir().mkpath(folder);
            const QString target = writeFile(QDir(folder).filePath(QStringLiteral("keep.dat")), "precious\n");
            const QString cover = writeFile(dir.filePath(QStringLiteral("cover.dat")), "mounted\n");
            std::unique_ptr<kro::test::BindMount> over;
            std::unique_ptr<kro::test::FileSizeLimit> limit;
            switch (c.trouble) {
            case NoRoom:
                ASSERT_TRUE(disk->fillLeaving(0));
                break;
            case LittleRoom:
                ASSERT_TRUE(disk->fillLeaving(8192));
                break;
            case SizeLimit:
                limit = std::make_unique<kro::test::FileSizeLimit>(4096);
                ASSERT_TRUE(limit->isSet());
                break;
            case ReadOnlyDisk:
                ASSERT_TRUE(disk->makeReadOnly());
                break;
            case RenameRefused:
                over = std::make_unique<kro::test::BindMount>(cover, target);
                if (!over->ok())
                    GTEST_SKIP() << over->error().toStdString();
                break;
            case FlushRefused:
                ASSERT_TRUE(thin->exhaust());
                break;
            }
            const QByteArray before = readFile(target);
            // The same file reached through a chain of links.
            const QString middle = dir.filePath(QStringLiteral("middle.dat"));
            const QString chain = dir.filePath(QStringLiteral("chain.dat"));
            QFile::remove(middle);
            QFile::remove(chain);
            ASSERT_TRUE(QFile::link(target, middle) && QFile::link(middle, chain));
            for (const QString& via : {target, chain}) {
                SCOPED_TRACE(via == target ? "directly" : "through a chain of links");
                QString error;
                EXPECT_FALSE(w.write(via, bigText(), &error));
                if (!c.orReason || error != QString::fromLatin1(c.orReason)) {
                    EXPECT_EQ(error, QString::fromLatin1(c.reason));
                }
                EXPECT_EQ(readFile(target), before);
                EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("keep.dat")}) << "nothing is left beside it";
                EXPECT_TRUE(QFileInfo(middle).isSymLink());
            }
            limit.reset();
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

TEST(SaveFile, AReplacedFileKeepsItsPermissionsAndLinks)
{
    QTemporaryDir dir;
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        const QString folder = dir.filePath(QString::fromLatin1(w.name));
        const QString shared = writeFile(QDir(folder).filePath(QStringLiteral("shared.dat")), "old\n");
        const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                           QFile::ReadGroup;
        ASSERT_TRUE(QFile::setPermissions(shared, perms));
        const QString link = QDir(folder).filePath(QStringLiteral("link.dat"));
        ASSERT_TRUE(QFile::link(shared, link));

        QString error;
        ASSERT_TRUE(w.write(link, "new\n", &error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(readFile(shared), "new\n");
        EXPECT_EQ(QFile::permissions(shared), perms);

        // A new file gets the usual permissions (those of a file made
        // directly), not a temporary file's.
        const QString fresh = QDir(folder).filePath(QStringLiteral("fresh.dat"));
        ASSERT_TRUE(w.write(fresh, bigText(), &error)) << error.toStdString();
        EXPECT_EQ(readFile(fresh), bigText());
        const QString direct = writeFile(QDir(folder).filePath(QStringLiteral("direct.dat")));
        EXPECT_EQ(QFile::permissions(fresh), QFile::permissions(direct));
        EXPECT_EQ(filesIn(folder), (QStringList{"direct.dat", "fresh.dat", "link.dat", "shared.dat"}));

        // A folder is never replaced.
        EXPECT_FALSE(w.write(folder, "x", &error));
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}

// A chain of links is followed to its end, which a save replaces or makes
// (also where the end is not made yet); no link in it is ever replaced. A
// chain that goes round, one longer than the system follows, or one that
// ends in a folder that does not exist is refused with the reason.
TEST(SaveFile, AChainOfLinksIsFollowedToItsEndAndNoLinkIsReplaced)
{
    const auto link = [](const QString& to, const QString& at) {
        return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
    };
    for (const auto& w : kWriters) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("tg"));
        QDir().mkpath(folder);
        const struct {
            const char* what;
            QStringList chain;  // each a link to the next, relative to the folder
            bool endMade;        // the last is a regular file (else it is not made by the test)
            const char* reason;  // empty: saved at the end
        } cases[] = {
            {"an end not made yet", {"out.dat", "tg/mid.dat", "tg/end.dat"}, false, ""},
            {"an end made", {"made.dat", "tg/mid-made.dat", "tg/end-made.dat"}, true, ""},
            {"a chain that goes round", {"round.dat", "tg/a.dat", "tg/b.dat", "tg/a.dat"}, false,
             "Too many levels of symbolic links"},
            {"an end in no folder", {"lost.dat", "tg/mid-lost.dat", "none/end.dat"}, false,
             "No such file or directory"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const QString end = dir.filePath(c.chain.back());
            if (c.endMade)
                writeFile(end, "old\n");
            for (qsizetype i = 0; i + 1 < c.chain.size(); ++i) {
                // (A link in tg names its neighbour by its own name.)
                const QString to = c.chain[i].startsWith("tg/") && c.chain[i + 1].startsWith("tg/")
                                       ? c.chain[i + 1].mid(3)
                                       : c.chain[i + 1];
                if (!QFileInfo(dir.filePath(c.chain[i])).isSymLink()) {
                    ASSERT_TRUE(link(to, dir.filePath(c.chain[i])));
                }
            }
            const QStringList before = filesIn(folder) + filesIn(dir.path());
            QString error;
            const bool saved = w.write(dir.filePath(c.chain.front()), "new\n", &error);
            EXPECT_EQ(saved, !*c.reason) << error.toStdString();
            EXPECT_EQ(error, QString::fromLatin1(c.reason));
            for (qsizetype i = 0; i + 1 < c.chain.size(); ++i)
                EXPECT_TRUE(QFileInfo(dir.filePath(c.chain[i])).isSymLink()) << c.chain[i].toStdString();
            if (saved) {
                EXPECT_EQ(readFile(end), "new\n");
                EXPECT_FALSE(QFileInfo(end).isSymLink());
            }
            QStringList after = filesIn(folder) + filesIn(dir.path());
            after.removeAll(QFileInfo(end).fileName());
            QStringList was = before;
            was.removeAll(QFileInfo(end).fileName());
            EXPECT_EQ(after, was) << "nothing is left beside them";
        }
        // Longer than the system follows.
        const auto longLink = [&](int i) { return QStringLiteral("long-%1.dat").arg(i); };
        for (int i = 0; i < kro::kMostLinksFollowed + 5; ++i)
            ASSERT_TRUE(link(longLink(i + 1), dir.filePath(longLink(i))));
        QString error;
        EXPECT_FALSE(w.write(dir.filePath(longLink(0)), "new\n", &error));
        EXPECT_EQ(error, QStringLiteral("Too many levels of symbolic links"));
        EXPECT_EQ(filesIn(dir.path()).filter("long-").size(), kro::kMostLinksFollowed + 5);
    }
}

// A save given up before its commit (the writer throws, or the writer in
// parts stops and goes) leaves the old file and nothing beside it.
TEST(SaveFile, ASaveGivenUpBeforeItsCommitLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const struct {
        const char* what;
        std::function<void(const QString& target)> giveUp;
    } cases[] = {
        {"the writer throws",
         [](const QString& target) {
             EXPECT_THROW(kro::writeFileThrough(target,
                                                [](const QString& temporary, QString*) -> bool {
                                                    writeFile(temporary, "half of it");
                                                    throw std::runtime_error("the writer failed");
                                                }),
                          std::runtime_error);
         }},
        {"written in parts, given up",
         [](const QString& target) {
             kro::FileReplacement replacement(target);
             ASSERT_TRUE(replacement.isOpen()) << replacement.error().toStdString();
             writeFile(replacement.temporaryName(), "the first block");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QString::fromLatin1(c.what).replace(' ', '_'));
        const QString target = writeFile(QDir(folder).filePath(QStringLiteral("keep.dat")), "precious\n");
        c.giveUp(target);
        EXPECT_EQ(readFile(target), "precious\n");
        EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("keep.dat")}) << "nothing is left beside it";
    }
}

// A save killed midway leaves its temporary file beside its target; the
// next start removes those of the program's own files, but never the
// temporary file of a save running now (another window's) nor any other file.
TEST(SaveFile, TheTemporaryFilesOfKilledSavesAreRemovedAndNoOther)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QStringList abandoned = {QStringLiteral("docksettings.ini.part-a1B2c3"),
                                   QStringLiteral("command.hist.part-zzzzzz")};
    const QStringList others = {
        QStringLiteral("docksettings.ini"),        // a target itself
        QStringLiteral("notes.txt.part-abcdef"),   // not a file the program keeps there
        QStringLiteral("docksettings.ini.part-ab"), // not a temporary file's name
        QStringLiteral("docksettings.ini.partial"),
    };
    for (const QString& name : abandoned + others)
        writeFile(QDir(folder).filePath(name), "some bytes\n");
    const QString linked = QDir(folder).filePath(QStringLiteral("linked.ini.part-qwerty"));
    ASSERT_TRUE(QFile::link(QDir(folder).filePath(QStringLiteral("docksettings.ini")), linked));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("folder.ini.part-asdfgh")));

    const QString target = QDir(folder).filePath(QStringLiteral("kroscript.ini"));
    kro::FileReplacement running(target);
    ASSERT_TRUE(running.isOpen()) << running.error().toStdString();
    writeFile(running.temporaryName(), "written now\n");

    const QStringList removed =
        kro::removeAbandonedTemporaries(folder, {QStringLiteral("*.ini"), QStringLiteral("*.hist")});
    EXPECT_EQ(QSet<QString>(removed.begin(), removed.end()), QSet<QString>(abandoned.begin(), abandoned.end()));
    for (const QString& name : others)
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("folder.ini.part-asdfgh"))).isDir());
    // The running save ends as it would have.
    EXPECT_TRUE(running.commit(true)) << running.error().toStdString();
    EXPECT_EQ(readFile(target), "written now\n");
}

// The run's scratch folders in the temporary folder (settings drafts, a
// store for the run alone) go with the run; those a killed run left (their
// lock free, or the folder left empty, its lock already removed) go at a
// later start, never one of a run still going (held), one whose lock is
// being put in place, nor anything not a folder of ours.
TEST(SaveFile, TheScratchFoldersOfEndedRunsAreRemovedAndNoOther)
{
    QTemporaryDir temporary;
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString made = [] {
        const kro::ScratchFolder gone;
        return gone.path();
    }();
    EXPECT_TRUE(made.startsWith(temporary.path() + "/kro-settings-")) << made.toStdString();
    EXPECT_FALSE(QFileInfo::exists(made)) << "gone with its run";

    const kro::ScratchFolder living;
    ASSERT_TRUE(living.isValid());
    writeFile(living.filePath("draft.conf"), "[General]\n");
    // What a killed run leaves: the folder, its lock that nobody holds, a draft.
    const QString killed = QDir(temporary.path()).filePath("kro-settings-K1ll3d");
    writeFile(killed + "/lock");
    writeFile(killed + "/draft.conf", "[General]\na=1\n");
    writeFile(killed + "/sub/x.conf");
    // Links in it are removed, never followed.
    const QString outside = QDir(temporary.path()).filePath("outside");
    writeFile(outside + "/keep.txt", "the user's");
    ASSERT_TRUE(QFile::link(outside, killed + "/linked"));
    // Killed in its last step: the lock gone, the folder not yet.
    const QString emptied = QDir(temporary.path()).filePath("kro-settings-Emp7yd");
    ASSERT_TRUE(QDir().mkpath(emptied));
    const QStringList kept = {
        QDir(temporary.path()).filePath("kro-settings-making"),  // its lock made, not yet in place
        QDir(temporary.path()).filePath("kro-settings-file00"),  // a file
        QDir(temporary.path()).filePath("kro-settings-linked"),  // a link to a killed run's folder
        QDir(temporary.path()).filePath("kro-settings-toolong"), // not of the form
    };
    writeFile(kept[0] + "/lock.Ab12Cd");
    writeFile(kept[1]);
    const QString killedToo = QDir(temporary.path()).filePath("kro-settings-Ki11ed");
    writeFile(killedToo + "/lock");
    ASSERT_TRUE(QFile::link(killedToo, kept[2]));
    writeFile(kept[3] + "/lock");

    const QStringList removed = kro::removeAbandonedScratchFolders();
    qputenv("TMPDIR", before);
    if (before.isNull())
        qunsetenv("TMPDIR");
    // (Those of killed runs in the system's temporary folder go too.)
    QStringList here = removed.filter(QRegularExpression("\\A" + QRegularExpression::escape(temporary.path() + "/")));
    EXPECT_EQ(QSet<QString>(here.begin(), here.end()), QSet<QString>({killed, killedToo, emptied}));
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(killedToo));
    EXPECT_FALSE(QFileInfo::exists(emptied));
    EXPECT_EQ(readFile(outside + "/keep.txt"), "the user's");
    EXPECT_EQ(readFile(living.filePath("draft.conf")), "[General]\n") << "a living run's stays";
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo(path).isSymLink() || QFileInfo::exists(path)) << path.toStdString();
}

// A start may clean up while another run makes its scratch folder: the
// folder the run ends up with is its own and whole, whenever the start
// looks (an empty folder without a lock is one a run killed in its last
// step left, or one being made this instant).
TEST(SaveFile, AScratchFolderIsNeverTakenFromTheRunMakingIt)
{
    QTemporaryDir temporary;
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    std::atomic<bool> making{true};
    std::thread cleaner([&] {
        while (making.load())
            kro::removeAbandonedScratchFolders({temporary.path()});
    });
    int lost = 0;
    for (int i = 0; i < 2000; ++i) {
        const kro::ScratchFolder scratch;
        if (!scratch.isValid() || !QFileInfo(scratch.filePath("lock")).isFile() ||
            !QFile(scratch.filePath("draft.conf")).open(QIODevice::WriteOnly))
            ++lost;
    }
    making.store(false);
    cleaner.join();
    qputenv("TMPDIR", before);
    if (before.isNull())
        qunsetenv("TMPDIR");
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
        << "each gone with its run";
}

// A settings store whose folder does not exist yet (a first start) makes
// the folder, as the toolkit makes it for its own files.
TEST(SaveFile, ASettingsFileMakesItsFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config/KROSoftware/kro.conf"));
    QString error;
    ASSERT_TRUE(kro::writeSettingsFile(path, {{"quickstart", false}}, &error)) << error.toStdString();
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("quickstart").toString(), "false");
}

// The toolkit writes a settings file through a temporary file of its own but
// misses a disk that fills up with the last bytes (it puts the cut-off file
// in place and reports no error) and a flush to the disk that fails: the
// old file must stay, and the failure be said.
TEST(SaveFile, ASettingsFileThatCannotBeWrittenWholeKeepsItsOldContent)
{
    QTemporaryDir dir;
    const QByteArray old = "[General]\nkept=old value\n";
    enum Trouble { SmallDisk, SizeLimit, FlushRefused };
    // A long line goes to the disk at once and its failure is seen; a file
    // that fits the write buffer meets the full disk only when it is
    // flushed at the end, unseen.
    const struct {
        const char* what;
        Trouble trouble;
        qint64 bytesFree; // on the small disk
        int length;
        const char* reason;
        bool fresh = false;  // no file before: a cut-off one goes, none is left for the next start
        const char* orReason = nullptr;  // the same fault in other words (older kernels)
    } cases[] = {
        {"no room", SmallDisk, 0, 6000, "No space left on device"},
        {"4 KB of room, the file cut off", SmallDisk, 4096, 6000, "No space left on device"},
        {"a file-size limit, the file cut off", SizeLimit, 0, 6000, "File too large"},
        {"a file-size limit, a long line", SizeLimit, 0, 40000, "File too large"},
        {"a new file, 4 KB of room, cut off", SmallDisk, 4096, 6000, "No space left on device", true},
        {"a new file, a file-size limit, cut off", SizeLimit, 0, 6000, "File too large", true},
        // Every write taken, the flush to the disk refused (a thin or a
        // network disk out of room): the toolkit does not look at the flush
        // and the file reads back whole from memory, while the disk got none
        // of it.
        {"the flush refused", FlushRefused, 0, 200, "No space left on device", false, "Input/output error"},
        {"a new file, the flush refused", FlushRefused, 0, 200, "No space left on device", true,
         "Input/output error"},
    };
    std::string skipped;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own each time: the toolkit remembers files by name.
        const QString name = QStringLiteral("store%1.conf").arg(++n);
        std::unique_ptr<kro::test::ScratchMount> disk;
        std::unique_ptr<kro::test::ThinDisk> thin;
        QString folder = dir.filePath(QStringLiteral("plain%1").arg(n));
        if (c.trouble == SmallDisk) {
            disk = std::make_unique<kro::test::ScratchMount>(dir.filePath(QStringLiteral("disk")),
                                                             QStringLiteral("size=256k"));
            if (!disk->ok())
                GTEST_SKIP() << disk->error().toStdString();
            folder = disk->path();
        } else if (c.trouble == FlushRefused) {
            thin = std::make_unique<kro::test::ThinDisk>(dir.filePath(QStringLiteral("thin")));
            if (!thin->ok()) {
                skipped += std::string(c.what) + ": " + thin->error().toStdString() + "\n";
                continue;
            }
            folder = thin->path();
        }
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        if (!c.fresh)
            writeFile(path, old);
        {
            QVariantMap changes{{"big", QString(c.length, QLatin1Char('b'))}};
            if (c.fresh)
                changes.insert("kept", "old value");
            std::unique_ptr<kro::test::FileSizeLimit> limit;
            switch (c.trouble) {
            case SmallDisk:
                ASSERT_TRUE(disk->fillLeaving(c.bytesFree));
                break;
            case SizeLimit:
                limit = std::make_unique<kro::test::FileSizeLimit>(4096);
                break;
            case FlushRefused:
                ASSERT_TRUE(thin->exhaust());
                break;
            }
            QString error;
            EXPECT_FALSE(kro::writeSettingsFile(path, changes, &error));
            limit.reset();
            if (!c.orReason || error != QString::fromLatin1(c.orReason)) {
                EXPECT_EQ(error, QString::fromLatin1(c.reason));
            }
            if (c.fresh) {
                EXPECT_FALSE(QFileInfo::exists(path)) << "a cut-off file is not left for the next start";
                EXPECT_EQ(filesIn(folder), QStringList{}) << "nothing is left";
            } else {
                EXPECT_EQ(readFile(path), old);
                EXPECT_EQ(filesIn(folder), QStringList{name}) << "nothing is left beside it";
            }
        }
    }
    // With room the values are written beside those the file held, and a
    // reader of the toolkit that had read the file before sees them.
    const QString path = writeFile(dir.filePath(QStringLiteral("roomy.conf")), old);
    QSettings reader(path, QSettings::IniFormat);
    ASSERT_EQ(reader.value("kept").toString(), "old value");
    QString error;
    for (const QString& value : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("six")}) {
        EXPECT_TRUE(kro::writeSettingsFile(
            path, {{"big", QString(20000, QLatin1Char('b'))}, {"flag", true}, {"list", QStringList{"a", "b"}},
                   {"value", value}},
            &error))
            << error.toStdString();
        reader.sync();
        EXPECT_EQ(reader.value("value").toString(), value) << "a change of the same size, made at once, is seen";
    }
    // The toolkit's readers take a file of the same size and time (in
    // milliseconds) for unchanged: a new file is younger than the one it
    // replaces, also where that one's time is ahead of the clock.
    const QDateTime ahead = QDateTime::currentDateTimeUtc().addSecs(3600);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(ahead, QFileDevice::FileModificationTime));
    }
    reader.sync();
    EXPECT_TRUE(kro::writeSettingsFile(path, {{"value", "ten"}}, &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(path).lastModified().toUTC(), ahead);
    reader.sync();
    EXPECT_EQ(reader.value("value").toString(), "ten");
    EXPECT_TRUE(readFile(path).contains("big=bbbb"));
    EXPECT_EQ(reader.value("kept").toString(), "old value");
    EXPECT_TRUE(reader.value("flag").toBool());
    EXPECT_EQ(reader.value("list").toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(filesIn(dir.path()), QStringList{"roomy.conf"});
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// Into a FIFO the bytes go as they are written, however many (more than
// the pipe holds: the reader takes them meanwhile), by each way in; a
// reader that goes away ends the save with the system's reason and the
// program goes on (no SIGPIPE ends it). A disk device or a socket is never
// written as a file: refused, named.
TEST(SaveFile, AFifoIsWrittenIntoWhileItIsReadAndADiskOrSocketIsRefused)
{
    QTemporaryDir dir;
    QByteArray big;
    for (int i = 0; big.size() < (1 << 20); ++i)
        big += QByteArray::number(i) + '\n';
    const struct {
        const char* name;
        Writer write;
    } ways[] = {
        {kWriters[0].name, kWriters[0].write},
        {kWriters[1].name, kWriters[1].write},
        {"in parts",
         [](const QString& p, const QByteArray& b, QString* e) {
             kro::FileReplacement file(p);
             bool ok = file.isOpen();
             for (qsizetype at = 0; ok && at < b.size(); at += 4096)
                 ok = file.write(b.constData() + at, std::min<qsizetype>(4096, b.size() - at));
             ok = file.commit(ok, file.error());
             *e = file.error();
             return ok;
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        const QString fifo =
            dir.filePath(QStringLiteral("out-%1.fifo").arg(QString::fromLatin1(w.name).replace(' ', '_')));
        kro::test::TargetAt at(kro::test::Target::ReadFifo, fifo);
        QString error;
        EXPECT_TRUE(w.write(fifo, big, &error)) << error.toStdString();
        EXPECT_EQ(at.received(), big);
        EXPECT_EQ(at.standing(), "FIFO");
    }

    // The reader goes after the save opened the FIFO.
    const QString fifo = dir.filePath(QStringLiteral("gone.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        kro::FileReplacement file(fifo);
        ASSERT_TRUE(file.isOpen()) << file.error().toStdString();
        EXPECT_TRUE(file.isDirect());
        ::close(reader);
        EXPECT_FALSE(file.write("1 2\n", 4));
        EXPECT_EQ(file.error(), QStringLiteral("Broken pipe"));
        EXPECT_FALSE(file.commit(false, file.error()));
    }
    EXPECT_EQ(kro::test::whatStandsAt(fifo), "FIFO");

    if (::geteuid() != 0)
        GTEST_SKIP() << "device nodes are made only as root";
    // A number no driver serves: a save that opened it would fail anyway.
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_EQ(::mknod(QFile::encodeName(disk).constData(), S_IFBLK | 0600, makedev(240, 240)), 0);
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        QString error;
        EXPECT_FALSE(w.write(disk, "1 2\n", &error));
        EXPECT_EQ(error, QStringLiteral("it is a disk device, not a file"));
        EXPECT_EQ(kro::test::whatStandsAt(disk), "disk device");
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"*.part-*"}, QDir::AllEntries | QDir::Hidden | QDir::System), QStringList())
        << "nothing is made beside them";
}

// A save into a folder where saves were killed midway names what they left,
// once a run; it removes nothing (a name of that form may be the user's),
// and a save running now (it holds its file locked) is no leftover.
TEST(SaveFile, ASaveNamesTheLeftoversOfKilledSavesInItsFolderOnce)
{
    QTemporaryDir dir;
    const QStringList left = {QStringLiteral("out.dat.part-a1B2c3"), QStringLiteral("plot.png.part-zzzzzz")};
    for (const QString& name : left)
        writeFile(dir.filePath(name), "half a file");
    writeFile(dir.filePath(QStringLiteral("notes.part-1")), "not of the form");
    kro::FileReplacement running(dir.filePath(QStringLiteral("other.dat")));
    ASSERT_TRUE(running.isOpen()) << running.error().toStdString();

    const QString target = dir.filePath(QStringLiteral("new.dat"));
    EXPECT_EQ(kro::abandonedTemporariesNotice(target),
              QStringLiteral("Warning: Unfinished files of saves that were stopped midway are in\n"
                             "         %1\n"
                             "         Remove them when they are not needed:\n"
                             "         out.dat.part-a1B2c3\n"
                             "         plot.png.part-zzzzzz")
                  .arg(dir.path()));
    EXPECT_EQ(kro::abandonedTemporariesNotice(target), QString()) << "said once";
    for (const QString& name : left)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name)));
    const QString later = QStringLiteral("later.dat.part-Q1w2E3");
    writeFile(dir.filePath(later), "half");
    EXPECT_TRUE(kro::abandonedTemporariesNotice(target).endsWith(":\n         " + later));
}

// However many a folder holds, the notice names twenty and counts the rest.
TEST(SaveFile, ANoticeOfManyLeftoversNamesTwentyAndCountsTheRest)
{
    QTemporaryDir dir;
    for (int i = 0; i < 25; ++i)
        writeFile(dir.filePath(QStringLiteral("d%1.dat.part-abc%2").arg(i / 10).arg(i % 10, 3, 10, QLatin1Char('0'))));
    const QStringList lines = kro::abandonedTemporariesNotice(dir.filePath(QStringLiteral("new.dat"))).split('\n');
    ASSERT_EQ(lines.size(), 3 + 20 + 1);
    EXPECT_EQ(lines[3], QStringLiteral("         d0.dat.part-abc000"));
    EXPECT_EQ(lines[22], QStringLiteral("         d1.dat.part-abc009"));
    EXPECT_EQ(lines.back(), QStringLiteral("         and 5 more"));
}

// A log written into a FIFO follows its readers without ever waiting: one
// that goes away fails the entry, a FIFO that no program reads is refused,
// a reader that came since gets the next entry, and one that takes nothing
// fails the entry at once.
TEST(FileAppender, AFifoIsWrittenWhileAProgramReadsItAndNeverWaitedOn)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("log.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto openReader = [&] { return ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK); };
    const auto readAll = [](int fd) {
        QByteArray got;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            got.append(buffer, n);
        return got;
    };

    kro::FileAppender log(fifo);
    QString why;
    EXPECT_FALSE(log.append("nobody\n", &why));
    EXPECT_EQ(why, QStringLiteral("it is a FIFO that no program reads"));

    int reader = openReader();
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(log.append("one\n", &why)) << why.toStdString();
    ASSERT_TRUE(log.append("two\n", &why)) << why.toStdString();
    EXPECT_EQ(readAll(reader), "one\ntwo\n") << "one opening for both";
    ::close(reader);

    EXPECT_FALSE(log.append("gone\n", &why));
    EXPECT_EQ(why, kro::systemReason(EPIPE));
    EXPECT_FALSE(log.append("still gone\n", &why));
    EXPECT_EQ(why, QStringLiteral("it is a FIFO that no program reads"));

    reader = openReader();
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(log.append("back\n", &why)) << why.toStdString();
    EXPECT_EQ(readAll(reader), "back\n");
    // More than the pipe holds, to a reader that reads nothing.
    EXPECT_FALSE(log.append(QByteArray(4 << 20, 'x'), &why));
    EXPECT_EQ(why, QStringLiteral("the program reading it takes nothing now"));
    ::close(reader);
    EXPECT_EQ(kro::test::whatStandsAt(fifo), "FIFO");
}

// What a log cannot be written into is refused, named; a regular file is
// appended to and emptied only when asked.
TEST(FileAppender, ALogIsAppendedToARegularFileAndRefusedWhereItCannotBe)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath(QStringLiteral("a.log")), "old\n");
    QString why;
    {
        kro::FileAppender log(file);
        ASSERT_TRUE(log.append("new\n", &why)) << why.toStdString();
        EXPECT_EQ(readFile(file), "old\nnew\n");
    }
    {
        kro::FileAppender log(file);
        ASSERT_TRUE(log.open(&why, true)) << why.toStdString();
        ASSERT_TRUE(log.append("only\n", &why)) << why.toStdString();
        EXPECT_EQ(readFile(file), "only\n");
    }
    kro::FileAppender folder(dir.path());
    EXPECT_FALSE(folder.open(&why));
    EXPECT_EQ(why, kro::systemReason(EISDIR));
    if (::geteuid() != 0)
        GTEST_SKIP() << "device nodes are made only as root";
    // A number no driver serves: an opening would fail anyway.
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_EQ(::mknod(QFile::encodeName(disk).constData(), S_IFBLK | 0600, makedev(240, 240)), 0);
    kro::FileAppender onDisk(disk);
    EXPECT_FALSE(onDisk.append("x", &why));
    EXPECT_EQ(why, QStringLiteral("it is a disk device, not a file"));
    EXPECT_EQ(kro::test::whatStandsAt(disk), "disk device");
}

namespace {

// Sets TMPDIR (unset: null) and the working folder for as long as it lives.
class TemporaryAndWorkingFolder {
public:
    TemporaryAndWorkingFolder(const QByteArray& tmpdir, const QString& working)
        : m_tmpdir(qgetenv("TMPDIR")), m_working(QDir::currentPath())
    {
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        QDir::setCurrent(working);
    }
    ~TemporaryAndWorkingFolder()
    {
        QDir::setCurrent(m_working);
        if (m_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
    }
    TemporaryAndWorkingFolder(const TemporaryAndWorkingFolder&) = delete;
    TemporaryAndWorkingFolder& operator=(const TemporaryAndWorkingFolder&) = delete;

private:
    QByteArray m_tmpdir;
    QString m_working;
};

} // namespace

// Scratch folders go only into a temporary folder that can take them: the
// one TMPDIR names, else the system's; never into the working folder (the
// user's data), whatever TMPDIR names. The settings are saved all the
// same, and a start can say what is wrong with the folder TMPDIR names.
TEST(SaveFile, ScratchFoldersGoOnlyIntoATemporaryFolderThatTakesThem)
{
    enum Made { Nothing, File, Fifo, Socket, Device, LinkToMissing, Relative, Full, Small, Usable };
    const struct {
        const char* name;
        Made made;
        const char* problem;
    } cases[] = {
        {"a folder that does not exist", Nothing, "it does not exist"},
        {"a regular file", File, "it is a regular file, not a folder"},
        {"a FIFO", Fifo, "it is a FIFO, not a folder"},
        {"a socket", Socket, "it is a socket, not a folder"},
        {"a device", Device, "it is a device, not a folder"},
        {"a link to a folder that does not exist", LinkToMissing, "it does not exist"},
        {"a relative path to a folder in the working folder", Relative, "it is not a full path"},
        {"a full folder", Full, "it is full: No space left on device"},
        {"a folder with room for less than the settings", Small, ""},
        {"a folder that takes them", Usable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString working = dir.filePath("data");
        ASSERT_TRUE(QDir().mkpath(working + "/tmp"));
        writeFile(working + "/measured.dat", "1 2\n");
        QString tmpdir = dir.filePath("tmp");
        std::unique_ptr<kro::test::ScratchMount> mount;
        const QByteArray at = QFile::encodeName(tmpdir);
        switch (c.made) {
        case Nothing: break;
        case File: writeFile(tmpdir, "a file"); break;
        case Fifo: ASSERT_EQ(::mkfifo(at.constData(), 0700), 0); break;
        case Socket: ASSERT_TRUE(kro::test::makeStanding(kro::test::Standing::Socket, tmpdir, dir.filePath("aside"))); break;
        case Device:
            if (!kro::test::makeStanding(kro::test::Standing::Device, tmpdir, dir.filePath("aside")))
                continue; // root alone makes one
            break;
        case LinkToMissing: ASSERT_EQ(::symlink("gone/tmp", at.constData()), 0); break;
        case Relative: tmpdir = "tmp"; break;
        case Full:
        case Small:
            mount = std::make_unique<kro::test::ScratchMount>(tmpdir, "size=64k");
            if (!mount->ok() || !mount->fillLeaving(c.made == Full ? 0 : 4096))
                continue; // no right to mount
            break;
        case Usable: ASSERT_TRUE(QDir().mkpath(tmpdir)); break;
        }
        const TemporaryAndWorkingFolder folders(QFile::encodeName(tmpdir), working);
        const kro::TemporaryFolderCheck check = kro::checkTemporaryFolder();
        EXPECT_EQ(check.folder, tmpdir);
        EXPECT_TRUE(check.fromEnvironment);
        EXPECT_EQ(check.problem, QString::fromLatin1(c.problem));
        {
            const kro::ScratchFolder scratch;
            ASSERT_TRUE(scratch.isValid()) << scratch.error().toStdString();
            const QString expected = *c.problem ? QStringLiteral("/tmp") : tmpdir;
            EXPECT_EQ(QFileInfo(scratch.path()).path(), expected);
        }
        // A value larger than the small folder's room: its draft goes
        // elsewhere.
        const QString settings = dir.filePath("config/kro.conf");
        const QString value(20000, QLatin1Char('v'));
        QString why;
        EXPECT_TRUE(kro::writeSettingsFile(settings, {{"title", value}}, &why)) << why.toStdString();
        EXPECT_EQ(QSettings(settings, QSettings::IniFormat).value("title").toString(), value);
        EXPECT_EQ(QDir(working).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({"measured.dat", "tmp"}))
            << "nothing made in the working folder";
        EXPECT_EQ(QDir(working + "/tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (mount) {
            EXPECT_EQ(QDir(tmpdir).entryList({"kro-*"}, QDir::AllEntries | QDir::Hidden), QStringList())
                << "nothing left in the small folder";
        }
    }
}

// The lock of a scratch folder is looked at before it is opened: a FIFO, a
// device, a socket or a link there is no lock of a run, and a start that
// cleans up after killed runs neither opens it nor removes the folder.
TEST(SaveFile, AScratchFolderWhoseLockIsNoRegularFileIsLeftUnopened)
{
    QTemporaryDir temporary;
    QTemporaryDir aside;
    const TemporaryAndWorkingFolder folders(QFile::encodeName(temporary.path()), QDir::currentPath());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    QStringList made;
    for (const kro::test::Standing standing :
         {kro::test::Standing::Fifo, kro::test::Standing::Device, kro::test::Standing::Socket,
          kro::test::Standing::LinkToFifo, kro::test::Standing::LinkToDevice, kro::test::Standing::Folder}) {
        const QString folder = temporary.filePath(QStringLiteral("kro-settings-st%1").arg(int(standing), 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (!kro::test::makeStanding(standing, folder + "/lock", aside.path()))
            continue; // a device, made by root alone
        made << folder;
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    }
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(aside.path()).constData(), IN_OPEN), 0);

    const QStringList removed = kro::removeAbandonedScratchFolders();
    for (const QString& folder : made) {
        EXPECT_FALSE(removed.contains(folder)) << folder.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder)) << folder.toStdString();
    }
    // What was opened in the watched folders, by name.
    QStringList opened;
    alignas(inotify_event) char events[8192];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0)
                opened << QString::fromUtf8(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    EXPECT_EQ(opened, QStringList());
}

// The child's part of the test below.
TEST(SaveFile, DISABLED_HoldsALockUntilKilled) { kro::test::holdLockUntilKilled(); }

// A run killed while it held the lock of one of the program's files
// (kro.conf.lock, command.hist.lock) leaves the lock beside the file; a
// start removes it, and only such: the lock of a run that lives stays, and
// so does any file that is no lock of the program's.
TEST(SaveFile, TheLocksOfRunsThatWereKilledAreRemovedAndNoOther)
{
    QTemporaryDir dir;
    const QString child = QStringLiteral("SaveFile.DISABLED_HoldsALockUntilKilled");
    QProcess killed, living;
    ASSERT_TRUE(kro::test::startLockHolder(killed, dir.filePath("kro.conf"), child));
    ASSERT_TRUE(kro::test::startLockHolder(living, dir.filePath("command.hist"), child));
    ASSERT_TRUE(kro::test::killLockHolder(killed));
    const QByteArray left = readFile(dir.filePath("kro.conf.lock"));
    ASSERT_FALSE(left.isEmpty()) << "a killed run leaves its lock";
    // Not a lock of a file of the program's; not a lock the toolkit wrote;
    // a FIFO, which is not opened.
    writeFile(dir.filePath("notes.txt.lock"), left);
    writeFile(dir.filePath("other.conf.lock"), "a file of another program\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("debug.hist.lock")).constData(), 0600), 0);

    const QStringList removed = kro::removeAbandonedLocks(dir.path(), {"*.conf", "*.hist"});
    living.kill();
    living.waitForFinished(30000);
    EXPECT_EQ(removed, QStringList("kro.conf.lock"));
    QStringList now = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    now.sort();
    EXPECT_EQ(now, QStringList({"command.hist.lock", "debug.hist.lock", "notes.txt.lock", "other.conf.lock"}));
    EXPECT_FALSE(kro::removeAbandonedLock(dir.filePath("kro.conf"))) << "nothing left to remove";
}
