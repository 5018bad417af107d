#include "plot/curvetext.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace curvetext {

namespace {
constexpr std::size_t kFlushSize = 1 << 20;

// Room for the longest fixed-point text of a double with 15 decimals.
constexpr std::size_t kRoom = 400;

// The shortest text that reads back as v, as std::to_chars chooses it.
void appendShortest(std::string& out, double v)
{
    char buf[kRoom];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Whether a text reads back as the very double v (the sign of a zero too).
bool readsBackAs(const char* first, const char* last, double v)
{
    double back = 0;
    const auto r = std::from_chars(first, last, back);
    return r.ec == std::errc() && r.ptr == last && std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(v);
}
} // namespace

std::string separatorFromOfs(const QString& ofs)
{
    const QString word = ofs.toLower();
    if (word == QLatin1String("comma") || ofs.isEmpty())
        return ",";
    if (word == QLatin1String("semicolon"))
        return ";";
    if (word == QLatin1String("space"))
        return " ";
    if (word == QLatin1String("tab"))
        return "\t";
    return ofs.toLatin1().toStdString();
}

void appendX(std::string& out, double x)
{
    char buf[kRoom];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 15);
    // From 10 on, 15 decimals are 17 significant digits or more, which
    // always read back as the same double.
    if (std::fabs(x) >= 10 || x == 0 || !std::isfinite(x) || readsBackAs(buf, r.ptr, x))
        out.append(buf, r.ptr);
    else
        appendShortest(out, x);
}

void appendY(std::string& out, double y)
{
    if (!std::isfinite(y)) {
        appendShortest(out, y);
        return;
    }
    if (y != 0 && std::fabs(y) < std::numeric_limits<double>::min()) {
        // Subnormal: fewer bits, so 15 digits may read back where the
        // shortest text has fewer digits still.
        char buf[kRoom];
        const auto r = std::to_chars(buf, buf + sizeof buf, y, std::chars_format::general, 15);
        if (readsBackAs(buf, r.ptr, y))
            out.append(buf, r.ptr);
        else
            appendShortest(out, y);
        return;
    }
    // The shortest digits that read back as y, in exponent form first:
    // "-d.ddde+XX". When there are 15 or fewer, they are the digits "%.15g"
    // writes (the rounding to 15 digits of y cannot leave the half ulp
    // around it); 16 or 17 are needed where 15 would read back as another
    // number. Either way they are laid out as "%.15g" lays out its digits.
    char sci[64];
    char* const end = std::to_chars(sci, sci + sizeof sci, y, std::chars_format::scientific).ptr;
    const char* const e = std::find(sci, end, 'e');
    const bool negative = sci[0] == '-';
    char digits[20];
    int count = 0;
    for (const char* p = sci + negative; p < e; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
    if (exponent < -4 || exponent >= 15) {
        out.append(sci, end);
        return;
    }
    if (negative)
        out += '-';
    if (exponent < 0) {
        out += "0.";
        out.append(std::size_t(-exponent - 1), '0');
        out.append(digits, std::size_t(count));
        return;
    }
    const int whole = exponent + 1;
    if (count <= whole) {
        out.append(digits, std::size_t(count));
        out.append(std::size_t(whole - count), '0');
        return;
    }
    out.append(digits, std::size_t(whole));
    out += '.';
    out.append(digits + whole, std::size_t(count - whole));
}

void appendCell(std::string& out, double x, double y, const std::string& sep)
{
    appendX(out, x);
    out += sep;
    appendY(out, y);
}

std::string emptyCell(const std::string& sep) { return "-----------" + sep + "-----------"; }

// ---------------------------------------------------------------------------

FileSink::FileSink(const QString& path) : m_replacement(path)
{
    if (!m_replacement.isOpen()) {
        m_ok = false;
        m_error = m_replacement.error();
    }
    m_buffer.reserve(kFlushSize + 4096);
}

bool FileSink::isOpen() const { return m_replacement.isOpen(); }

void FileSink::flush()
{
    if (m_buffer.empty())
        return;
    if (m_ok && m_replacement.isOpen() && !m_replacement.write(m_buffer.data(), qint64(m_buffer.size()))) {
        m_ok = false;
        m_error = m_replacement.error();
    }
    m_buffer.clear();
}

void FileSink::flushIfLarge()
{
    if (m_buffer.size() >= kFlushSize)
        flush();
}

bool FileSink::close()
{
    flush();
    if (m_replacement.isOpen() && !m_replacement.commit(m_ok, m_error)) {
        m_ok = false;
        m_error = m_replacement.error();
    }
    return m_ok;
}

void FileSink::writePointLines(const CurveData& curve, const std::string& sep, const std::string& suffix)
{
    const std::size_t n = curve.pointCount();
    for (std::size_t i = 0; i < n; ++i) {
        appendCell(m_buffer, curve.x(i), curve.y(i), sep);
        m_buffer += suffix;
        m_buffer += '\n';
        flushIfLarge();
    }
}

} // namespace curvetext
