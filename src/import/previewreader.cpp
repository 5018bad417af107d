#include "import/previewreader.h"

#include "core/filenames.h"
#include "import/linereader.h"
#include "import/quotescan.h"
#include "import/textcodec.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include <unistd.h>

namespace kro::import {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
constexpr std::size_t kMaxFieldBytes = 1023;

// The length of the text shown of an unquoted field: up to a line end, an
// apostrophe or a caret. An apostrophe between two digits groups thousands
// ("1'234.50") and is shown.
std::size_t shownLength(const std::string& text)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'' && i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) && isDigit(text[i + 1]))
            continue;
        if (c == '\r' || c == '\n' || c == '\'' || c == '^')
            return i;
    }
    return text.size();
}

// Shortens a UTF-8 text to at most n bytes without splitting a character.
void cutUtf8(std::string& text, std::size_t n)
{
    if (text.size() <= n)
        return;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
}

// Binary data: a NUL byte before the first line ends, or control
// characters in the text before the first NUL. Text lines followed by NUL
// bytes (a file with a hole after its text) are text; the NUL bytes end it.
bool looksBinary(const char* b, std::size_t n)
{
    const char* nul = static_cast<const char*>(std::memchr(b, '\0', n));
    if (!nul)
        return false;
    const std::size_t text = std::size_t(nul - b);
    if (!std::memchr(b, '\n', text) && !std::memchr(b, '\r', text))
        return true;
    for (std::size_t i = 0; i < text; ++i) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            return true;
    }
    return false;
}

} // namespace

PreviewReader::PreviewReader() : m_buffer(kBlock) {}

bool PreviewReader::open(const QString& path)
{
    m_file.close();
    m_unread.clear();
    m_pos = m_len = 0;
    m_eof = false;
    m_empty = false;
    m_terminator = '\n';
    m_records = true;
    m_problem = TextProblem::None;
    m_reason.clear();
    struct stat info {};
    if (!kro::statPath(path, info)) {
        m_problem = TextProblem::Missing;
        m_reason = QStringLiteral("The file does not exist.");
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        m_problem = TextProblem::Folder;
        m_reason = QStringLiteral("This is a folder, not a data file.");
        return false;
    }
    // Opened by its bytes: a name that is not UTF-8 still names the file.
    const int fd = kro::openForReading(path);
    if (fd < 0 || !m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        m_problem = TextProblem::Unreadable;
        m_reason = QStringLiteral("The file cannot be opened: %1")
                       .arg(fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : m_file.errorString());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    fill();
    const char* b = m_buffer.data();
    if (holdsUtf16(std::string_view(b, m_len))) {
        m_problem = TextProblem::Utf16;
        m_reason = QStringLiteral("The file holds UTF-16 text, which cannot be read as data. Save it as UTF-8 or "
                                  "plain text and open it again.");
    } else if (looksBinary(b, m_len)) {
        m_problem = TextProblem::Binary;
        m_reason = QStringLiteral("The file holds binary data, not text.");
    }
    if (m_problem != TextProblem::None) {
        m_file.close();
        m_len = 0;
        return false;
    }
    if (m_len >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0)
        m_pos = 3;
    m_empty = m_pos == m_len;
    if (!std::memchr(b, '\n', m_len) && std::memchr(b, '\r', m_len))
        m_terminator = '\r';
    return true;
}

bool PreviewReader::fill()
{
    if (m_eof || !m_file.isOpen())
        return false;
    const qint64 n = m_file.read(m_buffer.data(), qint64(m_buffer.size()));
    m_pos = 0;
    m_len = n > 0 ? std::size_t(n) : 0;
    if (n <= 0)
        m_eof = true;
    return n > 0;
}

bool PreviewReader::next(std::string& line)
{
    if (!m_unread.empty()) {
        line = std::move(m_unread.back());
        m_unread.pop_back();
        return true;
    }
    if (!nextRecord(line))
        return false;
    // A line that ends in a continuation mark goes on with the next, as the
    // loader reads it.
    std::string more;
    while (const char* mark = continuationMark(line.data(), line.data() + line.size())) {
        std::fill(line.begin() + (mark - line.data()), line.end(), ' ');
        if (line.size() >= kMaxLineBytes || !nextRecord(more))
            break;
        line += ' ';
        line.append(more, 0, kMaxLineBytes - std::min(line.size(), kMaxLineBytes));
    }
    return true;
}

bool PreviewReader::nextRecord(std::string& line)
{
    if (!nextLine(line))
        return false;
    if (!m_records || line.find('"') == std::string::npos)
        return true;
    QuoteScan quotes;
    quotes.feed(line.data(), line.data() + line.size());
    static const char kFeed = '\n';
    quotes.feed(&kFeed, &kFeed + 1);
    if (!quotes.open())
        return true;
    // A line break inside quotes: the record goes on to its closing quote.
    const qint64 after = m_file.pos() - qint64(m_len - m_pos);
    const std::size_t firstLength = line.size();
    std::string more;
    while (quotes.open() && line.size() < kMaxLineBytes && nextLine(more)) {
        line += '\n';
        line.append(more, 0, kMaxLineBytes - std::min(line.size(), kMaxLineBytes));
        quotes.feed(more.data(), more.data() + more.size());
        quotes.feed(&kFeed, &kFeed + 1);
    }
    if (quotes.open() && m_file.seek(after)) {
        // No closing quote: the quote is an ordinary character, and lines
        // are lines again (as the loader reads them).
        m_records = false;
        m_pos = m_len = 0;
        m_eof = false;
        line.resize(firstLength);
    }
    return true;
}

bool PreviewReader::nextLine(std::string& line)
{
    line.clear();
    bool consumed = false;
    for (;;) {
        if (m_pos == m_len && !fill())
            return consumed;
        const char* from = m_buffer.data() + m_pos;
        const std::size_t avail = m_len - m_pos;
        const char* stop = static_cast<const char*>(std::memchr(from, m_terminator, avail));
        const std::size_t take = stop ? std::size_t(stop - from) : avail;
        if (std::memchr(from, '\0', take)) {
            // Binary data after the text: the text ends before this line.
            m_eof = true;
            m_pos = m_len = 0;
            line.clear();
            return false;
        }
        consumed = true;
        if (line.size() < kMaxLineBytes)
            line.append(from, std::min(take, kMaxLineBytes - line.size()));
        m_pos += take;
        if (stop) {
            ++m_pos;
            if (m_terminator == '\n' && !line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
    }
}

std::vector<std::string> splitPreviewFields(std::string_view line, FieldStyle style)
{
    std::vector<std::string> fields;
    const char* p = line.data();
    const char* const end = p + line.size();
    FieldText f;
    while (nextField(p, end, style, f)) {
        std::string text = f.escaped ? unescapeQuoted(f.begin, f.end) : std::string(f.begin, f.end);
        if (!f.quoted)
            text.resize(shownLength(text));
        cutUtf8(text, kMaxFieldBytes);
        fields.push_back(std::move(text));
    }
    return fields;
}

namespace {

// Lines that hold no row of a table: blank ones and its drawing.
bool holdsNoRow(std::string_view line) { return isBlankLine(line) || isDrawnLine(line) || isRowCountLine(line); }

// The fields of a row as a file of that number style splits it: cut at
// its columns' extents where it fits them, else split in its style.
std::vector<std::string> rowFields(std::string_view row, const NumberStyle& style)
{
    const std::string text = style.format.singleQuotes ? requoted(row) : std::string(row);
    std::string cut;
    if (!style.columns.empty() && cutAtExtents(text, style.columns, cut))
        return splitFields(cut, FieldStyle::Tab);
    return splitFields(text, style.format.style);
}

// Whether the names of the header line fit the rows below it, as a load
// with that header splits both: as many names as the rows hold fields at
// most, or one fewer (row names). A table whose columns have extents (a
// rule, bars, names and rows in line) holds its names within them. Rows
// split otherwise with the line as the header than without it are no rows
// under names (a title above them).
bool namesFitRows(std::string_view header, std::span<const std::string_view> below)
{
    std::vector<std::string_view> numbered;
    for (const std::string_view row : below)
        if (!holdsNoRow(row) && rowHoldsNumber(row))
            numbered.push_back(row);
    if (numbered.empty())
        return false;
    const NumberStyle style = decideNumberStyle(header, below);
    const std::string names = style.format.singleQuotes ? requoted(header) : std::string(header);
    std::size_t named = 0;
    std::size_t fields = 0;
    if (!style.columns.empty()) {
        std::string cut;
        if (!cutAtExtents(names, style.columns, cut))
            return false;
        named = splitFields(cut, FieldStyle::Tab).size();
        fields = style.columns.runs.size();
    } else {
        const NumberStyle own = decideNumberStyle(std::nullopt, below);
        for (const std::string_view row : numbered) {
            const std::vector<std::string> split = rowFields(row, style);
            if (split != rowFields(row, own))
                return false;
            fields = std::max(fields, split.size());
        }
        named = headerNames(names, style.format.style, fields).size();
    }
    return named > 0 && (named == fields || named + 1 == fields);
}

} // namespace

long long namesLine(std::span<const std::pair<long long, std::string>> lines)
{
    // The rows of numbers, and the fields most of them hold: the first row
    // that holds as many begins the table (a title such as "Sensor 7" holds
    // a number too, but not the table's fields).
    std::vector<std::string_view> numbered;
    for (const auto& [number, text] : lines)
        if (!holdsNoRow(text) && rowHoldsNumber(text))
            numbered.push_back(text);
    if (numbered.empty())
        return 0;
    const FieldStyle style = decideFieldStyle(std::nullopt, numbered);
    std::map<std::size_t, std::size_t> counts;
    for (const std::string_view row : numbered)
        ++counts[countFields(row, style)];
    // (Of two counts held equally often, the larger: short rows miss values.)
    const std::size_t usual =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second <= b.second; })
            ->first;
    std::size_t firstRow = 0;
    while (firstRow < lines.size()
           && (holdsNoRow(lines[firstRow].second) || !rowHoldsNumber(lines[firstRow].second)
               || countFields(lines[firstRow].second, style) != usual))
        ++firstRow;

    for (std::size_t i = 0; i < firstRow; ++i) {
        const std::string& text = lines[i].second;
        if (holdsNoRow(text) || rowHoldsNumber(text))
            continue;
        // The rows a load with this header decides its style from.
        std::vector<std::string_view> below;
        for (std::size_t j = i + 1; j < lines.size() && below.size() < kStyleRows; ++j)
            if (!isBlankLine(lines[j].second))
                below.push_back(lines[j].second);
        if (namesFitRows(text, below))
            return lines[i].first;
    }
    return 0;
}

} // namespace kro::import
