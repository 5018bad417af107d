#include "import/tableextents.h"

#include "import/fieldsplit.h"
#include "import/numparse.h"

#include <algorithm>
#include <climits>

namespace kro::import {
namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

namespace {

// The bytes of the character at p: a UTF-8 sequence, or one byte of any
// other text.
std::size_t charLength(const char* p, const char* end)
{
    const auto b = static_cast<unsigned char>(*p);
    const std::size_t n = b < 0xC2 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 1;
    if (n == 1 || end - p < std::ptrdiff_t(n))
        return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(p[k]) & 0xC0) != 0x80)
            return 1;
    return n;
}

// The code point of the UTF-8 sequence of n bytes at p (see charLength).
char32_t codePoint(const char* p, std::size_t n)
{
    const auto b = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(p[k])); };
    switch (n) {
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    case 4: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    default: return b(0);
    }
}

// The cells of the character at p as `widths` counts them (Unknown: by
// cells), and its length in bytes in n.
std::size_t cellsAt(const char* p, const char* end, Widths widths, std::size_t& n)
{
    n = charLength(p, end);
    if (n == 1 || widths == Widths::Characters)
        return 1;
    return std::size_t(displayWidth(codePoint(p, n)));
}

// Whether a line holds a character of other than one cell: counted by
// cells and one each it lines up differently.
bool holdsOtherWidths(std::string_view line)
{
    const char* const end = line.data() + line.size();
    for (const char* p = line.data(); p < end;) {
        std::size_t n = 1;
        if (static_cast<unsigned char>(*p) >= 0x80 && cellsAt(p, end, Widths::Cells, n) != 1)
            return true;
        p += n;
    }
    return false;
}

} // namespace

// The characters of two cells and of none, as the C library's wcwidth()
// counts them in a UTF-8 locale (East Asian wide and fullwidth characters;
// nonspacing and enclosing marks, format characters, the Hangul vowels and
// finals that join a syllable), which `column -t` pads by; code points not
// yet assigned are taken into the ranges beside them.
namespace {
struct Range {
    char32_t first, last;
};
constexpr Range kZeroWidth[] = {
    {0x300, 0x36F}, {0x483, 0x489}, {0x591, 0x5BD}, {0x5BF, 0x5BF}, {0x5C1, 0x5C2}, {0x5C4, 0x5C5}, {0x5C7, 0x5C7},
    {0x610, 0x61A}, {0x61C, 0x61C}, {0x64B, 0x65F}, {0x670, 0x670}, {0x6D6, 0x6DC}, {0x6DF, 0x6E4}, {0x6E7, 0x6E8},
    {0x6EA, 0x6ED}, {0x711, 0x711}, {0x730, 0x74A}, {0x7A6, 0x7B0}, {0x7EB, 0x7F3}, {0x7FD, 0x7FD}, {0x816, 0x819},
    {0x81B, 0x823}, {0x825, 0x827}, {0x829, 0x82D}, {0x859, 0x85B}, {0x898, 0x89F}, {0x8CA, 0x8E1}, {0x8E3, 0x902},
    {0x93A, 0x93A}, {0x93C, 0x93C}, {0x941, 0x948}, {0x94D, 0x94D}, {0x951, 0x957}, {0x962, 0x963}, {0x981, 0x981},
    {0x9BC, 0x9BC}, {0x9C1, 0x9C4}, {0x9CD, 0x9CD}, {0x9E2, 0x9E3}, {0x9FE, 0xA02}, {0xA3C, 0xA3C}, {0xA41, 0xA51},
    {0xA70, 0xA71}, {0xA75, 0xA75}, {0xA81, 0xA82}, {0xABC, 0xABC}, {0xAC1, 0xAC8}, {0xACD, 0xACD}, {0xAE2, 0xAE3},
    {0xAFA, 0xB01}, {0xB3C, 0xB3C}, {0xB3F, 0xB3F}, {0xB41, 0xB44}, {0xB4D, 0xB56}, {0xB62, 0xB63}, {0xB82, 0xB82},
    {0xBC0, 0xBC0}, {0xBCD, 0xBCD}, {0xC00, 0xC00}, {0xC04, 0xC04}, {0xC3C, 0xC3C}, {0xC3E, 0xC40}, {0xC46, 0xC56},
    {0xC62, 0xC63}, {0xC81, 0xC81}, {0xCBC, 0xCBC}, {0xCBF, 0xCBF}, {0xCC6, 0xCC6}, {0xCCC, 0xCCD}, {0xCE2, 0xCE3},
    {0xD00, 0xD01}, {0xD3B, 0xD3C}, {0xD41, 0xD44}, {0xD4D, 0xD4D}, {0xD62, 0xD63}, {0xD81, 0xD81}, {0xDCA, 0xDCA},
    {0xDD2, 0xDD6}, {0xE31, 0xE31}, {0xE34, 0xE3A}, {0xE47, 0xE4E}, {0xEB1, 0xEB1}, {0xEB4, 0xEBC}, {0xEC8, 0xECD},
    {0xF18, 0xF19}, {0xF35, 0xF35}, {0xF37, 0xF37}, {0xF39, 0xF39}, {0xF71, 0xF7E}, {0xF80, 0xF84}, {0xF86, 0xF87},
    {0xF8D, 0xFBC}, {0xFC6, 0xFC6}, {0x102D, 0x1030}, {0x1032, 0x1037}, {0x1039, 0x103A}, {0x103D, 0x103E},
    {0x1058, 0x1059}, {0x105E, 0x1060}, {0x1071, 0x1074}, {0x1082, 0x1082}, {0x1085, 0x1086}, {0x108D, 0x108D},
    {0x109D, 0x109D}, {0x1160, 0x11FF}, {0x135D, 0x135F}, {0x1712, 0x1714}, {0x1732, 0x1733}, {0x1752, 0x1753},
    {0x1772, 0x1773}, {0x17B4, 0x17B5}, {0x17B7, 0x17BD}, {0x17C6, 0x17C6}, {0x17C9, 0x17D3}, {0x17DD, 0x17DD},
    {0x180B, 0x180F}, {0x1885, 0x1886}, {0x18A9, 0x18A9}, {0x1920, 0x1922}, {0x1927, 0x1928}, {0x1932, 0x1932},
    {0x1939, 0x193B}, {0x1A17, 0x1A18}, {0x1A1B, 0x1A1B}, {0x1A56, 0x1A56}, {0x1A58, 0x1A60}, {0x1A62, 0x1A62},
    {0x1A65, 0x1A6C}, {0x1A73, 0x1A7F}, {0x1AB0, 0x1B03}, {0x1B34, 0x1B34}, {0x1B36, 0x1B3A}, {0x1B3C, 0x1B3C},
    {0x1B42, 0x1B42}, {0x1B6B, 0x1B73}, {0x1B80, 0x1B81}, {0x1BA2, 0x1BA5}, {0x1BA8, 0x1BA9}, {0x1BAB, 0x1BAD},
    {0x1BE6, 0x1BE6}, {0x1BE8, 0x1BE9}, {0x1BED, 0x1BED}, {0x1BEF, 0x1BF1}, {0x1C2C, 0x1C33}, {0x1C36, 0x1C37},
    {0x1CD0, 0x1CD2}, {0x1CD4, 0x1CE0}, {0x1CE2, 0x1CE8}, {0x1CED, 0x1CED}, {0x1CF4, 0x1CF4}, {0x1CF8, 0x1CF9},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F}, {0x20D0, 0x20F0}, {0x2CEF, 0x2CF1},
    {0x2D7F, 0x2D7F}, {0x2DE0, 0x2DFF}, {0x302A, 0x302D}, {0x3099, 0x309A}, {0xA66F, 0xA672}, {0xA674, 0xA67D},
    {0xA69E, 0xA69F}, {0xA6F0, 0xA6F1}, {0xA802, 0xA802}, {0xA806, 0xA806}, {0xA80B, 0xA80B}, {0xA825, 0xA826},
    {0xA82C, 0xA82C}, {0xA8C4, 0xA8C5}, {0xA8E0, 0xA8F1}, {0xA8FF, 0xA8FF}, {0xA926, 0xA92D}, {0xA947, 0xA951},
    {0xA980, 0xA982}, {0xA9B3, 0xA9B3}, {0xA9B6, 0xA9B9}, {0xA9BC, 0xA9BD}, {0xA9E5, 0xA9E5}, {0xAA29, 0xAA2E},
    {0xAA31, 0xAA32}, {0xAA35, 0xAA36}, {0xAA43, 0xAA43}, {0xAA4C, 0xAA4C}, {0xAA7C, 0xAA7C}, {0xAAB0, 0xAAB0},
    {0xAAB2, 0xAAB4}, {0xAAB7, 0xAAB8}, {0xAABE, 0xAABF}, {0xAAC1, 0xAAC1}, {0xAAEC, 0xAAED}, {0xAAF6, 0xAAF6},
    {0xABE5, 0xABE5}, {0xABE8, 0xABE8}, {0xABED, 0xABED}, {0xD7B0, 0xD7FB}, {0xFB1E, 0xFB1E}, {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x101FD, 0x101FD}, {0x102E0, 0x102E0}, {0x10376, 0x1037A},
    {0x10A01, 0x10A0F}, {0x10A38, 0x10A3F}, {0x10AE5, 0x10AE6}, {0x10D24, 0x10D27}, {0x10EAB, 0x10EAC},
    {0x10F46, 0x10F50}, {0x10F82, 0x10F85}, {0x11001, 0x11001}, {0x11038, 0x11046}, {0x11070, 0x11070},
    {0x11073, 0x11074}, {0x1107F, 0x11081}, {0x110B3, 0x110B6}, {0x110B9, 0x110BA}, {0x110C2, 0x110C2},
    {0x11100, 0x11102}, {0x11127, 0x1112B}, {0x1112D, 0x11134}, {0x11173, 0x11173}, {0x11180, 0x11181},
    {0x111B6, 0x111BE}, {0x111C9, 0x111CC}, {0x111CF, 0x111CF}, {0x1122F, 0x11231}, {0x11234, 0x11234},
    {0x11236, 0x11237}, {0x1123E, 0x1123E}, {0x112DF, 0x112DF}, {0x112E3, 0x112EA}, {0x11300, 0x11301},
    {0x1133B, 0x1133C}, {0x11340, 0x11340}, {0x11366, 0x11374}, {0x11438, 0x1143F}, {0x11442, 0x11444},
    {0x11446, 0x11446}, {0x1145E, 0x1145E}, {0x114B3, 0x114B8}, {0x114BA, 0x114BA}, {0x114BF, 0x114C0},
    {0x114C2, 0x114C3}, {0x115B2, 0x115B5}, {0x115BC, 0x115BD}, {0x115BF, 0x115C0}, {0x115DC, 0x115DD},
    {0x11633, 0x1163A}, {0x1163D, 0x1163D}, {0x1163F, 0x11640}, {0x116AB, 0x116AB}, {0x116AD, 0x116AD},
    {0x116B0, 0x116B5}, {0x116B7, 0x116B7}, {0x1171D, 0x1171F}, {0x11722, 0x11725}, {0x11727, 0x1172B},
    {0x1182F, 0x11837}, {0x11839, 0x1183A}, {0x1193B, 0x1193C}, {0x1193E, 0x1193E}, {0x11943, 0x11943},
    {0x119D4, 0x119DB}, {0x119E0, 0x119E0}, {0x11A01, 0x11A0A}, {0x11A33, 0x11A38}, {0x11A3B, 0x11A3E},
    {0x11A47, 0x11A47}, {0x11A51, 0x11A56}, {0x11A59, 0x11A5B}, {0x11A8A, 0x11A96}, {0x11A98, 0x11A99},
    {0x11C30, 0x11C3D}, {0x11C3F, 0x11C3F}, {0x11C92, 0x11CA7}, {0x11CAA, 0x11CB0}, {0x11CB2, 0x11CB3},
    {0x11CB5, 0x11CB6}, {0x11D31, 0x11D45}, {0x11D47, 0x11D47}, {0x11D90, 0x11D91}, {0x11D95, 0x11D95},
    {0x11D97, 0x11D97}, {0x11EF3, 0x11EF4}, {0x13430, 0x13438}, {0x16AF0, 0x16AF4}, {0x16B30, 0x16B36},
    {0x16F4F, 0x16F4F}, {0x16F8F, 0x16F92}, {0x16FE4, 0x16FE4}, {0x1BC9D, 0x1BC9E}, {0x1BCA0, 0x1CF46},
    {0x1D167, 0x1D169}, {0x1D173, 0x1D182}, {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD}, {0x1D242, 0x1D244},
    {0x1DA00, 0x1DA36}, {0x1DA3B, 0x1DA6C}, {0x1DA75, 0x1DA75}, {0x1DA84, 0x1DA84}, {0x1DA9B, 0x1DAAF},
    {0x1E000, 0x1E02A}, {0x1E130, 0x1E136}, {0x1E2AE, 0x1E2AE}, {0x1E2EC, 0x1E2EF}, {0x1E8D0, 0x1E8D6},
    {0x1E944, 0x1E94A},
};
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA},
    {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B},
    {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x2E80, 0x3029},
    {0x302E, 0x303E}, {0x3041, 0x3096}, {0x309B, 0xA4C6}, {0xA960, 0xA97C}, {0xAC00, 0xD7A3}, {0xF900, 0xFAD9},
    {0xFE10, 0xFE19}, {0xFE30, 0xFE6B}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0x16FE0, 0x16FE3}, {0x16FF0, 0x1B2FB},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAF6}, {0x20000, 0x3FFFD},
};

bool inRanges(std::span<const Range> ranges, char32_t c)
{
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                     [](char32_t v, const Range& r) { return v < r.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}
} // namespace

int displayWidth(char32_t c)
{
    if (c < 0x300)
        return 1;
    if (inRanges(kZeroWidth, c))
        return 0;
    return inRanges(kWide, c) ? 2 : 1;
}

namespace {

// The runs of one rule character ('-' or '=') set apart by blanks that make
// up a line, its line end passed over; empty where it holds anything else
// or fewer than two runs.
std::vector<std::pair<std::size_t, std::size_t>> ruleRuns(std::string_view line)
{
    const std::size_t n = std::size_t(trimmedEnd(line.data(), line.data() + line.size()) - line.data());
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    char mark = 0;
    for (std::size_t i = 0; i < n;) {
        const char c = line[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if ((c != '-' && c != '=') || (mark && c != mark))
            return {};
        mark = c;
        const std::size_t from = i;
        while (i < n && line[i] == c)
            ++i;
        runs.emplace_back(from, i);
    }
    if (runs.size() < 2)
        runs.clear();
    return runs;
}

// What a character of a table's drawing is: a dash of a rule, a bar
// between fields, or another junction of rules (a corner, a cross).
enum class Drawn : std::uint8_t { None, Dash, Bar, Junction };

// The character at p as a table draws it, and its length in bytes.
Drawn drawnAt(const char* p, const char* end, std::size_t& n)
{
    n = 1;
    switch (*p) {
    case '-':
    case '=':
    case ':': return Drawn::Dash; // (markdown's alignment marks stand in its rule)
    case '|': return Drawn::Bar;
    case '+': return Drawn::Junction;
    default: break;
    }
    // The box drawing characters U+2500..U+257F: E2 94 80 .. E2 95 BF.
    const auto b = [&](std::ptrdiff_t k) { return static_cast<unsigned char>(p[k]); };
    if (end - p < 3 || b(0) != 0xE2 || (b(1) != 0x94 && b(1) != 0x95) || b(2) < 0x80 || b(2) > 0xBF)
        return Drawn::None;
    n = 3;
    const unsigned cp = 0x2500u + (b(1) == 0x95 ? 0x40u : 0u) + (b(2) - 0x80u);
    switch (cp) {
    case 0x2500: case 0x2501: case 0x2504: case 0x2505: case 0x2508: case 0x2509: case 0x254C: case 0x254D:
    case 0x2550: return Drawn::Dash;
    case 0x2502: case 0x2503: case 0x2506: case 0x2507: case 0x250A: case 0x250B: case 0x254E: case 0x254F:
    case 0x2551: return Drawn::Bar;
    default: break;
    }
    // Corners, tees and crosses, single and double, square and round.
    if ((cp >= 0x250C && cp <= 0x254B) || (cp >= 0x2552 && cp <= 0x2570))
        return Drawn::Junction;
    n = 1;
    return Drawn::None;
}

// The rule of a table drawn with borders: dashes whose runs meet at
// junctions, blanks beside them ("----+-----", "| --- | --- |"). Its
// columns lie between the junctions (and beyond the first and the last
// where the rule does not end in one); each holds dashes of the rule. Empty
// for any other line, and for fewer than two columns.
ColumnExtents junctionRule(std::string_view line)
{
    const char* const end = trimmedEnd(line.data(), line.data() + line.size());
    ColumnExtents x;
    std::vector<bool> dashed(1, false); // whether each piece between junctions holds a dash
    bool first = true, lastJunction = false;
    std::size_t column = 0;
    for (const char* p = line.data(); p < end; ++column) {
        std::size_t n = 1;
        if (*p != ' ') {
            const Drawn d = drawnAt(p, end, n);
            if (d == Drawn::None)
                return {};
            lastJunction = d != Drawn::Dash;
            if (lastJunction) {
                x.framedLeft = x.framedLeft || first;
                x.junctions.push_back(column);
                dashed.push_back(false);
            } else {
                dashed.back() = true;
            }
            first = false;
        }
        p += n;
    }
    x.framedRight = lastJunction;
    x.ruleEnd = column;
    // At least two columns between the frames.
    if (x.junctions.size() + 1 < 2 + std::size_t(x.framedLeft) + std::size_t(x.framedRight))
        return {};
    const std::size_t pieces = x.junctions.size() + 1;
    for (std::size_t k = x.framedLeft ? 1 : 0; k < pieces - (x.framedRight ? 1 : 0); ++k) {
        if (!dashed[k])
            return {};
        x.runs.emplace_back(k == 0 ? 0 : x.junctions[k - 1] + 1, k < x.junctions.size() ? x.junctions[k] : SIZE_MAX);
    }
    return x;
}

// The text [b, e) of one field, its blanks trimmed, and a tab after it
// unless it is the last of count.
void appendField(std::string& out, const char* b, const char* e, std::size_t k, std::size_t count)
{
    while (b < e && *b == ' ')
        ++b;
    while (e > b && e[-1] == ' ')
        --e;
    out.append(b, e);
    if (k + 1 < count)
        out.push_back('\t');
}

// The pieces of a row between its bars, from its first character that is
// no blank: a quoted text that opens a piece is whole, bars inside it
// included. doubled: two bars side by side are one, and every bar is one of
// two ("||a||b||": the names of Jira's and YouTrack's table markup). False
// where the row holds a tab, or a single bar with doubled.
using Pieces = std::vector<std::pair<const char*, const char*>>;
bool barPieces(const char* p, const char* end, bool doubled, Pieces& pieces)
{
    pieces.clear();
    const char* from = p;
    bool opening = true; // blanks alone since the piece began: a quote opens a text
    std::size_t n = 1;
    for (const char* q = p; q < end; q += n) {
        if (*q == '\t')
            return false;
        bool escaped = false;
        if (const char* close = opening && *q == '"' ? closingQuote(q, end, escaped) : nullptr) {
            n = std::size_t(close + 1 - q);
            opening = false;
        } else if (drawnAt(q, end, n) == Drawn::Bar) {
            if (doubled) {
                std::size_t m = 1;
                if (q + n == end || drawnAt(q + n, end, m) != Drawn::Bar)
                    return false;
                n += m;
            }
            pieces.emplace_back(from, q);
            from = q + n;
            opening = true;
        } else {
            n = charLength(q, end);
            opening = opening && *q == ' ';
        }
    }
    pieces.emplace_back(from, end);
    return true;
}

// The fields of a row of a table drawn with borders between its bars: the
// frame's bars at its ends where the table has them (each leaves an empty
// piece before or after it) set apart.
bool framedPieces(const char* p, const char* end, const ColumnExtents& x, bool doubled, Pieces& pieces)
{
    if (!barPieces(p, end, doubled, pieces))
        return false;
    if (x.framedLeft) {
        if (pieces.size() < 2 || pieces.front().first != pieces.front().second)
            return false;
        pieces.erase(pieces.begin());
    }
    if (x.framedRight) {
        if (pieces.size() < 2 || pieces.back().first != pieces.back().second)
            return false;
        pieces.pop_back();
    }
    return true;
}

// A cell specifier of asciidoc's table markup before the bar that opens a
// cell: a span ("2+"), a repeat ("3*"), alignments ("^", "<", ">", ".^")
// and a style letter ("l", "m", ...), as psql writes "^l" before each name.
bool isCellSpec(const char* b, const char* e)
{
    if (b == e || e - b > 8)
        return false;
    bool said = false;
    for (const char* c = b; c < e; ++c) {
        if (std::string_view("<^>adehlmsv").find(*c) != std::string_view::npos)
            said = true;
        else if (!isDigit(*c) && *c != '.' && *c != '+' && *c != '*')
            return false;
    }
    return said;
}

// The cells of a line whose every cell opens with a specifier and a bar, as
// psql's asciidoc writes its names ("^l|k ^l|n ^l|w"): each piece between
// bars but the last ends in the specifier of the cell after it.
bool specLedCells(const char* p, const char* end, Pieces& cells)
{
    Pieces pieces;
    if (!barPieces(p, end, false, pieces) || pieces.size() < 2 || !isCellSpec(pieces[0].first, pieces[0].second))
        return false;
    cells.clear();
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        auto [b, e] = pieces[k];
        if (k + 1 < pieces.size()) {
            const char* spec = e;
            while (spec > b && spec[-1] != ' ')
                --spec;
            if (!isCellSpec(spec, e))
                return false;
            e = spec;
        }
        cells.emplace_back(b, e);
    }
    return true;
}

// A row of a table drawn with borders split at its bars wherever they
// stand (markdown written without padding, rows framed without a rule): as
// many fields as the table has columns; a names line of doubled bars has
// them between its pairs.
bool splitAtBars(const char* p, const char* end, const ColumnExtents& x, std::string& out)
{
    while (p < end && *p == ' ')
        ++p;
    Pieces pieces;
    const auto fits = [&](bool doubled) {
        return framedPieces(p, end, x, doubled, pieces) && pieces.size() == x.runs.size();
    };
    if (!fits(false) && !fits(true) && !(specLedCells(p, end, pieces) && pieces.size() == x.runs.size()))
        return false;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        appendField(out, pieces[k].first, pieces[k].second, k, pieces.size());
    return true;
}

// Whether a line is a drawing: dashes, junctions or bars and blanks, with a
// dash and a junction or bar. Where `at` is given, its junctions and bars
// stand at exactly those columns. (Looked at as it goes: it serves every
// row of a bordered table.)
bool isDrawing(std::string_view line, const std::vector<std::size_t>* at)
{
    const char* const end = trimmedEnd(line.data(), line.data() + line.size());
    bool dash = false;
    std::size_t column = 0, junctions = 0;
    for (const char* p = line.data(); p < end; ++column) {
        std::size_t n = 1;
        if (*p != ' ') {
            const Drawn d = drawnAt(p, end, n);
            if (d == Drawn::None)
                return false;
            if (d == Drawn::Dash) {
                dash = dash || *p != ':';
            } else {
                if (at && (junctions >= at->size() || (*at)[junctions] != column))
                    return false;
                ++junctions;
            }
        }
        p += n;
    }
    return dash && (at ? junctions == at->size() : junctions > 0);
}

// Whether the blanks at the end p of a word part a number from an exponent
// ("1.5 e- 9", "1. e- 9") or an exponent's sign from its digits ("1.5e- 9"):
// looked at before the number is read again, as every word of a row ends
// here.
bool paddedExponentAfter(const char* p, const char* end)
{
    if (p == end || *p != ' ')
        return false;
    if (p[-1] == '+' || p[-1] == '-')
        return true;
    if (!isDigit(p[-1]) && p[-1] != '.')
        return false;
    while (p < end && *p == ' ')
        ++p;
    return p < end && (*p == 'e' || *p == 'E');
}

// Past the blanks from p and the word after them, its cells counted as
// widths says: the word's text, and its cells [from, column). False at the
// line's end, or at a tab (tab set).
bool nextWord(const char*& p, const char* end, Widths widths, std::size_t& column, std::size_t& from,
              std::string_view& word, bool& tab)
{
    for (; p < end && *p == ' '; ++p)
        ++column;
    tab = p < end && *p == '\t';
    if (p == end || tab)
        return false;
    from = column;
    const char* const begin = p;
    while (p < end && *p != ' ' && *p != '\t') {
        std::size_t n = 1;
        const std::size_t cells = cellsAt(p, end, widths, n);
        // (A mark of no width that opens a word shows in a cell.)
        column += cells == 0 && p == begin ? 1 : cells;
        p += n;
    }
    // A number whose exponent a tibble pads with blanks ("1.5 e- 9") is one
    // word: its pieces stand in one column.
    double v = 0;
    if (const char* q = paddedExponentAfter(p, end) ? readPaddedExponent(begin, end, v) : nullptr; q && q > p) {
        column += std::size_t(q - p);
        p = q;
    }
    word = std::string_view(begin, std::size_t(p - begin));
    return true;
}

// The words of a line between blanks: the cell each begins at, and where
// each ends, its characters counted as widths says; their texts in texts
// where given. False where the line holds a tab.
bool wordSpans(std::string_view line, std::vector<std::pair<std::size_t, std::size_t>>& words,
               Widths widths = Widths::Cells, std::vector<std::string_view>* texts = nullptr)
{
    const char* p = line.data();
    const char* const end = trimmedEnd(p, p + line.size());
    std::size_t column = 0, from = 0;
    std::string_view word;
    bool tab = false;
    while (nextWord(p, end, widths, column, from, word, tab)) {
        words.emplace_back(from, column);
        if (texts)
            texts->push_back(word);
    }
    return !tab;
}

// Whether each name lies within a run of the rule, in turn, and each run
// holds a name (or the words of one), the characters counted as widths
// says.
bool namesInRuns(std::string_view names, const std::vector<std::pair<std::size_t, std::size_t>>& runs, Widths widths)
{
    std::vector<std::pair<std::size_t, std::size_t>> words;
    if (!wordSpans(names, words, widths))
        return false;
    std::size_t k = 0, named = 0;
    bool used = false;
    for (const auto& [from, to] : words) {
        while (k < runs.size() && from >= runs[k].second) {
            ++k;
            used = false;
        }
        if (k == runs.size() || from < runs[k].first || to > runs[k].second)
            return false;
        named += !used;
        used = true;
    }
    return named == runs.size();
}

} // namespace

ColumnExtents ruleExtents(std::string_view names, std::string_view rule)
{
    ColumnExtents x;
    x.runs = ruleRuns(rule);
    if (x.empty()) {
        // A rule of junctions: the names line draws its bars at them.
        x = junctionRule(rule);
        std::string cut;
        if (x.empty() || isDrawnLine(names) || !cutAtExtents(names, x, cut))
            return {};
        return x;
    }
    if (namesInRuns(names, x.runs, Widths::Cells))
        return x;
    // A writer that pads one place per character (tabulate without its
    // width library, pandas) draws the rule under a wide name shorter in
    // cells than the name: counted one each, the names fit it.
    if (holdsOtherWidths(names) && namesInRuns(names, x.runs, Widths::Characters)) {
        x.widths = Widths::Characters;
        return x;
    }
    return {};
}

namespace {

using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

// A text that is one number (its decimal mark a point or a comma), or a
// missing-value word: a cell of numbers holds no blank, so no other piece
// belongs to it.
bool numberWord(std::string_view text)
{
    char number[64];
    if (text.empty() || text.size() > sizeof number)
        return isMissingWord(text);
    double v = 0;
    if (readPaddedExponent(text.data(), text.data() + text.size(), v) == text.data() + text.size())
        return true;
    std::replace_copy(text.begin(), text.end(), number, ',', '.');
    return readLeadingDouble(number, number + text.size(), v) == number + text.size() || isMissingWord(text);
}

// The columns of an aligned table, its characters counted in one way, or
// the first text of a span the gaps do not place in a column.
struct Aligned {
    ColumnExtents extents;
    std::string unsettled;
};

// The words of each row (their cells, counted as widths says, and their
// texts), and the spans of cells that hold a character of some row (or of
// the names) set apart by cells blank in all of them. False where a row
// holds a tab.
bool spansInLine(std::span<const std::string_view> rows, Widths widths, std::vector<Spans>& rowWords,
                 std::vector<std::vector<std::string_view>>& rowTexts, Spans& spans, const Spans* names = nullptr)
{
    std::vector<bool> used; // by cell
    const auto occupy = [&](const Spans& words) {
        for (const auto& [from, to] : words) {
            if (used.size() < to)
                used.resize(to, false);
            std::fill(used.begin() + std::ptrdiff_t(from), used.begin() + std::ptrdiff_t(to), true);
        }
    };
    if (names)
        occupy(*names);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!wordSpans(rows[i], rowWords[i], widths, &rowTexts[i]))
            return false;
        occupy(rowWords[i]);
    }
    for (std::size_t c = 0; c < used.size();) {
        if (!used[c]) {
            ++c;
            continue;
        }
        const std::size_t from = c;
        while (c < used.size() && used[c])
            ++c;
        spans.emplace_back(from, c);
    }
    return true;
}

// The span a word that begins at the cell lies in.
std::size_t spanAt(const Spans& spans, std::size_t cell)
{
    return std::size_t(std::upper_bound(spans.begin(), spans.end(), cell,
                                        [](std::size_t v, const auto& s) { return v < s.first; })
                       - spans.begin() - 1);
}

Aligned alignedIn(std::string_view names, std::span<const std::string_view> rows, Widths widths)
{
    Spans nameWords;
    if (rows.empty() || !wordSpans(names, nameWords, widths) || nameWords.size() < 2)
        return {};
    std::vector<Spans> rowWords(rows.size());
    std::vector<std::vector<std::string_view>> rowTexts(rows.size());
    Spans spans;
    if (!spansInLine(rows, widths, rowWords, rowTexts, spans, &nameWords))
        return {};
    const auto spanOf = [&](std::size_t cell) { return spanAt(spans, cell); };
    // A column: the spans first..last, and the name above it (npos: none).
    struct Column {
        std::size_t first, last, name;
    };
    std::vector<Column> columns;
    for (std::size_t k = 0; k < spans.size(); ++k)
        columns.push_back({k, k, std::string_view::npos});
    for (std::size_t i = 0; i < nameWords.size(); ++i) {
        Column& c = columns[spanOf(nameWords[i].first)];
        if (c.name != std::string_view::npos)
            return {}; // two names over one span
        c.name = i;
    }
    // The words of each row with their spans, in order.
    std::vector<std::vector<std::pair<std::size_t, std::string_view>>> pieces(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t w = 0; w < rowWords[i].size(); ++w)
            pieces[i].emplace_back(spanOf(rowWords[i][w].first), rowTexts[i][w]);
    // What the rows hold in a column.
    struct Cells {
        bool valued = false;  // a word
        bool numbers = true;  // only numbers and missing-value words, one a cell
        bool several = false; // a cell of several words
        bool blank = false;   // a blank cell
        bool numberPieces = false; // a cell of several numbers
        bool padded = false;  // a number whose exponent holds blanks
        std::string_view first;
    };
    const auto cellsOf = [&](const Column& c) {
        Cells s;
        for (const auto& row : pieces) {
            std::size_t words = 0;
            bool allNumbers = true;
            auto it = std::lower_bound(row.begin(), row.end(), c.first,
                                       [](const auto& piece, std::size_t span) { return piece.first < span; });
            for (; it != row.end() && it->first <= c.last; ++it) {
                const std::string_view text = it->second;
                if (!s.valued)
                    s.first = text;
                s.valued = true;
                ++words;
                allNumbers = allNumbers && numberWord(text);
                s.padded = s.padded || text.find(' ') != std::string_view::npos;
            }
            s.blank = s.blank || words == 0;
            s.several = s.several || words > 1;
            s.numberPieces = s.numberPieces || (words > 1 && allNumbers);
            s.numbers = s.numbers && allNumbers && words <= 1;
        }
        s.numbers = s.numbers && s.valued;
        return s;
    };
    const auto named = [&](std::size_t i) { return i < columns.size() && columns[i].name != std::string_view::npos; };
    // Where the name stands in its column's cells: at their left end alone
    // (the column grows to the right) or at their right end alone.
    const auto flush = [&](std::size_t i, bool left) {
        const auto& n = nameWords[columns[i].name];
        const std::size_t from = spans[columns[i].first].first, to = spans[columns[i].last].second;
        return left ? n.first == from && n.second < to : n.second == to && n.first > from;
    };
    const auto merge = [&](std::size_t into, std::size_t from) {
        columns[into].first = std::min(columns[into].first, columns[from].first);
        columns[into].last = std::max(columns[into].last, columns[from].last);
        columns.erase(columns.begin() + std::ptrdiff_t(from));
    };
    // Whether a row reads otherwise than split at blanks: the table is
    // worth its columns, or worth a word where they are unclear.
    const auto differs = [&] {
        return std::any_of(columns.begin(), columns.end(), [&](const Column& c) {
            const Cells s = cellsOf(c);
            return s.blank || s.several || s.padded;
        });
    };
    const auto unsettled = [&](std::size_t i) {
        return differs() ? Aligned{{}, std::string(cellsOf(columns[i]).first)} : Aligned{};
    };
    // A name above no value stands beside the values it names, off by a
    // gap: they have no name of their own.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!named(i) || cellsOf(columns[i]).valued)
            continue;
        const bool left = i > 0 && !named(i - 1);
        const bool right = i + 1 < columns.size() && !named(i + 1);
        if (left && right)
            return unsettled(i - 1);
        if (left) {
            merge(i, i - 1);
            --i;
        } else if (right) {
            merge(i, i + 1);
        }
    }
    // Any other span without a name joins the column whose name is set at
    // the end it adjoins (the first span is the rows' names); a column of
    // numbers takes none.
    for (std::size_t i = 1; i < columns.size();) {
        const bool left = !named(i) && named(i - 1) && flush(i - 1, true) && !cellsOf(columns[i - 1]).numbers;
        const bool right = !named(i) && named(i + 1) && flush(i + 1, false) && !cellsOf(columns[i + 1]).numbers;
        if (left == right) {
            ++i;
            continue;
        }
        merge(left ? i - 1 : i + 1, i);
        // (The span before may now adjoin the grown column.)
        i = std::max<std::size_t>(i - 1, 1);
    }
    for (std::size_t i = 1; i < columns.size(); ++i)
        if (!named(i))
            return unsettled(i);
    if (columns.size() < 2 || !differs())
        return {};
    for (const Column& c : columns)
        if (cellsOf(c).numberPieces)
            return {}; // numbers set apart by blanks are no cell
    Aligned a;
    for (const Column& c : columns)
        a.extents.runs.emplace_back(spans[c.first].first, spans[c.last].second);
    a.extents.runs.front().first = 0;
    a.extents.runs.back().second = SIZE_MAX;
    a.extents.lined = true;
    return a;
}

// The columns of rows in line without names, their characters counted in
// one way (see alignedRows).
ColumnExtents rowsInLine(std::span<const std::string_view> allRows, Widths widths)
{
    // A line of no number (a names line repeated among the rows) tells
    // nothing of the rows' columns.
    std::vector<std::string_view> rows;
    std::copy_if(allRows.begin(), allRows.end(), std::back_inserter(rows), rowHoldsNumber);
    // (One row tells its columns only where a padded number joins pieces
    // that blanks part.)
    if (rows.empty())
        return {};
    std::vector<Spans> rowWords(rows.size());
    std::vector<std::vector<std::string_view>> rowTexts(rows.size());
    Spans spans;
    if (!spansInLine(rows, widths, rowWords, rowTexts, spans) || spans.size() < 2)
        return {};
    bool differs = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Spans& words = rowWords[i];
        std::size_t w = 0;
        bool blank = false;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const std::size_t first = w;
            bool number = false;
            for (; w < words.size() && spanAt(spans, words[w].first) == k; ++w)
                number = number || numberWord(rowTexts[i][w]);
            // A cell of several words, or a blank cell before a word (the
            // blank cells that end a row read alike split at blanks); a
            // number among several words is no text of a cell (numbers set
            // apart by blanks, or a word and a number that other rows'
            // words join).
            if (w - first > 1 && number)
                return {};
            // A number whose exponent is padded ("1.5 e- 9") splits at blanks.
            const bool padded = w == first + 1 && rowTexts[i][first].find(' ') != std::string_view::npos;
            differs = differs || w - first > 1 || (blank && w > first) || padded;
            blank = blank || w == first;
        }
    }
    if (!differs)
        return {};
    ColumnExtents x;
    x.runs = std::move(spans);
    x.runs.front().first = 0;
    x.runs.back().second = SIZE_MAX;
    x.lined = x.unnamed = true;
    return x;
}

} // namespace

ColumnExtents alignedRows(std::span<const std::string_view> rows)
{
    // Counted by cells, or else one each where that differs.
    const bool other = std::any_of(rows.begin(), rows.end(), holdsOtherWidths);
    ColumnExtents x = rowsInLine(rows, Widths::Cells);
    x.widths = other ? Widths::Cells : Widths::Unknown;
    if (x.empty() && other) {
        x = rowsInLine(rows, Widths::Characters);
        x.widths = Widths::Characters;
    }
    return x.empty() ? ColumnExtents{} : x;
}

ColumnExtents alignedExtents(std::string_view names, std::span<const std::string_view> rows, std::string* unsettled)
{
    // Counted by cells, or else one each where that differs.
    const bool other = holdsOtherWidths(names) || std::any_of(rows.begin(), rows.end(), holdsOtherWidths);
    Aligned a = alignedIn(names, rows, Widths::Cells);
    a.extents.widths = other ? Widths::Cells : Widths::Unknown;
    if (a.extents.empty() && other) {
        Aligned byCharacters = alignedIn(names, rows, Widths::Characters);
        byCharacters.extents.widths = Widths::Characters;
        if (!byCharacters.extents.empty() || a.unsettled.empty())
            a = std::move(byCharacters);
    }
    if (unsettled)
        *unsettled = a.extents.empty() ? a.unsettled : std::string();
    if (a.extents.empty())
        return {};
    return a.extents;
}

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The end of the LaTeX command at p ('\' and letters, or '\' and one other
// character).
const char* commandEnd(const char* p, const char* end)
{
    const char* q = p + 1;
    if (q < end && isAsciiLetter(*q)) {
        while (q < end && isAsciiLetter(*q))
            ++q;
        return q;
    }
    return std::min(q + 1, end);
}

// Past the blanks and line ends from p.
const char* pastBlanks(const char* p, const char* end)
{
    while (p < end && (*p == ' ' || *p == '\t' || isLineEnd(*p)))
        ++p;
    return p;
}

// The cells of a row of a LaTeX tabular, tab-separated in out: its text
// between the '&' that are no "\&", each cell without the blanks around
// it, its commands and braces (\textit{k} is k), an escaped character as
// itself ("\&" is &, "\backslash" \), up to the "\\" (or \tabularnewline)
// that ends the row, after which only commands stand (\hline). False for a
// line that ends no row.
bool latexCells(const char* p, const char* end, std::string& out, std::size_t& cells)
{
    out.clear();
    cells = 1;
    std::size_t cell = 0; // where the cell's text begins in out
    const auto close = [&] {
        while (out.size() > cell && out.back() == ' ')
            out.pop_back();
    };
    bool ended = false;
    while (p < end && !ended) {
        const char c = *p;
        if (c == '\\') {
            if (p + 1 < end && p[1] == '\\') {
                ended = true;
                p += 2;
                // "\\[2pt]": the space below the row.
                if (p < end && *p == '[')
                    while (p < end && *p++ != ']') {
                    }
                break;
            }
            const char* const q = commandEnd(p, end);
            const std::string_view name(p + 1, std::size_t(q - p - 1));
            if (name == "tabularnewline") {
                ended = true;
            } else if (name == "backslash") {
                out.push_back('\\');
            } else if (name.size() == 1 && std::string_view("&%$#_{}").find(name[0]) != std::string_view::npos) {
                out.push_back(name[0]);
            }
            p = q;
            continue;
        }
        ++p;
        if (c == '&') {
            close();
            out.push_back('\t');
            cell = out.size();
            ++cells;
        } else if (c != '{' && c != '}' && c != '$' && !isLineEnd(c)) {
            // (A blank opens no cell.)
            if ((c != ' ' && c != '\t') || out.size() > cell)
                out.push_back(c == '\t' ? ' ' : c);
        }
    }
    close();
    if (!ended)
        return false;
    // Commands alone after the row's end: \hline, \midrule, \cline{2-3}.
    for (p = pastBlanks(p, end); p < end; p = pastBlanks(p, end)) {
        if (*p != '\\' || p + 1 == end || !isAsciiLetter(p[1]))
            return false;
        p = commandEnd(p, end);
        if (p < end && *p == '{')
            while (p < end && *p++ != '}') {
            }
    }
    return true;
}

// A line of a LaTeX tabular that is no row: commands alone
// ("\begin{tabular}{l | r}", "\hline", "\end{tabular}"), or psql's count of
// rows under the table ("\noindent (4 rows) \\").
bool isLatexFrame(std::string_view line)
{
    const char* p = pastBlanks(line.data(), line.data() + line.size());
    const char* const end = trimmedEnd(p, line.data() + line.size());
    if (p == end || *p != '\\')
        return false;
    const std::string_view text(p, std::size_t(end - p));
    if (text.starts_with("\\noindent ")) {
        std::string_view count = text.substr(10);
        if (count.ends_with("\\\\"))
            count.remove_suffix(2);
        while (!count.empty() && count.back() == ' ')
            count.remove_suffix(1);
        if (isRowCountLine(count))
            return true;
    }
    std::string cut;
    std::size_t cells = 0;
    return !latexCells(p, end, cut, cells);
}

// The numbers of a row of numpy's print of a 2-D array, tab-separated in
// out: between the brackets of the row (and the array's that open and close
// it: "[[ 1.5 -2. ]", " [ 3.  4. ]]"), set apart by blanks, or by commas as
// its repr() writes them ("array([[ 1.5, -2. ],"). False for a line that is
// no whole row: a row wrapped over several lines, or one that numpy
// shortened ("..."), or of an array of more dimensions.
bool arrayCells(const char* p, const char* end, std::string& out, std::size_t& cells)
{
    out.clear();
    cells = 0;
    p = pastBlanks(p, end);
    end = trimmedEnd(p, end);
    if (std::string_view(p, std::size_t(end - p)).starts_with("array("))
        p += 6;
    const auto closes = [&](char c) {
        if (end > p && end[-1] == c) {
            --end;
            return true;
        }
        return false;
    };
    closes(',') || closes(')');
    if (p == end || *p != '[' || !closes(']'))
        return false;
    ++p;
    if (p < end && *p == '[')
        ++p;
    closes(']');
    while (p < end) {
        while (p < end && (*p == ' ' || *p == ','))
            ++p;
        if (p == end)
            break;
        const char* const from = p;
        while (p < end && *p != ' ' && *p != ',')
            ++p;
        const std::string_view word(from, std::size_t(p - from));
        if (word == "..." || word.find_first_of("[]") != std::string_view::npos)
            return false;
        if (cells++ > 0)
            out.push_back('\t');
        out.append(word);
    }
    return cells > 0;
}

// The cells of a row in the markup (see latexCells, arrayCells).
bool markupCells(std::string_view row, Markup markup, std::string& out, std::size_t& cells)
{
    const char* const end = row.data() + row.size();
    return markup == Markup::Latex ? latexCells(row.data(), end, out, cells) : arrayCells(row.data(), end, out, cells);
}

} // namespace

ColumnExtents markupColumns(std::span<const std::string_view> firstRows)
{
    // numpy's print opens with the brackets of the array and its first row;
    // lines above it are none of its rows.
    const auto opensArray = [](std::string_view line) {
        const std::size_t at = line.find_first_not_of(' ');
        const std::string_view first = at == std::string_view::npos ? std::string_view() : line.substr(at);
        return (first.starts_with("[[") && !first.starts_with("[[[")) || first.starts_with("array([[");
    };
    auto from = std::find_if(firstRows.begin(), firstRows.end(), opensArray);
    const Markup markup = from == firstRows.end() ? Markup::Latex : Markup::ArrayPrint;
    if (markup == Markup::Latex)
        from = firstRows.begin();
    std::vector<std::size_t> counts;
    bool commands = false;
    std::string cut;
    for (auto it = from; it != firstRows.end(); ++it) {
        std::size_t cells = 0;
        if (markupCells(*it, markup, cut, cells)) {
            counts.push_back(cells);
        } else if (markup == Markup::Latex && isLatexFrame(*it)) {
            commands = true;
        } else if (markup == Markup::Latex && !counts.empty() && !isBlankLine(*it)) {
            // A line among the rows that is none: no LaTeX table.
            return {};
        }
    }
    // What most rows hold (an array whose every row wraps: none, each line
    // left out); a LaTeX table of one column shows its commands.
    std::size_t columns = markup == Markup::ArrayPrint ? 1 : 0, most = 0;
    for (const std::size_t n : counts) {
        const auto held = std::size_t(std::count(counts.begin(), counts.end(), n));
        if (held > most) {
            columns = n;
            most = held;
        }
    }
    if ((!counts.empty() && 2 * most <= counts.size()) || columns == 0
        || (columns < 2 && markup == Markup::Latex && !commands))
        return {};
    ColumnExtents x;
    x.runs.assign(columns, {0, SIZE_MAX});
    x.markup = markup;
    return x;
}

bool isDrawnLine(std::string_view line) { return isDrawing(line, nullptr); }

bool isRowCountLine(std::string_view line)
{
    // "(" digits " row" or " rows" ")"
    const std::size_t n = std::size_t(trimmedEnd(line.data(), line.data() + line.size()) - line.data());
    if (n < 7 || line[0] != '(' || line[n - 1] != ')')
        return false;
    std::size_t i = 1;
    while (i < n && isDigit(line[i]))
        ++i;
    const std::string_view rest = line.substr(i, n - i);
    return i > 1 && (rest == " row)" || rest == " rows)");
}

bool isBarTableFrame(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    switch (line[first]) {
    case '(': return isRowCountLine(line.substr(first));
    case '-':
    case '+':
    case '|':
    case ':':
    case '=': return isDrawnLine(line);
    default: return false;
    }
}

bool isTableFrame(std::string_view line, const ColumnExtents& extents)
{
    if (extents.empty())
        return false;
    switch (extents.markup) {
    case Markup::Latex: return isLatexFrame(line);
    // (numpy's " ..." stands for rows it left out.)
    case Markup::ArrayPrint: return dotPieces(line) == 1;
    case Markup::None: break;
    }
    if (!line.empty() && line[0] == '(')
        return isRowCountLine(line);
    if (extents.bordered())
        return isDrawing(line, extents.atBars ? nullptr : &extents.junctions);
    // (Rows of data hold other characters: no runs to list for them.)
    return line.find_first_not_of(" -=\r\n") == std::string_view::npos && ruleRuns(line) == extents.runs;
}

namespace {

// A row cut at the columns' extents: false where text stands between
// columns or after the last, or a tab anywhere. In a table drawn with
// borders, a bar or a junction stands at each junction of its rule.
// Characters take the cells widths gives them.
bool cutAtRuns(const char* begin, const char* end, const ColumnExtents& extents, Widths widths, std::string& out,
               std::uint64_t* wrapped)
{
    const auto& runs = extents.runs;
    const auto& junctions = extents.junctions;
    std::size_t column = 0, cells = 0, k = 0, next = 0;
    // The text of the column k so far: from its first character that is
    // no blank to the end of its last.
    const char* textBegin = nullptr;
    const char* textEnd = nullptr;
    // Between bars, psql pads each cell with a blank on either side, where
    // its wrapped format sets its marks: the cell's marks so far, and
    // whether a pad holds anything else.
    const bool pads = wrapped && !junctions.empty();
    bool marked = false, unpadded = false;
    const auto close = [&] {
        if (textBegin)
            out.append(textBegin, textEnd);
        if (k + 1 < runs.size())
            out.push_back('\t');
        if (marked && !unpadded && k < 64)
            *wrapped |= std::uint64_t(1) << k;
        textBegin = textEnd = nullptr;
        marked = unpadded = false;
        ++k;
    };
    for (const char* p = begin; p < end; column += cells) {
        std::size_t n = 1;
        cells = cellsAt(p, end, widths, n);
        if (cells == 0 && textBegin && p[-1] != ' ') {
            // A mark of no width belongs to the character before it.
            textEnd = p + n;
            p += n;
            continue;
        }
        cells = std::max<std::size_t>(cells, 1);
        while (k < runs.size() && column >= runs[k].second)
            close();
        if (next < junctions.size() && column == junctions[next]) {
            // (A frame's corners and crosses cut its dashes as bars do.)
            if (const Drawn d = drawnAt(p, end, n); d != Drawn::Bar && d != Drawn::Junction)
                return false;
            ++next;
        } else if (*p == '\t') {
            return false;
        } else if (*p != ' ') {
            // Text between columns or after the last, or a wide character
            // reaching past its column.
            if (k == runs.size() || column < runs[k].first || column + cells > runs[k].second)
                return false;
            if (!textBegin)
                textBegin = p;
            textEnd = p + n;
            // (The last column's run reaches on: the rule ends its cells.)
            const std::size_t cellsEnd = runs[k].second == SIZE_MAX ? extents.ruleEnd : runs[k].second;
            if (pads && (column == runs[k].first || column + 1 >= cellsEnd)) {
                marked = marked || *p == '.';
                unpadded = unpadded || *p != '.' || column >= cellsEnd || cellsEnd < runs[k].first + 3;
            }
        }
        p += n;
    }
    while (k < runs.size())
        close();
    return true;
}

} // namespace

namespace {

// A row of a table whose columns its names and first rows gave, cut where
// its words stand: each word over one column's cells, or reaching past
// them into the blanks beside (a later row's longer value, R's row name
// "10" under "1"); false where a word stands between columns alone, or
// reaches from one column into the next, or the row holds a tab.
bool cutAtWords(const char* begin, const char* end, const ColumnExtents& extents, Widths widths, std::string& out)
{
    const auto& runs = extents.runs;
    std::size_t column = 0, from = 0, k = 0; // k: the column of the text so far
    std::size_t last = 0; // where the word before ended
    std::string_view word, text;
    bool tab = false;
    const char* p = begin;
    while (nextWord(p, end, widths, column, from, word, tab)) {
        std::size_t r = k;
        while (r < runs.size() && runs[r].second <= from)
            ++r;
        // A text longer than the first rows showed goes on past its column
        // word by word, one blank apart ("Ciudad de México" in a tibble).
        const bool goesOn = !text.empty() && from == last + 1 && r < runs.size() && runs[r].first >= column;
        last = column;
        if (goesOn) {
            text = std::string_view(text.data(), std::size_t(p - text.data()));
            continue;
        }
        if (r == runs.size() || runs[r].first >= column || (r + 1 < runs.size() && runs[r + 1].first < column))
            return false;
        for (; k < r; ++k) {
            out.append(text).push_back('\t');
            text = {};
        }
        text = text.empty() ? word : std::string_view(text.data(), std::size_t(p - text.data()));
    }
    if (tab)
        return false;
    for (; k < runs.size(); ++k) {
        out.append(text);
        if (k + 1 < runs.size())
            out.push_back('\t');
        text = {};
    }
    return true;
}

// Whether a cell of several words holds a number: of rows in line
// without names, no cell of text holds one (see alignedRows).
bool numberBesideWords(std::string_view cut)
{
    for (std::size_t from = 0; from <= cut.size();) {
        const std::size_t to = std::min(cut.find('\t', from), cut.size());
        const std::string_view cell = cut.substr(from, to - from);
        if (cell.find(' ') != std::string_view::npos) {
            const char* p = cell.data();
            std::string_view word;
            std::size_t column = 0, at = 0, words = 0;
            bool tab = false, number = false;
            // (A padded number, "1.5 e- 9", is one word.)
            while (nextWord(p, cell.data() + cell.size(), Widths::Characters, column, at, word, tab)) {
                ++words;
                number = number || numberWord(word);
            }
            if (words > 1 && number)
                return true;
        }
        from = to + 1;
    }
    return false;
}

bool cutCounted(const char* begin, const char* end, const ColumnExtents& extents, Widths widths, std::string& out,
                std::uint64_t* wrapped)
{
    out.clear();
    if (wrapped)
        *wrapped = 0;
    if (!extents.lined)
        return cutAtRuns(begin, end, extents, widths, out, wrapped);
    return cutAtWords(begin, end, extents, widths, out) && !(extents.unnamed && numberBesideWords(out));
}

} // namespace

bool cutAtExtents(std::string_view row, const ColumnExtents& extents, std::string& out, std::uint64_t* wrapped)
{
    out.clear();
    if (wrapped)
        *wrapped = 0;
    const char* const end = trimmedEnd(row.data(), row.data() + row.size());
    // A blank row holds no field, where its cut would hold empty ones.
    if (end == row.data())
        return false;
    if (extents.markup != Markup::None) {
        std::size_t cells = 0;
        return markupCells(row, extents.markup, out, cells);
    }
    if (!extents.atBars
        && cutCounted(row.data(), end, extents,
                      extents.widths == Widths::Characters ? Widths::Characters : Widths::Cells, out, wrapped)) {
        // Rows in line without names that did not tell how their writer
        // counted: a row of wide characters that both ways cut, each its
        // own way, cannot be placed.
        if (!extents.unnamed || extents.widths != Widths::Unknown || !holdsOtherWidths(row))
            return true;
        std::string byCharacters;
        return !cutCounted(row.data(), end, extents, Widths::Characters, byCharacters, nullptr) || byCharacters == out;
    }
    // Where the table did not tell how its writer counted, a row of wide
    // characters may count them one each (pandas pads so).
    if (!extents.atBars && extents.widths == Widths::Unknown && holdsOtherWidths(row)
        && cutCounted(row.data(), end, extents, Widths::Characters, out, wrapped))
        return true;
    if (!extents.bordered())
        return false;
    out.clear();
    if (wrapped)
        *wrapped = 0;
    return splitAtBars(row.data(), end, extents, out);
}

bool onlyWrappedRest(std::string_view cut, std::uint64_t wrapped)
{
    int column = 0;
    for (std::size_t from = 0; from <= cut.size(); ++column) {
        const std::size_t to = std::min(cut.find('\t', from), cut.size());
        if (to > from && (column >= 64 || !(wrapped >> column & 1) || cut[from] != '.'))
            return false;
        from = to + 1;
    }
    return true;
}

ColumnExtents ruleUnderNames(std::optional<std::string_view> header, std::span<const std::string_view> firstRows)
{
    if (header)
        return firstRows.empty() ? ColumnExtents{} : ruleExtents(*header, firstRows[0]);
    for (std::size_t i = 1; i < std::min<std::size_t>(firstRows.size(), 4); ++i)
        if (ColumnExtents x = ruleExtents(firstRows[i - 1], firstRows[i]); !x.empty())
            return x;
    return {};
}

namespace {

// How a row opens and ends with bars: the pieces between its bars (the
// empty ones before its first bar and after its last among them), 0 where
// it opens with no bar; closed where a bar ends it. doubled: every bar is
// one of two ("||a||b||").
struct BarRow {
    std::size_t pieces = 0;
    bool closed = false;
};
BarRow barRow(std::string_view row, bool doubled)
{
    const char* p = row.data();
    const char* const end = trimmedEnd(p, p + row.size());
    while (p < end && *p == ' ')
        ++p;
    Pieces pieces;
    std::size_t n = 0;
    if (p == end || drawnAt(p, end, n) != Drawn::Bar || !barPieces(p, end, doubled, pieces))
        return {};
    return {pieces.size(), pieces.back().first == pieces.back().second};
}

// Whether each row after the lines -skip passed over is a line of the
// table's drawing or cut at its columns, and one at least is cut.
bool rowsFit(const ColumnExtents& x, std::span<const std::string_view> rows)
{
    std::string cut;
    bool any = false;
    for (const std::string_view row : rows) {
        if (isTableFrame(row, x))
            continue;
        if (!cutAtExtents(row, x, cut))
            return false;
        any = true;
    }
    return any;
}

} // namespace

ColumnExtents framedRows(std::optional<std::string_view>, std::span<const std::string_view> firstRows)
{
    // The rows from the first that opens with a bar on: the lines above it
    // (a title, org-mode's "#+RESULTS:", asciidoc's block attributes) are
    // no rows of the table, whatever they hold. A names line of doubled
    // bars is one of its rows but tells nothing of its columns.
    std::vector<BarRow> rows;
    for (const std::string_view row : firstRows) {
        if (isDrawnLine(row) || isRowCountLine(row) || dotPieces(row) == 1)
            continue;
        const BarRow single = barRow(row, false);
        if (single.pieces == 0 && barRow(row, true).pieces == 0) {
            if (rows.empty())
                continue;
            return {};
        }
        rows.push_back(single);
    }
    // Framed where every row that opens with a bar ends with one; else each
    // bar opens a cell (psql's asciidoc: "|113.625 |-5331 |-9.25"), a bar
    // that ends a row opening an empty last cell.
    const bool closed = std::all_of(rows.begin(), rows.end(), [](const BarRow& r) { return r.pieces == 0 || r.closed; });
    std::vector<std::size_t> fields;
    for (const BarRow& r : rows)
        fields.push_back(r.pieces == 0 ? 0 : r.pieces - (closed ? 2 : 1));
    // What most rows hold (a names line among the rows may double its bars).
    std::size_t columns = 0, most = 0;
    for (const std::size_t n : fields) {
        const auto held = std::size_t(std::count(fields.begin(), fields.end(), n));
        if (n >= 2 && held > most) {
            columns = n;
            most = held;
        }
    }
    if (2 * most <= fields.size())
        return {};
    ColumnExtents x;
    x.runs.assign(columns, {0, SIZE_MAX});
    x.framedLeft = x.atBars = true;
    x.framedRight = closed;
    return x;
}

ColumnExtents drawnColumns(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                           std::span<const std::string_view> passedOver)
{
    if (ColumnExtents rule = ruleUnderNames(header, firstRows); !rule.empty())
        return rule;
    if (!passedOver.empty()) {
        // The rule among the lines passed over, with the names above it.
        std::vector<std::string_view> head(passedOver.begin(), passedOver.end());
        head.insert(head.end(), firstRows.begin(), firstRows.end());
        if (ColumnExtents rule = ruleUnderNames(header, head); !rule.empty() && rowsFit(rule, firstRows))
            return rule;
    }
    return framedRows(header, firstRows);
}

std::optional<int> namesBesideHeader(std::optional<std::string_view> above, std::string_view header,
                                     std::optional<std::string_view> below)
{
    // A frame or rule drawn with junctions, or a rule of dashes alone.
    const auto drawn = [](std::string_view line) { return isDrawnLine(line) || !ruleRuns(line).empty(); };
    if (!drawn(header))
        return 0;
    // The names line draws its bars at the rule's junctions, or holds a name
    // in each run of its dashes.
    if (above && !drawn(*above) && !ruleExtents(*above, header).empty())
        return -1;
    if (below && !drawn(*below) && !ruleExtents(*below, header).empty())
        return 1;
    return std::nullopt;
}

ColumnExtents columnsUnderNames(std::optional<std::string_view> header, std::span<const std::string_view> firstRows,
                                std::string* unsettled)
{
    // pandas' backslash after the names of a wide print names nothing.
    const auto withoutWrapMark = [](std::string_view names) {
        names = names.substr(0, std::size_t(trimmedEnd(names.data(), names.data() + names.size()) - names.data()));
        if (names.size() >= 2 && names.back() == '\\' && names[names.size() - 2] == ' ')
            names.remove_suffix(1);
        return names;
    };
    if (header)
        return withoutCommentMarker(*header).size() == header->size()
                   ? alignedExtents(withoutWrapMark(*header), firstRows, unsettled)
                   : ColumnExtents{};
    if (firstRows.size() >= 2 && !rowHoldsNumber(firstRows[0]))
        return alignedExtents(withoutWrapMark(firstRows[0]), firstRows.subspan(1), unsettled);
    return alignedRows(firstRows);
}

std::size_t dotPieces(std::string_view line)
{
    std::size_t pieces = 0;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || isLineEnd(c)) {
            ++i;
            continue;
        }
        const std::size_t from = i;
        while (i < line.size() && line[i] == '.')
            ++i;
        if (i - from < 2 || (i < line.size() && line[i] != ' ' && line[i] != '\t' && !isLineEnd(line[i])))
            return 0;
        ++pieces;
    }
    return pieces;
}

bool isTableFooter(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    line.remove_prefix(first);
    if (line[0] == '(')
        return isRowCountLine(line);
    // "[" digits " rows x " digits " columns]"
    const std::size_t n = std::size_t(trimmedEnd(line.data(), line.data() + line.size()) - line.data());
    if (line[0] != '[' || line[n - 1] != ']')
        return false;
    std::size_t i = 1;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < n && isDigit(line[i]))
            ++i;
        return i > from;
    };
    const auto word = [&](std::string_view w) {
        if (line.substr(i, w.size()) != w)
            return false;
        i += w.size();
        return true;
    };
    return digits() && (word(" rows x ") || word(" row x ")) && digits() && (word(" columns]") || word(" column]"))
        && i == n;
}

namespace {

// Whether a piece of the line begins with a number, a bar before it set
// apart as a blank sets it (asciidoc's "|113.625 |-5331").
bool holdsNumber(std::string_view line)
{
    if (rowHoldsNumber(line))
        return true;
    if (line.find('|') == std::string_view::npos)
        return false;
    std::string unbarred(line);
    std::replace(unbarred.begin(), unbarred.end(), '|', ' ');
    return rowHoldsNumber(unbarred);
}

} // namespace

bool mayHoldNames(std::string_view line)
{
    if (isBlankLine(line) || isCommentLine(line) || holdsNumber(line) || dotPieces(line) > 0)
        return false;
    const char* p = line.data();
    const char* const end = p + line.size();
    FieldText f;
    while (nextField(p, end, FieldStyle::Blank, f))
        if (!isMissingWord(std::string_view(f.begin, std::size_t(f.end - f.begin))))
            return true;
    return false;
}

std::string_view firstWord(std::string_view row)
{
    const char* p = row.data();
    const char* const end = p + row.size();
    FieldText f;
    return nextField(p, end, FieldStyle::BlanksOnly, f) ? std::string_view(f.begin, std::size_t(f.end - f.begin))
                                                        : std::string_view();
}

namespace {

// A rule of dashes, or a line of a table's drawing.
bool isRuleOrDrawing(std::string_view line) { return isDrawnLine(line) || !ruleRuns(line).empty(); }

} // namespace

NextTable nextTableAt(std::string_view line, std::span<const std::string_view> after, std::string_view firstName)
{
    if (!mayHoldNames(line))
        return NextTable::None;
    // Names over a rule of their own, with rows after it; or the top frame
    // above them (sqlite3's box). The table's own rule closing its rows
    // (reStructuredText's) has none after it.
    const auto namesOverRule = [&](std::string_view names, std::size_t k) {
        return after.size() > k + 1 && !isBlankLine(after[k + 1]) && !ruleExtents(names, after[k]).empty();
    };
    if (namesOverRule(line, 0) || (isDrawnLine(line) && !after.empty() && namesOverRule(after[0], 1)))
        return NextTable::Table;
    // Names over rows whose names begin again as the table's rows began:
    // the next block of columns of a wide table printed in blocks (pandas'
    // and R's print()), or a second print. Its names line names no rows: it
    // holds fewer words than they do. A line of types between (a tibble's
    // "<int> <dbl>") holds no number either.
    if (firstName.empty() || isDrawnLine(line))
        return NextTable::None;
    const std::size_t names = countFields(line, FieldStyle::BlanksOnly);
    for (std::size_t k = 0; k < after.size() && k < 3; ++k) {
        const std::string_view row = after[k];
        if (isBlankLine(row) || isCommentLine(row))
            return NextTable::None;
        if (!holdsNumber(row))
            continue;
        return names < countFields(row, FieldStyle::BlanksOnly) && firstWord(row) == firstName ? NextTable::Block
                                                                                               : NextTable::None;
    }
    return NextTable::None;
}

TableStart tableStartAt(std::string_view line, std::span<const std::string_view> after)
{
    if (!mayHoldNames(line))
        return {false, 0};
    // The lines between the names and the rows that hold no number and are
    // no rule (a tibble's types) are skipped; a drawn top frame has the
    // names below it.
    int skip = 0;
    for (std::size_t k = isDrawnLine(line) ? 1 : 0; k < after.size() && k < 4; ++k) {
        const std::string_view l = after[k];
        if (isBlankLine(l) || isCommentLine(l) || holdsNumber(l))
            break;
        if (!isRuleOrDrawing(l))
            ++skip;
    }
    return {true, skip};
}

bool beginsRows(std::string_view line) { return holdsNumber(line) && !isTableFooter(line); }

bool isTitleAbove(std::string_view line, std::span<const std::string_view> after)
{
    if (isBlankLine(line) || isCommentLine(line) || isRuleOrDrawing(line) || dotPieces(line) > 0 || isTableFooter(line))
        return false;
    std::string_view next[2];
    std::size_t n = 0;
    for (std::size_t k = 0; k < after.size() && n < 2; ++k)
        if (!isBlankLine(after[k]) && !isCommentLine(after[k]))
            next[n++] = after[k];
    if (n < 2 || isRuleOrDrawing(next[0]) || !mayHoldNames(next[0]))
        return false;
    // (A line that fits the rule as well is a row above the last, and the
    // rule the frame below the table.)
    return !ruleExtents(next[0], next[1]).empty() && ruleExtents(line, next[1]).empty();
}

TableEnd firstTableEnd(std::span<const std::string_view> lines)
{
    std::string_view firstName;
    bool begun = false;
    const auto other = [](std::string_view l) {
        return !isBlankLine(l) && !isCommentLine(l) && !isDrawnLine(l) && dotPieces(l) != 1 && !isTableFooter(l);
    };
    bool first = true; // no line that is no blank, comment or drawing yet
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (!begun) {
            if (first && other(line)) {
                first = false;
                if (isTitleAbove(line, lines.subspan(i + 1)))
                    continue;
            }
            if (beginsRows(line)) {
                begun = true;
                firstName = firstWord(line);
            }
            continue;
        }
        if (isTableFooter(line)) {
            std::size_t next = i + 1;
            while (next < lines.size() && !other(lines[next]))
                ++next;
            return {i + 1, next, false};
        }
        if (const NextTable next = nextTableAt(line, lines.subspan(i + 1), firstName); next != NextTable::None)
            return {i, i, next == NextTable::Block};
    }
    return {lines.size(), lines.size(), false};
}

std::string barBetweenBlanks(std::optional<std::string_view> header, std::span<const std::string_view> firstRows)
{
    const auto find = [](std::string_view row) -> std::string {
        const char* p = row.data();
        const char* const end = p + row.size();
        FieldText f;
        while (nextField(p, end, FieldStyle::Blank, f)) {
            std::size_t n = 0;
            if (!f.quoted && drawnAt(f.begin, f.end, n) == Drawn::Bar && f.begin + n == f.end)
                return std::string(f.begin, f.end);
        }
        return {};
    };
    if (header)
        if (std::string bar = find(*header); !bar.empty())
            return bar;
    for (const std::string_view row : firstRows)
        if (std::string bar = find(row); !bar.empty())
            return bar;
    return {};
}

} // namespace kro::import
