/*
 * Implements the plot's rich-text label and three small helper widgets. ActionLabel stores its
 * text after symbol replacement and markup bounding, builds a full HTML document for the text in
 * its font and alignment (cached by richTextDocument), recolours it for display and resizes itself
 * to the document's size. Its mouse handling combines several behaviours: a single click opens the
 * LabelDesigner after a delay that a double click cancels, a double click detaches the label from
 * its home widget, focus loss puts it back, and a movable label can be dragged. AcceptedCheck
 * paints a check image or a background pixmap, ActionCircle pulses a masked ellipse on a timer,
 * and ActionID re-emits QAction's signals with its number.
 */
#include "plot/actionlabel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

#include "core/markupbounds.h"
#include "core/plotoptions.h"
#include "core/richtext.h"
#include "core/specialsymbols.h"
#include "plot/labeldesigner.h"

namespace {
// The delay gives a double click time to kill the timer before the designer opens.
constexpr int kClickDelayMs = 400;

// The colour name written into documents: black for an invalid colour.
QString colourName(const QColor& c)
{
    return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("#000000");
}
} // namespace

// ---------------------------------------------------------------------------
// ActionLabel

ActionLabel::ActionLabel(const QString& text, QWidget* parent) : QLabel(parent), m_home(parent)
{
    setAutoFillBackground(true);
    setMargin(0);
    QFont f = QApplication::font();
    // The label keeps the application font's family at its point size, or 10 when that font is
    // sized in pixels, because pointSize is then -1.
    QFont own(f.family(), f.pointSize() > 0 ? f.pointSize() : 10);
    own.setItalic(false);
    QLabel::setFont(own);
    setTextFormat(Qt::RichText);
    setText(text);
}

ActionLabel::~ActionLabel() = default;

QString ActionLabel::richTextDocument(const QString& text, QSize* size) const
{
    // The plot lays its labels out on every redraw: the last document made
    // and its size are kept.
    const int align = int(alignment() & (Qt::AlignRight | Qt::AlignHCenter));
    DocumentCache& cache = m_documentCache;
    // The cache is keyed by text, font and alignment. Any change rebuilds the document and clears
    // sized, so the size is measured only when a caller asks for it.
    if (cache.align != align || cache.text != text || cache.font != font()) {
        cache = {text, font(), align, makeDocument(text, align), QSize(), false};
    }
    if (size) {
        if (!cache.sized) {
            cache.size = RichTextDocument(toWString(cache.doc)).boundingSize();
            // An empty text gets zero height, whatever the document measures.
            if (text.isEmpty())
                cache.size.setHeight(0);
            cache.sized = true;
        }
        *size = cache.size;
    }
    return cache.doc;
}

QString ActionLabel::makeDocument(const QString& text, int align) const
{
    QString doc;
    const QString source = stripDoctype(text);
    // A text that is already a full html document is kept as it is; any other text is wrapped in a
    // document with the font and alignment.
    if (source.startsWith(QLatin1String("<html")))
        doc = source;
    else
        doc = fromWString(wrapRichText(toWString(source), font(), align));
    if (font().weight() > QFont::Normal) {
        const int tag = doc.indexOf(QLatin1String("<body style"));
        if (tag >= 0) {
            const int end = doc.indexOf(QLatin1Char('>'), tag);
            // With end - 1, the weight goes in before the closing quote of the body's style
            // attribute. Example: <body style="a"> becomes <body style="a;font-weight:600">.
            if (end >= tag + 1)
                doc.insert(end - 1, QStringLiteral(";font-weight:600"));
        }
    }
    return doc;
}

void ActionLabel::displayText(QString& document, const QColor& colour)
{
    // Only a bare <html> tag is matched; an html tag that carries attributes keeps its form.
    document.replace(QLatin1String("<html>"),
                     QCoreApplication::translate("ActionLabel", "<qt text=\"%1\">").arg(colourName(colour)));
    document.replace(QLatin1String("</html>"), QLatin1String("</qt>"));
}

void ActionLabel::setText(const QString& text)
{
    // A null text clears the label first and is then stored as an empty string.
    if (text.isNull())
        QLabel::clear();
    m_text = acceptedText(text.isNull() ? QString("") : text);
    QSize size;
    QString doc = richTextDocument(m_text, &size);
    displayText(doc, m_color);
    QPalette pal = palette();
    // The palette's text colour follows m_color, or black when m_color is invalid, in line with
    // colourName.
    pal.setColor(QPalette::WindowText, m_color.isValid() ? m_color : QColor(Qt::black));
    setPalette(pal);
    // The label takes the document's measured size before the document is set as its text.
    resize(size);
    QLabel::setText(doc);
}

QString ActionLabel::acceptedText(const QString& text)
{
    QString problem;
    // Symbols are replaced before bounding, so the bound applies to the text as stored. A problem
    // is reported, and the kept text is stored anyway.
    QString kept = kro::boundedRichText(replaceSpecialSymbols(text), &problem);
    if (!problem.isEmpty())
        Q_EMIT markupRefused(problem);
    return kept;
}

void ActionLabel::grabMenuSelection(int id)
{
    Q_UNUSED(id);
    // No label of the program carries a popup menu of its own.
}

QString ActionLabel::plainText() const
{
    // A stored document is read as it is; any other text (set by a command,
    // the loader or the settings) is made a document first, so its visible
    // text comes back rather than nothing.
    const QString doc = m_text.contains(QLatin1String("<body style")) ? stripDoctype(m_text)
                                                                      : richTextDocument(m_text);
    // The runs keep the tags other than spans and breaks ("<b>"): they are
    // left out, and entities are text (a name shown as written, "R&amp;D",
    // is "R&D").
    return kro::shownText(fromWString(RichTextDocument(toWString(doc)).toPlainText()));
}

int ActionLabel::fontPointSize(int size)
{
    QFont f = font();
    if (size > 0) {
        // The size is clamped to the range 5 to kMaxFontSize. The cache notices the font change,
        // so the next layout builds the document again.
        f.setPointSize(std::clamp(size, 5, kMaxFontSize));
        QLabel::setFont(f);
    }
    return font().pointSize();
}

void ActionLabel::setColor(const QColor& colour)
{
    const QString oldName = colourName(m_color);
    const QString newName = colourName(colour);
    // Every occurrence of the old colour's hex name in the stored text is rewritten, ignoring
    // case, before the text is rendered again. Example: going from an invalid colour (#000000) to
    // red turns each #000000 into #ff0000.
    m_text.replace(oldName, newName, Qt::CaseInsensitive);
    m_color = colour;
    setText(m_text);
}

int ActionLabel::textWidth() const
{
    QSize s;
    richTextDocument(m_text, &s);
    return s.width();
}

int ActionLabel::textHeight() const
{
    QSize s;
    richTextDocument(m_text, &s);
    return s.height();
}

LabelDesigner* ActionLabel::designer()
{
    // The designer is made once, as a child of this label; the QPointer turns null if it is
    // deleted, and the next call makes a new one. Its closed signal both sets the text and passes
    // it on as textSet.
    if (!m_designer) {
        m_designer = new LabelDesigner(this);
        connect(m_designer, &LabelDesigner::closed, this, &ActionLabel::setText);
        connect(m_designer, &LabelDesigner::closed, this, &ActionLabel::textSet);
    }
    return m_designer;
}

void ActionLabel::openDesigner()
{
    LabelDesigner* d = designer();
    if (d->isMinimized())
        d->showNormal();
    // A designer that is visible and active is left as it is, so its text is not replaced with the
    // stored one.
    if (!d->isHidden() && d->isActiveWindow())
        return;
    d->show();
    d->raise();
    QString doc = richTextDocument(m_text);
    displayText(doc, m_color);
    d->setText(doc);
}

void ActionLabel::mousePressEvent(QMouseEvent* e)
{
    // Each press resets the drag flag, so a release that follows without any move can start the
    // click timer.
    m_dragged = false;
    Q_EMIT clicked();
    e->accept();
}

void ActionLabel::mouseMoveEvent(QMouseEvent* e)
{
    // Only a drag with the left button alone moves a movable label; any other move is accepted and
    // ignored.
    if (e->buttons() != Qt::LeftButton || !m_movable) {
        e->accept();
        return;
    }
    // The event position is local to the label, so adding pos() gives the cursor in the parent's
    // coordinates, and the label's top-left follows the cursor. A detached label is a window whose
    // pos() is on the screen, so the point is mapped into the home widget before it is reported.
    const QPoint p = e->position().toPoint() + pos();
    move(p);
    m_dragged = true;
    Q_EMIT labelMoveEvent(m_embedded || !m_home ? p : m_home->mapFromGlobal(p));
    e->accept();
}

void ActionLabel::handleRelease(QMouseEvent* e)
{
    const bool plain = !m_movable && !m_detachable;
    // A left click on an editable label that was not dragged starts or restarts the designer
    // timer. For a movable or detachable label, the release that ends a double click does not
    // start it.
    if (m_editable && !m_dragged && e->button() == Qt::LeftButton && (plain || !m_doubleClicked)) {
        if (m_clickTimer != -1)
            killTimer(m_clickTimer);
        m_clickTimer = startTimer(kClickDelayMs);
    }
    m_doubleClicked = false;
    Q_EMIT mouseReleased();
}

void ActionLabel::mouseReleaseEvent(QMouseEvent* e)
{
    handleRelease(e);
    // Passed on to the parent as not handled: the plot handles the release too.
    e->ignore();
}

void ActionLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click kills a pending single-click timer, so the designer does not open.
    if (m_clickTimer != -1) {
        killTimer(m_clickTimer);
        m_clickTimer = -1;
    }
    m_doubleClicked = true;
    const bool dialogWindow = isWindow() && windowType() == Qt::Dialog;
    if (!dialogWindow) {
        // A detachable label inside its home becomes a dialog child of the home at the same screen
        // position. It takes focus so that a later focus loss can embed it again.
        if (m_detachable && m_embedded && m_home) {
            const QPoint global = mapToGlobal(QPoint(0, 0));
            setParent(m_home, Qt::Dialog | Qt::CustomizeWindowHint);
            move(global);
            show();
            m_embedded = false;
            setFocus(Qt::OtherFocusReason);
        }
        Q_EMIT doubleClicked();
    }
    // The press handling runs at the end, so a double click also emits clicked and resets the drag
    // flag.
    mousePressEvent(e);
}

void ActionLabel::focusOutEvent(QFocusEvent* e)
{
    if (m_detachable && !m_embedded && m_home) {
        // An explicitly hidden label stays hidden. Any other label is shown again, because
        // setParent hides a widget.
        const bool hidden = isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide);
        // The screen position is mapped into the home before reparenting, so the label stays where
        // it was.
        const QPoint inHome = m_home->mapFromGlobal(mapToGlobal(QPoint(0, 0)));
        setParent(m_home, Qt::Widget);
        move(inHome);
        if (!hidden)
            show();
        m_embedded = true;
    }
    QLabel::focusOutEvent(e);
}

void ActionLabel::timerEvent(QTimerEvent* e)
{
    // Other timers go to QLabel. The click timer is killed when it first fires, so it acts only
    // once.
    if (e->timerId() != m_clickTimer) {
        QLabel::timerEvent(e);
        return;
    }
    killTimer(m_clickTimer);
    m_clickTimer = -1;
    openDesigner();
}

// ---------------------------------------------------------------------------
// AcceptedCheck

namespace {
// A check mark two pixels wide in #008040 on a transparent background.
const char* const kCheckXpm[] = {
    "16 16 2 1",
    ". c None",
    "# c #008040",
    "..............##",
    ".............##.",
    "............##..",
    "...........##...",
    "..........##....",
    ".........##.....",
    "........##......",
    ".......##.......",
    "##....##........",
    ".##..##.........",
    "..####..........",
    "...##...........",
    "................",
    "................",
    "................",
    "................",
};
} // namespace

QPixmap AcceptedCheck::checkImage() { return QPixmap(kCheckXpm); }

AcceptedCheck::AcceptedCheck(QWidget* parent) : QWidget(parent), m_checkImage(checkImage())
{
    setFixedSize(21, 16);
}

AcceptedCheck::~AcceptedCheck() { delete m_background; }

void AcceptedCheck::setChecked()
{
    m_checked = true;
    update();
}

void AcceptedCheck::setUnchecked()
{
    m_checked = false;
    update();
}

void AcceptedCheck::paintEvent(QPaintEvent*)
{
    // The background pixmap is made on the first paint, at the size and background colour the
    // widget has at that moment.
    if (!m_backgroundTaken) {
        m_background = new QPixmap(size());
        m_background->fill(palette().color(backgroundRole()));
        m_backgroundTaken = true;
    }
    QPainter p(this);
    const QPixmap& image = m_checked ? m_checkImage : *m_background;
    // The image is drawn 5 pixels from the left and centred vertically; at the fixed height of 16
    // that is (16 - 16) / 2 = 0.
    p.drawPixmap(QPoint(5, (height() - 16) / 2), image, QRect(0, 0, width(), height()));
}

// ---------------------------------------------------------------------------
// ActionCircle

ActionCircle::ActionCircle(QWidget* parent) : QWidget(parent)
{
    m_penColor = new QColor(Qt::blue);
    m_fillColor = new QColor(255, 251, 160);
    // The widget is one pixel larger than the largest diameter, so the outline of the widest
    // circle fits inside it.
    setGeometry(0, 0, m_maxDiameter + 1, m_maxDiameter + 1);
    // With opaque painting, Qt does not clear the background first; the mask limits what shows to
    // the circle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pixmap = QPixmap(size());
    m_pixmap.fill(Qt::transparent);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(m_timer, &QTimer::timeout, this, &ActionCircle::updateDiameter);
}

ActionCircle::~ActionCircle()
{
    delete m_penColor;
    delete m_fillColor;
}

void ActionCircle::start()
{
    // The interval is 10 ms per step, so 5 steps give a tick every 50 ms. Each tick repaints the
    // widget and changes the diameter by one.
    m_timer->start(10 * m_stepCount);
    m_running = true;
}

void ActionCircle::updateDiameter()
{
    // The diameter passes each bound by one before it turns: it grows to 13, then shrinks to 0,
    // then grows again.
    if (!m_shrinking) {
        ++m_diameter;
        if (m_diameter > m_maxDiameter)
            m_shrinking = true;
    } else {
        --m_diameter;
        if (m_diameter < m_minDiameter)
            m_shrinking = false;
    }
}

void ActionCircle::updateMask()
{
    m_mask = QBitmap(size());
    m_mask.clear();
    QPainter p(&m_mask);
    p.setPen(Qt::color1);
    // The mask is filled when a fill colour exists; otherwise only the outline shows.
    p.setBrush(m_fillColor ? QBrush(Qt::color1) : QBrush(Qt::NoBrush));
    // The same offset centres the circle in the widget: a width of 13 and a diameter of 5 give e =
    // 4.
    const int e = (width() - m_diameter) / 2;
    p.drawEllipse(e, e, m_diameter, m_diameter);
    p.end();
    setMask(m_mask);
}

void ActionCircle::paintEvent(QPaintEvent*)
{
    // The mask is rebuilt on every paint so that it follows the current diameter.
    updateMask();
    if (m_pixmap.size() != size()) {
        m_pixmap = QPixmap(size());
        m_pixmap.fill(Qt::transparent);
    }
    {
        QPainter p(&m_pixmap);
        // A pen width of 0 draws a cosmetic line one pixel wide.
        p.setPen(QPen(m_penColor ? *m_penColor : QColor(Qt::blue), 0));
        p.setBrush(m_fillColor ? QBrush(*m_fillColor) : QBrush(Qt::NoBrush));
        const int e = (width() - m_diameter) / 2;
        p.drawEllipse(e, e, m_diameter, m_diameter);
    }
    QPainter w(this);
    w.drawPixmap(0, 0, m_pixmap);
}

// ---------------------------------------------------------------------------
// ActionID

ActionID::ActionID(const QString& text, QObject* parent) : QAction(text, parent)
{
    // Both signals are re-emitted with m_id, so a receiver learns which action fired from the
    // number alone.
    connect(this, &QAction::triggered, this, &ActionID::on_activated);
    connect(this, qOverload<bool>(&QAction::toggled), this, &ActionID::on_toggled);
}

void ActionID::on_activated() { Q_EMIT activated(m_id); }

void ActionID::on_toggled(bool on) { Q_EMIT toggled(on, m_id); }
