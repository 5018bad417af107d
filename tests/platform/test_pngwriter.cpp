/*
 * Checks writePng against the toolkit's own PNG writer, and writeImageFile on whole files. The
 * helpers build test pictures (a plot, an alpha ramp, grey, an indexed image with a transparent
 * entry, noise). written() and toolkitPng() turn a picture into PNG bytes by the two routes, and
 * decoded() reads bytes back, so tests compare results after decoding rather than byte for byte.
 * FillingDevice and the scratch mounts stand in for a full or read-only disk. The file tests
 * expect the older file to stay intact and no extra file to be left whenever a write fails.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <functional>

#include "platform/pngwriter.h"
#include "support/scratchmount.h"

using kro::platform::writePng;

namespace {

// A plot-like picture: white, a grid, an antialiased curve and some text.
QImage plotPicture(QImage::Format format, int w, int h)
{
    // Plots have large flat areas broken by thin lines, and the size test below relies on this
    // picture being built the same way.
    QImage image(w, h, format);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(200, 200, 200));
    // Grey grid lines run every 25 pixels, starting at x = 10.
    for (int x = 10; x < w; x += 25)
        p.drawLine(x, 0, x, h);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::blue, 1.5));
    QPainterPath path(QPointF(0, h / 2.0));
    // The curve has a point every 7 pixels, offset by (x*37 % 23 − 11) thirtieths of the height.
    // For example, at x = 7: 259 % 23 = 6, so the point sits 5h/30 above the middle.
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
    // The ramp is built with straight alpha and only then converted, so every format case starts
    // from the same colours. The alpha equals the column number, so all 256 levels occur.
    QImage image(256, 3, QImage::Format_ARGB32);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 3; ++y)
            image.setPixel(x, y, qRgba((x * 7) & 255, (x * 13 + y * 50) & 255, 255 - x, x));
    return image.convertToFormat(format);
}

QImage grey(int w, int h)
{
    // The uchar cast wraps the value. For example, x = 9, y = 1 gives 279 + 17 = 296, which is
    // stored as 40.
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar(x * 31 + y * 17);
    return image;
}

QImage indexedWithClearEntry()
{
    // Entry 0 of the colour table is fully transparent. Pixels take index (x + y) % 3, so the
    // clear pixels fall on diagonals.
    QImage image(5, 4, QImage::Format_Indexed8);
    image.setColorTable({qRgba(0, 0, 0, 0), qRgb(255, 0, 0), qRgb(0, 128, 255)});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, uint((x + y) % 3));
    return image;
}

// A failed writePng is flagged inside the helper, but whatever reached the buffer is still
// returned to the caller.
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
    // No quality is set, so the toolkit's default effort is used as the reference.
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
    // The device opens itself write-only, so writes are accepted from the start.
    explicit FillingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 n) override
    {
        // A write larger than the room left is refused whole, and nothing is counted. A writer
        // must therefore see the failure rather than a short count.
        if (n > m_room)
            return -1;
        m_room -= n;
        return n;
    }

private:
    qint64 m_room;
};

} // namespace

// Both routes are decoded and compared, because the decoded formats may differ even when the
// pixels agree.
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
        // An ASSERT ends the loop on a size mismatch, so the pixel comparison never runs on images
        // of different sizes.
        ASSERT_EQ(ours.size(), image.size()) << c.what;
        // An opaque premultiplied grab must not gain an alpha channel that the toolkit's file
        // would not have.
        EXPECT_EQ(ours.hasAlphaChannel(), theirs.hasAlphaChannel()) << c.what;
        // A depth above 32 bits means 16 bits per channel. Comparing those at ARGB32 would hide
        // differences in the low bits.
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
        // The output must be under a twentieth of the raw pixel bytes. For 1200×800 ARGB32 that is
        // 3840000 / 20 = 192000 bytes, and for 186×340 it is 252960 / 20 = 12648 bytes.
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

    // The colour space must travel in the file, not only the pixels.
    image.setColorSpace(QColorSpace::DisplayP3);
    EXPECT_EQ(decoded(written(image)).colorSpace(), QColorSpace(QColorSpace::DisplayP3));
}

TEST(PngWriter, FailsOnANullImageOrADeviceThatTakesNotAll)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A null image must fail before anything is written, so the buffer stays empty.
    EXPECT_FALSE(writePng(QImage(), buffer));
    EXPECT_TRUE(buffer.data().isEmpty());

    const QImage image = plotPicture(QImage::Format_RGB32, 120, 80);
    const qint64 whole = written(image).size();
    // The rooms run from none up to one byte short of the whole file. Any shortfall at all must
    // make writePng fail rather than report a cut-off file as written.
    for (qint64 room : {qint64(0), qint64(8), whole / 2, whole - 1}) {
        FillingDevice device(room);
        EXPECT_FALSE(writePng(image, device)) << room;
    }
    // Exactly the size written to a buffer is enough. This shows the same picture gives the same
    // number of bytes on either device.
    FillingDevice roomy(whole);
    EXPECT_TRUE(writePng(image, roomy));

    QBuffer closed;
    // A buffer that was never opened must be refused.
    EXPECT_FALSE(writePng(image, closed));
}

// Image files in every format the program saves: whole files in place of an
// older one, and on a full disk or a read-only one nothing but the older
// file as it was (no file of the size that fitted, no temporary file).
namespace {

using kro::platform::writeImageFile;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The placeholder text makes a missing file compare unequal to any content the tests expect.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A picture no format squeezes below some tens of kilobytes: noise.
QImage noisePicture()
{
    // A fixed seed gives the same noise on every run.
    QImage image(200, 150, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Each step is a linear congruential update. The upper 24 bits, state >> 8, become the
            // pixel's RGB.
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    return image;
}

const char* const kFormats[] = {"PNG", "JPEG", "BMP"};

} // namespace

TEST(ImageFiles, ReplaceAnOlderFileWhole)
{
    QTemporaryDir dir;
    const QImage image = noisePicture();
    for (const char* format : kFormats) {
        SCOPED_TRACE(format);
        // The extension is the format name in lower case, for example "picture.jpeg", so the three
        // formats write three separate files.
        const QString path = dir.filePath(QStringLiteral("picture.%1").arg(QString::fromLatin1(format).toLower()));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older picture");
        old.close();
        QString error;
        ASSERT_TRUE(writeImageFile(image, path, format, 100, &error)) << error.toStdString();
        QImage back(path);
        ASSERT_EQ(back.size(), image.size());
        // JPEG is lossy, so only its size is checked. PNG and BMP must give back the exact pixels.
        if (QByteArray(format) != "JPEG") {
            EXPECT_TRUE(back.convertToFormat(QImage::Format_RGB32) == image);
        }
    }
    // Exactly the three pictures are in the folder, counting hidden files, so no temporary file
    // was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // A format the image library does not write: the old file stays.
    const QString kept = dir.filePath(QStringLiteral("picture.png"));
    const QByteArray before = readAll(kept);
    QString error;
    // An unknown format must fail with an error text and leave the PNG from the loop byte for byte
    // as it was.
    EXPECT_FALSE(writeImageFile(image, kept, "nosuchformat", -1, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(kept), before);
    // A null image must fail in the same way and also leave the file untouched.
    EXPECT_FALSE(writeImageFile(QImage(), kept, "PNG", -1, &error));
    EXPECT_EQ(readAll(kept), before);
}

TEST(ImageFiles, AFullOrReadOnlyDiskKeepsTheOlderFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QImage image = noisePicture();
    struct Case {
        const char* what;
        qint64 bytesFree; // -1: read-only
        const char* reason;
    };
    const Case cases[] = {
        {"no room at all", 0, "No space left on device"},
        {"8 KB of room", 8192, "No space left on device"},
        {"read-only", -1, "Read-only file system"},
    };
    for (const Case& c : cases) {
        for (const char* format : kFormats) {
            SCOPED_TRACE(std::string(c.what) + ", " + format);
            // Each case gets a fresh 256 KB scratch mount. When one cannot be made, the whole test
            // is skipped rather than failed.
            kro::test::ScratchMount disk(dir.filePath(QStringLiteral("disk")), QStringLiteral("size=256k"));
            if (!disk.ok())
                GTEST_SKIP() << disk.error().toStdString();
            const QString path = QDir(disk.path()).filePath(QStringLiteral("picture"));
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("an older picture");
            old.close();
            // 8192 bytes is far less than the noise picture needs in any of the three formats, so
            // every write runs out of room partway.
            ASSERT_TRUE(c.bytesFree < 0 ? disk.makeReadOnly() : disk.fillLeaving(c.bytesFree));
            QString error;
            EXPECT_FALSE(writeImageFile(image, path, format, 100, &error));
            // The error must carry the system's reason, not just a general failure.
            EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
            EXPECT_EQ(readAll(path), "an older picture");
            QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
            // The ".filler" file is dropped from the listing, so any other stray file beside the
            // picture makes the check fail.
            left.removeAll(QStringLiteral(".filler"));
            EXPECT_EQ(left, QStringList{QStringLiteral("picture")}) << "no temporary file is left";
        }
    }
}

// The quality reaches the JPEG encoder: its first luminance quantiser (the
// DC step) follows the IJG scaling of the standard table's 16: scale
// 5000/q below 50, 200 - 2q above, clamped to 1..255 for baseline files
// (quality 0 is taken as 1).
TEST(ImageFiles, AJpegIsWrittenWithTheQualityAskedFor)
{
    // For each quality, the expected step follows the rule above. For example, 90 gives a scale of
    // 200 − 180 = 20, and 16 × 20 / 100 rounds down to 3. 10 gives 5000 / 10 = 500 and 16 × 5 =
    // 80. 0 is taken as 1, which gives 800, clamped to 255. 100 gives a scale of 0, raised to 1.
    QTemporaryDir dir;
    const QImage image = noisePicture();
    const struct {
        int quality;
        int dcStep;
    } cases[] = {{100, 1}, {90, 3}, {50, 16}, {10, 80}, {0, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        const QString path = dir.filePath(QStringLiteral("q%1.jpg").arg(c.quality));
        QString error;
        ASSERT_TRUE(writeImageFile(image, path, "JPEG", c.quality, &error)) << error.toStdString();
        const QByteArray jpeg = readAll(path);
        // The first quantisation table segment: FF DB, length, precision
        // and table number, then 64 steps in zig-zag order.
        const qsizetype dqt = jpeg.indexOf("\xFF\xDB");
        ASSERT_GE(dqt, 0);
        // The upper nibble of the precision/table byte is the precision, and 0 means 8-bit steps.
        ASSERT_EQ(jpeg.at(dqt + 4) & 0xF0, 0) << "8-bit steps";
        // The first step in zig-zag order is the DC step.
        EXPECT_EQ(quint8(jpeg.at(dqt + 5)), c.dcStep);
    }
}
