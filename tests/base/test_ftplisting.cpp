// The lines of remote folder listings read as entries: MLSD facts and the
// Unix and DOS styles of LIST, from lines real servers send.
#include "base/ftplisting.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Builds an expected lastModified value by reading the given wall-clock time as UTC and counting
// whole seconds since the epoch. Seconds default to 0 because LIST lines carry only hours and
// minutes, so utc(2026, 12, 13, 3, 6) matches "Dec 13 03:06".
qint64 utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

// One listing line and what parsing it must give. Cases are written as positional braces in field
// order (line, entry, name, isDir, isFile, size, time, readable, link). The defaults describe a
// readable, non-link entry with no size and no time, so a case spells out only what differs from
// that.
struct Expected {
    const char* line;
    bool entry;  // the line names an entry
    QString name;
    bool isDir = false;
    bool isFile = false;
    // For folders the expected size stays 0, even where the line carries a sizd or size fact or a
    // 4096 column.
    qint64 size = 0;
    qint64 time = 0;  // 0: no time
    bool readable = true;
    bool link = false;
};

// The first assert makes the test return when presence differs, so e is only dereferenced when an
// entry exists. The other fields are only compared for lines that give one.
void check(const std::optional<DirEntry>& e, const Expected& c)
{
    // Every failure below is labelled with the raw line, because one case array holds many lines.
    SCOPED_TRACE(c.line);
    ASSERT_EQ(e.has_value(), c.entry);
    if (!e)
        return;
    EXPECT_EQ(e->name, c.name);
    EXPECT_EQ(e->isDir, c.isDir);
    EXPECT_EQ(e->isFile, c.isFile);
    EXPECT_EQ(e->size, c.size);
    // timeValid must hold exactly when a time is expected, and lastModified is compared only then.
    EXPECT_EQ(e->timeValid, c.time != 0);
    if (c.time != 0) {
        EXPECT_EQ(e->lastModified, c.time);
    }
    EXPECT_EQ(e->readable, c.readable);
    // Every entry passed to check must come out not writable, whatever its permission bits or perm
    // fact say.
    EXPECT_FALSE(e->writable);
    EXPECT_EQ(e->isSymLink, c.link);
}

TEST(FtpListingLines, MlsdFactsGiveKindSizeTimeAndName)
{
    // Facts match whatever their order or case ("Type=Dir"), and unknown facts are ignored. A perm
    // fact without r makes a file unreadable, and a folder is unreadable only without both l and
    // e. A fractional modify (".123") keeps whole seconds. A cdir line gives no entry whether it
    // is named "." or by the folder's own name, while pdir ".." stays as a folder. Links are files
    // with isSymLink set. With no "; ", everything before the first blank is taken as facts, so
    // "no facts at all" names "facts at all". Bytes that are not valid UTF-8 are read as Latin-1.
    const Expected cases[] = {
        // pyftpdlib
        {"type=file;size=1234;modify=20240101120000;unix.mode=0644;unix.uid=1000;unix.gid=1000;unique=803g2a; "
         "data file.dat",
         true, "data file.dat", false, true, 1234, utc(2024, 1, 1, 12, 0)},
        // ProFTPD, facts in another order and case, with permissions
        {"modify=20231231235959;perm=adfr;size=5;type=file;unique=FD00U1A;UNIX.group=0;UNIX.mode=0644; a.txt", true,
         "a.txt", false, true, 5, utc(2023, 12, 31, 23, 59, 59)},
        {"type=dir;sizd=4096;modify=20240315083000.123;perm=flcdmpe; Sub folder", true, "Sub folder", true, false, 0,
         utc(2024, 3, 15, 8, 30)},
        {"Type=Dir;Perm=cmp; locked", true, "locked", true, false, 0, 0, false},
        {"type=file;perm=w;size=9; write-only.dat", true, "write-only.dat", false, true, 9, 0, false},
        {"type=cdir;modify=20240101000000; .", false, ""},
        // The folder itself by its name, as some servers write it.
        {"type=cdir;sizd=4096;modify=20240101000000;perm=el; pub", false, ""},
        {"type=pdir;modify=20240101000000; ..", true, "..", true, false, 0, utc(2024, 1, 1, 0, 0)},
        {"type=OS.unix=slink:/srv/x;modify=20240101000000; link", true, "link", false, true, 0,
         utc(2024, 1, 1, 0, 0), true, true},
        {"type=OS.unix=symlink:/srv/x;size=6;modify=20240101000000; other link", true, "other link", false, true, 6,
         utc(2024, 1, 1, 0, 0), true, true},
        // A folder that may be listed is readable, one that may only be
        // entered too.
        {"type=dir;perm=l; list only", true, "list only", true, false, 0, 0, true},
        {"type=dir;perm=e; enter only", true, "enter only", true, false, 0, 0, true},
        // A ";" inside a value that no fact follows, and facts after it.
        {"type=OS.unix=slink:x;y z;size=4;modify=20240101000000; semi", true, "semi", false, true, 4,
         utc(2024, 1, 1, 0, 0), true, true},
        // Facts without their closing ";": the name after the first blank.
        {"type=file;size=3 bare", true, "bare", false, true, 3},
        // A name keeps its blanks, leading ones too, and its UTF-8 letters.
        {"type=file;size=3;  two  blanks ", true, " two  blanks ", false, true, 3},
        {"type=file;size=3; caf\xc3\xa9 \xc3\x9f.txt\r", true, QString::fromUtf8("caf\xc3\xa9 \xc3\x9f.txt"), false,
         true, 3},
        {"type=file;size=3; caf\xe9.txt", true, QString::fromLatin1("caf\xe9.txt"), false, true, 3},
        {"type=file;size=12;modify=2024;", false, ""},
        {"", false, ""},
        {"no facts at all", true, "facts at all", false, true},
    };
    // Each case goes through check, so its trace names the line that failed.
    for (const Expected& c : cases)
        check(parseMlsdLine(c.line), c);
}

// Lines as real servers wrote them for one folder: a file and a folder
// with blanks, a name with a leading blank, UTF-8 and Latin-1 names, links
// to a file, a folder and nothing (their kinds are not listed: the links
// are files until the server is asked), a folder and a file nobody may
// read, and the folder itself and its parent.
TEST(FtpListingLines, LinesOfRealServersGiveTheirEntries)
{
    // today fixes the year that yearless LIST dates resolve to. dec13 is 03:06 with no seconds,
    // the same file MLSD stamps 03:06:18, because LIST gives only minutes.
    const QDate today(2026, 12, 13);
    const qint64 dec13 = utc(2026, 12, 13, 3, 6);
    const QString cafe = QString::fromUtf8("caf\xc3\xa9.txt");
    const QString latin = QString::fromLatin1("caf\xe9.txt");
    // These lines have no perm fact, so "locked" stays readable even with UNIX.mode=00. The mode
    // fact does not decide readability. Each link's size equals the length of its target text: 20
    // for "name with spaces.dat", 3 for "sub", 12 for "/nonexistent".
    const Expected pureFtpdMlsd[] = {
        {"type=file;size=20;modify=20261213030618;UNIX.mode=0644;unique=fe00ga724fc; name with spaces.dat", true,
         "name with spaces.dat", false, true, 20, utc(2026, 12, 13, 3, 6, 18)},
        {"type=file;size=2;modify=20261213032114;UNIX.mode=0644;unique=fe00ga72454; caf\xc3\xa9.txt", true, cafe,
         false, true, 2, utc(2026, 12, 13, 3, 21, 14)},
        {"type=file;size=2;modify=20261213032114;UNIX.mode=0644;unique=fe00ga723e1; caf\xe9.txt", true, latin, false,
         true, 2, utc(2026, 12, 13, 3, 21, 14)},
        {"type=cdir;sizd=4096;modify=20261213032114;UNIX.mode=0755;unique=fe00ga720c6; .", false, ""},
        {"type=pdir;sizd=4096;modify=20261213032114;UNIX.mode=0755;unique=fe00ga720c6; ..", true, "..", true, false,
         0, utc(2026, 12, 13, 3, 21, 14)},
        {"type=dir;sizd=4096;modify=20261213030619;UNIX.mode=00;unique=fe00ga7273b; locked", true, "locked", true,
         false, 0, utc(2026, 12, 13, 3, 6, 19)},
        {"type=file;size=2;modify=20261213032114;UNIX.mode=0644;unique=fe00ga72253;  lead blank.dat", true,
         " lead blank.dat", false, true, 2, utc(2026, 12, 13, 3, 21, 14)},
        {"type=dir;sizd=4096;modify=20261213032114;UNIX.mode=0755;unique=fe00ga7257f; dir with spaces", true,
         "dir with spaces", true, false, 0, utc(2026, 12, 13, 3, 21, 14)},
        // The target is written as it is, blanks and all.
        {"type=OS.unix=slink:name with spaces.dat;size=20;modify=20261213030619;UNIX.mode=0777;"
         "unique=fe00ga7251a; link.dat",
         true, "link.dat", false, true, 20, utc(2026, 12, 13, 3, 6, 19), true, true},
        {"type=OS.unix=slink:sub;size=3;modify=20261213030619;UNIX.mode=0777;unique=fe00ga72738; linkdir", true,
         "linkdir", false, true, 3, utc(2026, 12, 13, 3, 6, 19), true, true},
        {"type=OS.unix=slink:/nonexistent;size=12;modify=20261213030619;UNIX.mode=0777;unique=fe00ga725a3; dangling",
         true, "dangling", false, true, 12, utc(2026, 12, 13, 3, 6, 19), true, true},
    };
    // A name begins after the single blank that follows the time or year column. So "03:21  lead
    // blank.dat" keeps one leading blank. A link's name ends before " -> ", and the target is
    // dropped. A date with a year ("Jun  1  2023") gives midnight UTC of that day. A line with no
    // r in any permission triple is unreadable, whether file or folder.
    const Expected pureFtpdList[] = {
        {"-rw-r--r--    1 0          0                  20 Dec 13 03:06 name with spaces.dat", true,
         "name with spaces.dat", false, true, 20, dec13},
        {"-rw-r--r--    1 0          0                   2 Dec 13 03:21  lead blank.dat", true, " lead blank.dat",
         false, true, 2, utc(2026, 12, 13, 3, 21)},
        {"-rw-r--r--    1 0          0                   2 Dec 13 03:21 caf\xc3\xa9.txt", true, cafe, false, true, 2,
         utc(2026, 12, 13, 3, 21)},
        {"-rw-r--r--    1 0          0                   2 Dec 13 03:21 caf\xe9.txt", true, latin, false, true, 2,
         utc(2026, 12, 13, 3, 21)},
        {"lrwxrwxrwx    1 0          0                  12 Dec 13 03:06 dangling -> /nonexistent", true, "dangling",
         false, true, 12, dec13, true, true},
        {"lrwxrwxrwx    1 0          0                  20 Dec 13 03:06 link.dat -> name with spaces.dat", true,
         "link.dat", false, true, 20, dec13, true, true},
        {"lrwxrwxrwx    1 0          0                   3 Dec 13 03:06 linkdir -> sub", true, "linkdir", false,
         true, 3, dec13, true, true},
        {"d---------    2 0          0                4096 Dec 13 03:06 locked", true, "locked", true, false, 0, dec13,
         false},
        {"drwxr-xr-x    2 0          0                4096 Dec 13 03:21 dir with spaces", true, "dir with spaces",
         true, false, 0, utc(2026, 12, 13, 3, 21)},
        {"-rw-r--r--    1 0          0                   4 Jun  1  2023 old file.dat", true, "old file.dat", false,
         true, 4, utc(2023, 6, 1, 0, 0)},
        {"----------    1 0          0                   2 Dec 13 03:06 secret.dat", true, "secret.dat", false, true,
         2, dec13, false},
    };
    // A zero-padded day ("Jun 01") gives the same time as a blank-padded one. Only the trailing CR
    // of the CR LF ending is removed, so a CR inside the name survives.
    const Expected vsftpdList[] = {
        {"-rw-r--r--    1 0        0              20 Dec 13 03:06 name with spaces.dat", true,
         "name with spaces.dat", false, true, 20, dec13},
        {"-rw-r--r--    1 0        0               2 Dec 13 03:21  lead blank.dat", true, " lead blank.dat", false,
         true, 2, utc(2026, 12, 13, 3, 21)},
        {"-rw-r--r--    1 0        0               2 Dec 13 03:21 caf\xe9.txt", true, latin, false, true, 2,
         utc(2026, 12, 13, 3, 21)},
        // A name with a CR in it keeps it (the line ends with CR LF).
        {"-rw-r--r--    1 0        0               8 Dec 13 03:06 cr\rname.dat\r", true, "cr\rname.dat", false,
         true, 8, dec13},
        {"lrwxrwxrwx    1 0        0               3 Dec 13 03:06 linkdir -> sub", true, "linkdir", false, true, 3,
         dec13, true, true},
        {"d---------    2 0        0            4096 Dec 13 03:06 locked", true, "locked", true, false, 0, dec13,
         false},
        {"-rw-r--r--    1 0        0               4 Jun 01  2023 old file.dat", true, "old file.dat", false, true, 4,
         utc(2023, 6, 1, 0, 0)},
        {"----------    1 0        0               2 Dec 13 03:06 secret.dat", true, "secret.dat", false, true, 2,
         dec13, false},
    };
    // pyftpdlib: its MLSD follows links (a link to a folder is a folder).
    const Expected pyftpdlibMlsd[] = {
        {"modify=20261213030619;perm=el;size=4096;type=dir;unique=fe00ga7251b; linkdir", true, "linkdir", true,
         false, 0, utc(2026, 12, 13, 3, 6, 19)},
        {"modify=20261213030619;perm=r;size=8;type=file;unique=fe00ga72739; cr\rname.dat", true, "cr\rname.dat",
         false, true, 8, utc(2026, 12, 13, 3, 6, 19)},
    };
    // MLSD lines carry full timestamps and are parsed without a date. LIST lines below need today
    // to place yearless dates.
    for (const Expected& c : pureFtpdMlsd)
        check(parseMlsdLine(c.line), c);
    for (const Expected& c : pyftpdlibMlsd)
        check(parseMlsdLine(c.line), c);
    for (const Expected& c : pureFtpdList)
        check(parseListLine(c.line, today), c);
    for (const Expected& c : vsftpdList)
        check(parseListLine(c.line, today), c);
}

TEST(FtpListingLines, UnixAndDosListLinesGiveKindSizeTimeAndName)
{
    // With today at Dec 11 2026, "Dec 30" lies more than two days ahead, so it resolves to 2025.
    const QDate today(2026, 12, 11);
    // The group column may be missing. A size beyond 32 bits (70000000000) survives in the qint64
    // field. A file is readable if any of the owner, group or others triples has r. A "total"
    // header and an unknown month ("Foo") give no entry. DOS lines mark folders with <DIR> and
    // have size 0. Two-digit years give 1999 for 99 and 2026 for 26. In 12-hour times 12:00AM is
    // 00:00, 12:30PM is 12:30 and 05:35PM is 17:35, and a 24-hour time without AM/PM is accepted
    // too. A non-numeric size gives no entry. DOS lines have no permissions, so their entries stay
    // readable.
    const Expected cases[] = {
        {"-rw-r--r--   1 user     group        1234 Dec 11 17:35 name with blanks.dat", true,
         "name with blanks.dat", false, true, 1234, utc(2026, 12, 11, 17, 35)},
        {"drwxr-xr-x   2 user     group        4096 Jan 05  2024 folder", true, "folder", true, false, 0,
         utc(2024, 1, 5, 0, 0)},
        {"lrwxrwxrwx   1 user     group           7 Mar  1 09:15 link -> target", true, "link", false, true, 7,
         utc(2026, 3, 1, 9, 15), true, true},
        // No group column; a date after today is last year's.
        {"-rw-r--r-- 1 ftp 5 Dec 30 10:00 nogroup.txt", true, "nogroup.txt", false, true, 5,
         utc(2025, 12, 30, 10, 0)},
        {"-rw-r--r--   1 user group 70000000000 Jun 13  2023 caf\xc3\xa9 big.bin", true,
         QString::fromUtf8("caf\xc3\xa9 big.bin"), false, true, 70000000000, utc(2023, 6, 13, 0, 0)},
        {"-rw-------   1 1000 1000 6 Feb 29 2024  lead blank", true, " lead blank", false, true, 6,
         utc(2024, 2, 29, 0, 0)},
        {"----------   1 user group 1 Jul  4 11:00 closed", true, "closed", false, true, 1, utc(2026, 7, 4, 11, 0),
         false},
        // Whoever may read it (owner, group or others), the file is readable.
        {"-------r--   1 user group 1 Jul  4 11:00 others", true, "others", false, true, 1, utc(2026, 7, 4, 11, 0)},
        {"----r-----   1 user group 1 Jul  4 11:00 group", true, "group", false, true, 1, utc(2026, 7, 4, 11, 0)},
        {"-r--------   1 user group 1 Jul  4 11:00 owner", true, "owner", false, true, 1, utc(2026, 7, 4, 11, 0)},
        {"--wx-wx-wx   1 user group 1 Jul  4 11:00 blind", true, "blind", false, true, 1, utc(2026, 7, 4, 11, 0),
         false},
        {"drwxr-xr-x   2 user group 4096 Dec 11 17:35 .", false, ""},
        {"drwxr-xr-x   2 user group 4096 Dec 11 17:35 ..", true, "..", true, false, 0, utc(2026, 12, 11, 17, 35)},
        {"total 12", false, ""},
        {"-rw-r--r-- 1 user group 5 Foo 11 17:35 x", false, ""},
        // DOS style
        {"12-11-26  05:35PM       <DIR>          Sub dir", true, "Sub dir", true, false, 0, utc(2026, 12, 11, 17, 35)},
        {"01-05-2024  09:03AM                 1234 data file.dat", true, "data file.dat", false, true, 1234,
         utc(2024, 1, 5, 9, 3)},
        {"12-31-99  12:00AM                    5 old.txt", true, "old.txt", false, true, 5, utc(1999, 12, 31, 0, 0)},
        {"07-04-21  12:30PM                    5 noon.txt", true, "noon.txt", false, true, 5, utc(2021, 7, 4, 12, 30)},
        {"07-04-21  13:30                      5 h24.txt", true, "h24.txt", false, true, 5, utc(2021, 7, 4, 13, 30)},
        {"07-04-21  05:35PM                 size x.txt", false, ""},
        {"", false, ""},
    };
    for (const Expected& c : cases)
        check(parseListLine(c.line, today), c);
}

TEST(FtpListingLines, AYearlessDateIsTheLatestNoMoreThanTwoDaysAhead)
{
    // Each case is a today, the month-day-time text of a LIST line and the date it must resolve
    // to.
    struct Case {
        QDate today;
        const char* date;  // month, day and time as LIST writes them
        QDate expected;
    };
    // A date resolves to the latest year that puts it no more than two days after today. From Dec
    // 11, Dec 13 (even at 23:59) stays in 2026, but Dec 14 falls back to 2025. From Dec 31 2026,
    // Jan 02 moves ahead to 2027, while Jan 03 goes back to 2026. Feb 29 resolves to 2024, a leap
    // year, from Mar 1 2024.
    const Case cases[] = {
        {QDate(2026, 12, 11), "Dec 11 17:35", QDate(2026, 12, 11)},
        // A server clock or time zone a little ahead of ours.
        {QDate(2026, 12, 11), "Dec 12 09:00", QDate(2026, 12, 12)},
        {QDate(2026, 12, 11), "Dec 13 23:59", QDate(2026, 12, 13)},
        {QDate(2026, 12, 11), "Dec 14 00:00", QDate(2025, 12, 14)},
        {QDate(2026, 6, 1), "Jan 15 08:00", QDate(2026, 1, 15)},
        // Across the new year, both ways.
        {QDate(2026, 12, 31), "Jan 01 10:00", QDate(2027, 1, 1)},
        {QDate(2026, 12, 31), "Jan 02 10:00", QDate(2027, 1, 2)},
        {QDate(2026, 12, 31), "Jan 03 10:00", QDate(2026, 1, 3)},
        {QDate(2027, 1, 1), "Dec 31 23:00", QDate(2026, 12, 31)},
        {QDate(2024, 3, 1), "Feb 29 12:00", QDate(2024, 2, 29)},
    };
    for (const Case& c : cases) {
        // Only the date part changes between cases. The rest of the line is a fixed, valid LIST
        // file line.
        const QByteArray line = QByteArray("-rw-r--r-- 1 user group 5 ") + c.date + " name.dat";
        SCOPED_TRACE(line.toStdString() + " today " + c.today.toString(Qt::ISODate).toStdString());
        const std::optional<DirEntry> e = parseListLine(line, c.today);
        ASSERT_TRUE(e.has_value());
        ASSERT_TRUE(e->timeValid);
        // Only the UTC date is compared, so the time of day in each case cannot affect the result.
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(e->lastModified, Qt::UTC).date(), c.expected);
    }
}

TEST(FtpListingLines, EntriesKeepTheBytesOfTheirNames)
{
    const QDate today(2026, 12, 11);
    // raw is the exact byte sequence the server sent for the name, and shown is the QString the
    // entry shows.
    struct Case {
        QByteArray line;
        bool mlsd;
        QByteArray raw;  // empty: no entry
        QString shown;
    };
    // remoteNameBytes returns the name's bytes unchanged, with leading and trailing blanks and
    // all. name is decoded as UTF-8 where the bytes form valid UTF-8, and otherwise as Latin-1
    // (0xff can never occur in UTF-8). A name containing '/' or NUL gives no entry, in either
    // parser. The NUL line is built with an explicit length of 26 so the QByteArray keeps the
    // bytes after the NUL.
    const Case cases[] = {
        {"type=file;size=4;  lead blank.dat", true, " lead blank.dat", QStringLiteral(" lead blank.dat")},
        {"type=file;size=4; trailing blank ", true, "trailing blank ", QStringLiteral("trailing blank ")},
        {"type=file;size=4; \xff\xfe latin.dat", true, "\xff\xfe latin.dat", QString::fromLatin1("\xff\xfe latin.dat")},
        {"type=file;size=4; caf\xc3\xa9", true, "caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
        {"-rw-r--r-- 1 u g 4 Dec 11 17:35  lead blank.dat", false, " lead blank.dat",
         QStringLiteral(" lead blank.dat")},
        {"-rw-r--r-- 1 u g 4 Dec 11 17:35 \xff\xfe latin.dat", false, "\xff\xfe latin.dat",
         QString::fromLatin1("\xff\xfe latin.dat")},
        {"01-05-2024  09:03AM  4 \xe9t\xe9.txt", false, "\xe9t\xe9.txt", QString::fromLatin1("\xe9t\xe9.txt")},
        // No folder holds a name with a slash or a NUL.
        {"type=file;size=4; ../../etc/passwd", true, "", QString()},
        {"type=file;size=4; sub/x.dat", true, "", QString()},
        {QByteArray("type=file;size=4; nul\0.dat", 26), true, "", QString()},
        {"-rw-r--r-- 1 u g 4 Dec 11 17:35 a/b", false, "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The flag picks the parser. LIST lines, Unix or DOS, go to parseListLine with today.
        const std::optional<DirEntry> e = c.mlsd ? parseMlsdLine(c.line) : parseListLine(c.line, today);
        // An empty raw means the line must give no entry.
        ASSERT_EQ(e.has_value(), !c.raw.isEmpty());
        if (!e)
            continue;
        EXPECT_EQ(remoteNameBytes(*e), c.raw);
        EXPECT_EQ(e->name, c.shown);
    }
}

TEST(FtpListingLines, TextSplitsIntoTheSameLinesHoweverItArrives)
{
    // The text mixes CR LF and bare LF endings. Both must give the same lines without the CR.
    const QByteArray text = "first\r\nsecond line\nthird\r\n";
    // Every cut from 0 to the full size is tried, including empty halves and a cut between CR and
    // LF. take appends only complete lines. finish returns the unfinished rest, which is empty
    // here because the text ends with a line break.
    for (int cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        ListingLines splitter;
        QList<QByteArray> lines;
        EXPECT_TRUE(splitter.take(QByteArrayView(text).first(cut), lines));
        EXPECT_TRUE(splitter.take(QByteArrayView(text).sliced(cut), lines));
        EXPECT_EQ(lines, QList<QByteArray>({"first", "second line", "third"}));
        EXPECT_TRUE(splitter.finish().isEmpty());
    }
    // A lone trailing CR does not end a line, since an LF may still follow. take delivers nothing,
    // and finish returns the held line without its CR.
    ListingLines splitter;
    QList<QByteArray> lines;
    EXPECT_TRUE(splitter.take("no end\r", lines));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(splitter.finish(), "no end");
    EXPECT_EQ(splitter.dropped(), 0);
}

// Feeds text in blocks of the size the FTP client hands on; false when the
// splitter ended the text. Checks that the unfinished line held never
// grows past the longest line kept.
bool feed(ListingLines& splitter, QByteArrayView text, QList<QByteArray>& lines)
{
    // Blocks are 16 KiB, and std::min cuts the last block short. After each block, kept must stay
    // within kMaxLineBytes, showing a long line is never buffered whole.
    for (qsizetype at = 0; at < text.size(); at += 16 * 1024) {
        if (!splitter.take(text.sliced(at, std::min<qsizetype>(16 * 1024, text.size() - at)), lines))
            return false;
        EXPECT_LE(splitter.kept(), ListingLines::kMaxLineBytes);
    }
    return true;
}

TEST(FtpListingLines, LinesTooLongForAnEntryAreDroppedAndCountedWithoutHoldingThem)
{
    const qsizetype max = ListingLines::kMaxLineBytes;
    struct Case {
        qsizetype length;  // of the middle line
        bool kept;
    };
    // A middle line of exactly kMaxLineBytes is kept, while max + 1 and 10 MiB (10 << 20 bytes)
    // are dropped. The lines around a dropped one still arrive, and dropped counts it once.
    for (const Case& c : {Case{max, true}, Case{max + 1, false}, Case{10 << 20, false}}) {
        SCOPED_TRACE(c.length);
        const QByteArray longLine(c.length, 'n');
        // Line breaks on both sides make sure the long line is judged on its own and not merged
        // with its neighbours.
        const QByteArray text = "before\n" + longLine + "\nafter\n";
        ListingLines splitter;
        QList<QByteArray> lines;
        ASSERT_TRUE(feed(splitter, text, lines));
        EXPECT_TRUE(splitter.finish().isEmpty());
        EXPECT_EQ(lines, c.kept ? QList<QByteArray>({"before", longLine, "after"})
                                : QList<QByteArray>({"before", "after"}));
        EXPECT_EQ(splitter.dropped(), c.kept ? 0 : 1);
    }
    // The last line, too long and without its line break.
    ListingLines splitter;
    QList<QByteArray> lines;
    // With no final break, finish returns nothing for the overlong tail, yet dropped still counts
    // it.
    ASSERT_TRUE(feed(splitter, "one\n" + QByteArray(max + 10, 'n'), lines));
    EXPECT_TRUE(splitter.finish().isEmpty());
    EXPECT_EQ(lines, QList<QByteArray>({"one"}));
    EXPECT_EQ(splitter.dropped(), 1);
}

TEST(FtpListingLines, ALineThatNeverEndsEndsTheText)
{
    const qsizetype endless = ListingLines::kEndlessLineBytes;
    ListingLines splitter;
    QList<QByteArray> lines;
    // Up to the limit the line may still end.
    ASSERT_TRUE(feed(splitter, "entry\n" + QByteArray(endless - 10, 'x'), lines));
    // This brings the unfinished line to exactly kEndlessLineBytes, which take still accepts.
    EXPECT_TRUE(splitter.take(QByteArray(10, 'x'), lines));
    // One byte past the limit makes take return false, ending the text. The line delivered earlier
    // stays in lines.
    EXPECT_FALSE(splitter.take("x", lines));
    EXPECT_EQ(lines, QList<QByteArray>({"entry"}));
    // Even after the text ends this way, the splitter holds no more than kMaxLineBytes of the
    // endless line.
    EXPECT_LE(splitter.kept(), ListingLines::kMaxLineBytes);
}

} // namespace
