#pragma once
// The images compiled into the program (icons, splash, program icon,
// quick-start and save-style pictures), looked up by their file names such as
// "zoomin.png". Lookup is exact and case-sensitive; each image is decoded at
// most once per run and then served from a cache. GUI thread only.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The names of the collection, in its fixed order.
const QStringList& embeddedImageNames();

// The decoded image of that name, or a null image for a name that is not in
// the collection.
QImage findEmbeddedImage(const QString& name);

// The same image as a pixmap or an icon (null / empty for an unknown name).
QPixmap embeddedPixmap(const QString& name);
QIcon embeddedIcon(const QString& name);
// The same icon, decoded only when something first draws it or asks for
// its pictures: for icons that may never be shown, such as a window's icon
// on a platform without window decorations.
QIcon embeddedIconWhenShown(const QString& name);

// The image of that name scaled smoothly to the size, aspect ratio ignored:
// the same pixels as QImage::scaled with Qt::SmoothTransformation. The
// program icon "kro.png" at 16 x 16 pixels (the small icon size) is stored
// ready-made, so a list that shows it need not decode the large picture.
QImage scaledEmbeddedImage(const QString& name, const QSize& size);

// The resource folder that holds the collection (":/images"), for rich-text
// views that resolve image names through search paths.
QString embeddedImageFolder();

// How many images have been decoded so far in this run (each at most once).
int embeddedImageDecodeCount();
