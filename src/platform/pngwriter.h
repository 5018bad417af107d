#pragma once
// Saving pictures as PNG files, quickly.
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

} // namespace kro::platform
