// The hint a load's note gives for a column of text that looks like dates or
// times: the role and the strptime format that reads the first such text
// (the format pandas' to_datetime and R's as.Date would be given).
#include "import/readnotes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

TEST(DateHint, NamesTheRoleAndTheFormatOfCommonDatesAndTimes)
{
    using kro::import::DayMonthOrder;
    constexpr DayMonthOrder open{}, dayFirst{true, false}, monthFirst{false, true}, both{true, true};
    struct Case {
        const char* text;
        DayMonthOrder rows; // what the column's first rows show
        const char* role;   // null: no hint
        const char* format;
        const char* other = ""; // the second format named
    };
    const Case cases[] = {
        {"2021-08-01", open, "d", "%Y-%m-%d"},
        {"2021/08/01", open, "d", "%Y/%m/%d"},
        {"19-Sep-03", open, "d", "%d-%b-%y"},
        {"1-Sep-2003", open, "d", "%d-%b-%Y"},
        {"01.08.2021", open, "d", "%d.%m.%Y"},
        // Day or month first: the text's own numbers tell first (a number
        // above 12 is a day), then the column's first rows; where neither
        // tells, or the rows show both, both formats are named.
        {"13/01/2021", open, "d", "%d/%m/%Y"},
        {"13/01/2021", monthFirst, "d", "%d/%m/%Y"},
        {"01/13/2021", dayFirst, "d", "%m/%d/%Y"},
        {"02/01/2026", dayFirst, "d", "%d/%m/%Y"},
        {"2/1/2026", monthFirst, "d", "%m/%d/%Y"},
        {"08/01/2021", open, "d", "%d/%m/%Y", "%m/%d/%Y"},
        {"12/03/2024", both, "d", "%d/%m/%Y", "%m/%d/%Y"},
        {"13-01-2021", open, "d", "%d-%m-%Y"},
        {"01-02-2021", dayFirst, "d", "%d-%m-%Y"},
        {"01/02/21", monthFirst, "d", "%m/%d/%y"},
        {"12:30:45", open, "t", "%H:%M:%S"},
        {"12:30:45.25", open, "t", "%H:%M:%S%F"},
        {"9:05", open, "t", "%H:%M"},
        {"2021-08-01 12:30:00", open, "dt", "%Y-%m-%d %H:%M:%S"},
        {"2021-08-01T12:30:00", open, "dt", "%Y-%m-%dT%H:%M:%S"},
        {"2021-08-01 12:30:00.5", open, "dt", "%Y-%m-%d %H:%M:%S%F"},
        {"31/12/2021 23:59", open, "dt", "%d/%m/%Y %H:%M"},
        {"02/01/2026 12:30:00.5", dayFirst, "dt", "%d/%m/%Y %H:%M:%S%F"},
        {"02/01/2026 12:30", open, "dt", "%d/%m/%Y %H:%M", "%m/%d/%Y %H:%M"},
        // Not dates: ranges, amounts, and a date that no calendar holds.
        {"25-34", open, nullptr, nullptr},
        {"0-39g/day", open, nullptr, nullptr},
        {"1.5D3", open, nullptr, nullptr},
        {"2021-13-45", open, nullptr, nullptr},
        {"00/00/2021", dayFirst, nullptr, nullptr},
        {"", open, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto hint = kro::import::dateHintFor(c.text, c.rows);
        if (!c.role) {
            EXPECT_FALSE(hint.has_value()) << (hint ? hint->format : std::string());
            continue;
        }
        ASSERT_TRUE(hint.has_value());
        EXPECT_STREQ(hint->role, c.role);
        EXPECT_EQ(hint->format, c.format);
        EXPECT_EQ(hint->otherFormat, c.other);
    }
}

// The order of day and month each column's dates show in the first rows,
// split in the file's style: a quoted date too, a date-time of blank-separated
// pieces by its date piece; numbers and other dates show nothing.
TEST(DateHint, TheFirstRowsShowTheOrderOfDayAndMonthPerColumn)
{
    using kro::import::FieldStyle;
    const std::vector<std::string_view> semicolon = {"02/01/2026;12,5;1/2/2026;\"03/01/2026\";2021-08-01",
                                                     "13/01/2026;13,5;2/13/2026;\"03/02/2026\";2021-08-13"};
    const auto orders = kro::import::dayMonthOrders(semicolon, FieldStyle::Semicolon);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_TRUE(orders.at(0).dayFirst && !orders.at(0).monthFirst);
    EXPECT_TRUE(!orders.at(2).dayFirst && orders.at(2).monthFirst);
    EXPECT_TRUE(!orders.at(3).dayFirst && !orders.at(3).monthFirst);

    const std::vector<std::string_view> blanks = {"01/13/2026 12:30:00 5", "01/14/2026 23:30:00 6"};
    const auto pieces = kro::import::dayMonthOrders(blanks, FieldStyle::Blank);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(!pieces.at(0).dayFirst && pieces.at(0).monthFirst);
}

// The note's hint for a column as options to paste after the command (a
// format holding blanks quoted) or as a role and format for the import
// setup; an offset the format does not read gets the format with %z.
TEST(DescribeNotes, HintsGiveTheOptionsOrTheRoleWithTheFormat)
{
    using kro::import::NoteFor;
    using kro::import::ReadNotes;
    struct Case {
        const char* name;
        std::function<void(ReadNotes&)> note;
        NoteFor target;
        const char* hint;
    };
    const auto dateWithBlanks = [](ReadNotes& n) { n.noteLeading(1, "01 Aug 2021", 1); };
    const auto offset = [](ReadNotes& n) {
        n.noteUnreadOffset(0, "2010-11-07 00:30:00-07:00", "dt", "%Y-%m-%d %H:%M:%S%F");
    };
    const Case cases[] = {
        {"a date format with blanks", dateWithBlanks, NoteFor::Command,
         "If the column holds dates, give it as a date column with its format: -d 2 -dformat \"%d %b %Y\""},
        {"the same in the import setup", dateWithBlanks, NoteFor::ImportSetup,
         "If the column holds dates, give it the role date with the format %d %b %Y."},
        {"a date format without blanks", [](ReadNotes& n) { n.noteText(2, "12/30/2024"); }, NoteFor::Command,
         "-d 3 -dformat %m/%d/%Y"},
        // Where the first rows leave the order of day and month open, both
        // formats are named; where they show it, the one.
        {"an order the rows leave open", [](ReadNotes& n) { n.noteLeading(0, "02/01/2026", 2); }, NoteFor::Command,
         "If the column holds dates, give it as a date column with its format: -d 1 -dformat %d/%m/%Y if the day "
         "comes first, -d 1 -dformat %m/%d/%Y if the month does"},
        {"the same in the import setup", [](ReadNotes& n) { n.noteLeading(0, "02/01/2026", 2); },
         NoteFor::ImportSetup,
         "If the column holds dates, give it the role date with the format %d/%m/%Y if the day comes first, "
         "%m/%d/%Y if the month does."},
        {"an order the rows show",
         [](ReadNotes& n) {
             n.noteLeading(0, "02/01/2026 12:30", 2);
             n.dayMonth[0] = {true, false};
             n.noteMissing(3); // a line after the hint
         },
         NoteFor::Command, "with its format: -dt 1 -dtformat \"%d/%m/%Y %H:%M\"\n"},
        {"rows of another column tell nothing",
         [](ReadNotes& n) {
             n.noteLeading(0, "02/01/2026", 2);
             n.dayMonth[1] = {true, false};
         },
         NoteFor::Command, "-d 1 -dformat %d/%m/%Y if the day comes first"},
        {"an unread offset", offset, NoteFor::Command,
         "Column 1: 1 time ends in a time-zone offset that the format does not read (first "
         "\"2010-11-07 00:30:00-07:00\"); it was read as UTC, the offset left out. To read the UTC instants, add %z "
         "to the format: -dt 1 -dtformat \"%Y-%m-%d %H:%M:%S%F%z\""},
        {"the same in the import setup", offset, NoteFor::ImportSetup,
         "To read the UTC instants, give the role datetime the format %Y-%m-%d %H:%M:%S%F%z."},
        {"an unread offset of a time column", [](ReadNotes& n) { n.noteUnreadOffset(2, "12:00:00+01:00", "t", "%H:%M:%S"); },
         NoteFor::Command, "-t 3 -tformat %H:%M:%S%z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadNotes notes;
        c.note(notes);
        const std::string text = kro::import::describeNotes(notes, QStringLiteral("File a.csv"), c.target).toStdString();
        EXPECT_NE(text.find(c.hint), std::string::npos) << text;
    }
}

// Notes of rows read in parts add up; the first text is the first part's.
TEST(DescribeNotes, UnreadOffsetsOfPartsAddUp)
{
    kro::import::ReadNotes first, later;
    first.noteUnreadOffset(0, "2010-11-07 00:30:00-07:00", "dt", "%Y-%m-%d %H:%M:%S");
    later.noteUnreadOffset(0, "2010-11-07 01:10:00-08:00", "dt", "%Y-%m-%d %H:%M:%S");
    later.noteUnreadOffset(0, "2010-11-07 02:30:00-08:00", "dt", "%Y-%m-%d %H:%M:%S");
    kro::import::ReadNotes none;
    none.merge(first);
    none.merge(later);
    const std::string text = kro::import::describeNotes(none, QStringLiteral("File a.csv")).toStdString();
    EXPECT_NE(text.find("3 times end in a time-zone offset that the format does not read (first "
                        "\"2010-11-07 00:30:00-07:00\")"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("-dt 1 -dtformat \"%Y-%m-%d %H:%M:%S%z\""), std::string::npos) << text;
}

// Infinite values are counted per column beside the missing values, and
// those of rows read in parts add up, the first text the first part's.
TEST(DescribeNotes, InfiniteValuesAreCountedPerColumnAndAddUpOverParts)
{
    kro::import::ReadNotes first, later;
    first.noteMissing(1);
    first.noteInfinite(1, "inf");
    for (int i = 0; i < 7; ++i)
        later.noteInfinite(1, "-Infinity");
    later.noteInfinite(2, "1e999");
    EXPECT_FALSE(later.empty()) << "infinite values alone make a note";
    kro::import::ReadNotes none;
    none.merge(first);
    none.merge(later);
    EXPECT_EQ(kro::import::describeNotes(none, QStringLiteral("File a.csv")).toStdString(),
              "Note: File a.csv: some fields were left out or read doubtfully.\n"
              "               Column 2: 1 missing value (empty, NA, NaN, n/a, null, ., - or a spreadsheet error such as "
              "#N/A) was left out.\n"
              "               Column 2: 8 infinite values (first \"inf\") were left out with their rows.\n"
              "               Column 3: 1 infinite value (first \"1e999\") was left out with its row.");
}

// A note quotes the file's texts in the character set its names were read
// in: Київ of a KOI8-U file, not the Latin-1 reading of its bytes, and a
// row cut inside a Shift_JIS character without the half character.
TEST(DescribeNotes, TextsOfTheFileAreQuotedInItsCharacterSet)
{
    const kro::import::TextCodec koi8u = kro::import::TextCodec::forSample(
        "\xFE\xC1\xD3;\xF3\xC9\xCC\xC1 \xD3\xD4\xD2\xD5\xCD\xD5;\xB4\xC4\xCE\xA6\xD3\xD4\xD8 \xAD\xD2\xD5\xCE\xD4\xD5\n"
        "1;20.5;-.125\n3;\xEB\xC9\xA7\xD7;-.375\n");
    ASSERT_EQ(koi8u.name(), QStringLiteral("KOI8-U"));
    kro::import::ReadNotes notes;
    notes.noteText(1, "\xEB\xC9\xA7\xD7");
    const QString note =
        kro::import::describeNotes(notes, QStringLiteral("File k.csv"), kro::import::NoteFor::Command, koi8u);
    EXPECT_TRUE(note.contains(QStringLiteral("Column 2: 1 field holds text and no number (first \"Київ\")")))
        << note.toStdString();

    // 電 is 0x93 0x64 in Shift_JIS: the cut after 59 bytes keeps its lead
    // byte alone.
    const kro::import::TextCodec sjis =
        kro::import::TextCodec::forSample("\"\x8E\x9E\x8D\x8F s\",\"\x93\x64\x88\xB3 V\"\n0,1.25\n");
    ASSERT_EQ(sjis.name(), QStringLiteral("Shift_JIS"));
    std::string row = "1 ";
    QString shown = QStringLiteral("1 ");
    for (int i = 0; i < 40; ++i) {
        row += "\x93\x64";
        if (i < 28)
            shown += QStringLiteral("電");
    }
    kro::import::ReadNotes shorter;
    shorter.usualFields = 3;
    shorter.noteShorterRow(row);
    const QString cut =
        kro::import::describeNotes(shorter, QStringLiteral("File s.csv"), kro::import::NoteFor::Command, sjis);
    EXPECT_TRUE(cut.contains(QStringLiteral("(first \"") + shown + QStringLiteral("...\")"))) << cut.toStdString();
}
