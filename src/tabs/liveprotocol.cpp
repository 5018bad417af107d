#include "tabs/liveprotocol.h"

#include <array>
#include <utility>

namespace kro::live {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.substr(i);
}

bool isCommandLine(std::string_view line) { return line.substr(0, 4) == "cmd:"; }

// Reads a complete line and its line feed.
void scanLine(import::QuoteScan& quotes, std::string_view line)
{
    static constexpr char feed = '\n';
    quotes.feed(line.data(), line.data() + line.size());
    quotes.feed(&feed, &feed + 1);
}

// Turns the complete lines of a text into rows: a line that ends inside
// quotes is held in the carry with the lines after it until the quote
// closes or cannot close in time.
class RowSplitter {
public:
    RowSplitter(RowCarry& carry, Rows& out) : m_carry(carry), m_out(out) {}

    // A complete line without its line feed, number `number` of the
    // stream; mayQuote false when it holds no '"'. It may point into the
    // text or into the rows' kept strings, never into the carry.
    void line(std::string_view l, std::uint64_t number, bool mayQuote)
    {
        RowCarry& c = m_carry;
        for (;;) {
            if (!c.holding()) {
                if (l.empty())
                    return;
                if (mayQuote && !isCommandLine(l)) {
                    import::QuoteScan quotes;
                    scanLine(quotes, l);
                    if (quotes.open()) {
                        if (c.maxJoined <= 1 || l.size() + 1 > c.maxRow) {
                            // No line could close it in time.
                            m_out.unclosed.push_back(number);
                        } else {
                            c.held.assign(l);
                            c.held += '\n';
                            c.heldLines = 1;
                            c.heldFrom = number;
                            c.quotes = quotes;
                            return;
                        }
                    }
                }
                m_out.rows.push_back(l);
                return;
            }
            if (isCommandLine(l) || c.held.size() + l.size() > c.maxRow) {
                release();
                continue;
            }
            // A line without '"' leaves the quote open.
            import::QuoteScan quotes = c.quotes;
            if (mayQuote)
                scanLine(quotes, l);
            if (!quotes.open()) {
                std::string row = std::move(c.held);
                row.append(l);
                forgetHeld();
                m_out.rows.push_back(m_out.kept.emplace_back(std::move(row)));
                return;
            }
            if (c.heldLines + 1 >= c.maxJoined || c.held.size() + l.size() + 1 > c.maxRow) {
                // Nor could a line after it.
                release();
                continue;
            }
            c.held.append(l);
            c.held += '\n';
            ++c.heldLines;
            c.quotes = quotes;
            return;
        }
    }

    // The unfinished line has reached `size` bytes: held lines that cannot
    // join it within the cap are released.
    void unfinished(std::size_t size)
    {
        while (m_carry.holding() && m_carry.held.size() + size > m_carry.maxRow)
            release();
    }

    // The line going on is longer than the cap: it is dropped.
    void dropLine()
    {
        releaseAll();
        m_out.tooLong.push_back(m_carry.lines + 1);
    }

    void releaseAll()
    {
        while (m_carry.holding())
            release();
    }

private:
    void forgetHeld()
    {
        m_carry.held = std::string();
        m_carry.heldLines = 0;
        m_carry.quotes.reset();
    }

    // The quote of the first held line did not close in time: that line is
    // a row as written, and the lines after it are read again.
    void release()
    {
        const std::string& lines = m_out.kept.emplace_back(std::move(m_carry.held));
        const std::uint64_t first = m_carry.heldFrom;
        forgetHeld();
        m_out.unclosed.push_back(first);
        std::size_t from = lines.find('\n');
        m_out.rows.emplace_back(lines.data(), from);
        std::uint64_t number = first;
        for (++from; from < lines.size();) {
            const std::size_t feed = lines.find('\n', from);
            const std::string_view l(lines.data() + from, feed - from);
            line(l, ++number, l.find('"') != std::string_view::npos);
            from = feed + 1;
        }
    }

    RowCarry& m_carry;
    Rows& m_out;
};

} // namespace

void splitRows(std::string_view text, RowCarry& carry, Rows& out, bool streamEnds)
{
    out.rows.clear();
    out.kept.clear();
    out.tooLong.clear();
    out.unclosed.clear();
    RowSplitter split(carry, out);
    constexpr std::size_t npos = std::string_view::npos;
    std::size_t start = 0;
    if (carry.dropping || !carry.partial.empty()) {
        // The carried line goes on with this text.
        const std::size_t feed = text.find('\n');
        const std::size_t size = carry.partial.size() + (feed == npos ? text.size() : feed);
        if (!carry.dropping) {
            if (size > carry.maxRow) {
                split.dropLine();
                carry.dropping = true;
                std::string().swap(carry.partial); // its memory goes too
            } else {
                split.unfinished(size);
            }
        }
        if (feed == npos) {
            if (!carry.dropping)
                carry.partial.append(text);
            start = text.size();
        } else {
            if (!carry.dropping) {
                std::string& l = out.kept.emplace_back(std::move(carry.partial));
                carry.partial = std::string();
                l.append(text.substr(0, feed));
                split.line(l, carry.lines + 1, l.find('"') != npos);
            }
            carry.dropping = false;
            ++carry.lines;
            start = feed + 1;
        }
    }
    std::size_t quoteAt = text.find('"', start);
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == npos ? text.size() : feed;
        const std::size_t length = end - start;
        if (length > carry.maxRow) {
            split.dropLine();
            carry.dropping = feed == npos;
        } else if (feed == npos) {
            split.unfinished(length);
            carry.partial.assign(text.substr(start));
        } else {
            if (quoteAt < start)
                quoteAt = text.find('"', start);
            if (quoteAt >= end && !carry.holding()) {
                // The common row: no quote, nothing held.
                if (length > 0)
                    out.rows.push_back(text.substr(start, length));
            } else {
                split.line(text.substr(start, length), carry.lines + 1, quoteAt < end);
            }
        }
        if (feed == npos)
            break;
        ++carry.lines;
        start = feed + 1;
    }
    if (streamEnds)
        split.releaseAll();
}

QString droppedLineText(std::uint64_t line, const QString& label, std::size_t maxRow)
{
    return import::lineTooLongText(line, QStringLiteral("the link \"%1\"").arg(label), maxRow) +
           QStringLiteral(" The line was dropped; the lines after it are read.");
}

ParsedCommand parseLinkCommand(std::string_view row)
{
    static constexpr std::string_view prefix = "cmd:";
    if (row.substr(0, prefix.size()) != prefix)
        return {};
    const std::string_view rest = skipBlanks(row.substr(prefix.size()));
    static constexpr std::array<std::pair<std::string_view, LinkCommand>, 12> words{{
        {"addin: done", LinkCommand::AddinDone},
        {"arguments: ", LinkCommand::Arguments},
        {"clear", LinkCommand::Clear},
        {"exit", LinkCommand::Exit},
        {"title: ", LinkCommand::Title},
        {"title?", LinkCommand::TitleQuery},
        {"xlbl: ", LinkCommand::XLabel},
        {"ylbl: ", LinkCommand::YLabel},
        {"domain: ", LinkCommand::Domain},
        {"range: ", LinkCommand::Range},
        {"size?", LinkCommand::SizeQuery},
        {"message: ", LinkCommand::Message},
    }};
    for (const auto& [word, command] : words)
        if (rest.substr(0, word.size()) == word)
            return {command, skipBlanks(rest.substr(word.size()))};
    return {};
}

} // namespace kro::live
