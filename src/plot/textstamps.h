#pragma once
// One-line texts drawn in a rectangle exactly as QPainter::drawText(rect,
// flags, text) draws them, each text laid out once. The axes draw the same
// few tick labels redraw after redraw, and laying a text out (itemising,
// shaping, line breaking) costs more than drawing its glyphs: the layouts
// are kept for the painter's font, keyed by text. No widget code.
#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

class TextStamps {
public:
    TextStamps();
    ~TextStamps();
    TextStamps(const TextStamps&) = delete;
    TextStamps& operator=(const TextStamps&) = delete;

    // p.drawText(r, flags, text) with p's font and pen. Texts and flags
    // outside what is kept (line breaks, tabs, mnemonics, word wrap, a
    // painter that turns or scales, right-to-left) are passed on to
    // drawText as they are.
    void draw(QPainter& p, const QRect& r, int flags, const QString& text);

    // The advance of a text that keeps(text, 0) with p's font, as
    // p.fontMetrics().horizontalAdvance(text) gives it, from its layout.
    int advance(QPainter& p, const QString& text);

    // Forgets every layout.
    void clear() { m_laid.clear(); }

    // Whether draw() lays out and keeps the text for these flags.
    static bool keeps(const QString& text, int flags);

private:
    struct Laid;
    const Laid& laidOut(QPainter& p, const QString& text);

    QFont m_font;
    int m_dpiX = -1, m_dpiY = -1;
    QHash<QString, std::shared_ptr<const Laid>> m_laid;
};
