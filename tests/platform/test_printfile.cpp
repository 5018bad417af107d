// Printing into a PDF file: the file is replaced only by a whole new PDF; a
// disk that fills up (which the printer's own engine does not report) or
// cannot be written leaves the old file as it was and says why.
#include "platform/printfile.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/scratchmount.h"

using kro::platform::isWholePdf;
using kro::platform::printReplacingFile;
using kro::test::readFile;
using kro::test::writeFile;

namespace {

// Pages full of lines and text: a PDF of some 100 KB.
bool paintPages(QPrinter& printer)
{
    // If painting cannot begin on the printer, false is returned at once and no pages are drawn.
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = 0; page < 4; ++page) {
        // A new page is started only between pages, so four pages are printed with three page
        // breaks.
        if (page > 0)
            printer.newPage();
        for (int i = 0; i < 3000; ++i)
            painter.drawLine(i, (i * 37) % 5000, (i * 91) % 7000, i);
        painter.drawText(200, 200, QStringLiteral("page %1").arg(page + 1));
    }
    return painter.end();
}

QStringList filesIn(const QString& folder)
{
    // Hidden and system entries are listed too, so nothing left beside the PDF can escape the
    // check. Only the disk's ".filler" file is removed from the list.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

} // namespace

TEST(PrintFile, AWholePdfIsToldFromACutOrHoledOne)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("whole.pdf")));
    ASSERT_TRUE(paintPages(printer));
    const QByteArray pdf = readFile(dir.filePath(QStringLiteral("whole.pdf")));
    ASSERT_GT(pdf.size(), 8192);
    EXPECT_TRUE(isWholePdf(pdf));
    // The check must not depend on the final line break.
    EXPECT_TRUE(isWholePdf(pdf.chopped(1))) << "the last line break is not needed";
    const struct {
        const char* what;
        QByteArray bytes;
    } broken[] = {
        {"nothing", QByteArray()},
        {"the first 4 KB", pdf.left(4096)},
        {"all but the last 20 bytes", pdf.chopped(20)},
        {"4 KB missing in the middle", pdf.left(pdf.size() / 2) + pdf.mid(pdf.size() / 2 + 4096)},
        {"a byte too many in the middle", pdf.left(pdf.size() / 2) + 'x' + pdf.mid(pdf.size() / 2)},
    };
    // The middle cuts and insertions keep both the header and the end of the file intact. A check
    // that looked only at those would wrongly pass them.
    for (const auto& b : broken)
        EXPECT_FALSE(isWholePdf(b.bytes)) << b.what;
}

TEST(PrintFile, APrintThatFailsKeepsTheOldPdfAndSaysWhy)
{
    QTemporaryDir dir;
    enum Trouble { NoRoom, LittleRoom, SizeLimit, ReadOnlyDisk, NotPainted };
    const struct {
        const char* what;
        Trouble trouble;
        const char* reason;
    } cases[] = {
        {"no room", NoRoom, "No space left on device"},
        {"8 KB of room", LittleRoom, "No space left on device"},
        {"a file-size limit", SizeLimit, "File too large"},
        {"a read-only disk", ReadOnlyDisk, "Read-only file system"},
        {"the pages not painted", NotPainted, "The pages could not be printed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<kro::test::ScratchMount> disk;
        QString folder = dir.filePath(QStringLiteral("plain"));
        // The size limit and the unpainted case run in a plain folder. The other cases need a 512
        // KB scratch mount, which is either filled or made read-only.
        if (c.trouble != SizeLimit && c.trouble != NotPainted) {
            disk = std::make_unique<kro::test::ScratchMount>(dir.filePath(QStringLiteral("disk")),
                                                             QStringLiteral("size=512k"));
            if (!disk->ok())
                GTEST_SKIP() << disk->error().toStdString();
            folder = disk->path();
        }
        const QString keep = writeFile(QDir(folder).filePath(QStringLiteral("keep.pdf")), "%PDF-1.4 the old one\n");
        std::unique_ptr<kro::test::FileSizeLimit> limit;
        if (c.trouble == SizeLimit) {
            // The limit is 4096 bytes, far below the roughly 100 KB the pages produce.
            limit = std::make_unique<kro::test::FileSizeLimit>(4096);
        } else if (c.trouble == ReadOnlyDisk) {
            ASSERT_TRUE(disk->makeReadOnly());
        } else if (disk) {
            ASSERT_TRUE(disk->fillLeaving(c.trouble == NoRoom ? 0 : 8192));
        }

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(keep);
        QString error;
        EXPECT_FALSE(printReplacingFile(
            printer, [&](QPrinter& p) { return c.trouble != NotPainted && paintPages(p); }, &error));
        // The limit is lifted before the files are read and before the next case runs.
        limit.reset();
        EXPECT_EQ(error, QString::fromLatin1(c.reason));
        EXPECT_EQ(readFile(keep), "%PDF-1.4 the old one\n");
        EXPECT_EQ(filesIn(folder), QStringList{"keep.pdf"}) << "nothing is left beside it";
        // Whatever printReplacingFile does with the printer along the way, the printer must still
        // name the old file when it returns.
        EXPECT_EQ(printer.outputFileName(), keep);
    }

    // With room the old file is replaced by the whole new one.
    const QString keep = writeFile(dir.filePath(QStringLiteral("keep.pdf")), "%PDF-1.4 the old one\n");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(keep);
    QString error;
    // In the temporary folder there is room, so the same call now succeeds and the old file is
    // replaced.
    ASSERT_TRUE(printReplacingFile(printer, paintPages, &error)) << error.toStdString();
    EXPECT_TRUE(isWholePdf(readFile(keep)));
    EXPECT_EQ(printer.outputFileName(), keep);
    // The printer must also still be set to PDF output after a successful replace.
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
}
