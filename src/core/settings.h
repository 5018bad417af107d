#pragma once
// Access to the stored settings: one shared settings object opened for a
// read and closed right after it (or kept open for a run of reads), the
// common application folder, the getters of the settings read in many places,
// and writing one value.
//
// The shared object is for the GUI thread only.
#include <QString>
#include <QVariant>

#include <functional>
#include <string>

class QSettings;

// Layout of a plot's background image.
enum BackgroundImageStyle {
    CENTERED = 0,
    TILED = 1,
};

// Creates the shared settings object when it is closed; an open one is
// reused as it is.
void openSettings();
// Destroys the shared object (writing pending changes); nothing happens when
// it is already closed.
void closeSettings();
// The shared object while open, nullptr while closed.
QSettings* sharedSettings();

// While one of these lives, the shared object, once open, stays open:
// closeSettings() leaves it for the last of them to close. A piece of
// code that reads many settings (building the main window reads some two
// hundred) then opens the store once instead of once per read, each open
// looking up and checking four files. Values written meanwhile by
// writeSetting are read back at once: settings objects of one process
// share what they hold.
class SettingsSession {
public:
    SettingsSession();
    ~SettingsSession();
    SettingsSession(const SettingsSession&) = delete;
    SettingsSession& operator=(const SettingsSession&) = delete;
};

// The program's folder in the common application-data folder, UTF-8, ending
// in '/' (~/.local/share/KRO/). Created when missing.
std::string commonDataDirectory();

// Stores one value through a settings object of its own (the shared object
// is not touched). False when the store could not be written; the store's
// file then holds what it held, the failure is reported (see below), *error
// (when given) says why in the system's words ("File too large") and the
// value is written again with the next one written (or when the shared
// object closes).
bool writeSetting(const QString& key, const std::string& value);
bool writeSetting(const QString& key, const char* value);
bool writeSetting(const QString& key, const QString& value);
bool writeSetting(const QString& key, const QVariant& value, QString* error = nullptr);

// Where a store that cannot be written is reported: report is called with a
// message naming the file and the system's reason the first time a write
// fails, and again only after a write succeeded in between. Without one the
// message goes to the log.
void setSettingsFailureReport(std::function<void(const QString& message)> report);

// One key through the shared object, with its default when the key is
// missing or its stored text does not convert to the kind read. The object is
// opened first and closed afterwards unless keepOpen is true.
QString readSettingText(const QString& key, const QString& defaultValue, bool keepOpen = false);
int readSettingInt(const QString& key, int defaultValue, bool keepOpen = false);
bool readSettingBool(const QString& key, bool defaultValue, bool keepOpen = false);
double readSettingDouble(const QString& key, double defaultValue, bool keepOpen = false);
// Colours are read as numbers (signed or unsigned 32-bit text).
quint32 readSettingColor(const QString& key, quint32 defaultValue, bool keepOpen = false);

// The getters of the settings read in many places. Missing keys give their
// defaults; the path defaults name the Linux folders.
QString getAppPath();
QString getBackgroundImage(bool keepOpen = false);
BackgroundImageStyle getBackgroundImageStyle(bool keepOpen = false);
QString getBackgroundTemplatePath();
QString getBuildDate();
QString getDataFileViewer(bool keepOpen = false);
QString getDateFormat();
QString getDateTimeFormat();
QString getEula();
QString getFootnote(bool keepOpen = false);
QString getImgPath(bool keepOpen = false);
QString getImgType(bool keepOpen = false);
QString getLabelTemplatePath();
QString getOfs(bool keepOpen = false);
QString getOpath(bool keepOpen = false);
QString getScriptsPath(bool keepOpen = false);
QString getTickFontFamily(bool keepOpen = false);
QString getTimeFormat();
QString getTitle(bool keepOpen = false);
QString getVersion();
QString getXlbl(bool keepOpen = false);
QString getYlbl(bool keepOpen = false);
