#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <functional>

#include "platform/pngwriter.h"

using kro::platform::writePng;

namespace {

// A plot-like picture: white, a grid, an antialiased curve and some text.
QImage plotPicture(QImage::Format format, int w, int h)
{
    QImage image(w, h, format);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(200, 200, 200));
    for (int x = 10; x < w; x += 25)
        p.drawLine(x, 0, x, h);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::blue, 1.5));
    QPainterPath path(QPointF(0, h / 2.0));
    for (int x = 0; x < w; x += 7)
        path.lineTo(x, h / 2.0 + (x * 37 % 23 - 11) * h / 30.0);
    p.drawPath(path);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, w, 30), Qt::AlignCenter, QStringLiteral("ten.dat"));
    return image;
}

// Every alpha from clear to opaque over a colour ramp.
QImage alphaRamp(QImage::Format format)
{
    QImage image(256, 3, QImage::Format_ARGB32);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 3; ++y)
            image.setPixel(x, y, qRgba((x * 7) & 255, (x * 13 + y * 50) & 255, 255 - x, x));
    return image.convertToFormat(format);
}

QImage grey(int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar(x * 31 + y * 17);
    return image;
}

QImage indexedWithClearEntry()
{
    QImage image(5, 4, QImage::Format_Indexed8);
    image.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 0, 0), qRgb(0, 128, 255)});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, uint((x + y) % 3));
    return image;
}

QByteArray written(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writePng(image, buffer));
    return buffer.data();
}

// The toolkit's own PNG writer at its usual effort: the reference.
QByteArray toolkitPng(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

QImage decoded(const QByteArray& png)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image;
}

// A device that takes the first n bytes and then fails, like a full disk.
class FillingDevice : public QIODevice {
public:
    explicit FillingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 n) override
    {
        if (n > m_room)
            return -1;
        m_room -= n;
        return n;
    }

private:
    qint64 m_room;
};

} // namespace

TEST(PngWriter, DecodesToTheSamePixelsAsTheToolkitsWriter)
{
    struct Case {
        const char* what;
        std::function<QImage()> make;
    };
    const Case cases[] = {
        {"opaque plot", [] { return plotPicture(QImage::Format_RGB32, 186, 340); }},
        {"grabbed plot (premultiplied, opaque)", [] { return plotPicture(QImage::Format_ARGB32_Premultiplied, 300, 200); }},
        {"premultiplied alpha ramp", [] { return alphaRamp(QImage::Format_ARGB32_Premultiplied); }},
        {"straight alpha ramp", [] { return alphaRamp(QImage::Format_ARGB32); }},
        {"byte-ordered alpha ramp", [] { return alphaRamp(QImage::Format_RGBA8888); }},
        {"odd width, 24 bits", [] { return plotPicture(QImage::Format_RGB888, 7, 3); }},
        {"one pixel", [] { return plotPicture(QImage::Format_RGB32, 1, 1); }},
        {"grey", [] { return grey(33, 9); }},
        {"indexed with a clear entry", [] { return indexedWithClearEntry(); }},
        {"16 bits per channel", [] { return alphaRamp(QImage::Format_RGBA64); }},
    };
    for (const Case& c : cases) {
        const QImage image = c.make();
        const QImage ours = decoded(written(image));
        const QImage theirs = decoded(toolkitPng(image));
        ASSERT_EQ(ours.size(), image.size()) << c.what;
        EXPECT_EQ(ours.hasAlphaChannel(), theirs.hasAlphaChannel()) << c.what;
        const QImage::Format common = theirs.depth() > 32 ? QImage::Format_RGBA64 : QImage::Format_ARGB32;
        EXPECT_TRUE(ours.convertToFormat(common) == theirs.convertToFormat(common)) << c.what;
    }
}

TEST(PngWriter, PlotPicturesStayAboutAsSmallAsTheToolkitMakesThem)
{
    // Small and large plots with a grid: rows stored as they are would make
    // the large one four times the toolkit's size.
    for (const QSize size : {QSize(186, 340), QSize(1200, 800)}) {
        const QImage image = plotPicture(QImage::Format_ARGB32_Premultiplied, size.width(), size.height());
        const qint64 ours = written(image).size();
        EXPECT_LT(ours, qint64(image.sizeInBytes()) / 20) << size.width();
        EXPECT_LE(ours, 2 * toolkitPng(image).size()) << size.width();
    }
}

TEST(PngWriter, KeepsResolutionTextsAndColourSpace)
{
    QImage image = plotPicture(QImage::Format_RGB32, 40, 30);
    image.setDotsPerMeterX(5905);  // 150 dpi
    image.setDotsPerMeterY(3937);  // 100 dpi
    image.setText(QStringLiteral("Title"), QStringLiteral("ten.dat"));
    image.setText(QStringLiteral("Comment"), QStringLiteral("Grüße, 20 °C"));
    image.setText(QStringLiteral("Author"), QStringLiteral("Ωmega"));
    const QImage back = decoded(written(image));
    EXPECT_EQ(back.dotsPerMeterX(), 5905);
    EXPECT_EQ(back.dotsPerMeterY(), 3937);
    EXPECT_EQ(back.text(QStringLiteral("Title")), QStringLiteral("ten.dat"));
    EXPECT_EQ(back.text(QStringLiteral("Comment")), QStringLiteral("Grüße, 20 °C"));
    EXPECT_EQ(back.text(QStringLiteral("Author")), QStringLiteral("Ωmega"));

    image.setColorSpace(QColorSpace::DisplayP3);
    EXPECT_EQ(decoded(written(image)).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST(PngWriter, FailsOnANullImageOrADeviceThatTakesNotAll)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(writePng(QImage(), buffer));
    EXPECT_TRUE(buffer.data().isEmpty());

    const QImage image = plotPicture(QImage::Format_RGB32, 120, 80);
    const qint64 whole = written(image).size();
    for (qint64 room : {qint64(0), qint64(8), whole / 2, whole - 1}) {
        FillingDevice device(room);
        EXPECT_FALSE(writePng(image, device)) << room;
    }
    FillingDevice roomy(whole);
    EXPECT_TRUE(writePng(image, roomy));

    QBuffer closed;
    EXPECT_FALSE(writePng(image, closed));
}
