#pragma once
// The lines of a remote folder's listing as the browser's entries: the
// machine-readable MLSD form ("type=file;size=12;modify=20240101120000; name")
// and the two LIST forms servers send in its place, the Unix "ls -l" style
// and the DOS style. Pure functions: no widgets, no network.
#include "base/direntry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

#include <optional>

// The longest name a local file system holds in one path component, in
// bytes. Longer names are listed by some servers (another file system, or a
// hostile one) but could not be copied here, and shaping a huge one at each
// paint freezes the window: such entries are left out and counted.
constexpr qsizetype kMaxEntryNameBytes = 255;

// The entry an MLSD line describes; nothing for a line that names no entry
// (empty, malformed, the folder itself, or a name with "/" or NUL, which no
// folder holds). The facts are read one by one up to the blank that ends
// them: a value may hold blanks (a link's target). The parent folder comes
// as "..". Times are UTC, as the format defines them. The entry keeps the
// name's bytes (remoteNameBytes). A link ("type=OS.unix=slink:target") is taken as
// a file: the kind of its target is not listed.
std::optional<DirEntry> parseMlsdLine(QByteArrayView line);

// The entry a LIST line describes, in either the Unix or the DOS style;
// nothing for other lines ("total 12", ".", empty lines, names with "/" or
// NUL). A Unix date without a year is in the latest year that puts it no
// more than two days after today (servers leave the year out for the last
// six months; the two days allow for clocks and time zones). A link
// "name -> target" is named by its name; its kind is not known and it is
// taken as a file. The entry keeps the name's bytes (remoteNameBytes).
std::optional<DirEntry> parseListLine(QByteArrayView line, const QDate& today);

// A name as the server sent it: UTF-8, or Latin-1 when the bytes are not
// valid UTF-8.
QString decodeRemoteName(QByteArrayView bytes);

// Splits listing text into lines as its blocks arrive (CR LF and LF both
// end a line). Only the bytes of each new block are searched, however long
// the unfinished line. A line longer than kMaxLineBytes is no entry a local
// file system could hold: its bytes are let go as they come and the line
// is counted as dropped, so that memory stays bounded. A line that runs on
// past kEndlessLineBytes without a line break ends the text: the server is
// sending no listing.
class ListingLines {
public:
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;
    static constexpr qsizetype kEndlessLineBytes = 16 * 1024 * 1024;

    // Appends the complete lines of the block to lines; false when a line
    // ran past kEndlessLineBytes (the lines before it are still given).
    bool take(QByteArrayView block, QList<QByteArray>& lines);
    // At the end of the text: the last line when it had no line break
    // (empty when there is none, or it was dropped).
    QByteArray finish();
    // The lines dropped as too long.
    int dropped() const { return m_dropped; }
    // The bytes of the unfinished line held for the next block.
    qsizetype kept() const { return m_carry.size(); }

private:
    QByteArray m_carry;
    // The length of the line being dropped, -1 while none is.
    qsizetype m_dropping = -1;
    int m_dropped = 0;
};
