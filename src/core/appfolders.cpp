#include "core/appfolders.h"

#include "core/filenames.h"
#include "core/savefile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace kro::platform {

namespace {
constexpr const char* kOrganisation = "KROSoftware";
constexpr const char* kProgramStore = "kro";
constexpr const char* kRegexStore = "RegExBuilder";

QString ensureFolder(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

// The file the toolkit keeps a store of the user's in: its folder of
// configuration files, the organisation, the store's name.
QString storePath(const char* store)
{
    return joinPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                    QString::fromLatin1(kOrganisation) + QLatin1Char('/') + QString::fromLatin1(store) +
                        QStringLiteral(".conf"));
}

// A store's file for this run alone, in a folder of the temporary folder
// that goes when the program ends (or at a start after it was killed).
QString scratchStorePath(const char* store)
{
    static const ScratchFolder folder;
    return folder.isValid() ? folder.filePath(QString::fromLatin1(store) + QStringLiteral(".conf")) : QString();
}

std::unique_ptr<QSettings> openStore(const char* store)
{
    // (Constructing a settings object reads its file: a FIFO would make it
    // wait for a writer, a device may never end. A folder only makes the
    // reading find nothing and the writes fail, which is said.)
    struct stat st {};
    if (statPath(storePath(store), st) && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return std::make_unique<QSettings>(scratchStorePath(store), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kOrganisation), QString::fromLatin1(store));
}
} // namespace

std::unique_ptr<QSettings> openProgramSettings() { return openStore(kProgramStore); }

std::unique_ptr<QSettings> openRegexBuilderSettings() { return openStore(kRegexStore); }

QString programSettingsPath() { return storePath(kProgramStore); }

QString regexBuilderSettingsPath() { return storePath(kRegexStore); }

QString commonAppDataFolder()
{
    // Computed from the generic data folder so the result does not depend on
    // the application identity having been set; setUpApplication makes
    // AppDataLocation name the same folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return ensureFolder(joinPath(base, QString::fromLatin1(kApplicationName))) + QLatin1Char('/');
}

QString userFolder(UserFolder which)
{
    const char* name = "data";
    switch (which) {
    case UserFolder::Images: name = "images"; break;
    case UserFolder::Data: name = "data"; break;
    case UserFolder::Scripts: name = "scripts"; break;
    }
    return ensureFolder(QDir::homePath() + QStringLiteral("/KRO/") + QString::fromLatin1(name));
}

QString joinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    const bool slashAtEnd = folder.endsWith(QLatin1Char('/'));
    const bool slashAtStart = name.startsWith(QLatin1Char('/'));
    if (slashAtEnd && slashAtStart)
        return folder + name.mid(1);
    if (slashAtEnd || slashAtStart)
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString expandHome(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return joinPath(QDir::homePath(), path.mid(2));
    return path;
}

} // namespace kro::platform
