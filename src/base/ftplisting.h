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

// The entry an MLSD line describes; nothing for a line that names no entry
// (empty, malformed, or the folder itself). The parent folder comes as "..".
// Times are UTC, as the format defines them.
std::optional<DirEntry> parseMlsdLine(QByteArrayView line);

// The entry a LIST line describes, in either the Unix or the DOS style;
// nothing for other lines ("total 12", ".", empty lines). A Unix date
// without a year is in the year that puts it no more than a day or so
// after today (servers leave the year out for the last six months). A link
// "name -> target" is named by its name; its kind is not known and it is
// taken as a file.
std::optional<DirEntry> parseListLine(QByteArrayView line, const QDate& today);

// A name as the server sent it: UTF-8, or Latin-1 when the bytes are not
// valid UTF-8.
QString decodeRemoteName(QByteArrayView bytes);

// Splits a block of listing text into complete lines; what follows the last
// line break stays in carry for the next block (CR LF and LF both end a
// line).
QList<QByteArray> takeListingLines(QByteArray& carry, QByteArrayView block);
