#include "import/datetimereader.h"

#include "core/exceptions.h"
#include "core/mjd.h"

#include <QStringList>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <locale>
#include <stdexcept>

namespace kro::import {
namespace {

inline bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A two-digit year: 69-99 are 1969-1999, 00-68 are 2000-2068, as the C
// library's strptime, pandas and R read them.
int centuryOfTwoDigitYear(int v) { return v >= 69 ? 1900 + v : 2000 + v; }

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Exactly n digits (the facet's fixed-width fields); -1 when fewer follow.
int fixedDigits(const char*& p, const char* e, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p == e || !isDigit(*p))
            return -1;
        v = v * 10 + (*p - '0');
        ++p;
    }
    return v;
}

void skipSpace(const char*& p, const char* e)
{
    while (p != e && isCSpace(*p))
        ++p;
}

// The digits after the decimal point: nanoseconds from the first nine (the
// finest a date-time of pandas holds; an MJD of this era resolves about
// 0.6 microseconds), and whether a digit after them is not 0.
struct Fraction {
    std::int64_t nanoseconds = 0;
    bool dropped = false;
};
Fraction fractionDigits(const char*& p, const char* e)
{
    std::int64_t v = 0;
    int n = 0;
    bool dropped = false;
    while (p != e && isDigit(*p)) {
        if (n < 9) {
            v = v * 10 + (*p - '0');
            ++n;
        } else {
            dropped = dropped || *p != '0';
        }
        ++p;
    }
    for (; n > 0 && n < 9; ++n)
        v *= 10;
    return {v, dropped};
}

void setFraction(CalendarTime& t, Fraction f)
{
    t.nanoseconds = f.nanoseconds;
    t.beyondNanoseconds = f.dropped;
}

// a / d rounded once to the nearest double (ties to even), for d > 0 and a
// quotient below 2^53 (every MJD is): the quotient to 53 bits in integers,
// rounded by its remainder.
double nearestQuotient(__int128 a, std::int64_t d)
{
    if (a == 0)
        return 0.0;
    const bool negative = a < 0;
    const unsigned __int128 n = negative ? -static_cast<unsigned __int128>(a) : static_cast<unsigned __int128>(a);
    const auto bits = [](unsigned __int128 v) {
        const auto high = static_cast<std::uint64_t>(v >> 64);
        return high ? 128 - __builtin_clzll(high) : 64 - __builtin_clzll(static_cast<std::uint64_t>(v));
    };
    const auto den = static_cast<unsigned __int128>(d);
    // n * 2^k / d lies in [2^52, 2^54) for this k; one step less when it
    // comes to 2^53 or more.
    int k = std::max(53 - (bits(n) - bits(den)), 0);
    unsigned __int128 q = (n << k) / den;
    if ((q >> 53) && k > 0) {
        --k;
        q = (n << k) / den;
    }
    const unsigned __int128 r = (n << k) - q * den;
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q; // 2^53 at most: still exact as a double
    const double v = std::ldexp(static_cast<double>(static_cast<std::uint64_t>(q)), -k);
    return negative ? -v : v;
}

// Seconds of 60 or 61 after hours and minutes ("23:59:60"), as a leap
// second is written.
bool holdsLeapSecond(std::string_view text)
{
    for (std::size_t i = 6; i + 1 < text.size(); ++i)
        if (text[i] == '6' && (text[i + 1] == '0' || text[i + 1] == '1') && text[i - 1] == ':'
            && (i + 2 == text.size() || !isDigit(text[i + 2])) && isDigit(text[i - 2]) && isDigit(text[i - 3])
            && text[i - 4] == ':' && isDigit(text[i - 5]) && isDigit(text[i - 6]))
            return true;
    return false;
}

} // namespace

bool isValidDateTimeFormat(const std::string& format)
{
    static const char* const kFlags = "aAbBdjmUWwyYHMSspPFzZ";
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 >= format.size() || format[i + 1] == '\0' || !std::strchr(kFlags, format[i + 1]))
            return false;
        ++i;
    }
    return true;
}

QString unreadFormatText(const QString& format, bool holdsNoField)
{
    const QString listed = QLatin1String(kDateTimeFields);
    const QString writeIt =
        QStringLiteral("write it with the fields that help kro lists, %1 (eg \"%d.%m.%Y %H:%M:%S\").").arg(listed);
    if (holdsNoField)
        return QStringLiteral("The format \"%1\" holds no field, so it reads nothing of the text: %2").arg(format, writeIt);
    const QStringList fields = listed.split(QLatin1Char(' '));
    QStringList unlisted;
    for (qsizetype i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != QLatin1Char('%'))
            continue;
        const QString field = format.mid(i++, 2);
        if (field != QLatin1String("%%") && !fields.contains(field) && !unlisted.contains(field))
            unlisted << field;
    }
    if (unlisted.isEmpty())
        return {};
    return QStringLiteral("The format \"%1\" holds %2, which help kro does not list: %3")
        .arg(format, unlisted.join(QLatin1String(", ")), writeIt);
}

QString formatDateTime(const QString& format, const std::string& timeText)
{
    using namespace boost::posix_time;
    const std::string fmt = format.toStdString();
    if (!isValidDateTimeFormat(fmt))
        throw kroexception("Date/time format specifier (\"%s\") is not valid.", fmt.c_str());
    const ptime t = timeText.empty() ? second_clock::local_time() : time_from_string(timeText);
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new time_facet(fmt.c_str())));
    out << t;
    if (out.fail())
        return QStringLiteral("invalid specifier");
    return QString::fromStdString(out.str());
}

long mjdDatePart(int y, int m, int d) { return mjdOfDate(y, m, d); }

double mjdFromCalendar(const CalendarTime& t)
{
    // The instant counted in the coarsest unit that holds its fraction
    // (milliseconds, microseconds or nanoseconds), over the units of a day:
    // one division of exact operands rounds it once. A count beyond a
    // double's 53 bits is divided in integers.
    const std::int64_t minutes = t.hour * 60LL + t.minute - t.utcOffsetMinutes;
    const std::int64_t days = t.timeOfDay ? 0 : mjdDatePart(t.year, t.month, t.day);
    const std::int64_t seconds = days * 86400LL + minutes * 60 + t.second;
    const std::int64_t ns = t.nanoseconds;
    const std::int64_t perSecond = ns % 1000000 == 0 ? 1000 : ns % 1000 == 0 ? 1000000 : 1000000000;
    const std::int64_t fraction = ns / (1000000000 / perSecond);
    const std::int64_t perDay = 86400 * perSecond;
    constexpr std::int64_t kExact = std::int64_t(1) << 53;
    std::int64_t units = 0;
    if (!__builtin_mul_overflow(seconds, perSecond, &units) && !__builtin_add_overflow(units, fraction, &units) &&
        units < kExact && units > -kExact)
        return static_cast<double>(units) / static_cast<double>(perDay);
    return nearestQuotient(static_cast<__int128>(seconds) * perSecond + fraction, perDay);
}

double roundingStep(const CalendarTime& t, double mjd)
{
    // Whole milliseconds are held by the MJD of every year from 1 to 9999.
    if (t.nanoseconds % 1000000 == 0 && !t.beyondNanoseconds)
        return 0.0;
    const double unit = t.beyondNanoseconds ? 0.0 : t.nanoseconds % 1000 != 0 ? 1e-9 : 1e-6;
    const double size = std::fabs(mjd);
    const double step = (std::nextafter(size, HUGE_VAL) - size) * 86400.0;
    return step > unit ? std::max(step, 1e-9) : 0.0;
}

ZoneOffset readZoneOffset(std::string_view text)
{
    if (!text.empty() && text[0] == 'Z')
        return {0, 1};
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-') || !isDigit(text[1]) || !isDigit(text[2]))
        return {};
    // As the C library's strptime: two digits, four, or two, a colon and two;
    // a colon not before a digit ends the offset, and so does anything but a
    // digit after the hours.
    std::size_t m = 3;
    if (m + 1 < text.size() && text[m] == ':' && isDigit(text[m + 1]))
        ++m;
    const bool minutesFollow = m < text.size() && isDigit(text[m]);
    if (minutesFollow && (m + 1 >= text.size() || !isDigit(text[m + 1])))
        return {};
    const int hours = (text[1] - '0') * 10 + (text[2] - '0');
    const int minutes = minutesFollow ? (text[m] - '0') * 10 + (text[m + 1] - '0') : 0;
    if (hours > 23 || minutes > 59)
        return {};
    const int east = hours * 60 + minutes;
    return {text[0] == '-' ? -east : east, minutesFollow ? m + 2 : 3};
}

void normalizeDateText(std::string& text)
{
    const std::size_t n = text.size();
    std::string out;
    out.reserve(n + 8);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (isDigit(c) && (i == 0 || !isDigit(text[i - 1])) && (i + 1 == n || !isDigit(text[i + 1]))) {
            // A lone digit right after "<:><digits><.>" is the tenths of a
            // second and keeps its place value.
            bool fraction = false;
            if (i >= 2 && text[i - 1] == '.' && isDigit(text[i - 2])) {
                std::size_t j = i - 2;
                while (j > 0 && isDigit(text[j - 1]))
                    --j;
                fraction = j > 0 && text[j - 1] == ':';
            }
            if (!fraction)
                out.push_back('0');
        }
        out.push_back(c);
    }
    text.swap(out);
}

DateTimeReader::DateTimeReader() { setFormat("%Y-%m-%d %H:%M:%S%F"); }

DateTimeReader::DateTimeReader(const std::string& format) { setFormat(format); }

DateTimeReader::~DateTimeReader() = default;

void DateTimeReader::setFormat(const std::string& format)
{
    m_format = format;
    // The facet is costly to build; it is made when a text first needs it.
    m_facetReady = false;

    // A final %z (after any blanks) is read after the rest, by either path;
    // the rest is what the facet and the scanner read.
    m_zone = false;
    m_zoneInside = false;
    std::size_t zoneAt = std::string::npos;
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (format[i + 1] == 'z') {
            m_zoneInside |= zoneAt != std::string::npos;
            zoneAt = i;
        }
        ++i;
    }
    if (zoneAt != std::string::npos) {
        if (zoneAt + 2 == format.size()) {
            m_zone = true;
            std::size_t end = zoneAt;
            while (end > 0 && isCSpace(format[end - 1]))
                --end;
            m_facetFormat = format.substr(0, end);
        } else {
            m_zoneInside = true;
        }
    }
    if (!m_zone)
        m_facetFormat = format;
    const std::string& read = m_facetFormat;

    m_ops.clear();
    m_fast = true;
    m_twoDigitYear = false;
    // A format without date fields reads a time of day (the library gives
    // it the date 1400-01-01); one with a month or a day needs a year too.
    bool year = false, date = false;
    m_holdsField = false;
    m_readsSeconds = false;
    char lastFlag = 0; // of the last item of the format; 0: a literal
    for (std::size_t i = 0; i < read.size(); ++i) {
        lastFlag = 0;
        if (read[i] != '%') {
            m_ops.push_back(Op::Literal);
            continue;
        }
        if (++i == read.size())
            break; // a trailing '%' ends the format
        lastFlag = read[i];
        year |= lastFlag == 'Y' || lastFlag == 'y';
        date |= lastFlag != 0 && std::strchr("YymdbBje", lastFlag) != nullptr;
        m_holdsField |= lastFlag != 0 && std::strchr("YymdbBjeHMSsfF", lastFlag) != nullptr;
        m_readsSeconds |= lastFlag == 'S' || lastFlag == 's';
        switch (read[i]) {
        case '%': m_ops.push_back(Op::Percent); break;
        case 'Y': m_ops.push_back(Op::Year4); break;
        case 'y':
            m_ops.push_back(Op::Year2);
            m_twoDigitYear = true;
            break;
        case 'm': m_ops.push_back(Op::Month); break;
        case 'd': m_ops.push_back(Op::Day); break;
        case 'H': m_ops.push_back(Op::Hour); break;
        case 'M': m_ops.push_back(Op::Minute); break;
        case 'S': m_ops.push_back(Op::Second); break;
        case 's': m_ops.push_back(Op::SecondFrac); break;
        case 'f': m_ops.push_back(Op::Frac); break;
        case 'F': m_ops.push_back(Op::OptFrac); break;
        // Names, weekdays, day of year, variable-width days and zones: the
        // facet's own business.
        case 'B': case 'b': case 'a': case 'A': case 'w': case 'j': case 'e': case 'Z':
            m_fast = false;
            break;
        default: m_ops.push_back(Op::Ignore); break; // the facet ignores it too
        }
    }
    m_fractionAfterSeconds = lastFlag == 'S';
    m_endsInTime = lastFlag != 0 && std::strchr("HMSsfF", lastFlag) != nullptr;
    m_fourDigitYear = std::find(m_ops.begin(), m_ops.end(), Op::Year4) != m_ops.end();
    m_dateFields = date;
    m_yearMissing = date && !year;
}

int DateTimeReader::readFast(std::string_view text, CalendarTime& out, std::size_t& used) const
{
    const char* p = text.data();
    const char* const e = p + text.size();
    skipSpace(p, e);
    if (p == e)
        return 0;
    CalendarTime t;
    bool useCurrent = false;
    for (const Op op : m_ops) {
        if (p == e)
            break;
        switch (op) {
        case Op::Literal:
            if (useCurrent)
                useCurrent = false;
            else
                ++p;
            break;
        case Op::Percent: ++p; break;
        case Op::Ignore: break;
        case Op::Year4:
            skipSpace(p, e);
            t.year = fixedDigits(p, e, 4);
            if (t.year < 1 || t.year > 9999)
                return 0;
            break;
        case Op::Year2: {
            skipSpace(p, e);
            const int v = fixedDigits(p, e, 2);
            if (v < 0)
                return 0;
            t.year = centuryOfTwoDigitYear(v);
            break;
        }
        case Op::Month: {
            skipSpace(p, e);
            int v = -1, n = 0;
            while (p != e && n < 2 && isDigit(*p)) {
                v = (v < 0 ? 0 : v * 10) + (*p - '0');
                ++p;
                ++n;
            }
            if (v < 1 || v > 12)
                return 0;
            t.month = v;
            break;
        }
        case Op::Day:
            skipSpace(p, e);
            t.day = fixedDigits(p, e, 2);
            if (t.day < 1 || t.day > 31)
                return 0;
            break;
        case Op::Hour:
            t.hour = fixedDigits(p, e, 2);
            if (t.hour < 0 || t.hour > 23)
                return 0;
            break;
        case Op::Minute:
            t.minute = fixedDigits(p, e, 2);
            if (t.minute < 0 || t.minute > 59)
                return 0;
            break;
        case Op::Second:
        case Op::SecondFrac:
            t.second = fixedDigits(p, e, 2);
            // 60 and 61 run on into the next minute, as the facet reads
            // them (a leap second: 23:59:60 is 00:00:00 of the next day).
            if (t.second < 0 || t.second > 61)
                return 0;
            t.leapSecond = t.second > 59;
            if (op == Op::Second || p == e)
                break;
            [[fallthrough]];
        case Op::Frac:
            if (*p != '.')
                return 0;
            ++p;
            setFraction(t, fractionDigits(p, e));
            useCurrent = true;
            break;
        case Op::OptFrac:
            if (*p == '.') {
                ++p;
                setFraction(t, fractionDigits(p, e));
            }
            useCurrent = true;
            break;
        }
    }
    if (t.day > daysInMonth(t.year, t.month))
        return 0;
    out = t;
    used = std::size_t(p - text.data());
    return 1;
}

bool DateTimeReader::readEnd(std::string_view rest, CalendarTime& t, std::size_t& stop) const
{
    const char* p = rest.data();
    const char* const e = p + rest.size();
    if (m_fractionAfterSeconds && e - p >= 2 && *p == '.' && isDigit(p[1])) {
        ++p;
        setFraction(t, fractionDigits(p, e));
    }
    const char* const beforeBlanks = p;
    stop = std::size_t(p - rest.data());
    skipSpace(p, e);
    const ZoneOffset zone = readZoneOffset(std::string_view(p, std::size_t(e - p)));
    if (m_zone) {
        t.utcOffsetMinutes = zone.minutes;
        stop = std::size_t(p + zone.length - rest.data());
        return zone.length > 0;
    }
    // Hours alone ("+01") are taken for an offset only right after a time:
    // after a date they may be its day ("2021-08-15" read by "%Y-%m").
    const bool hoursAlone = zone.length == 3;
    if (zone.length > 0 && (!hoursAlone || (m_endsInTime && p == beforeBlanks))) {
        p += zone.length;
        skipSpace(p, e);
        // An offset that ends the text: the clock's time is read (UTC
        // itself, "Z" or +00:00, reads the same).
        if (p == e) {
            t.unreadOffset = zone.minutes != 0;
            stop = rest.size();
        }
    }
    return true;
}

bool DateTimeReader::facetReads(std::string_view text, CalendarTime& t, std::size_t& used)
{
    if (!m_facetReady) {
        auto* facet = new boost::posix_time::time_input_facet(m_facetFormat);
        facet->time_duration_format("%O:%M:%S%F");
        m_stream.imbue(std::locale(std::locale::classic(), facet));
        m_facetReady = true;
    }
    m_stream.clear();
    m_stream.str(std::string(text));
    boost::posix_time::ptime pt;
    m_stream >> pt;
    const bool failed = m_stream.fail();
    m_stream.clear();
    if (failed || pt.is_special())
        return false;
    const std::streamoff stop = m_stream.tellg();
    used = stop < 0 ? text.size() : std::min(text.size(), std::size_t(stop));
    t = CalendarTime();
    const auto d = pt.date();
    const auto td = pt.time_of_day();
    t.year = d.year();
    // The facet puts every two-digit year into 2000-2099.
    if (m_twoDigitYear && t.year >= 2069 && t.year <= 2099)
        t.year -= 100;
    t.month = d.month();
    t.day = d.day();
    t.hour = static_cast<int>(td.hours());
    // A time of day alone that ran on past midnight (23:59:60) keeps the
    // day it ran into, as the scanner keeps it.
    if (!m_dateFields)
        t.hour += 24 * int((d - boost::gregorian::date(1400, 1, 1)).days());
    t.minute = static_cast<int>(td.minutes());
    t.second = static_cast<int>(td.seconds());
    t.nanoseconds = td.fractional_seconds() * 1000000000 / boost::posix_time::time_duration::ticks_per_second();
    // The facet keeps six digits of a fraction: a longer one it read gives
    // its first nine.
    for (std::size_t dot = text.find('.'); dot < used; dot = text.find('.', dot + 1)) {
        const char* p = text.data() + dot + 1;
        const char* const e = text.data() + used;
        const char* const digits = p;
        const Fraction f = fractionDigits(p, e);
        if (p - digits > 6 && f.nanoseconds / 1000 == t.nanoseconds / 1000)
            setFraction(t, f);
    }
    return true;
}

bool DateTimeReader::readWithFacet(std::string_view text, CalendarTime& out)
{
    if (m_zoneInside || m_yearMissing || !m_holdsField)
        return false;
    CalendarTime t;
    std::size_t used = 0;
    bool read = facetReads(text, t, used);
    // The facet's calendar begins in 1400. The Gregorian calendar repeats
    // every 400 years, weekdays and all: a text whose four digits of a year
    // before 1400 the facet does not take is read with the year 2000 years
    // later, and the year taken back.
    for (std::size_t i = 0; !read && m_fourDigitYear && i + 4 <= text.size(); ++i) {
        const char* digits = text.data() + i;
        const int year = fixedDigits(digits, digits + 4, 4);
        if (year < 1 || year >= 1400)
            continue;
        std::string later(text);
        later[i] = char(later[i] + 2);
        read = facetReads(later, t, used) && t.year == year + 2000;
        if (read)
            t.year = year;
    }
    if (!read)
        return false;
    t.timeOfDay = !m_dateFields;
    std::size_t stop = 0;
    if (!readEnd(text.substr(used), t, stop))
        return false;
    t.used = used + stop;
    // The facet ran 60 seconds on into the next minute: only the text tells.
    t.leapSecond = m_readsSeconds && holdsLeapSecond(text.substr(0, t.used));
    out = t;
    return true;
}

bool DateTimeReader::read(std::string_view text, CalendarTime& out)
{
    if (m_zoneInside || m_yearMissing || !m_holdsField)
        return false;
    CalendarTime t;
    std::size_t used = 0;
    if (m_fast && readFast(text, t, used)) {
        t.timeOfDay = !m_dateFields;
        // The facet would stop where the scanner stopped.
        std::size_t stop = 0;
        if (!readEnd(text.substr(used), t, stop))
            return false;
        t.used = used + stop;
        out = t;
        return true;
    }
    return readWithFacet(text, out);
}

} // namespace kro::import
