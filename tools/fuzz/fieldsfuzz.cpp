// libFuzzer harness for the reading of data rows: the separator style of a
// file, the splitting of rows into fields (quotes, empty fields, decimal
// commas), the header names and the line parser in every style. Each input
// is copied into a buffer of its exact size, so that AddressSanitizer sees
// any read past the end of a line. Checked besides: the line parser finds
// the fields that the field splitter finds.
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
    const kro::import::NumberStyle numbers = kro::import::decideNumberStyle(std::nullopt, rows);
    check(!(numbers.format.decimalComma && numbers.format.decimalPoint), "both decimal marks decided");
    std::vector<std::string> names = kro::import::headerNames(header, decided);
    kro::import::alignHeaderNames(names, kro::import::countFields(row, decided));

    for (const FieldStyle style : {FieldStyle::Blank, FieldStyle::Comma, FieldStyle::Semicolon, FieldStyle::Tab}) {
        // The row alone, in a buffer that ends where it ends.
        const std::unique_ptr<char[]> line(new char[row.size() ? row.size() : 1]);
        if (!row.empty())
            std::memcpy(line.get(), row.data(), row.size());
        const char* const b = line.get();
        const char* const e = b + row.size();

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
        // The date parsers in the style the file would be read in.
        for (int k = 0; k < (style == decided ? 3 : 1); ++k) {
            LineParser& lp = parsers[k];
            lp.setFieldFormat({style, style == decided && numbers.format.decimalComma,
                               style == decided && numbers.format.decimalPoint});
            const int rc = lp.parseData(b, e);
            if (rc == 0 && !lp.isComment() && !lp.isFrame() && k == 0) {
                const std::size_t expected = std::min<std::size_t>(fields.size(), 65);
                check(std::size_t(lp.m_fieldCount) == expected, "the parser and the splitter find other fields");
            }
            lp.notes().clear();
        }
    }
    return 0;
}
