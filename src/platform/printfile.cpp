/*
 * Prints into a file through a temporary one and checks what came out. printReplacingFile points
 * the printer at the temporary name that writeFileThrough hands over, runs print, reads the file
 * back and accepts it only when isWholePdf passes. It then gives the printer back its own name and
 * format, whether or not the print worked.
 */
#include "platform/printfile.h"

#include "core/savefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QPrinter>

namespace kro::platform {

bool isWholePdf(const QByteArray& bytes)
{
    const QByteArray end = bytes.right(1024).trimmed();
    if (!end.endsWith("%%EOF"))
        return false;
    const qsizetype at = bytes.lastIndexOf("startxref");
    if (at < 0)
        return false;
    // 9 is the length of "startxref"; the first line after it holds the offset, so
    // "startxref\n4210\n%%EOF" gives 4210.
    const QByteArray offsetText = bytes.mid(at + 9, 32).trimmed().split('\n').value(0).trimmed();
    bool ok = false;
    const qint64 offset = offsetText.toLongLong(&ok);
    // offset < at keeps the cross-reference table before the trailer that names it.
    return ok && offset >= 0 && offset < at && bytes.mid(offset, 4) == "xref";
}

QString printFailureText(const QString& file, const QString& why)
{
    if (file.isEmpty())
        return QCoreApplication::translate("Printing", "The pages could not be printed (%1).").arg(why);
    return QCoreApplication::translate("Printing", "Unable to print to %1 (%2). Print aborted.").arg(file, why);
}

bool printReplacingFile(QPrinter& printer, const std::function<bool(QPrinter&)>& print, QString* error)
{
    const QString target = printer.outputFileName();
    // With no file to protect, the result of print is all there is to check.
    if (target.isEmpty()) {
        if (print(printer))
            return true;
        if (error)
            *error = QStringLiteral("The printer did not take the pages");
        return false;
    }
    // Kept because setting a file name can change the format, which is put back after each rename.
    const QPrinter::OutputFormat format = printer.outputFormat();
    const bool ok = kro::writeFileThrough(
        target,
        [&](const QString& temporary, QString* why) {
            // A name ending in ".pdf" would change the printer's format; the
            // temporary one does not.
            printer.setOutputFileName(temporary);
            if (printer.outputFormat() != format)
                printer.setOutputFormat(format);
            const bool printed = print(printer);
            QFile file(temporary);
            if (!printed || !file.open(QIODevice::ReadOnly) || !isWholePdf(file.readAll())) {
                *why = kro::whyNotWritable(temporary, printed ? QStringLiteral("The file was written only in part")
                                                              : QStringLiteral("The pages could not be printed"));
                return false;
            }
            return true;
        },
        error);
    printer.setOutputFileName(target);
    if (printer.outputFormat() != format)
        printer.setOutputFormat(format);
    return ok;
}

} // namespace kro::platform
