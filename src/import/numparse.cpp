/*
 * Reads numbers from byte ranges that need not end in a NUL, with a point as the decimal mark
 * whatever the process locale. readLeadingDouble is the core: readSimpleDecimal gives an exact
 * quick result for plain decimals, from_chars covers the rest, and strtod_l in the "C" locale
 * handles hexadecimal and out-of-range values. readPaddedExponent and readGroupedPrefix turn
 * numbers written with blanks in the exponent or with group marks into compact text or a quick
 * result, and hand the hard cases to readLeadingDouble. groupMarkLength and scriptDigitLength
 * recognise a single group mark or a non-ASCII decimal digit at a position.
 */
#include "import/numparse.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace kro::import {
namespace {

// These are the six characters isspace takes as blanks in the "C" locale; readLeadingDouble skips
// them before a number, as strtod does.
inline bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Characters that may belong to a number in any form strtod accepts.
inline bool isNumberChar(char c)
{
    // Letters cover hexadecimal digits, exponents, "inf" and "nan", while parentheses and the
    // underscore cover the "nan(...)" form, so the run copied for strtod holds all that strtod
    // could take.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+'
        || c == '-' || c == '(' || c == ')' || c == '_';
}

locale_t cLocale()
{
    // The locale is made once, on the first call, and kept for the life of the program; strtod_l
    // with it reads a point as the decimal mark whatever locale the process has set.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Hexadecimal numbers and values beyond the double range: the C library in
// the "C" locale decides (overflow gives infinity, underflow 0 or a
// subnormal, as atof does).
const char* readWithStrtod(const char* p, const char* end, double& value, const char* failPos)
{
    const char* q = p;
    while (q < end && isNumberChar(*q))
        ++q;
    // The range need not end in a NUL, so the run of number characters is copied into a string
    // that does; the end that strtod gives is mapped back onto the range by its offset.
    const std::string text(p, q);
    char* stop = nullptr;
    value = strtod_l(text.c_str(), &stop, cLocale());
    if (stop == text.c_str()) {
        value = 0.0;
        return failPos;
    }
    return p + (stop - text.c_str());
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The powers of ten that are exact doubles.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals ("-12.5", "3e-4") whose significand fits in 53 bits and
// whose power of ten is exact: the product or quotient of two exact doubles
// is correctly rounded, so the result equals the full conversion's.
// Returns nullptr when the text needs the full conversion.
const char* readSimpleDecimal(const char* p, const char* end, double& value)
{
    const char* q = p;
    bool negative = false;
    // Only a minus is taken here; a plus, leading blanks and anything else make the caller use the
    // full conversion.
    if (q < end && *q == '-') {
        negative = true;
        ++q;
    }
    std::uint64_t m = 0;
    int digits = 0; // significant digits taken into m
    int exponent = 0;
    bool any = false;
    for (; q < end && isDigit(*q); ++q) {
        any = true;
        // Leading zeros add nothing to m and are not counted, so "000123" has three significant
        // digits; a limit of 19 digits keeps m below 10^19, within 64 bits.
        if (m == 0 && *q == '0')
            continue;
        if (++digits > 19)
            return nullptr;
        m = m * 10 + std::uint64_t(*q - '0');
    }
    if (q < end && *q == '.') {
        ++q;
        for (; q < end && isDigit(*q); ++q) {
            any = true;
            // Each fraction digit lowers the power of ten by one, even a zero before the first
            // significant digit: "0.05" gives m = 5 and exponent -2.
            --exponent;
            if (m == 0 && *q == '0')
                continue;
            if (++digits > 19)
                return nullptr;
            m = m * 10 + std::uint64_t(*q - '0');
        }
    }
    if (!any)
        return nullptr;
    // An "e" with no digits after it (or after its sign) is not part of the number: q stays on the
    // "e" and the number ends there.
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        bool negExp = false;
        if (r < end && (*r == '+' || *r == '-')) {
            negExp = *r == '-';
            ++r;
        }
        if (r < end && isDigit(*r)) {
            int e = 0;
            for (; r < end && isDigit(*r); ++r) {
                // The exponent stops growing once past 10000, before int could overflow; such text
                // goes to the full conversion.
                if (e > 10000)
                    return nullptr;
                e = e * 10 + (*r - '0');
            }
            exponent += negExp ? -e : e;
            q = r;
        }
    }
    // A zero significand gives a signed zero for any exponent. Other values outside the exact
    // range go to the full conversion: "1.5e30" has m = 15 and exponent 29, so it falls back.
    if (m > (std::uint64_t(1) << 53) || exponent < -22 || exponent > 22)
        return m == 0 ? (value = negative ? -0.0 : 0.0, q) : nullptr;
    double v = double(m);
    // Example: "-12.5" gives m = 125 and exponent -1, so 125 / 10 = 12.5, which is then negated.
    v = exponent < 0 ? v / kPowers[-exponent] : v * kPowers[exponent];
    value = negative ? -v : v;
    return q;
}

} // namespace

const char* readLeadingDouble(const char* p, const char* end, double& value)
{
    // The quick path is tried only on text that starts with a digit, minus or point and is not
    // hexadecimal; when it returns nullptr, the general path below starts over from p.
    if (p < end && (isDigit(*p) || *p == '-' || *p == '.')) {
        const char* d = *p == '-' ? p + 1 : p;
        const bool hex = end - d >= 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X');
        if (!hex) {
            if (const char* stop = readSimpleDecimal(p, end, value))
                return stop;
        }
    }
    const char* const start = p;
    value = 0.0;
    while (p < end && isCSpace(*p))
        ++p;
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
        // Two signs in a row are no number: the start is returned as the sign that nothing was
        // read, and value stays 0.
        if (q < end && (*q == '+' || *q == '-'))
            return start;
    }
    // Hexadecimal goes to strtod from p, its sign included, since the general format of from_chars
    // reads no "0x".
    if (end - q >= 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))
        return readWithStrtod(p, end, value, start);
    // Text that no number begins with (only digits, a point, "inf" and
    // "nan" do) costs no conversion.
    if (q == end || !(isDigit(*q) || *q == '.' || *q == 'i' || *q == 'I' || *q == 'n' || *q == 'N'))
        return start;
    // from_chars is given the text after the sign, as it takes no plus, and the sign is put back
    // on its result, so "-0" gives -0.0.
    const auto r = std::from_chars(q, end, value, std::chars_format::general);
    if (r.ec == std::errc()) {
        if (negative)
            value = -value;
        return r.ptr;
    }
    // A value beyond the double range is read again by strtod, which gives infinity, zero or a
    // subnormal instead of failing.
    if (r.ec == std::errc::result_out_of_range)
        return readWithStrtod(p, end, value, start);
    value = 0.0;
    return start;
}

const char* readPaddedExponent(const char* p, const char* end, double& value)
{
    // Reads a number whose exponent is set apart by blanks, as in "1.25 E- 2": an optional minus,
    // digits, an optional fraction, blanks, then "e" or "E" with a sign right after it, blanks and
    // digits, with only the end, a blank or a tab after them.
    const auto digits = [&](const char* q) {
        while (q < end && isDigit(*q))
            ++q;
        return q;
    };
    const auto blanks = [&](const char* q) {
        while (q < end && *q == ' ')
            ++q;
        return q;
    };
    const char* q = p < end && *p == '-' ? p + 1 : p;
    const char* const whole = q;
    q = digits(q);
    if (q == whole)
        return nullptr;
    if (q < end && *q == '.')
        q = digits(q + 1);
    const char* const mantissaEnd = q;
    q = blanks(q);
    if (end - q < 2 || (*q != 'e' && *q != 'E') || (q[1] != '+' && q[1] != '-'))
        return nullptr;
    const char* const sign = q + 1;
    const char* const exponent = blanks(sign + 1);
    q = digits(exponent);
    // An exponent written with no blank at all ("1.5E+03") is refused here and left to
    // readLeadingDouble, and so is one followed by another character.
    if (q == exponent || (q < end && *q != ' ' && *q != '\t') || (exponent == sign + 1 && sign == mantissaEnd + 1))
        return nullptr;
    // The blanks are dropped in a copy, so "1.25 E- 2" becomes "1.25e-2", read as 0.0125; a copy
    // longer than 64 bytes is refused rather than cut.
    char text[64];
    const std::size_t m = std::size_t(mantissaEnd - p), e = std::size_t(q - exponent);
    if (m + e + 2 > sizeof text)
        return nullptr;
    std::copy(p, mantissaEnd, text);
    text[m] = 'e';
    text[m + 1] = *sign;
    std::copy(exponent, q, text + m + 2);
    double v = 0;
    // The copy must be read to its very end. The pointer returned lies in the input, just past the
    // exponent digits.
    if (readLeadingDouble(text, text + m + 2 + e, v) != text + m + 2 + e)
        return nullptr;
    value = v;
    return q;
}

std::size_t groupMarkLength(const char* p, const char* end, bool blank)
{
    // Returns the byte length of the group mark at p, or 0: a blank counts only when blank is set,
    // the apostrophe and the Latin-1 byte take one byte, and the listed two- and three-byte UTF-8
    // sequences take two and three.
    if (p == end)
        return 0;
    switch (static_cast<unsigned char>(*p)) {
    case ' ': return blank ? 1 : 0;
    case '\'': return 1;
    case 0xA0: return 1; // Latin-1
    case 0xC2: return end - p >= 2 && static_cast<unsigned char>(p[1]) == 0xA0 ? 2 : 0;
    case 0xE2:
        if (end - p >= 3 && static_cast<unsigned char>(p[1]) == 0x80) {
            const auto c = static_cast<unsigned char>(p[2]);
            return c == 0xAF || c == 0x89 || c == 0x99 ? 3 : 0;
        }
        return 0;
    default: return 0;
    }
}

const char* readGroupedPrefix(const char* p, const char* end, std::string_view group, std::string_view decimals,
                              double& value)
{
    const std::size_t g = group.size();
    // Both marks are required; decimals holds one or two characters, and either may serve as the
    // decimal mark.
    if (g == 0 || decimals.empty())
        return nullptr;
    // The group mark before a digit at q.
    const auto groupAt = [&](const char* q) {
        // A group mark counts only with a digit after it, so in "1,234," the number stops before
        // the last comma.
        if (end - q <= std::ptrdiff_t(g))
            return false;
        for (std::size_t k = 0; k < g; ++k)
            if (q[k] != group[k])
                return false;
        return isDigit(q[g]);
    };
    // The digits are taken as a whole number of at most 19 digits as they
    // are passed, for the quick conversion of readSimpleDecimal.
    std::uint64_t m = 0;
    int digits = 0;
    const auto digitsFrom = [&](const char* q) {
        for (; q < end && isDigit(*q); ++q)
            if (++digits <= 19)
                m = m * 10 + std::uint64_t(*q - '0');
        return q;
    };
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-'))
        ++q;
    const char* const first = q;
    q = digitsFrom(q);
    const std::ptrdiff_t firstDigits = q - first;
    // The first group has one to three digits and no leading zero, so "0,123" and "1234,567" are
    // refused.
    if (firstDigits == 0 || firstDigits > 3 || *first == '0')
        return nullptr;
    // Groups of three digits; with lakh groups, groups of two before one
    // of three, which ends the number's groups.
    const bool lakh = group == ",";
    int threes = 0, twos = 0;
    while (groupAt(q)) {
        const char* const r = digitsFrom(q + g);
        const std::ptrdiff_t k = r - (q + g);
        // Example with group ",": in "12,34,567" the "34" is a group of two and "567" the one
        // group of three that must close the number. "1,234,567" takes two groups of three, while
        // "12,34,567,890" is refused.
        if (k == 3 && (twos == 0 || threes == 0))
            ++threes;
        else if (k == 2 && lakh && threes == 0)
            ++twos;
        else
            return nullptr;
        q = r;
    }
    // Text with no group mark is no grouped number. "123,45,678" is refused too, since a first
    // group before groups of two may hold at most two digits.
    if (threes == 0 || (twos > 0 && firstDigits > 2))
        return nullptr;
    const char* decimal = nullptr;
    int fraction = 0;
    // A decimal mark counts only with a digit after it; otherwise the number ends before it.
    if (end - q >= 2 && (*q == decimals[0] || (decimals.size() > 1 && *q == decimals[1])) && isDigit(q[1])) {
        decimal = q;
        const char* const r = digitsFrom(q + 1);
        fraction = int(r - q - 1);
        q = r;
    }
    // m holds the whole and fraction digits together: "1,234.5" gives m = 12345 and fraction 1, so
    // 1234.5 comes from one exact division.
    if (digits <= 19 && m <= (std::uint64_t(1) << 53) && fraction <= 22) {
        const double v = double(m) / kPowers[fraction];
        value = *p == '-' ? -v : v;
        return q;
    }
    // Else the number without its group marks (which hold no digit and no
    // sign), its decimal mark a point, by the full conversion.
    std::string plain;
    // This path is used for more than 19 digits, m beyond 2^53 or a long fraction. A plus is
    // dropped, and the group marks fall out because only digits, a minus and the decimal mark are
    // kept.
    for (const char* c = p; c < q; ++c) {
        if (isDigit(*c) || *c == '-')
            plain.push_back(*c);
        else if (c == decimal)
            plain.push_back('.');
    }
    const char* const b = plain.data();
    double v = 0.0;
    if (readLeadingDouble(b, b + plain.size(), v) != b + plain.size())
        return nullptr;
    value = v;
    return q;
}

std::size_t scriptDigitLength(const char* p, const char* end, int& digit)
{
    // The first code point of each run of ten decimal digits above ASCII.
    static constexpr char32_t kZeros[] = {
        0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,   0xCE6,
        0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,  0x19D0,
        0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,  0xA9F0,
        0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0, 0x11450,
        0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60, 0x16AC0,
        0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0};
    if (p >= end)
        return 0;
    const auto b0 = static_cast<unsigned char>(*p);
    // The lead byte gives the length of the UTF-8 sequence. A byte below 0xC0, whether ASCII or a
    // continuation byte, is no script digit, and a sequence cut off by end is refused.
    std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (n == 0 || end - p < std::ptrdiff_t(n))
        return 0;
    // Shifting 0x7F right by n leaves the payload bits of the lead byte: five bits for two bytes,
    // four for three and three for four.
    char32_t c = b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(p[k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // kZeros is ascending, so z[-1] is the last zero at or below c, and c is a digit only within
    // nine of it. A code point 5 above an entry gives digit 5; one 12 above an entry, with no
    // entry between, gives none.
    const char32_t* const z = std::upper_bound(std::begin(kZeros), std::end(kZeros), c);
    if (z == std::begin(kZeros) || c - z[-1] > 9)
        return 0;
    digit = int(c - z[-1]);
    return n;
}

bool readGroupedNumber(const char* p, const char* end, std::string_view group, std::string_view decimals, double& value)
{
    double v = 0.0;
    // The whole range must be the grouped number; otherwise value is left as it was.
    if (readGroupedPrefix(p, end, group, decimals, v) != end)
        return false;
    value = v;
    return true;
}

} // namespace kro::import
