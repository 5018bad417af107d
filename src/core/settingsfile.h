#pragma once
// The program's settings files (kro.conf, RegExBuilder.conf) as outside
// input: a start looks at each before anything reads or writes it. A UTF-8
// byte order mark, which the toolkit's reader takes for part of the first
// line, is dropped. A file the toolkit cannot read (NUL bytes, UTF-16, a
// line without "=", a group name that is not UTF-8) is kept aside under
// another name and the program goes on with fresh settings. Values longer
// than any the program writes are left out (each would cost every start
// seconds), the file as it was kept aside. Each of these is said once.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace kro {

// The longest line the program writes in its settings: a text of a line
// edit (32767 characters) at up to six bytes a character, and its key.
inline constexpr qint64 kLongestSettingsLine = 256 * 1024;
// The largest settings file read: far more than all the program's keys
// at their longest.
inline constexpr qint64 kLargestSettingsFile = 16 * 1024 * 1024;

// What is wrong with a settings file's text for the toolkit's reader, in
// words that follow "could not be read: " ("line 3 has no \"=\" (junk)");
// empty when nothing is. A UTF-8 byte order mark at its start is no fault.
QString settingsTextFault(QByteArrayView text);

struct SettingsFileCheck {
    QString fault;         // why the file could not be used; it was kept aside
    QStringList leftOut;   // the keys whose values were left out
    int tailFromLine = 0;  // the lines from this one on were left out (0: none)
    bool byteOrderMark = false;  // a UTF-8 byte order mark was dropped
    QString keptAs;        // where the file as it was is kept
    QString error;         // the file could not be mended: why (it stays as it was)
    // The word for the user; empty when there is nothing to say.
    QString notice(const QString& path) const;
};

// Looks at the settings file at path (a link: the file it names) and mends
// it as described above, lines longer than longestLine and what follows
// the first largestFile bytes being left out. Another start doing the same
// at the same time waits for this one (the lock of the settings writer).
SettingsFileCheck checkSettingsFile(const QString& path, qint64 longestLine = kLongestSettingsLine,
                                    qint64 largestFile = kLargestSettingsFile);

// Checks the file and keeps its notice for the main window, which says it
// at start (takeSettingsFileNotices); the notice also goes to the log.
void checkSettingsFileAtStart(const QString& path, qint64 longestLine = kLongestSettingsLine);
QStringList takeSettingsFileNotices();

} // namespace kro
