// Plotter: the title, axis labels and footnote, and the layout that sets the
// margins of the plot area around them, the legend and the marker table.
#include "core/markupbounds.h"
#include "plot/actionlabel.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"

QString toHtmlBreaks(const QString& given)
{
    // A whole document an earlier version stored shows its text, as the
    // settings page shows it (made into a document inside the label's own,
    // it showed nothing).
    const QString text = kro::isStoredDocument(given) ? kro::nameInMarkup(kro::plainLabel(given)) : given;
    if (!text.contains(QLatin1String("\\n")))
        return text;
    QStringList parts = text.split(QLatin1String("\\n"), Qt::SkipEmptyParts);
    return parts.join(QLatin1String("<br />"));
}

namespace {
// Shown unless hidden on purpose (a child of a plot not yet on screen is not
// hidden in this sense).
bool isShown(const QWidget* w) { return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)); }

// A panel's rectangle in the plot's coordinates; a floating panel is a
// window whose position is on the screen.
QRect rectInPlot(const QWidget* plot, const QWidget* panel)
{
    if (!panel->isWindow())
        return panel->geometry();
    return QRect(plot->mapFromGlobal(panel->geometry().topLeft()), panel->size());
}
} // namespace

QString Plotter::title(const QString& text, SETGET mode, bool redraw, bool raw)
{
    if (mode == SET) {
        m_title->setText(raw ? text : toHtmlBreaks(text));
        m_title->update();
        if (redraw) {
            refreshPixmap();
        } else {
            const int w = m_title->width();
            m_title->move((width() - 1 - m_marginRight + m_marginLeft) / 2 - w / 2, 2);
        }
    }
    return raw ? m_title->storedText() : m_title->plainText();
}

QString Plotter::xLabel(const QString& text, SETGET mode, bool redraw, bool raw)
{
    if (mode == SET) {
        m_xLabel->setText(raw ? text : toHtmlBreaks(text));
        m_xLabel->update();
        if (redraw) {
            refreshPixmap();
        } else {
            const int T = tickLabelHeight(false);
            const int w = m_xLabel->textWidth();
            const int y = (height() - 1 - m_marginBottom) + T + 4 + (m_logX ? T / 2 : 0);
            m_xLabel->setGeometry((width() - 1 - m_marginRight + m_marginLeft) / 2 - w / 2, y, w,
                                  m_xLabel->textHeight());
        }
    }
    return raw ? m_xLabel->storedText() : m_xLabel->plainText();
}

QString Plotter::yLabel(const QString& text, SETGET mode, bool redraw, bool raw)
{
    if (mode == SET) {
        m_yLabel->setText(raw ? text : toHtmlBreaks(text));
        m_yLabel->adjustSize();
        m_yLabel->update();
        if (redraw) {
            refreshPixmap();
        } else {
            const int h = m_yLabel->height();
            m_yLabel->move(m_marginLeft - m_yTickLabelWidth - m_yLabel->rotatedWidth() - 12,
                           (height() - 1 - m_marginBottom + m_marginTop) / 2 - h / 2);
        }
    }
    return raw ? m_yLabel->storedText() : m_yLabel->plainText();
}

QString Plotter::footnote(const QString& text, SETGET mode, bool byUser)
{
    if (mode == SET) {
        m_footnote->setText(toHtmlBreaks(text));
        if (byUser)
            m_footnoteToSay = m_footnote->storedText();
        if (!m_footnote->storedText().trimmed().isEmpty()) {
            m_footnote->show();
            m_footnote->update();
        } else {
            m_footnote->hide();
        }
        refreshPixmap();
    }
    return m_footnote->storedText();
}

void Plotter::on_changeTitle() { m_title->openDesigner(); }
void Plotter::on_changeXLabel() { m_xLabel->openDesigner(); }
void Plotter::on_changeYLabel() { m_yLabel->openDesigner(); }
void Plotter::on_changeFootnote() { m_footnote->openDesigner(); }

void Plotter::fitTickFont()
{
    // The tick labels may take a quarter of the widget's height below the
    // plot area (two lines on a date axis, one and a half on a logarithmic
    // x axis) and a quarter of its width beside it (some eight digits):
    // a larger font would squeeze the plot area to nothing and push the
    // y labels off their ticks. The usual sizes stay as asked: a crowded
    // axis labels fewer ticks instead.
    const int halfLines = (m_dateTimeAxis ? 4 : 2) + (m_logX ? 1 : 0);
    const QSize room = size();
    if (m_tickFontFit && m_tickFontFit->asked == m_tickFont && m_tickFontFit->room == room &&
        m_tickFontFit->halfLines == halfLines)
        return;
    constexpr int kPlainSize = 9;
    const int smallest = std::min(m_tickFont.pointSize(), kPlainSize);
    auto fits = [&](const QFont& f) {
        const QFontMetrics fm(f);
        return fm.height() * halfLines / 2 <= room.height() / 4 &&
               fm.horizontalAdvance(QLatin1Char('0')) * 8 <= room.width() / 4;
    };
    QFont shown = m_tickFont;
    for (int pt = shown.pointSize(); pt > smallest && !fits(shown);)
        shown.setPointSize(--pt);
    m_tickFontShown = shown;
    m_tickFontHeight = QFontMetrics(shown).height();
    m_tickFontFit = TickFontFit{m_tickFont, room, halfLines};
}

void Plotter::reshapeLabels()
{
    fitTickFont();
    // The footnote shows where, laid out with it, it meets neither the
    // legend nor the marker table; else the layout is made once more
    // without it. Deciding from the layout with the footnote (not from
    // whether it shows now) gives the same answer at every redraw: a
    // footnote hidden on one redraw and shown on the next, as the margins it
    // frees move the legend away and back, blinked.
    const bool footnoteHasText = !m_footnote->storedText().trimmed().isEmpty();
    bool withFootnote = footnoteHasText;
    FootnoteState blocker = FootnoteState::Shown;
    for (;;) {
        const int T = tickLabelHeight(false);
        const DockState legendDock = m_legend->dockState();
        // A legend above or below the plot wraps into rows rather than
        // reach past the plot's sides.
        m_legend->setWrapWidth(legendDock == DOCK_TOP || legendDock == DOCK_BOTTOM ? width() - 10 : 0);
        const bool legendShown = isShown(m_legend);
        const bool tableShown = isShown(m_markerTable);

        int right = 40;
        if (tableShown && m_markerTable->dockState() == DOCK_RIGHT)
            right = m_markerTable->width() + 5;
        if (legendShown && legendDock == DOCK_RIGHT)
            right = std::max(right, m_legend->width() + 5);
        m_marginRight = right;

        const int titleHeight = m_title->textHeight();
        m_marginTop = titleHeight + 10 + ((legendShown && legendDock == DOCK_TOP) ? m_legend->height() + 5 : 0);

        const int F = withFootnote ? m_footnote->textHeight() : 5;
        const int xLabelHeight = m_xLabel->textHeight();
        m_marginBottom = T + xLabelHeight + F + ((legendShown && legendDock == DOCK_BOTTOM) ? m_legend->height() : 0) +
                         (m_logX ? T / 2 : 0);

        // The y labels drawn depend on the height of the plot area.
        m_yTickLabelWidth = yTickLabelWidth();
        int left = m_yTickLabelWidth + 15 + m_yLabel->rotatedWidth();
        if (legendDock == DOCK_LEFT)
            left += m_legend->width() + 5;
        if (m_leftMarginOverride > 0)
            left = std::max(left, m_leftMarginOverride);
        m_marginLeft = left;

        const int R = width() - 1 - m_marginRight;
        const int B = height() - 1 - m_marginBottom;
        const int cx = (R + m_marginLeft) / 2;
        const int cy = (B + m_marginTop) / 2;

        const int titleWidth = m_title->textWidth();
        m_title->setGeometry(cx - titleWidth / 2, 2, titleWidth, titleHeight);

        const int footWidth = m_footnote->textWidth();
        const QRect footRect(width() - 1 - footWidth - 9, height() - 1 - F - 4, footWidth, F);
        m_footnote->setGeometry(footRect);

        const int xLabelWidth = m_xLabel->textWidth();
        const int xLabelY = B + T + 4 + (m_logX ? T / 2 : 0);
        m_xLabel->setGeometry(cx - xLabelWidth / 2, xLabelY, xLabelWidth, xLabelHeight);

        m_yLabel->move(m_marginLeft - m_yLabel->rotatedWidth() - m_yTickLabelWidth - 12, cy - m_yLabel->height() / 2);

        if (legendShown) {
            switch (legendDock) {
            case DOCK_LEFT:
                m_legend->move(5, cy - m_legend->height() / 2);
                break;
            case DOCK_RIGHT:
                m_legend->move(R + 4, cy - m_legend->height() / 2);
                break;
            case DOCK_TOP:
                m_legend->move(cx - m_legend->width() / 2, titleHeight + 8);
                break;
            case DOCK_BOTTOM:
                m_legend->move(cx - m_legend->width() / 2, xLabelY + xLabelHeight);
                break;
            default:
                break;
            }
        }
        const bool tableRight = tableShown && m_markerTable->dockState() == DOCK_RIGHT;
        if (tableRight)
            m_markerTable->move(R + 4, m_marginTop);
        if (withFootnote) {
            if (legendShown && footRect.intersects(rectInPlot(this, m_legend)))
                blocker = FootnoteState::UnderLegend;
            else if (tableRight && footRect.intersects(rectInPlot(this, m_markerTable)))
                blocker = FootnoteState::UnderMarkerTable;
            if (blocker != FootnoteState::Shown) {
                withFootnote = false;
                continue;
            }
        }
        break;
    }
    if (withFootnote) {
        m_footnote->show();
    } else if (isShown(m_footnote)) {
        m_footnote->hide();
        m_footnote->update();
    }
    reportFootnote(!footnoteHasText ? FootnoteState::Blank : blocker);
}

void Plotter::reportFootnote(FootnoteState now)
{
    // The layout may hide and show the footnote several times on its way
    // (and a command redraws several times): what it ends with is said, and
    // only when that changes.
    const FootnoteState before = m_footnoteState;
    m_footnoteState = now;
    const bool hidden = now == FootnoteState::UnderLegend || now == FootnoteState::UnderMarkerTable;
    if (hidden && !m_footnoteToSay.isNull() && m_footnoteToSay == m_footnote->storedText()) {
        // A footnote the user gave is not lost without a word.
        m_footnoteToSay = QString();
        Q_EMIT transcript(now == FootnoteState::UnderLegend
                              ? tr("The footnote is hidden because it meets the legend: \"legendpos top\" "
                                   "(or left, right or off) makes room for it.")
                              : tr("The footnote is hidden because it meets the marker table: \"Float\" or "
                                   "\"Close\" in the table's menu makes room for it."));
        return;
    }
    if (now == before)
        return;
    if (now == FootnoteState::UnderLegend)
        Q_EMIT verbose(ZEVOVE::INFO, tr("Footnote was hidden because it intersects with the legend."));
    else if (now == FootnoteState::UnderMarkerTable)
        Q_EMIT verbose(ZEVOVE::WARNING, tr("Footnote was hidden because it intersects with the marker table."));
    else if (now == FootnoteState::Shown && before != FootnoteState::Blank)
        Q_EMIT verbose(ZEVOVE::INFO, tr("Footnote shown."));
}
