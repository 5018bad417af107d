#include "platform/pngwriter.h"

#include "core/savefile.h"

#include <QBuffer>
#include <QColorSpace>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>

#include <png.h>

#include <csetjmp>
#include <vector>

namespace kro::platform {

namespace {

// zlib's effort 3 (of 9; the usual is 6): half the compression time of 6.
// With rows stored as they are instead of as differences the file is a
// little smaller on a small plot, but up to four times as large on a big
// one with a grid.
constexpr int compressionLevel = 3;

struct Sink {
    QIODevice* device;
    bool failed;
};

void writeData(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (!sink->failed && sink->device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
        sink->failed = true;
}

void flushData(png_structp) {}

// The texts of the image as PNG text chunks: Latin-1 ones as plain text,
// others as international (UTF-8) text. Keys must be 1 to 79 Latin-1
// characters; others are left out.
struct Texts {
    std::vector<QByteArray> keys, values;
    std::vector<png_text> chunks;

    explicit Texts(const QImage& image)
    {
        const QStringList names = image.textKeys();
        keys.reserve(std::size_t(names.size()));
        values.reserve(std::size_t(names.size()));
        for (const QString& name : names) {
            const QString text = image.text(name);
            const QByteArray key = name.toLatin1();
            if (key.isEmpty() || key.size() > 79 || QString::fromLatin1(key) != name)
                continue;
            const QByteArray latin1 = text.toLatin1();
            const bool plain = QString::fromLatin1(latin1) == text;
            keys.push_back(key);
            values.push_back(plain ? latin1 : text.toUtf8());
            png_text chunk{};
            chunk.compression = plain ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
            chunks.push_back(chunk);
        }
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            chunks[i].key = keys[i].data();
            chunks[i].text = values[i].data();
            if (chunks[i].compression == PNG_TEXT_COMPRESSION_NONE)
                chunks[i].text_length = std::size_t(values[i].size());
            else
                chunks[i].itxt_length = std::size_t(values[i].size());
        }
    }
};

// Everything libpng may jump out of lives in the caller: only plain values
// here between setjmp and the end.
bool writeRows(const QImage& rgb, const Texts& texts, Sink& sink)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, writeData, flushData);
    const bool alpha = rgb.format() == QImage::Format_RGBA8888;
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, compressionLevel);
    if (rgb.dotsPerMeterX() > 0 || rgb.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(rgb.dotsPerMeterX()), png_uint_32(rgb.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    if (!texts.chunks.empty())
        png_set_text(png, info, texts.chunks.data(), int(texts.chunks.size()));
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y)
        png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writePng(const QImage& image, QIODevice& device)
{
    if (image.isNull())
        return false;
    if (image.depth() > 32 || image.colorSpace().isValid()) {
        QImageWriter writer(&device, "png");
        return writer.write(image);
    }
    const QImage rgb =
        image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const Texts texts(image);
    Sink sink{&device, false};
    return writeRows(rgb, texts, sink) && !sink.failed;
}

bool writeImageFile(const QImage& image, const QString& path, const QByteArray& format, int quality, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("There is no picture to save"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format.compare("PNG", Qt::CaseInsensitive) == 0) {
        if (!writePng(image, buffer))
            return fail(QStringLiteral("The picture could not be made into a PNG file"));
    } else {
        QImageWriter writer(&buffer, format);
        writer.setQuality(quality);
        if (!writer.write(image))
            return fail(writer.errorString());
    }
    buffer.close();
    return kro::writeFileReplacing(path, bytes, error);
}

} // namespace kro::platform
