// Image capture, export and printing of the current plot page.
#include "gui/krogui.h"

#include "command/commandedit.h"
#include "core/mjd.h"
#include "core/savefile.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "platform/pngwriter.h"
#include "platform/printfile.h"
#include "platform/prompter.h"
#include "plot/actionlabel.h"
#include "plot/plotter.h"
#include "tabs/plotterctrl.h"
#include "tabs/plotterquad.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <locale>
#include <sstream>

namespace {

// The UTC time rendered with a date_time format ("%Y%m%d%H%M%S", ...);
// empty when the format leaves a flag it does not know or names a folder.
QString timeStamp(const QString& format, const QDateTime& utc)
{
    using namespace boost::posix_time;
    const ptime t = time_from_string(utc.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toStdString());
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new time_facet(format.toStdString().c_str())));
    out << t;
    const QString text = QString::fromStdString(out.str());
    if (text.isEmpty() || text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('/')))
        return QString();
    return text;
}

} // namespace

// Creates every folder of the path; true when the folder exists at the end.
bool createPath(const QString& path, QString* why)
{
    const QString p = kro::platform::expandHome(path);
    if (p.isEmpty()) {
        if (why)
            *why = kro::systemReason(ENOENT);
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(p).toStdString()), error);
    if (QFileInfo(p).isDir())
        return true;
    if (why)
        *why = kro::systemReason(error ? error.value() : ENOTDIR);
    return false;
}

QRect printTargetRect(const QSize& page, int margin, const QSize& picture, int below)
{
    if (picture.isEmpty())
        return QRect();
    int w = page.width() - 2 * margin;
    int h = int(double(w) * picture.height() / picture.width());
    const int maxH = page.height() - 2 * margin - below;
    if (h > maxH) {
        h = maxH;
        w = int(double(h) * picture.width() / picture.height());
    }
    return QRect(margin, margin, w, h);
}

QRect fitPictureRect(const QRect& area, const QSize& picture, int below)
{
    if (picture.isEmpty() || area.isEmpty())
        return QRect();
    const QSize room(area.width(), std::max(1, area.height() - below));
    const QSize size = picture.scaled(room, Qt::KeepAspectRatio);
    return QRect(area.left() + (area.width() - size.width()) / 2, area.top(), size.width(), size.height());
}

namespace {
// The page number "1" right-aligned below the picture.
void drawPageNumber(QPainter& painter, const QRect& target)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const QString number = QStringLiteral("1");
    painter.drawText(target.right() - metrics.horizontalAdvance(number), target.bottom() + 5 + metrics.ascent(), number);
}
} // namespace

QRect printPictureWithPageNumber(QPainter& painter, const QPixmap& picture, const QRect& area)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect target = fitPictureRect(area, picture.size(), metrics.height() + 10);
    painter.drawPixmap(target, picture);
    drawPageNumber(painter, target);
    return target;
}

QRect printPictureWithPageNumber(QPainter& painter, const QPixmap& picture)
{
    const QPaintDevice* page = painter.device();
    const int margin = int(page->logicalDpiY() * 2 / 2.54);
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect target =
        printTargetRect(QSize(page->width(), page->height()), margin, picture.size(), 2 * metrics.height() + 10);
    painter.drawPixmap(target, picture);
    drawPageNumber(painter, target);
    return target;
}

QString KROGui::captureFileName(const QString& type, const QString& imageFolder, QString* error) const
{
    PlotOptions o;
    loadPlotOptions(o);
    QString stamp;
    if (o.imgtimestamp == QLatin1String("MJD")) {
        stamp = QString::number(currentMjdHighRes(), 'f', 5);
    } else {
        try {
            stamp = timeStamp(o.imgtimestamp, QDateTime::currentDateTimeUtc());
        } catch (const std::exception&) {
            stamp.clear();
        }
        if (stamp.isEmpty()) {
            if (error)
                *error = tr("Error: The image time-stamp format \"%1\" cannot be used. Nothing was saved.")
                             .arg(o.imgtimestamp);
            return QString();
        }
    }
    const QString folder = kro::platform::expandHome(imageFolder);
    auto build = [&](const QString& suffix) {
        const QString name = stamp + QStringLiteral("_kroCapture") + suffix + QLatin1Char('.') + type;
        return folder.isEmpty() ? name : QDir(folder).filePath(name);
    };
    // Captures within the time stamp's resolution get their own names.
    QString name = build(QString());
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = build(QStringLiteral("_%1").arg(n));
    return name;
}

QPixmap KROGui::grabPlotPixmap(bool whiteBorder)
{
    PlotterQuad* quad = m_plotterCtrl->currentQuad();
    if (!quad)
        return QPixmap();
    std::vector<std::pair<Plotter*, QColor>> saved;
    for (Plotter* p : quad->m_plotters) {
        if (!p)
            continue;
        saved.emplace_back(p, p->outsideColor(QColor(), GET));
        if (whiteBorder) {
            p->setDrawnOutsideColor(Qt::white);
            p->refreshPixmap();
        }
    }
    // Redraws owed by a command still running (a script's save) are made
    // first: the picture shows the plot as it is now.
    for (auto& [p, colour] : saved)
        p->drawPending();
    AcceptedCheck* indicator = quad->activeIndicator();
    const bool indicatorShown = indicator && !indicator->isHidden();
    if (indicator)
        indicator->hide();
    // The page renders itself: the same pixels as on screen, without other
    // windows and on any screen or platform.
    const QPixmap pixmap = quad->grab();
    if (indicator && indicatorShown && indicator->isChecked())
        indicator->show();
    if (whiteBorder) {
        for (auto& [p, colour] : saved) {
            p->setDrawnOutsideColor(colour);
            p->refreshPixmap();
        }
    }
    return pixmap;
}

void KROGui::on_screenShot() { captureImage(getImgPath(), readSettingBool(QStringLiteral("imgborder"), false)); }

void KROGui::captureImage(const QString& imageFolder, bool imgborder)
{
    QString folder = imageFolder;
    const bool exists = !folder.isEmpty() && QFileInfo(kro::platform::expandHome(folder)).isDir();
    if (!exists && folder != getImgPath()) {
        // A folder the plot command named is made as it stands.
        QString why;
        if (!createPath(folder, &why)) {
            say(tr("Error: Unable to make path %1! (%2)").arg(kro::platform::expandHome(folder), why));
            return;
        }
    } else if (!exists) {
        const auto answer = kro::prompter().getText(
            this, tr("Image path..."),
            tr("The image directory has not yet been set, or is inaccessible.\nTo create a directory enter the path "
               "and click OK. otherwise click Cancel."),
            folder);
        if (!answer) {
            say(tr("Save cancelled."));
            return;
        }
        // "~" is the home folder; the setting keeps the folder it names.
        const QString path = kro::platform::expandHome(*answer);
        QString why;
        if (!createPath(path, &why)) {
            say(tr("Error: Unable to make path %1! (%2)").arg(path, why));
            return;
        }
        writeStringSetting(QStringLiteral("imgpath"), path);
        say(tr("Image path default set to %1").arg(path));
        folder = path;
    }

    const QString type = getImgType();
    QString error;
    const QString name = captureFileName(type, folder, &error);
    if (name.isEmpty()) {
        say(error);
        return;
    }
    QByteArray format = type.toUpper().toLatin1();
    if (type.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
        format = "JPEG";
    const bool whiteBorder = !imgborder;
    const int quality = (2 - readSettingInt(QStringLiteral("imgqual"), 0)) * 50;
    const QPixmap pixmap = grabPlotPixmap(whiteBorder);

    // Written whole to a temporary file and renamed at the end: a failed
    // write (a full disk too) leaves nothing behind and an older file of
    // that name as it was. PNG is lossless: every quality step gets the same
    // picture, written the quick way.
    if (const QString notice = kro::abandonedTemporariesNotice(name); !notice.isEmpty())
        say(notice);
    QString why;
    if (!kro::platform::writeImageFile(pixmap.toImage(), name, format, quality, &why)) {
        say(tr("Error: Unable to save %1 (%2). Save aborted.").arg(name, why));
        return;
    }
    say(tr("Image saved to %1").arg(name));
}

bool KROGui::printPlotOn(QPrinter& printer)
{
    const QPixmap pixmap = grabPlotPixmap(true);
    if (pixmap.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The plot fills the page's printable area in its own proportions.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    printPictureWithPageNumber(painter, pixmap, printer.fullPage() ? printable : QRect(QPoint(), printable.size()));
    say(tr("Printing..."));
    return painter.end();
}

void KROGui::printPlot()
{
    QPrinter printer(QPrinter::HighResolution);
    // Landscape, unless the plots are taller than wide: the page then has
    // their shape (the print dialog can still change it).
    const PlotterQuad* quad = m_plotterCtrl->currentQuad();
    const bool tall = quad && quad->height() > quad->width();
    printer.setPageOrientation(tall ? QPageLayout::Portrait : QPageLayout::Landscape);
    printer.setColorMode(QPrinter::Color);
    printer.setFullPage(true);
    if (!kro::prompter().execPrintDialog(&printer, this)) {
        say(tr("Print canceled."));
        return;
    }
    // A PDF file is written whole beside its target before it replaces it.
    const QString file = printer.outputFileName();
    QString why;
    if (!kro::platform::printReplacingFile(printer, [this](QPrinter& p) { return printPlotOn(p); }, &why)) {
        say(tr("Error: ") + kro::platform::printFailureText(file, why));
        return;
    }
    // "Printing..." is said as the page goes out; this says it went, and where.
    if (!file.isEmpty())
        say(tr("The plot was printed to %1.").arg(QFileInfo(file).absoluteFilePath()));
    else if (!printer.printerName().isEmpty())
        say(tr("The plot was sent to the printer %1.").arg(printer.printerName()));
    else
        say(tr("The plot was sent to the printer."));
}
