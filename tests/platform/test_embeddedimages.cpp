#include <gtest/gtest.h>

#include "support/qtprinters.h"

#include <QPainter>
#include <QPixmap>

#include <string>
#include <utility>

#include "platform/embeddedimages.h"

TEST(EmbeddedImages, EveryNameOfTheCollectionResolves)
{
    ASSERT_EQ(embeddedImageNames().size(), 68);
    for (const QString& name : embeddedImageNames())
        EXPECT_FALSE(findEmbeddedImage(name).isNull()) << name.toStdString();
}

TEST(EmbeddedImages, LookupIsExactAndCaseSensitive)
{
    // The exact names are found; anything near them is not.
    for (const char* name : {"kro.png", "zoomin.png", "editcopy.xpm"}) {
        EXPECT_FALSE(findEmbeddedImage(QString::fromLatin1(name)).isNull()) << name;
        EXPECT_FALSE(embeddedPixmap(name).isNull()) << name;
        EXPECT_FALSE(embeddedIcon(name).isNull()) << name;
    }
    for (const char* name : {"Kro.png", "kro", "kro.PNG", " kro.png", "images/kro.png", ":/images/kro.png", ""})
        EXPECT_TRUE(findEmbeddedImage(QString::fromLatin1(name)).isNull()) << name;
    EXPECT_TRUE(embeddedPixmap("Kro.png").isNull());
    EXPECT_TRUE(embeddedIcon("nothing.png").isNull());
}

TEST(EmbeddedImages, SizesAndAlphaOfTheTellingImages)
{
    struct Row {
        const char* name;
        int w, h;
        bool alpha;
    };
    const Row rows[] = {
        {"kro_w_txt.png", 571, 200, true}, {"kro.png", 350, 336, true},  {"quickstart.png", 875, 662, false},
        {"zoomin.png", 22, 22, true},      {"zoomout.png", 22, 22, true}, {"rescale.png", 22, 22, true},
        {"2sigma.png", 22, 22, true},      {"hand.png", 16, 16, true},    {"slope.png", 32, 32, true},
        {"editcopy.xpm", 22, 22, true},    {"textunder.xpm", 22, 22, true},
    };
    for (const Row& r : rows) {
        const QImage img = findEmbeddedImage(r.name);
        EXPECT_EQ(img.size(), QSize(r.w, r.h)) << r.name;
        EXPECT_EQ(img.hasAlphaChannel(), r.alpha) << r.name;
    }
    // A named pixmap needs no file on disk.
    EXPECT_EQ(embeddedPixmap("quickstart.png").size(), QSize(875, 662));
}

TEST(EmbeddedImages, EachImageIsDecodedOnce)
{
    // However many lookups came before in this run, once every name has
    // been looked up the run has decoded each image exactly once.
    for (const QString& name : embeddedImageNames())
        ASSERT_FALSE(findEmbeddedImage(name).isNull()) << name.toStdString();
    const int all = int(embeddedImageNames().size());
    EXPECT_EQ(embeddedImageDecodeCount(), all);
    // Looking up again, as pixmap or icon, decodes nothing more.
    const QImage first = findEmbeddedImage("kill.png");
    const QImage second = findEmbeddedImage("kill.png");
    EXPECT_FALSE(embeddedPixmap("kill.png").isNull());
    EXPECT_FALSE(embeddedIcon("kill.png").isNull());
    EXPECT_EQ(first, second);
    // Unknown names decode nothing.
    findEmbeddedImage("Kill.png");
    EXPECT_EQ(embeddedImageDecodeCount(), all);
}

// A scaled image has the pixels of QImage's smooth scaling, whether it is
// computed or stored ready-made (the program icon at 16 x 16): a stored
// picture that no longer matches its source image fails here.
TEST(EmbeddedImages, ScaledImagesHaveTheSmoothScalingsPixels)
{
    for (const char* name : {"kro.png", "zoomin.png"}) {
        for (const QSize size : {QSize(16, 16), QSize(24, 24), QSize(16, 32)}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
            const QImage expected =
                findEmbeddedImage(QString::fromLatin1(name)).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QImage scaled = scaledEmbeddedImage(QString::fromLatin1(name), size);
            ASSERT_EQ(scaled.size(), size);
            EXPECT_EQ(scaled.format(), expected.format());
            EXPECT_EQ(scaled, expected);
        }
    }
    EXPECT_TRUE(scaledEmbeddedImage("nothing.png", QSize(16, 16)).isNull());
}

// An icon decoded when first shown draws the same picture as the one decoded
// at once, at every size asked for; an unknown name gives an empty icon.
TEST(EmbeddedImages, AnIconDecodedWhenShownDrawsTheSamePicture)
{
    for (const char* name : {"kro.png", "zoomin.png", "editcopy.xpm"}) {
        const QIcon later = embeddedIconWhenShown(QString::fromLatin1(name));
        const QIcon now = embeddedIcon(QString::fromLatin1(name));
        EXPECT_FALSE(later.isNull()) << name;
        EXPECT_EQ(later.availableSizes(), now.availableSizes()) << name;
        for (const QSize size : {QSize(16, 16), QSize(22, 22), QSize(64, 64)}) {
            EXPECT_EQ(later.actualSize(size), now.actualSize(size)) << name;
            EXPECT_EQ(later.pixmap(size).toImage(), now.pixmap(size).toImage()) << name;
        }
        // Drawn into a rectangle by a painter, as a tool button draws it.
        QImage drawnLater(40, 30, QImage::Format_ARGB32_Premultiplied), drawnNow = drawnLater;
        for (auto [icon, image] : {std::pair{&later, &drawnLater}, std::pair{&now, &drawnNow}}) {
            image->fill(Qt::transparent);
            QPainter painter(image);
            icon->paint(&painter, QRect(3, 2, 33, 25));
        }
        EXPECT_EQ(drawnLater, drawnNow) << name;
        EXPECT_NE(drawnLater.pixel(19, 14), 0u) << name;
        // Copies share what was decoded.
        const QIcon copy = later;
        EXPECT_EQ(copy.cacheKey(), later.cacheKey()) << name;
    }
    EXPECT_TRUE(embeddedIconWhenShown("nothing.png").isNull());
    EXPECT_TRUE(embeddedIconWhenShown("Kro.png").isNull());
}
