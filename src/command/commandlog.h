#pragma once
// The log file of one console: every submitted line and every printed
// message, stamped with the local date and time, appended to a file the
// user chose. A file is opened and closed around every entry; a device or
// a FIFO is written into, held open while it is the log.
#include <QDateTime>
#include <QString>

#include <memory>

namespace kro {
class FileAppender;
}

class CommandLog {
public:
    CommandLog();
    ~CommandLog();

    // "Command log " or "Debug log ": every message is built from it.
    void setLabel(const QString& label) { m_label = label; }
    const QString& label() const { return m_label; }

    // The file set (null while none is).
    QString fileName() const;
    bool isEnabled() const { return m_enabled; }

    // Each returns the message the console prints. setFile() enables the
    // new file when it can be opened for appending; otherwise the previous
    // file and state stay as they were. A relative name is taken in the
    // working folder of that moment, and the log stays there. enable(false) only words the
    // message: the console prints it (so it is still logged) and then calls
    // disable().
    QString setFile(const QString& name);
    QString enable(bool on);
    void disable();
    QString stateReport() const;

    // Appends one entry while enabled. Returns a null text on success (or
    // while disabled); when the file cannot be opened, logging is switched
    // off, the file forgotten, and the returned text says so. An entry that
    // cannot be written (a full disk) leaves logging on; the returned text
    // says so for the first such entry, and again only after one was
    // written.
    QString write(const QString& text, const QDateTime& when = QDateTime::currentDateTime());

    // "MMM dd, yyyy (hh:mm:ss) ": the 24 characters that start every entry.
    static QString timeStamp(const QDateTime& when);

private:
    QString m_label;
    std::unique_ptr<kro::FileAppender> m_file;
    bool m_enabled = false;
    bool m_writeFailed = false;
};
