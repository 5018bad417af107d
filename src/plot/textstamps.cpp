#include "plot/textstamps.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

// A text laid out on one line as drawText lays it out: no wrapping,
// trailing blanks counted, the line's height its ascent plus descent.
struct TextStamps::Laid {
    QTextLayout layout;
    qreal width = 0.0;
    qreal height = 0.0;
};

TextStamps::TextStamps() = default;
TextStamps::~TextStamps() = default;

bool TextStamps::keeps(const QString& text, int flags)
{
    constexpr int alignments = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom |
                               Qt::AlignVCenter;
    if (text.isEmpty() || (flags & ~alignments) != 0)
        return false;
    // Printable ASCII without '&' (a mnemonic with some flags): no line
    // breaks or tabs, nothing written right to left.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('&'))
            return false;
    return true;
}

const TextStamps::Laid& TextStamps::laidOut(QPainter& p, const QString& text)
{
    QPaintDevice* device = p.device();
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    if (!(p.font() == m_font) || dpiX != m_dpiX || dpiY != m_dpiY) {
        m_laid.clear();
        m_font = p.font();
        m_dpiX = dpiX;
        m_dpiY = dpiY;
    }
    if (const auto found = m_laid.constFind(text); found != m_laid.constEnd())
        return **found;

    auto laid = std::make_shared<Laid>();
    QTextLayout& layout = laid->layout;
    layout.setText(text);
    layout.setFont(device ? QFont(p.font(), device) : p.font());
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0.0, 0.0));
    layout.endLayout();
    laid->width = line.naturalTextWidth();
    laid->height = line.ascent() + line.descent();
    if (m_laid.size() >= 1024)
        m_laid.clear();
    m_laid.insert(text, laid);
    return *laid;
}

int TextStamps::advance(QPainter& p, const QString& text)
{
    return qRound(laidOut(p, text).layout.lineAt(0).horizontalAdvance());
}

void TextStamps::draw(QPainter& p, const QRect& r, int flags, const QString& text)
{
    if (!keeps(text, flags) || p.deviceTransform().type() != QTransform::TxNone ||
        p.layoutDirection() == Qt::RightToLeft) {
        p.drawText(r, flags, text);
        return;
    }
    const Laid& laid = laidOut(p, text);
    const QRectF box(r);
    qreal yoff = 0.0;
    if (flags & Qt::AlignBottom)
        yoff = box.height() - laid.height;
    else if (flags & Qt::AlignVCenter)
        yoff = (box.height() - laid.height) / 2;
    // drawText clips to the rectangle where the text's box leaves it; the
    // box is placed by the text's natural width, the line by its advance.
    auto xOffset = [&](qreal width) {
        if (flags & Qt::AlignRight)
            return box.width() - width;
        if (flags & Qt::AlignHCenter)
            return (box.width() - width) / 2;
        return 0.0;
    };
    const bool clip = !box.contains(QRectF(box.x() + xOffset(laid.width), box.y() + yoff, laid.width, laid.height));
    if (clip) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
    }
    const QTextLine line = laid.layout.lineAt(0);
    line.draw(&p, QPointF(box.x() + xOffset(line.horizontalAdvance()), box.y() + yoff));
    if (clip)
        p.restore();
}
