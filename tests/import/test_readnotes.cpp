// The hint a load's note gives for a column of text that looks like dates or
// times: the role and the strptime format that reads the first such text
// (the format pandas' to_datetime and R's as.Date would be given).
#include "import/readnotes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(DateHint, NamesTheRoleAndTheFormatOfCommonDatesAndTimes)
{
    struct Case {
        const char* text;
        const char* role; // null: no hint
        const char* format;
    };
    const Case cases[] = {
        {"2021-08-01", "d", "%Y-%m-%d"},
        {"2021/08/01", "d", "%Y/%m/%d"},
        {"19-Sep-03", "d", "%d-%b-%y"},
        {"1-Sep-2003", "d", "%d-%b-%Y"},
        {"01.08.2021", "d", "%d.%m.%Y"},
        // Month first unless the first number cannot be a month.
        {"08/01/2021", "d", "%m/%d/%Y"},
        {"13/01/2021", "d", "%d/%m/%Y"},
        {"12/03/2024", "d", "%m/%d/%Y"},
        {"13-01-2021", "d", "%d-%m-%Y"},
        {"12:30:45", "t", "%H:%M:%S"},
        {"12:30:45.25", "t", "%H:%M:%S%F"},
        {"9:05", "t", "%H:%M"},
        {"2021-08-01 12:30:00", "dt", "%Y-%m-%d %H:%M:%S"},
        {"2021-08-01T12:30:00", "dt", "%Y-%m-%dT%H:%M:%S"},
        {"2021-08-01 12:30:00.5", "dt", "%Y-%m-%d %H:%M:%S%F"},
        {"31/12/2021 23:59", "dt", "%d/%m/%Y %H:%M"},
        // Not dates: ranges, amounts, and a date that no calendar holds.
        {"25-34", nullptr, nullptr},
        {"0-39g/day", nullptr, nullptr},
        {"1.5D3", nullptr, nullptr},
        {"2021-13-45", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto hint = kro::import::dateHintFor(c.text);
        if (!c.role) {
            EXPECT_FALSE(hint.has_value()) << c.text << " gave " << (hint ? hint->format : std::string());
            continue;
        }
        ASSERT_TRUE(hint.has_value()) << c.text;
        EXPECT_STREQ(hint->role, c.role) << c.text;
        EXPECT_EQ(hint->format, c.format) << c.text;
    }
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
        {"a date format without blanks", [](ReadNotes& n) { n.noteText(2, "12/03/2024"); }, NoteFor::Command,
         "-d 3 -dformat %m/%d/%Y"},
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
