#include "command/commandhistory.h"

#include "core/ownfiles.h"
#include "core/savefile.h"

#include <QFile>
#include <QLockFile>
#include <QStringDecoder>

#include <algorithm>

namespace {
// How long a save waits for another window's save of the same file.
constexpr int kLockWaitMs = 10000;
// The longest line a save writes: a command of kMaxCommandLength UTF-16
// units in UTF-8 (at most three bytes each).
constexpr qsizetype kMaxCommandBytes = 3 * kMaxCommandLength;

// UTF-8 when the bytes are valid UTF-8, else Latin-1.
QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}
} // namespace

void CommandHistory::add(const QString& line)
{
    const QString entry = line.trimmed();
    if (entry.isEmpty() || entry.size() > kMaxCommandLength)
        return;
    if (!m_entries.isEmpty() && entry == m_entries.first()) {
        m_entries.removeFirst();
        m_own.erase(m_own.begin());
        m_entries.append(entry);
        m_own.push_back(true);
    } else if (m_entries.isEmpty() || entry != m_entries.last()) {
        m_entries.append(entry);
        m_own.push_back(true);
        while (m_entries.size() > m_limit && !m_entries.isEmpty()) {
            m_entries.removeFirst();
            m_own.erase(m_own.begin());
        }
    }
    m_cursor = int(m_entries.size());
}

void CommandHistory::clear()
{
    m_entries.clear();
    m_own.clear();
    m_cleared = true;
    m_cursor = 0;
}

bool CommandHistory::removeLastIf(const QString& line)
{
    bool removed = false;
    if (!m_entries.isEmpty() && m_entries.last() == line.trimmed()) {
        m_entries.removeLast();
        m_own.pop_back();
        removed = true;
    }
    m_cursor = int(m_entries.size());
    return removed;
}

QString CommandHistory::recallPrevious()
{
    if (m_entries.isEmpty())
        return QString();
    const int n = int(m_entries.size());
    m_cursor = (m_cursor <= 0 || m_cursor > n) ? n - 1 : m_cursor - 1;
    return m_entries.at(m_cursor);
}

QString CommandHistory::recallNext()
{
    if (m_entries.isEmpty())
        return QString();
    const int n = int(m_entries.size());
    ++m_cursor;
    if (m_cursor >= n || m_cursor < 0)
        m_cursor = 0;
    return m_entries.at(m_cursor);
}

bool CommandHistory::load(const QString& path, qint64* leftOut)
{
    // The file holds the last commands of each window that ended: only as
    // many as the list keeps are read, from its end, so a file grown or
    // filled by anything else costs no more than one the program wrote.
    const kro::FileTail tail = kro::readLastLines(path, m_limit, kMaxCommandBytes);
    if (leftOut)
        *leftOut = tail.leftOut;
    if (!tail.read)
        return false;
    const QString text = decodeText(tail.lines.join('\n'));
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        add(line);
    std::fill(m_own.begin(), m_own.end(), false);
    return true;
}

bool CommandHistory::save(const QString& path, QString* error) const
{
    QStringList own;
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (m_own[std::size_t(i)])
            own << m_entries[i];
    if (own.isEmpty())
        return true;
    // A lock another window holds is waited for a while; one that a window
    // killed midway left is taken over (or, after the wait, done without).
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(kLockWaitMs);
    CommandHistory merged(m_limit);
    // After a clear the file's lines are not wanted any more.
    if (!m_cleared)
        merged.load(path);
    for (const QString& entry : own)
        merged.add(entry);
    QByteArray text;
    for (const QString& entry : merged.m_entries)
        text += entry.toUtf8() + '\n';
    return kro::writeFileReplacing(path, text, error);
}
