#pragma once
// Saving pictures as PNG files, quickly, and image files of any format
// without ever leaving a damaged one.
#include <QByteArray>
#include <QString>

class QImage;
class QIODevice;

namespace kro::platform {

// Writes the image to the device as a PNG file. Every row is stored as its
// difference to the row above and lightly compressed, where the image
// library's usual way tries five filters on each row and compresses harder:
// on a plot's picture (large even areas, grid lines, thin curves and text)
// that takes a quarter of the time for a file at most about one and a half
// times as large. The file decodes to the image's very pixels (8 bits per
// channel, with alpha when the image has an alpha channel) and keeps its
// resolution and texts. Images with deeper channels or a colour space are
// written by the toolkit's own PNG writer. False when the image is null or
// the device does not take the whole file.
bool writePng(const QImage& image, QIODevice& device);

// Writes the image to path as an image file in format ("PNG" the quick way
// above, "JPEG", "BMP" or any format the image library writes; quality as
// the library takes it, -1 for its default). The file is made whole in
// memory, then written to a temporary file beside path that replaces path
// only once every byte reached the disk. On failure (a format that cannot
// be written, no room, no right to write) nothing is left behind, a file
// already named path stays as it was, false comes back and *error (when
// given) says why.
bool writeImageFile(const QImage& image, const QString& path, const QByteArray& format, int quality = -1,
                    QString* error = nullptr);

} // namespace kro::platform
