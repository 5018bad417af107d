#include "import/linereader.h"

#include "core/filenames.h"
#include "import/fieldsplit.h"
#include "import/textcodec.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kro::import {

namespace {
// How long one wait for data lasts before the stop flag is looked at again.
constexpr int kWaitSliceMs = 50;
} // namespace

QString lineTooLongText(unsigned long long line, const QString& source, std::size_t maxBytes)
{
    return QStringLiteral("Error: Line %1 of %2 is longer than %3 MB.")
        .arg(line)
        .arg(source)
        .arg(qulonglong(maxBytes >> 20));
}

QString openErrorText(const QString& path, const QString& reason)
{
    return QStringLiteral("Error opening file %1: %2").arg(path, reason);
}

LineReader::LineReader(std::size_t bufferSize, std::size_t maxLineLength)
    : m_buffer(std::max<std::size_t>(std::min(bufferSize, maxLineLength), 64)),
      m_maxLineLength(std::max<std::size_t>(maxLineLength, 64))
{
}

LineReader::~LineReader() { close(); }

bool LineReader::open(const QString& path, QString* error)
{
    close();
    m_error.clear();
    // Without O_NONBLOCK, opening a FIFO waits until something opens it for
    // writing, which may never happen.
    m_fd = kro::openForReading(path);
    if (m_fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st{};
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(EISDIR));
        return false;
    }
    // A device would be read for ever.
    if (const QString why = kro::notDataReason(st); !why.isEmpty()) {
        ::close(m_fd);
        m_fd = -1;
        if (error)
            *error = why;
        return false;
    }
    m_regular = ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode);
    m_fifo = !m_regular && S_ISFIFO(st.st_mode);
    m_fileSize = m_regular ? std::int64_t(st.st_size) : 0;
    m_start = m_scanned = m_filled = 0;
    m_marked = false;
    m_quotes.reset();
    m_records = true;
    m_quoteFrom = m_quoteTo = 0;
    m_quoteAt = -1;
    m_eof = false;
    m_utf16 = false;
    m_lineTooLong = m_stopped = m_truncated = m_tailLeftOut = m_firstByteWaitEnded = false;
    m_openedAt = std::chrono::steady_clock::now();
    m_bytesRead = 0;
    m_begin = 0;
    m_rangeLeft = -1;
    m_terminator = '\n';
    m_sampleLineLength = 0.0;
    return true;
}

bool LineReader::openRange(const QString& path, std::int64_t begin, std::int64_t end, QString* error,
                           std::int64_t fileSize)
{
    if (!open(path, error))
        return false;
    if (fileSize >= 0)
        m_fileSize = fileSize;
    if (::lseek(m_fd, off_t(begin), SEEK_SET) < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    }
    m_begin = begin;
    m_rangeLeft = std::max<std::int64_t>(end - begin, 0);
    m_sampleLineLength = -1.0; // no first-buffer checks in a range
    return true;
}

QString LineReader::samePath() const
{
    if (m_fd < 0)
        return {};
    // The open file as the system lists it: opening it opens the same file
    // with a reading position of its own.
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_fd);
    return ::access(link.constData(), R_OK) == 0 ? QString::fromLatin1(link) : QString();
}

LineReader::AtPath LineReader::atPath(const QString& path) const
{
    struct stat open{}, named{};
    if (m_fd < 0 || ::fstat(m_fd, &open) != 0)
        return AtPath::Same;
    if (!kro::statPath(path, named))
        return AtPath::Gone;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino ? AtPath::Same : AtPath::Replaced;
}

void LineReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool LineReader::waitForData(bool untilData)
{
    if (!m_stopFlag)
        return false;
    for (bool noticed = false;;) {
        if (m_stopFlag->load()) {
            m_stopped = true;
            return false;
        }
        int slice = kWaitSliceMs;
        const bool bounded = m_fifo && m_bytesRead == 0 && m_firstByteWait.count() > 0;
        if (bounded) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                m_firstByteWait - (std::chrono::steady_clock::now() - m_openedAt));
            slice = int(std::clamp<long long>(left.count(), 0, slice));
        }
        pollfd p{m_fd, POLLIN, 0};
        const int n = ::poll(&p, 1, slice);
        if (n > 0)
            return !untilData || (p.revents & POLLIN); // data, or the writer went away
        if (n < 0 && errno != EINTR) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // Ends only on a look that found nothing: a reader held up past the
        // bound by a busy machine still takes what was written meanwhile.
        if (n == 0 && bounded && std::chrono::steady_clock::now() - m_openedAt >= m_firstByteWait) {
            m_firstByteWaitEnded = true;
            return false;
        }
        if (n == 0 && !noticed && m_waitNotice) {
            noticed = true;
            m_waitNotice();
        }
    }
}

void LineReader::noteEnd()
{
    m_eof = true;
    struct stat st{};
    if (m_regular && ::fstat(m_fd, &st) == 0 && std::int64_t(st.st_size) < m_fileSize)
        m_truncated = true;
}

bool LineReader::changedWhileRead() const
{
    if (!m_regular)
        return false;
    // A range that ended before its end: the file became shorter.
    if (m_rangeLeft > 0)
        return true;
    struct stat st{};
    if (::fstat(m_fd, &st) != 0)
        return false;
    // (Files of the system's own, under /proc or /sys, say no size at all.)
    if (st.st_size == 0 && m_fileSize == 0)
        return false;
    return std::int64_t(st.st_size) != m_fileSize || (m_rangeLeft < 0 && m_bytesRead != m_fileSize);
}

bool LineReader::fill()
{
    const std::size_t keep = m_marked ? std::min(m_mark, m_start) : m_start;
    if (keep > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + keep, m_filled - keep);
        m_filled -= keep;
        m_start -= keep;
        m_mark -= m_marked ? keep : 0;
    }
    if (m_filled == m_buffer.size()) {
        // The buffer holds one unfinished line.
        if (m_buffer.size() >= m_maxLineLength) {
            m_lineTooLong = true;
            m_eof = true;
            return false;
        }
        m_buffer.resize(std::min(m_buffer.size() * 2, m_maxLineLength));
    }
    for (;;) {
        if (m_stopFlag && m_stopFlag->load()) {
            m_stopped = true;
            m_eof = true;
            return false;
        }
        std::size_t room = m_buffer.size() - m_filled;
        if (m_rangeLeft >= 0) {
            if (m_rangeLeft == 0) {
                m_eof = true;
                return false;
            }
            room = std::size_t(std::min<std::int64_t>(std::int64_t(room), m_rangeLeft));
        }
        const ssize_t n = ::read(m_fd, m_buffer.data() + m_filled, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitForData())
                continue;
            m_eof = true;
            return false;
        }
        if (n < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            m_eof = true;
            return false;
        }
        if (n == 0) {
            // A FIFO reads as empty before its first writer comes as well as
            // after the last one has gone; only the latter ends it, and only
            // the hang-up the writer leaves tells the two apart.
            if (m_fifo && waitForData(true))
                continue;
            noteEnd();
            return false;
        }
        const bool first = m_sampleLineLength == 0.0;
        m_filled += std::size_t(n);
        m_bytesRead += n;
        if (m_rangeLeft >= 0)
            m_rangeLeft -= n;
        if (first) {
            const char* b = m_buffer.data();
            // A UTF-8 byte order mark belongs to no line; UTF-16 text is only
            // noted (see holdsUtf16()).
            if (m_filled >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0)
                m_start = 3;
            m_utf16 = kro::import::holdsUtf16(std::string_view(b, m_filled));
            // (A carriage return that ends the buffer may be followed by a line feed.)
            if (!std::memchr(b, '\n', m_filled) && m_filled > 1 && std::memchr(b, '\r', m_filled - 1))
                m_terminator = '\r';
            const auto lines = std::count(b, b + m_filled, m_terminator);
            m_sampleLineLength = double(m_filled) / double(std::max<std::ptrdiff_t>(lines, 1));
        }
        return true;
    }
}

bool LineReader::holdsUtf16()
{
    if (m_fd >= 0 && m_sampleLineLength == 0.0 && !m_eof)
        fill();
    return m_utf16;
}

bool LineReader::holdsQuote(std::size_t from, std::size_t to)
{
    // One search over the buffer serves the lines in it.
    const std::int64_t base = m_begin + m_bytesRead - std::int64_t(m_filled); // file offset of the buffer
    const std::int64_t a = base + std::int64_t(from), b = base + std::int64_t(to);
    if (a < m_quoteFrom || a > m_quoteTo || (m_quoteAt >= 0 && m_quoteAt < a)) {
        m_quoteFrom = m_quoteTo = a;
        m_quoteAt = -1;
    }
    if (m_quoteAt < 0 && m_quoteTo < b) {
        const char* p = m_buffer.data() + (m_quoteTo - base);
        const void* q = std::memchr(p, '"', std::size_t(m_filled - std::size_t(m_quoteTo - base)));
        m_quoteAt = q ? base + (static_cast<const char*>(q) - m_buffer.data()) : -1;
        m_quoteTo = base + std::int64_t(m_filled);
    }
    return m_quoteAt >= a && m_quoteAt < b;
}

const char* continuationMark(const char* begin, const char* lineEnd)
{
    const char* q = lineEnd;
    while (q > begin && (q[-1] == ' ' || q[-1] == '\t' || q[-1] == '\r'))
        --q;
    if (q == begin || q[-1] != '\\')
        return nullptr;
    const char* mark = q - 1;
    // A field of its own, not the end of a word ("C:\data\").
    if (mark > begin && !isBlankSeparator(mark[-1]))
        return nullptr;
    // Not in a comment line, nor after names alone (words of no number,
    // unquoted): pandas ends the names line of a wide table it prints in
    // blocks of columns so, above rows of their own.
    const std::string_view before(begin, std::size_t(mark - begin));
    if (isCommentLine(before))
        return nullptr;
    return before.find('"') == std::string_view::npos && !rowHoldsNumber(before) ? nullptr : mark;
}

bool LineReader::joinContinued(std::size_t record, std::size_t lineEnd)
{
    char* const b = m_buffer.data();
    const char* const mark = continuationMark(b + record, b + lineEnd);
    if (!mark)
        return false;
    // The mark and the line break become blanks, which part fields in every
    // separator style.
    std::fill(b + (mark - b), b + lineEnd + 1, ' ');
    return true;
}

bool LineReader::next(const char*& begin, const char*& end)
{
    if (m_fd < 0)
        return false;
    for (;;) {
        const char* base = m_buffer.data();
        const char* from = base + m_start + m_scanned;
        const char* nl = static_cast<const char*>(std::memchr(from, m_terminator, m_filled - m_start - m_scanned));
        const std::size_t to = nl ? std::size_t(nl + 1 - base) : m_filled;
        if (m_records && (m_quotes.busy() || holdsQuote(std::size_t(from - base), to))) {
            if (!m_quotes.busy() && m_scanned > 0)
                m_quotes.resumeAfter(from[-1]);
            m_quotes.feed(from, base + to);
            if (nl && m_quotes.open()) {
                // The line break is inside quotes: the record goes on.
                m_scanned = to - m_start;
                continue;
            }
        }
        // (Most lines end in a character that can end no continued line.)
        if (nl && nl > base + m_start && (nl[-1] == '\\' || static_cast<unsigned char>(nl[-1]) <= ' ') &&
            joinContinued(m_start, std::size_t(nl - base))) {
            // The record goes on to the next line.
            m_scanned = to - m_start;
            continue;
        }
        if (nl) {
            m_quotes.reset();
            m_lastStart = m_start;
            begin = base + m_start;
            end = nl + 1;
            m_start = std::size_t(end - base);
            m_scanned = 0;
            return true;
        }
        m_scanned = m_filled - m_start;
        if (m_eof || !fill()) {
            if (m_quotes.open() && !m_stopped && m_error.isEmpty()) {
                // No closing quote before the end of the file or within the
                // longest line: the quote is an ordinary character, and
                // lines are lines again.
                if (m_lineTooLong)
                    m_lineTooLong = m_eof = false;
                m_records = false;
                m_quotes.reset();
                m_scanned = 0;
                continue;
            }
            // The unfinished last line of the file; not the piece of a line
            // that was too long, nor what a stop cut off, nor a line that a
            // change of the file may have left unfinished.
            if (m_start < m_filled && !m_lineTooLong && !m_stopped) {
                if (m_tailLeftOut || changedWhileRead()) {
                    m_tailLeftOut = true;
                    return false;
                }
                m_lastStart = m_start;
                begin = m_buffer.data() + m_start;
                end = m_buffer.data() + m_filled;
                m_start = m_filled;
                m_scanned = 0;
                return true;
            }
            return false;
        }
    }
}

} // namespace kro::import
