/*
 * Shows the quick-start guide as a top-level window of its own: a title, the guide picture in a
 * scroll area, the command-window key text, and a row with print, dismiss, stay-on-top and
 * show-on-startup controls. The picture comes from the embedded images, or else from a regular
 * file in the working folder. The constructor sizes and places the window within the room
 * kro::windowRoom gives for the opener. After that, the check boxes write the "quickstart" setting
 * or toggle staying on top, and print sends a grab of the window through the print dialog to the
 * printer.
 */
#include "gui/quickstartguide.h"

#include "command/commandhelp.h"
#include "core/filenames.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "platform/embeddedimages.h"
#include "platform/printfile.h"
#include "platform/prompter.h"
#include "platform/toolwindow.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Null when neither the embedded images nor a regular file of that name yield a picture; the
// window is then laid out around an empty label.
QPixmap quickStartPicture()
{
    const QString name = QStringLiteral("quickstart.png");
    QPixmap picture = embeddedPixmap(name);
    // One in the working folder only as a regular file: a FIFO of that name
    // would make the toolkit's opening wait for a writer.
    QFile file;
    if (picture.isNull() && kro::openRegularFile(file, name) == kro::RegularFileOpen::Opened)
        picture.loadFromData(file.readAll());
    return picture;
}

// The flags shared by the window; the constructor adds staying on top, which on_stayontop can
// toggle later.
constexpr Qt::WindowFlags kGuideFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

} // namespace

// The parent is not given to QWidget, so the guide is a top-level window of its own; it is kept in
// m_opener for its icon and its placement.
QuickStartGuide::QuickStartGuide(QWidget* parent) : QWidget(nullptr, kGuideFlags | Qt::WindowStaysOnTopHint)
{
    m_opener = parent;
    setObjectName(QStringLiteral("Quick Start Guide"));
    // Closing the guide does not end the application, even when it is the last window shown.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(tr("KRO QuickStart"));
    if (parent)
        setWindowIcon(parent->windowIcon());

    auto* layout = new QVBoxLayout(this);
    QString title = QStringLiteral(
        "<html>   <head>      <meta name=\"qrichtext\" content=\"1\" />   </head>   <body style=\"font-family:Times\">"
        "      <p align=\"center\">         <span style=\"font-size:18pt;font-family:Times\">            Quick Start "
        "Guide         </span>      </p>   </body></html>");
    // Collapses the runs of blanks the literal was written with into single spaces.
    title.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    auto* heading = new QLabel(title, this);
    // At least the 30 pixels of the original layout, and as tall as the
    // 18-point paragraph needs so the title is never clipped away.
    heading->setFixedHeight(std::max(30, heading->sizeHint().height()));
    layout->addWidget(heading);

    const QPixmap picture = quickStartPicture();
    auto* pictureArea = new QLabel;
    pictureArea->setPixmap(picture);
    pictureArea->setFixedSize(picture.size());
    // On a screen smaller than the picture the picture scrolls; the title
    // and the buttons stay in view.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("pictureScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setAlignment(Qt::AlignCenter);
    scroller->setWidget(pictureArea);
    layout->addWidget(scroller, 1);
    auto* key = new QLabel(commandWindowKeyText(), this);
    key->setObjectName(QStringLiteral("commandWindowKey"));
    key->setTextFormat(Qt::PlainText);
    key->setAlignment(Qt::AlignCenter);
    layout->addWidget(key);

    m_showOnStartup = new QCheckBox(tr("Show on startup"), this);
    m_showOnStartup->setMaximumHeight(24);
    const kro::PrintDismissRow row = kro::makePrintDismissRow(this, tr("Got it!"), m_showOnStartup);
    row.layout->setSpacing(5);
    m_print = row.print;
    m_gotIt = row.dismiss;
    m_stayOnTop = row.stayOnTop;
    for (QCheckBox* c : {m_showOnStartup, m_stayOnTop})
        c->setChecked(true);  // before the connections: nothing is triggered
    layout->addLayout(row.layout);
    connect(m_showOnStartup, &QCheckBox::toggled, this, &QuickStartGuide::on_showonstartup);
    connect(m_stayOnTop, &QCheckBox::clicked, this, &QuickStartGuide::on_stayontop);
    connect(m_print, &QPushButton::clicked, this, &QuickStartGuide::print);
    connect(m_gotIt, &QPushButton::clicked, this, &QWidget::close);
    m_gotIt->setDefault(true);
    setFocusProxy(m_gotIt);
    m_gotIt->setFocus();

    // The whole picture where the screen has the room, else as much of it
    // as fits with the buttons below it.
    scroller->setMinimumSize(picture.size());
    // The minimum size with the whole picture in view is taken first; the scroller's minimum is
    // then dropped so the window may end up smaller than that.
    QSize size = layout->minimumSize();
    scroller->setMinimumSize(0, 0);
    const QRect room = kro::windowRoom(parent);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    // A side too long for the room brings up a scroll bar across the other side, so that other
    // side grows by the bar's extent.
    if (size.height() > room.height())
        size.rwidth() += bar;
    if (size.width() > room.width())
        size.rheight() += bar;
    // Without a parent, the guide starts at the room's top-left corner; fitIntoRoom then keeps the
    // whole window inside the room.
    const QPoint at = parent ? placement(parent->geometry(), picture.size()) : room.topLeft();
    const QRect place = kro::fitIntoRoom(room, at, size);
    setFixedSize(place.size());
    setGeometry(place);  // the window's inside; its frame goes around it
}

// Centres the picture over the client horizontally; for example, client x 100 and width 800 with a
// picture 600 wide give left 100 + 400 - 300 = 200. Top is 5 when the client is less than the
// picture's height plus 100 tall (700 against 650 + 100), otherwise it is the client's own top.
QPoint QuickStartGuide::placement(const QRect& client, const QSize& picture)
{
    const int left = client.x() + client.width() / 2 - picture.width() / 2;
    const int top = client.height() < picture.height() + 100 ? 5 : client.y();
    return {left, top};
}

// Runs only on the user's toggles, because the box was checked before the connection was made; a
// failed write leaves the box as it is and says why.
void QuickStartGuide::on_showonstartup(bool on)
{
    QString why;
    if (!writeSetting(QStringLiteral("quickstart"), QVariant(on), &why))
        kro::prompter().warning(this, tr("KRO QuickStart"), tr("The choice could not be saved (%1).").arg(why));
}

void QuickStartGuide::on_stayontop()
{
    kro::toggleStaysOnTop(this);
    // Re-applies the opener's icon after the window's flags have changed.
    if (m_opener)
        setWindowIcon(m_opener->windowIcon());
}

void QuickStartGuide::printPicture(QPaintDevice& page, const QPixmap& picture)
{
    QPainter painter(&page);
    printPictureWithPageNumber(painter, picture);
}

void QuickStartGuide::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setColorMode(QPrinter::Color);
    // Grabbed before the dialog opens, so the page shows the window as it stood at the click.
    const QPixmap picture = grab();
    printer.setFullPage(true);
    if (!kro::prompter().execPrintDialog(&printer, this))
        return;
    // Read after the dialog, which may have set a file to print into; the failure message names
    // it.
    const QString file = printer.outputFileName();
    QString why;
    // Paints the one grabbed page and reports success; printReplacingFile reports any failure
    // through why.
    const auto print = [&](QPrinter& p) {
        printPicture(p, picture);
        return true;
    };
    if (!kro::platform::printReplacingFile(printer, print, &why))
        kro::prompter().warning(this, tr("KRO QuickStart"), kro::platform::printFailureText(file, why));
}
