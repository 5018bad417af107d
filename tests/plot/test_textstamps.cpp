// Texts drawn from their kept layouts give exactly the pixels of
// QPainter::drawText: in every alignment, in rectangles they fit, overfill
// (clipped) or leave room in, after the font, the pen, the clip or the
// device's resolution changed, and for texts that are passed on as they are.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <functional>
#include <vector>

#include "plot/textstamps.h"

namespace {

const QColor kBackground(200, 210, 220);

// One draw of a text in a rectangle, on a fresh image of the given
// resolution, by drawText or by the stamps; `prepare` sets up the painter.
QImage drawn(const std::function<void(QPainter&)>& prepare, const QRect& r, int flags, const QString& text,
             TextStamps* stamps, int dotsPerMeter = 0)
{
    QImage img(140, 48, QImage::Format_RGB32);
    if (dotsPerMeter > 0) {
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
    }
    img.fill(kBackground);
    QPainter p(&img);
    prepare(p);
    if (stamps)
        stamps->draw(p, r, flags, text);
    else
        p.drawText(r, flags, text);
    return img;
}

QFont fontOf(const char* family, int pointSize, bool bold, bool italic, int pixelSize = 0)
{
    QFont f{QString::fromLatin1(family)};
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    else
        f.setPointSize(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

std::vector<QFont> labelFonts()
{
    return {fontOf("Sans Serif", 5, false, false), fontOf("Sans Serif", 8, false, false),
            fontOf("Sans Serif", 10, true, false), fontOf("Serif", 9, false, true),
            fontOf("Monospace", 11, false, false), fontOf("Sans Serif", 0, false, false, 17)};
}

const QString kTexts[] = {"0",  "-0.5", "137.25",       "1.5e-07",       "-2.000e+12",
                          "10", "-10",  "Jan 01, 2020", "Out of bounds", " 12 "};

const int kFlags[] = {Qt::AlignHCenter | Qt::AlignTop,    Qt::AlignRight | Qt::AlignVCenter,
                      Qt::AlignLeft | Qt::AlignTop,       Qt::AlignHCenter | Qt::AlignVCenter,
                      Qt::AlignRight | Qt::AlignBottom,   Qt::AlignLeft | Qt::AlignBottom};

// Tick labels of every kind the axes draw, in rectangles from a few pixels
// too small (drawText clips) to several too large, at fractional centres
// and partly off the image; one set of stamps for all, so texts drawn
// before are drawn from their kept layouts, across font changes.
TEST(TextStamps, SamePixelsAsDrawText)
{
    const std::vector<QFont> fonts = labelFonts();
    QRandomGenerator rng(11);
    TextStamps stamps;
    int clipped = 0;
    for (int round = 0; round < 2; ++round) {
        for (const QFont& font : fonts) {
            for (const QString& text : kTexts) {
                for (int flags : kFlags) {
                    const QFontMetrics fm(font);
                    const QRect r(rng.bounded(-8, 10), rng.bounded(-5, 10),
                                  fm.horizontalAdvance(text) + rng.bounded(-6, 12), fm.height() + rng.bounded(-4, 6));
                    clipped += r.width() < fm.horizontalAdvance(text) || r.height() < fm.height();
                    const QColor pen(rng.bounded(256), rng.bounded(128), rng.bounded(256));
                    auto prepare = [&](QPainter& p) {
                        p.setFont(font);
                        p.setPen(pen);
                    };
                    ASSERT_EQ(drawn(prepare, r, flags, text, &stamps), drawn(prepare, r, flags, text, nullptr))
                        << text.toStdString() << " in " << r.x() << "," << r.y() << " " << r.width() << "x"
                        << r.height() << " flags " << flags << " font " << font.toString().toStdString();
                }
            }
        }
    }
    EXPECT_GT(clipped, 50) << "the cases include rectangles the text overfills";
}

// The width the axes place a label by is the font metrics' advance.
TEST(TextStamps, AdvanceAsTheFontMetricsGiveIt)
{
    TextStamps stamps;
    QImage img(8, 8, QImage::Format_RGB32);
    for (int dotsPerMeter : {3780, 7559}) {
        img.setDotsPerMeterX(dotsPerMeter);
        img.setDotsPerMeterY(dotsPerMeter);
        QPainter p(&img);
        for (const QFont& font : labelFonts()) {
            p.setFont(font);
            for (const QString& text : kTexts)
                EXPECT_EQ(stamps.advance(p, text), p.fontMetrics().horizontalAdvance(text))
                    << text.toStdString() << " " << font.toString().toStdString() << " " << dotsPerMeter;
        }
    }
}

// A text kept for one font, pen, clip or resolution is drawn anew for
// another: the same text and rectangle after each change.
TEST(TextStamps, ChangesAfterTheTextWasKept)
{
    const QString text = QStringLiteral("12.5");
    const QRect r(20, 6, 60, 30);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    struct Step {
        const char* name;
        std::function<void(QPainter&)> prepare;
        int dotsPerMeter;
    };
    const Step steps[] = {
        {"8 pt", [](QPainter& p) { p.setFont(fontOf("Sans Serif", 8, false, false)); }, 0},
        {"14 pt", [](QPainter& p) { p.setFont(fontOf("Sans Serif", 14, false, false)); }, 0},
        {"bold", [](QPainter& p) { p.setFont(fontOf("Sans Serif", 14, true, false)); }, 0},
        {"red pen",
         [](QPainter& p) {
             p.setFont(fontOf("Sans Serif", 14, true, false));
             p.setPen(Qt::red);
         },
         0},
        {"clipped by the painter",
         [](QPainter& p) {
             p.setFont(fontOf("Sans Serif", 14, true, false));
             p.setClipRect(QRect(0, 0, 50, 20));
         },
         0},
        {"twice the resolution", [](QPainter& p) { p.setFont(fontOf("Sans Serif", 14, true, false)); }, 7559},
        {"back to 8 pt", [](QPainter& p) { p.setFont(fontOf("Sans Serif", 8, false, false)); }, 0},
    };
    TextStamps stamps;
    QImage previous;
    for (const Step& s : steps) {
        const QImage fresh = drawn(s.prepare, r, flags, text, nullptr, s.dotsPerMeter);
        EXPECT_EQ(drawn(s.prepare, r, flags, text, &stamps, s.dotsPerMeter), fresh) << s.name;
        EXPECT_NE(fresh, previous) << s.name << " changes the picture";
        previous = fresh;
    }
}

// Texts and flags the stamps do not lay out themselves go to drawText: line
// breaks, tabs, mnemonics, letters beyond ASCII, word wrap.
TEST(TextStamps, OtherTextsAreDrawnByDrawText)
{
    struct Case {
        const char* text;
        int flags;
    };
    const Case cases[] = {{"1\n2", Qt::AlignLeft | Qt::AlignTop},
                          {"a\tb", Qt::AlignLeft | Qt::AlignTop},
                          {"R&D", Qt::AlignHCenter | Qt::AlignTop},
                          {"5 \xc2\xb5s", Qt::AlignRight | Qt::AlignVCenter},
                          {"one two three", Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap},
                          {"", Qt::AlignLeft}};
    TextStamps stamps;
    auto prepare = [](QPainter& p) { p.setFont(fontOf("Sans Serif", 9, false, false)); };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_FALSE(TextStamps::keeps(text, c.flags)) << c.text;
        const QRect r(4, 2, 40, 40);
        EXPECT_EQ(drawn(prepare, r, c.flags, text, &stamps), drawn(prepare, r, c.flags, text, nullptr)) << c.text;
    }
    EXPECT_TRUE(TextStamps::keeps(QStringLiteral("-1.25e+03"), Qt::AlignRight | Qt::AlignVCenter));
}

} // namespace
