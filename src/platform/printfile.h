#pragma once
// Printing into a file (a PDF) without ever leaving a damaged one.
#include <QByteArray>
#include <QString>

#include <functional>

class QPrinter;

namespace kro::platform {

// Runs print(printer), which paints the pages and returns false when it
// could not. A printer that writes a file writes it first to a temporary
// file beside that file, which replaces it only once print succeeded and the
// PDF is whole: on a full disk the printer's own engine reports nothing and
// leaves a cut-off file. On failure a file already there stays as it was,
// false comes back and *error (when given) says why. A printer that writes
// no file is just printed on.
bool printReplacingFile(QPrinter& printer, const std::function<bool(QPrinter&)>& print, QString* error = nullptr);

// The words for a failed print: "Unable to print to <file> (<why>). Print
// aborted.", without a file "The pages could not be printed (<why>)."
QString printFailureText(const QString& file, const QString& why);

// True when the bytes end as a whole PDF file of the toolkit's does: the
// cross-reference table lies where the trailer's "startxref" says, and
// "%%EOF" ends it. A file cut off, or missing bytes on the way, fails one of
// the two.
bool isWholePdf(const QByteArray& bytes);

} // namespace kro::platform
