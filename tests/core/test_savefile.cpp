// Whole-file writes: a file is replaced only by a complete new one; a write
// that fails for any reason (no room, a size limit, a read-only disk, a final
// rename refused) keeps the old file, leaves nothing beside it and says the
// system's reason. Settings files get the same promise although the toolkit
// writes them.
#include "core/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "support/filesizelimit.h"
#include "support/files.h"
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
            QString error;
            EXPECT_FALSE(w.write(target, bigText(), &error));
            limit.reset();
            if (!c.orReason || error != QString::fromLatin1(c.orReason)) {
                EXPECT_EQ(error, QString::fromLatin1(c.reason));
            }
            EXPECT_EQ(readFile(target), before);
            EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("keep.dat")}) << "nothing is left beside it";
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

// The toolkit writes a settings file through a temporary file of its own but
// misses a disk that fills up with the last bytes: it puts the cut-off file
// in place and reports no error. The old file must come back, and the
// failure be said.
TEST(SaveFile, ASettingsFileThatCannotBeWrittenWholeKeepsItsOldContent)
{
    QTemporaryDir dir;
    const QByteArray old = "[General]\nkept=old value\n";
    // A long line goes to the disk at once and its failure is seen; a file
    // that fits the write buffer meets the full disk only when it is
    // flushed at the end, unseen.
    const struct {
        const char* what;
        qint64 bytesFree; // -1: no disk of its own, a file-size limit instead
        int length;
        const char* reason;
        bool fresh = false;  // no file before: a cut-off one goes, none is left for the next start
    } cases[] = {
        {"no room", 0, 6000, "No space left on device"},
        {"4 KB of room, the file cut off", 4096, 6000, "No space left on device"},
        {"a file-size limit, the file cut off", -1, 6000, "File too large"},
        {"a file-size limit, a long line", -1, 40000, "File too large"},
        {"a new file, 4 KB of room, cut off", 4096, 6000, "No space left on device", true},
        {"a new file, a file-size limit, cut off", -1, 6000, "File too large", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own each time: the toolkit remembers files by name.
        const QString name = QStringLiteral("store%1.conf").arg(++n);
        std::unique_ptr<kro::test::ScratchMount> disk;
        QString folder = dir.filePath(QStringLiteral("plain%1").arg(n));
        if (c.bytesFree >= 0) {
            disk = std::make_unique<kro::test::ScratchMount>(dir.filePath(QStringLiteral("disk")),
                                                             QStringLiteral("size=256k"));
            if (!disk->ok())
                GTEST_SKIP() << disk->error().toStdString();
            folder = disk->path();
        }
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(name);
        if (!c.fresh)
            writeFile(path, old);
        {
            QSettings settings(path, QSettings::IniFormat);
            if (c.fresh)
                settings.setValue("kept", "old value");
            ASSERT_EQ(settings.value("kept").toString(), "old value");
            settings.setValue("big", QString(c.length, QLatin1Char('b')));
            std::unique_ptr<kro::test::FileSizeLimit> limit;
            if (!disk)
                limit = std::make_unique<kro::test::FileSizeLimit>(4096);
            else
                ASSERT_TRUE(disk->fillLeaving(c.bytesFree));
            QString error;
            EXPECT_FALSE(kro::syncSettingsFile(settings, &error));
            limit.reset();
            EXPECT_EQ(error, QString::fromLatin1(c.reason));
            if (c.fresh) {
                EXPECT_FALSE(QFileInfo::exists(path)) << "a cut-off file is not left for the next start";
                EXPECT_EQ(filesIn(folder), QStringList{}) << "nothing is left";
            } else {
                EXPECT_EQ(readFile(path), old);
                EXPECT_EQ(filesIn(folder), QStringList{name}) << "nothing is left beside it";
            }
        }
    }

    // With room the value is written and reads back.
    const QString path = writeFile(dir.filePath(QStringLiteral("roomy.conf")), old);
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue("big", QString(20000, QLatin1Char('b')));
    settings.setValue("flag", true);
    settings.setValue("list", QStringList{"a", "b"});
    QString error;
    EXPECT_TRUE(kro::syncSettingsFile(settings, &error)) << error.toStdString();
    EXPECT_TRUE(readFile(path).contains("big=bbbb"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{"roomy.conf"});
}
