#include "core/settings.h"

#include "core/appfolders.h"
#include "core/savefile.h"
#include "core/settingranges.h"
#include "core/settingsfile.h"

#include <QCoreApplication>
#include <QSettings>

#include <climits>
#include <functional>
#include <memory>
#include <optional>

namespace {

std::unique_ptr<QSettings>& shared()
{
    static std::unique_ptr<QSettings> object;
    return object;
}

// Settings sessions alive (GUI thread only, as the shared object).
int& sessions()
{
    static int count = 0;
    return count;
}

struct StoreFailures {
    std::function<void(const QString&)> report;
    bool reported = false;
    // Values whose write failed: written again with the next value written
    // (a newer value of the same key replaces its owed one).
    QVariantMap owed;
};

StoreFailures& storeFailures()
{
    static StoreFailures failures;
    return failures;
}

// Writes the values owed after a failed write with `key` set to `value`
// (none: the owed ones alone); what fails stays owed, and is reported once,
// until a write succeeds again. *error: the system's reason for a failure.
bool storeWithOwed(const QString& key, const QVariant& value, QString* error = nullptr)
{
    StoreFailures& f = storeFailures();
    if (!key.isEmpty())
        f.owed.insert(key, value);
    const QString file = kro::platform::openProgramSettings()->fileName();
    QString why;
    if (kro::writeSettingsFile(file, f.owed, &why)) {
        f.owed.clear();
        f.reported = false;
        // The shared object, open for a run of reads, reads what was written.
        if (shared())
            shared()->sync();
        return true;
    }
    if (error)
        *error = why;
    // (A folder in the file's place was said at start.)
    if (!f.reported && kro::saidAtStartItCannotBeSaved(file))
        f.reported = true;
    if (!f.reported) {
        f.reported = true;
        const QString message =
            QCoreApplication::translate("Settings", "Error: The settings could not be saved to %1 (%2).").arg(file, why);
        if (f.report)
            f.report(message);
        else
            qWarning("%s", qPrintable(message));
    }
    return false;
}

// Closes the shared object; values still owed to the store after a failed
// write are written first, checked (the failure was reported already).
void closeShared()
{
    if (!storeFailures().owed.isEmpty())
        storeWithOwed(QString(), QVariant());
    shared().reset();
}

// Reads one key through the shared object, opening it first and closing it
// afterwards unless keepOpen. A missing key yields nothing.
template <typename Convert>
auto readThroughShared(const QString& key, bool keepOpen, Convert convert)
{
    openSettings();
    const QVariant stored = shared()->value(key);
    auto result = convert(stored);
    if (!keepOpen)
        closeSettings();
    return result;
}

std::optional<QString> readStoredText(const QString& key, bool keepOpen)
{
    return readThroughShared(key, keepOpen, [](const QVariant& v) {
        return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    });
}

// A text whose default is a folder: the default is made only when the key is
// missing, so a default folder is created only when the program uses it.
QString readFolderSetting(const QString& key, bool keepOpen, QString (*defaultFolder)())
{
    const std::optional<QString> stored = readStoredText(key, keepOpen);
    return stored ? *stored : defaultFolder();
}

QString imagesFolder() { return kro::platform::userFolder(kro::platform::UserFolder::Images); }
QString dataFolder() { return kro::platform::userFolder(kro::platform::UserFolder::Data); }
QString scriptsFolder() { return kro::platform::userFolder(kro::platform::UserFolder::Scripts); }
QString appDataFolder() { return kro::platform::commonAppDataFolder(); }

// apppath followed by a sub-folder and '/', with one separator in between.
QString appSubfolder(const char* name)
{
    return kro::platform::joinPath(getAppPath(), QString::fromLatin1(name)) + QLatin1Char('/');
}

} // namespace

void openSettings()
{
    if (!shared())
        shared() = kro::platform::openProgramSettings();
}

void closeSettings()
{
    if (sessions() == 0)
        closeShared();
}

SettingsSession::SettingsSession() { ++sessions(); }

SettingsSession::~SettingsSession()
{
    if (--sessions() == 0)
        closeShared();
}

QSettings* sharedSettings() { return shared().get(); }

std::string commonDataDirectory() { return kro::platform::commonAppDataFolder().toStdString(); }

bool writeSetting(const QString& key, const QVariant& value, QString* error)
{
    if (key.isEmpty())
        return false;
    return storeWithOwed(key, value, error);
}

void setSettingsFailureReport(std::function<void(const QString& message)> report)
{
    storeFailures().report = std::move(report);
}

bool writeSetting(const QString& key, const QString& value) { return writeSetting(key, QVariant(value)); }

bool writeSetting(const QString& key, const std::string& value)
{
    return writeSetting(key, QString::fromStdString(value));
}

bool writeSetting(const QString& key, const char* value)
{
    return writeSetting(key, QString::fromUtf8(value ? value : ""));
}

QString readSettingText(const QString& key, const QString& defaultValue, bool keepOpen)
{
    return readStoredText(key, keepOpen).value_or(defaultValue);
}

// Numbers and flags go through their key's range (core/settingranges.h):
// a value the program cannot use reads as the default.
int readSettingInt(const QString& key, int defaultValue, bool keepOpen)
{
    return readThroughShared(key, keepOpen, [&](const QVariant& v) {
        const std::optional<qint64> value = storedInteger(key, v);
        return value && *value >= INT_MIN && *value <= INT_MAX ? int(*value) : defaultValue;
    });
}

bool readSettingBool(const QString& key, bool defaultValue, bool keepOpen)
{
    return readThroughShared(key, keepOpen, [&](const QVariant& v) { return storedFlag(v).value_or(defaultValue); });
}

double readSettingDouble(const QString& key, double defaultValue, bool keepOpen)
{
    return readThroughShared(key, keepOpen, [&](const QVariant& v) { return storedReal(key, v).value_or(defaultValue); });
}

quint32 readSettingColor(const QString& key, quint32 defaultValue, bool keepOpen)
{
    return readThroughShared(key, keepOpen, [&](const QVariant& v) {
        const std::optional<qint64> value = storedInteger(key, v);
        if (!value || *value < -2147483648LL || *value > 0xFFFFFFFFLL)
            return defaultValue;
        return static_cast<quint32>(*value);
    });
}

QString getAppPath()
{
    return readFolderSetting(QStringLiteral("apppath"), false, appDataFolder);
}

QString getBackgroundImage(bool keepOpen)
{
    return readSettingText(QStringLiteral("backgroundimage"), QStringLiteral(""), keepOpen);
}

BackgroundImageStyle getBackgroundImageStyle(bool keepOpen)
{
    return readSettingBool(QStringLiteral("backgroundimagestyle"), false, keepOpen) ? TILED : CENTERED;
}

QString getBackgroundTemplatePath()
{
    const std::optional<QString> stored = readStoredText(QStringLiteral("backgroundtemplatepath"), false);
    return stored ? *stored : appSubfolder("background_images");
}

QString getBuildDate() { return readSettingText(QStringLiteral("builddate"), QStringLiteral("Build date: N/A")); }

QString getDataFileViewer(bool keepOpen)
{
    return readSettingText(QStringLiteral("datafileviewer"), QStringLiteral(""), keepOpen);
}

QString getDateFormat() { return readSettingText(QStringLiteral("dateformat"), QStringLiteral("%Y-%m-%d")); }

QString getDateTimeFormat()
{
    return readSettingText(QStringLiteral("datetimeformat"), QStringLiteral("%Y-%m-%d %H:%M:%S%F"));
}

QString getEula() { return readSettingText(QStringLiteral("eula"), QString()); }

QString getFootnote(bool keepOpen)
{
    const QString defaultValue = QStringLiteral("KRO - %1").arg(getVersion());
    return readSettingText(QStringLiteral("footnote"), defaultValue, keepOpen);
}

QString getImgPath(bool keepOpen) { return readFolderSetting(QStringLiteral("imgpath"), keepOpen, imagesFolder); }

QString getImgType(bool keepOpen) { return readSettingText(QStringLiteral("imgtype"), QStringLiteral("png"), keepOpen); }

QString getLabelTemplatePath()
{
    const std::optional<QString> stored = readStoredText(QStringLiteral("labeltemplatepath"), false);
    return stored ? *stored : appSubfolder("templates");
}

QString getOfs(bool keepOpen) { return readSettingText(QStringLiteral("ofs"), QStringLiteral("comma"), keepOpen); }

QString getOpath(bool keepOpen) { return readFolderSetting(QStringLiteral("opath"), keepOpen, dataFolder); }

QString getScriptsPath(bool keepOpen)
{
    return readFolderSetting(QStringLiteral("scriptspath"), keepOpen, scriptsFolder);
}

QString getTickFontFamily(bool keepOpen)
{
    return readSettingText(QStringLiteral("tickfontfamily"), QStringLiteral("Times"), keepOpen);
}

QString getTimeFormat() { return readSettingText(QStringLiteral("timeformat"), QStringLiteral("%H:%M:%S%F")); }

QString getTitle(bool keepOpen)
{
    return readSettingText(QStringLiteral("title"), QStringLiteral("Default Title"), keepOpen);
}

QString getVersion() { return readSettingText(QStringLiteral("version"), QStringLiteral("Version BETA")); }

QString getXlbl(bool keepOpen)
{
    return readSettingText(QStringLiteral("xlbl"), QStringLiteral("Default X-Axis"), keepOpen);
}

QString getYlbl(bool keepOpen)
{
    return readSettingText(QStringLiteral("ylbl"), QStringLiteral("Default Y-Axis"), keepOpen);
}
