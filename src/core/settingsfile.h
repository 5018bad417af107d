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
// The largest settings file kept, and the most entries (and comments): the
// program writes some hundred keys, a few kilobytes, and even with its few
// texts at their longest less than this. What lies past them is none of
// its own, and every start would read it again.
inline constexpr qint64 kLargestSettingsFile = 1024 * 1024;
inline constexpr qint64 kMostSettingsEntries = 1000;

// What is wrong with a settings file's text for the toolkit's reader, in
// words that follow "could not be read: " ("line 3 has no \"=\" (junk)");
// empty when nothing is. A UTF-8 byte order mark at its start is no fault.
QString settingsTextFault(QByteArrayView text);

struct SettingsFileCheck {
    QString standsThere;   // not a regular file but this ("a FIFO"): left alone
    QString fault;         // why the file could not be used; it was kept aside
    QStringList leftOut;   // the keys whose values were left out
    int tailFromLine = 0;  // the lines from this one on were left out (0: none)
    bool byteOrderMark = false;  // a UTF-8 byte order mark was dropped
    QString keptAs;        // where the file as it was is kept
    QString linkedFile;    // the file kept aside was the one the link at the path names
    QString error;         // the file could not be mended: why (it stays as it was)
    QString cannotUse;     // "cannot be used: <reason>" or "cannot be written: <reason>": left as it is
    QString throughLink;   // no new file could be made through the link: why
    // The word for the user; empty when there is nothing to say.
    QString notice(const QString& path) const;
};

// Looks at the settings file at path (a link: the file it names) and mends
// it as described above, lines longer than longestLine and what follows
// the first largestFile bytes or mostEntries entries being left out; of a
// link the file it names is kept aside beside itself, and the link stays
// (the settings are saved through it). Anything but a regular file at path
// is only named (standsThere). Another start
// doing the same at the same time waits for this one (the lock of the
// settings writer).
SettingsFileCheck checkSettingsFile(const QString& path, qint64 longestLine = kLongestSettingsLine,
                                    qint64 largestFile = kLargestSettingsFile,
                                    qint64 mostEntries = kMostSettingsEntries);

// Checks the file and keeps its notice for the main window, which says it
// at start (takeSettingsFileNotices); the notice also goes to the log.
// Returns the notice (empty when there is none).
QString checkSettingsFileAtStart(const QString& path, qint64 longestLine = kLongestSettingsLine,
                                 qint64 largestFile = kLargestSettingsFile);
// Whether the start said that the settings file at path cannot be saved
// (a folder stands there, no file can be reached through its links, or
// it cannot be written): a failed save need not say it again.
bool saidAtStartItCannotBeSaved(const QString& path);
// Keeps a notice of another of the program's own files read before the
// window stands (the line colours) to be said with those of the settings.
void sayAtStart(const QString& notice);
// Writes a notice of one of the program's own files to standard error, on
// one line ("kro: ..."), as every such notice is said on the terminal.
void sayOnTerminal(const QString& notice);
QStringList takeSettingsFileNotices();

} // namespace kro
