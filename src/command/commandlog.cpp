#include "command/commandlog.h"

#include "core/savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

namespace {
// Messages are translated in the context of the console that prints them.
QString message(const char* text) { return QCoreApplication::translate("CommandEdit", text); }
} // namespace

CommandLog::CommandLog() = default;
CommandLog::~CommandLog() = default;

void CommandLog::disable()
{
    m_enabled = false;
    // A program reading a FIFO sees its end.
    if (m_file)
        m_file->close();
}

QString CommandLog::setFile(const QString& given)
{
    // A relative name is made whole now: the log stays where it was set
    // when the working folder changes (cd, the Directory Browser).
    const QString name = given.isEmpty() || QDir::isAbsolutePath(given) ? given : QDir::current().absoluteFilePath(given);
    // Looked at before it is taken: a FIFO that no program reads, or a
    // folder, is refused now and the running log goes on.
    auto file = std::make_unique<kro::FileAppender>(name);
    QString reason;
    if (name.isEmpty() || !file->open(&reason)) {
        if (name.isEmpty())
            reason = message("No file name was given.");
        return message("Error: could not open %1file for writing: ").arg(m_label) + reason;
    }
    m_file = std::move(file);
    m_enabled = true;
    m_writeFailed = false;
    return message("Info: %1file set to %2").arg(m_label, name);
}

QString CommandLog::fileName() const { return m_file ? m_file->path() : QString(); }

QString CommandLog::enable(bool on)
{
    if (on) {
        if (!m_file)
            return message("Warning: You cannot enable a %1file before it has been set.").arg(m_label);
        m_enabled = true;
        return message("%1file %2 enabled").arg(m_label, fileName());
    }
    if (!m_file)
        return message("Warning: There is no need to disable the %1file - it has not yet been set.").arg(m_label);
    return message("%1file %2 disabled").arg(m_label, fileName());
}

QString CommandLog::stateReport() const
{
    if (!m_file)
        return message("%1file has not been set.").arg(m_label);
    return message("(%1) %2file: %3")
        .arg(m_enabled ? message("Enabled") : message("Disabled"), m_label, fileName());
}

QString CommandLog::write(const QString& text, const QDateTime& when)
{
    if (!m_enabled)
        return QString();
    QString reason;
    if (!m_file || !m_file->open(&reason)) {
        m_enabled = false;
        const QString error = message("Error: Disabling %1file. %2 could not open file for writing: %3")
                                  .arg(m_label, fileName(), reason);
        m_file.reset();
        return error;
    }
    if (text.isEmpty())
        return QString();
    QString entry = QStringLiteral("\n") + timeStamp(when) + QStringLiteral("> ") + text;
    entry.replace(QLatin1Char('\n'), QStringLiteral("\n") + QString(24, QLatin1Char(' ')));
    // The first line break (the entry's start) carries no indent.
    entry.remove(1, 24);
    const QByteArray bytes = entry.toUtf8();
    // The entry is written unbuffered: a full disk shows now, not when the
    // file closes unseen.
    if (m_file->append(bytes, &reason)) {
        m_writeFailed = false;
        return QString();
    }
    // Said once: the message is itself logged, and fails the same way.
    if (m_writeFailed)
        return QString();
    m_writeFailed = true;
    return message("Error: %1file %2 could not be written: %3")
        .arg(m_label, fileName(), kro::whyNotWritable(fileName(), reason));
}

QString CommandLog::timeStamp(const QDateTime& when)
{
    return QLocale::c().toString(when, QStringLiteral("MMM dd, yyyy (hh:mm:ss) "));
}
