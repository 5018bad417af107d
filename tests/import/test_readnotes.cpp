// The hint a load's note gives for a column of text that looks like dates or
// times: the role and the strptime format that reads the first such text
// (the format pandas' to_datetime and R's as.Date would be given).
#include "import/readnotes.h"

#include <gtest/gtest.h>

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
