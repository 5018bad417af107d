#pragma once
// Reading date and time texts of data files with a date-and-time format in
// the language of Boost.Date_Time's time input facet ("%Y-%m-%d %H:%M:%S%F").
//
// DateTimeReader gives exactly the facet's results, but for a two-digit
// year (%y): 69-99 are 1969-1999 and 00-68 are 2000-2068, as the C
// library's strptime, pandas and R read them (the facet makes them all
// 2000-2099). Formats made of the
// common numeric specifiers (%Y %y %m %d %H %M %S %s %f %F, %% and literal
// characters) are read by a direct scanner that mirrors the facet step by
// step; whenever that scanner meets anything it does not decide itself (a
// failure, an out-of-range field, a special value) the facet reads the text.
// Other formats always go through the facet.
//
// Readings go beyond the facet, in both paths alike: a format that ends in
// %S also reads a fraction of a second that follows the seconds; a format
// that ends in %z reads a time-zone offset (Z, +hh, +hhmm, +hh:mm, and - for
// west) as the C library's strptime reads it, for the UTC instant; a
// fraction keeps nine digits where the facet keeps six; and years are read
// from 1 on in the Gregorian calendar carried back, as the date axis labels
// them (the facet's begin in 1400). %z elsewhere in a format is read by
// neither, and every text fails.
#include <QString>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kro::import {

// Calendar fields of one time point as the facet yields them.
struct CalendarTime {
    int year = 1400;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t nanoseconds = 0; // fraction of the second
    // The offset of the clock from UTC in minutes (east positive): the fields
    // above are the local clock's; mjdFromCalendar gives the UTC instant.
    int utcOffsetMinutes = 0;
    // The text ends in a non-zero offset that the format does not read: the
    // fields are the local clock's, taken as UTC.
    bool unreadOffset = false;
    // Read with a format without date fields: the fields give a time of day
    // alone, whatever year, month and day they hold.
    bool timeOfDay = false;
    // The fraction of the second went on beyond nanoseconds (not all 0).
    bool beyondNanoseconds = false;
    // The characters of the text the format read (an offset read or left
    // out as unreadOffset says counted): text after them was left unread.
    std::size_t used = 0;
    // The seconds were 60 or more, as a leap second is written (23:59:60):
    // read as seconds after the minute's end.
    bool leapSecond = false;
};

// The date part of a Modified Julian Date from a Gregorian date: the integer
// formula with divisions truncating toward zero, right for every year from
// 1 on (negative before 1858-11-17).
long mjdDatePart(int year, int month, int day);

// The Modified Julian Date of calendar fields: the date part (0 for a time
// of day alone) plus the time of day less the UTC offset, with every digit
// of the fraction of the second; rounded once, so that it is the double
// nearest the instant.
double mjdFromCalendar(const CalendarTime& t);

// The step of x in seconds at the MJD of the calendar fields where it is
// coarser than their last digit: their fraction of a second holds digits
// below what a double of that size holds (or went on beyond nanoseconds,
// which are then the least step named), so that the MJD is those fields
// rounded. 0 where the MJD holds every digit.
double roundingStep(const CalendarTime& t, double mjd);

// A time-zone offset at the start of the text: "Z", +hh, +hhmm or +hh:mm,
// and the same with - (hours to 23, minutes to 59). The minutes east of UTC
// and the characters it took; 0 taken when there is none.
struct ZoneOffset {
    int minutes = 0;
    std::size_t length = 0;
};
ZoneOffset readZoneOffset(std::string_view text);

// Inserts a '0' before every digit that has no digit on either side, so that
// 8/1/2021 9:5:3 becomes 08/01/2021 09:05:03. The one digit of a fraction of
// a second after "H:M:S." is not padded: ".5" stays half a second.
void normalizeDateText(std::string& text);

// The fields a date or time format is written with, as "help kro" lists
// them.
inline constexpr const char* kDateTimeFields = "%Y %y %m %d %b %B %j %H %M %S %F %z";
// What the warning of texts the format could not read adds: for a format
// that holds none of them (holdsNoField, see DateTimeReader::holdsField), or
// one that holds a field they are not ("%s", "%T"), which it names, the
// fields help kro lists; empty for others.
QString unreadFormatText(const QString& format, bool holdsNoField);

// Whether every '%' of the format is followed by one of the 21 flags the
// program offers: a A b B d j m U W w y Y H M S s p P F z Z. A '%' at the
// end, "%%" and a '%' before any other character make it invalid; a format
// without '%' (also an empty one) is valid.
bool isValidDateTimeFormat(const std::string& format);

// The time written with the format through the library's time output facet
// in the classic locale: timeText is a time of the form
// "2021-08-01 12:30:00[.fraction]"; an empty text stands for the present
// local time to the second. Raises kroexception for an invalid format and
// lets the library's error pass when the time text cannot be read; a
// failed write gives "invalid specifier".
QString formatDateTime(const QString& format, const std::string& timeText);

class DateTimeReader {
public:
    DateTimeReader();
    explicit DateTimeReader(const std::string& format);
    ~DateTimeReader();
    DateTimeReader(const DateTimeReader&) = delete;
    DateTimeReader& operator=(const DateTimeReader&) = delete;

    void setFormat(const std::string& format);
    const std::string& format() const { return m_format; }
    // Whether the format holds a field that reads a date or a time (%Y %y
    // %m %d %b %B %j %e %H %M %S %s %f %F): one without ("yyyy-MM-dd",
    // "abc") reads no text.
    bool holdsField() const { return m_holdsField; }
    // True when the direct scanner handles this format.
    bool hasFastPath() const { return m_fast; }

    // Reads the text; false when the facet reports a failure (or yields a
    // special value such as not-a-date-time; the year 0 and years after
    // 9999 are beyond it), when a format ending in %z finds no offset, when
    // the format reads a month or a day but no year to place it in, or when
    // it holds no field. Text after what the format reads is left unread
    // (out.used says where it begins), as the facet leaves it.
    bool read(std::string_view text, CalendarTime& out);
    // The facet and the reading after it, without the direct scanner, for
    // comparison in tests.
    bool readWithFacet(std::string_view text, CalendarTime& out);

private:
    enum class Op : std::uint8_t { Literal, Percent, Year4, Year2, Month, Day, Hour, Minute, Second, SecondFrac, Frac, OptFrac, Ignore };
    // 1: read, 0: the facet must decide.
    int readFast(std::string_view text, CalendarTime& out, std::size_t& used) const;
    // What follows the part of the format either path reads: a fraction
    // after a last %S and a last %z; false when the text fails it.
    bool readEnd(std::string_view rest, CalendarTime& t, std::size_t& stop) const;
    // The facet's reading of the text: its calendar fields and the
    // characters it took.
    bool facetReads(std::string_view text, CalendarTime& t, std::size_t& used);

    std::string m_format;
    std::string m_facetFormat; // the format without its final %z
    std::vector<Op> m_ops;
    bool m_fast = false;
    bool m_facetReady = false; // m_stream reads with the facet of m_format
    bool m_twoDigitYear = false; // the format reads the year as two digits (%y)
    bool m_fractionAfterSeconds = false; // the format ends in %S (before a %z)
    bool m_endsInTime = false;  // ... in a time field (%H %M %S %s %f %F)
    bool m_fourDigitYear = false; // the format reads %Y
    bool m_zone = false;        // the format ends in %z
    bool m_zoneInside = false;  // a %z before the end: nothing can be read
    bool m_dateFields = false;  // the format reads a year, month or day
    bool m_yearMissing = false; // ... but no year: no date can be placed
    bool m_holdsField = false;  // see holdsField()
    bool m_readsSeconds = false; // the format reads seconds (%S %s)
    std::istringstream m_stream;
};

} // namespace kro::import
