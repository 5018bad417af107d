// libFuzzer harness for the reading of data rows: the separator style of a
// file, the splitting of rows into fields (quotes, empty fields, decimal
// commas), the header names and the line parser in every style. Each input
// is copied into a buffer of its exact size, so that AddressSanitizer sees
// any read past the end of a line. Checked besides: the line parser finds
// the fields that the field splitter finds, in every style and in the
// formats the program decides from a file's first rows.
//
//   fuzz_fields -runs=1000000 [corpus folder]
#include "import/fieldsplit.h"
#include "import/lineparser.h"
#include "import/previewreader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace {

using kro::import::FieldStyle;

// Roles in the first columns, and a y column far out so that the parser
// counts every field of a line.
FileObject makeSource(int variant)
{
    FileObject fo(QStringLiteral("%Y-%m-%d"), QStringLiteral("%Y-%m-%d %H:%M:%S%F"), QStringLiteral("%H:%M:%S%F"));
    fo.m_yColumns.clear();
    for (int c : {1, 2, 3, 64}) {
        YColumn y;
        y.column = c;
        fo.m_yColumns.push_back(y);
    }
    fo.m_xColumn = 0;
    fo.m_zColumn = 4;
    fo.m_keyColumn = 5;
    fo.m_labelColumn = 6;
    if (variant == 1) {
        fo.m_xColumn = FileObject::X_FROM_DATETIME;
        fo.m_dateColumn = 0;
        fo.m_timeColumn = 7;
    } else if (variant == 2) {
        fo.m_xColumn = FileObject::X_FROM_DATETIME;
        fo.m_datetimeColumn = 2;
        fo.m_dateFormat = QStringLiteral("%d %b %Y");
    }
    return fo;
}

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fieldsfuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FileObject sources[] = {makeSource(0), makeSource(1), makeSource(2)};
    static LineParser parsers[3] = {LineParser(sources[0]), LineParser(sources[1]), LineParser(sources[2])};

    // The first line is a header, the rest one data line.
    const std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size > 0)
        std::memcpy(bytes.get(), data, size);
    const std::string_view all(bytes.get(), size);
    const std::size_t lf = all.find('\n');
    const std::string_view header = lf == std::string_view::npos ? all : all.substr(0, lf + 1);
    const std::string_view row = lf == std::string_view::npos ? std::string_view() : all.substr(lf + 1);

    const FieldStyle decided = kro::import::decideFieldStyle(header, row);
    kro::import::rowStyle(row);
    const std::string_view rows[] = {header, row};
    // The style and marks a file is read in, as the loader, the import
    // setup and a link decide them at once from its first rows: with the
    // first line as the names line, and as a data row.
    const kro::import::NumberStyle numbers[] = {
        kro::import::decideNumberStyle(header, std::span<const std::string_view>(&row, 1)),
        kro::import::decideNumberStyle(std::nullopt, rows)};
    for (const kro::import::NumberStyle& n : numbers)
        check(!(n.format.decimalComma && n.format.decimalPoint), "both decimal marks decided");
    std::vector<std::string> names = kro::import::headerNames(header, decided);
    kro::import::alignHeaderNames(names, kro::import::countFields(row, decided));

    // The row alone, in a buffer that ends where it ends.
    const std::unique_ptr<char[]> line(new char[row.size() ? row.size() : 1]);
    if (!row.empty())
        std::memcpy(line.get(), row.data(), row.size());
    const char* const b = line.get();
    const char* const e = b + row.size();
    const std::string_view text(b, row.size());

    // The parser finds the fields the splitter finds, in the format it is
    // given whole (a decimal mark comes only with the style it was decided
    // for); rows cut at the extents of aligned columns are split otherwise.
    const auto parse = [&](const kro::import::NumberStyle& style, int count) {
        const std::string requoted = style.format.singleQuotes ? kro::import::requoted(text) : std::string(text);
        const std::size_t fields = kro::import::countFields(requoted, style.format.style);
        for (int k = 0; k < count; ++k) {
            LineParser& lp = parsers[k];
            lp.setNumberStyle(style);
            const int rc = lp.parseData(b, e);
            if (rc == 0 && !lp.isComment() && !lp.isFrame() && k == 0 && style.columns.empty()) {
                const std::size_t expected = std::min<std::size_t>(fields, 65);
                check(std::size_t(lp.m_fieldCount) == expected, "the parser and the splitter find other fields");
            }
            lp.notes().clear();
        }
    };
    for (const kro::import::NumberStyle& n : numbers)
        parse(n, 3);

    for (const FieldStyle style : {FieldStyle::Blank, FieldStyle::Comma, FieldStyle::Semicolon, FieldStyle::Tab}) {
        const std::vector<std::string> fields = kro::import::splitFields(std::string_view(b, row.size()), style);
        check(fields.size() == kro::import::countFields(std::string_view(b, row.size()), style), "field counts differ");
        kro::import::splitPreviewFields(std::string_view(b, row.size()), style);
        for (const std::string& f : fields) {
            double v = 0;
            const char* fb = f.data();
            const char* fe = fb + f.size();
            kro::import::markReading(f);
            // Either decimal mark, or none decided: a file's first rows
            // decide which one it writes.
            for (const kro::import::FieldFormat format :
                 {kro::import::FieldFormat{style}, kro::import::FieldFormat{style, true},
                  kro::import::FieldFormat{style, false, true}}) {
                for (const bool quoted : {false, true}) {
                    const char* stop = kro::import::readFieldNumber(fb, fe, format, v);
                    check(stop >= fb && stop <= fe, "a number read past its field");
                    kro::import::numberFieldKind(fb, fe, stop, format, quoted, v);
                }
            }
        }
        // Every style with no decimal mark decided, the date parsers in the
        // style the file would be read in.
        kro::import::NumberStyle plain;
        plain.format.style = style;
        parse(plain, style == decided ? 3 : 1);
    }
    return 0;
}
