// The lines of remote folder listings read as entries: MLSD facts and the
// Unix and DOS styles of LIST, from lines real servers send.
#include "base/ftplisting.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

qint64 utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

struct Expected {
    const char* line;
    bool entry;  // the line names an entry
    QString name;
    bool isDir = false;
    bool isFile = false;
    qint64 size = 0;
    qint64 time = 0;  // 0: no time
    bool readable = true;
};

void check(const std::optional<DirEntry>& e, const Expected& c)
{
    SCOPED_TRACE(c.line);
    ASSERT_EQ(e.has_value(), c.entry);
    if (!e)
        return;
    EXPECT_EQ(e->name, c.name);
    EXPECT_EQ(e->isDir, c.isDir);
    EXPECT_EQ(e->isFile, c.isFile);
    EXPECT_EQ(e->size, c.size);
    EXPECT_EQ(e->timeValid, c.time != 0);
    if (c.time != 0) {
        EXPECT_EQ(e->lastModified, c.time);
    }
    EXPECT_EQ(e->readable, c.readable);
    EXPECT_FALSE(e->writable);
}

TEST(FtpListingLines, MlsdFactsGiveKindSizeTimeAndName)
{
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
        {"type=pdir;modify=20240101000000; ..", true, "..", true, false, 0, utc(2024, 1, 1, 0, 0)},
        {"type=OS.unix=slink:/srv/x;modify=20240101000000; link", true, "link", false, true, 0,
         utc(2024, 1, 1, 0, 0)},
        // A name keeps its blanks, leading ones too, and its UTF-8 letters.
        {"type=file;size=3;  two  blanks ", true, " two  blanks ", false, true, 3},
        {"type=file;size=3; caf\xc3\xa9 \xc3\x9f.txt\r", true, QString::fromUtf8("caf\xc3\xa9 \xc3\x9f.txt"), false,
         true, 3},
        {"type=file;size=3; caf\xe9.txt", true, QString::fromLatin1("caf\xe9.txt"), false, true, 3},
        {"type=file;size=12;modify=2024;", false, ""},
        {"", false, ""},
        {"no facts at all", true, "facts at all", false, true},
    };
    for (const Expected& c : cases)
        check(parseMlsdLine(c.line), c);
}

TEST(FtpListingLines, UnixAndDosListLinesGiveKindSizeTimeAndName)
{
    const QDate today(2026, 12, 11);
    const Expected cases[] = {
        {"-rw-r--r--   1 user     group        1234 Dec 11 17:35 name with blanks.dat", true,
         "name with blanks.dat", false, true, 1234, utc(2026, 12, 11, 17, 35)},
        {"drwxr-xr-x   2 user     group        4096 Jan 05  2024 folder", true, "folder", true, false, 0,
         utc(2024, 1, 5, 0, 0)},
        {"lrwxrwxrwx   1 user     group           7 Mar  1 09:15 link -> target", true, "link", false, true, 7,
         utc(2026, 3, 1, 9, 15)},
        // No group column; a date after today is last year's.
        {"-rw-r--r-- 1 ftp 5 Dec 30 10:00 nogroup.txt", true, "nogroup.txt", false, true, 5,
         utc(2025, 12, 30, 10, 0)},
        {"-rw-r--r--   1 user group 70000000000 Jun 13  2023 caf\xc3\xa9 big.bin", true,
         QString::fromUtf8("caf\xc3\xa9 big.bin"), false, true, 70000000000, utc(2023, 6, 13, 0, 0)},
        {"-rw-------   1 1000 1000 6 Feb 29 2024  lead blank", true, " lead blank", false, true, 6,
         utc(2024, 2, 29, 0, 0)},
        {"----------   1 user group 1 Jul  4 11:00 closed", true, "closed", false, true, 1, utc(2026, 7, 4, 11, 0),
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

TEST(FtpListingLines, TextSplitsIntoTheSameLinesHoweverItArrives)
{
    const QByteArray text = "first\r\nsecond line\nthird\r\n";
    for (int cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        QByteArray carry;
        QList<QByteArray> lines = takeListingLines(carry, QByteArrayView(text).first(cut));
        lines += takeListingLines(carry, QByteArrayView(text).sliced(cut));
        EXPECT_EQ(lines, QList<QByteArray>({"first", "second line", "third"}));
        EXPECT_TRUE(carry.isEmpty());
    }
    QByteArray carry;
    EXPECT_TRUE(takeListingLines(carry, "no end").isEmpty());
    EXPECT_EQ(carry, "no end");
}

} // namespace
