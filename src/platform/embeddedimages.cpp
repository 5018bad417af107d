/*
 * Serves the images compiled into the program from the ":/images" resource folder, but only for
 * names on a fixed list; names not on it get null images or empty icons without touching the
 * resources. findEmbeddedImage is the single decoding path: it loads a listed image on its first
 * request, keeps it in a static hash and counts the decode, and the pixmap, icon and scaled
 * helpers all go through it. The deferred icon engine keeps only the name and calls the same path
 * the first time it is painted or asked for sizes or pixmaps. Resource registration runs before
 * the first load and before the folder is handed out.
 */
#include "platform/embeddedimages.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>

// The resources live in this library; a static library drops an unreferenced
// initialiser, so the collection is registered on first use.
static void registerImageResources()
{
    // A function-local static with a lambda initialiser runs Q_INIT_RESOURCE exactly once, however
    // many callers arrive.
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)registered;
}

namespace {

// Keyed by the exact file name. An image that fails to load is stored as a null image too, so it
// is not tried again.
QHash<QString, QImage>& cache()
{
    static QHash<QString, QImage> images;
    return images;
}

// Goes up once per cache miss for a listed name, whether or not the load succeeds.
int g_decoded = 0;

} // namespace

const QStringList& embeddedImageNames()
{
    // The allow-list for every lookup; the contains() checks against it are linear scans with
    // case-sensitive matching.
    static const QStringList names = {
        "2sigma.png", "add.png", "cache.png", "camera.png", "close.png", "comment_add.png", "comment_delete.png",
        "crop.png", "datasel.png", "eraser.png", "kro.png", "kro_w_txt.png", "hand.png", "info.png", "kill.png",
        "load.png", "norm.png", "pan_grab.png", "pan_open.png", "print.png", "quickstart.png", "refresh.png",
        "reload.png", "rescale.png", "run.png", "save.png", "save_styles.png", "save_style_1.png",
        "save_style_1_wheader.png", "save_style_2.png", "save_style_2_wheader.png", "slope.png", "snapto.png",
        "stats.png", "sync_off.png", "sync_on.png", "undo.png", "zoomin.png", "zoomout.png", "basicmath.png",
        "clock.png", "colors.png", "curvefit.png", "filter.png", "grid.png", "labels.png", "mouse.png",
        "signalproc.png", "style.png", "system.png", "editcopy.xpm", "editcut.xpm", "editpaste.xpm",
        "editredo.xpm", "editundo.xpm", "fileopen.xpm", "filesave.xpm", "markup.xpm", "richtext.xpm",
        "subscript.xpm", "superscript.xpm", "textbold.xpm", "textcenter.xpm", "textitalic.xpm", "textjustify.xpm",
        "textleft.xpm", "textright.xpm", "textunder.xpm",
    };
    return names;
}

QImage findEmbeddedImage(const QString& name)
{
    auto& images = cache();
    // A cache hit returns before the name check, which is correct because only listed names are
    // ever inserted.
    if (const auto it = images.constFind(name); it != images.constEnd())
        return it.value();
    // An unknown name is neither loaded nor cached, so repeated misses leave the cache and the
    // decode count unchanged.
    if (!embeddedImageNames().contains(name, Qt::CaseSensitive))
        return QImage();
    registerImageResources();
    // For example, "zoomin.png" is loaded from ":/images/zoomin.png".
    QImage image(embeddedImageFolder() + QLatin1Char('/') + name);
    ++g_decoded;
    images.insert(name, image);
    return image;
}

namespace {

// "kro.png" scaled smoothly to 16 x 16 pixels (ARGB32, not premultiplied),
// row by row: what QImage::scaled gives for it.
constexpr uint kProgramIcon16[16 * 16] = {
    0x00000000, 0x562c6eaf, 0xaf2d6dad, 0xb62e6dae, 0xb62e6dae, 0xb62e6dae, 0xb62e6dae, 0xb62e6dae, 0xb62e6dae, 0xb62e6dae, 0xb62e6dae, 0xb62e6dae, 0xb62e6dae, 0xac2e6ead, 0x492d6cab, 0x00000000,
    0x4b2c69aa, 0xfe2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xff2d6aaa, 0xfc2d6aaa, 0x372a66a7,
    0x9b2b68a5, 0xff2c67a5, 0xff4d7fb3, 0xff3b72ab, 0xff2c67a5, 0xff2e69a6, 0xff2c67a5, 0xff2c67a5, 0xff2e69a6, 0xff2c67a5, 0xff2e69a6, 0xff2c67a5, 0xff2c67a5, 0xff2c67a5, 0xff2c67a5, 0x8c28619b,
    0xa12b64a0, 0xff2a63a0, 0xff5885b4, 0xff4174aa, 0xff2a63a0, 0xff2f67a2, 0xff2a63a0, 0xff2a63a0, 0xff2f67a2, 0xff2a63a0, 0xff2f67a2, 0xff2a63a0, 0xff2a63a0, 0xff2a63a0, 0xff2a63a0, 0x96275c94,
    0xa129619b, 0xff29609b, 0xff5782b0, 0xff4474a7, 0xff2e649d, 0xff32679f, 0xff2e649d, 0xff2e649d, 0xff32679f, 0xff2e649d, 0xff32679f, 0xff2e649d, 0xff2e649d, 0xff2c629c, 0xff29609b, 0x9625588f,
    0xa1285d96, 0xff285d96, 0xff567fac, 0xff3e6ea1, 0xff285d96, 0xff2c6098, 0xff285d96, 0xff356598, 0xff77888f, 0xff758589, 0xff497199, 0xff285d96, 0xff285d96, 0xff285d96, 0xff285d96, 0x9624558a,
    0xa1265992, 0xff265991, 0xff557da9, 0xff3d6b9d, 0xff265991, 0xff2c5d93, 0xff9c9c8c, 0xff978f71, 0xff74858d, 0xff677c8b, 0xff8f8b75, 0xffaaa38b, 0xff2a5b90, 0xff265991, 0xff265991, 0x96245286,
    0xa124568d, 0xff25568c, 0xff547aa5, 0xff406b9b, 0xff426993, 0xffa3946d, 0xff61788b, 0xff2a598f, 0xff2e5d91, 0xff2a598f, 0xff2e5d91, 0xff597590, 0xff9e8c60, 0xff2c5b8f, 0xff25568c, 0x96224e81,
    0xa1235288, 0xff245287, 0xff5377a1, 0xff3e6693, 0xffa3946e, 0xff56728d, 0xff245287, 0xff245287, 0xff28568a, 0xff245287, 0xff28568a, 0xff245287, 0xff5a748d, 0xff838c8d, 0xff245287, 0x96204b7c,
    0xa1234f83, 0xff224f83, 0xff51759d, 0xffb4a481, 0xff48627a, 0xff2b5688, 0xff275385, 0xff275385, 0xff2b5688, 0xff275385, 0xff2b5688, 0xff275385, 0xff275385, 0xff255184, 0xff224f83, 0x961f4979,
    0xa1214c7d, 0xff214b7e, 0xff507299, 0xff728392, 0xff214b7e, 0xff264f80, 0xff214b7e, 0xff214b7e, 0xff264f80, 0xff214b7e, 0xff264f80, 0xff214b7e, 0xff214b7e, 0xff214b7e, 0xff214b7e, 0x961f4674,
    0xa1204978, 0xff204879, 0xff506f95, 0xff45678f, 0xff2f5582, 0xff335885, 0xff2f5582, 0xff2f5582, 0xff335885, 0xff2f5582, 0xff335885, 0xff2f5582, 0xff2f5582, 0xff2a507f, 0xff204879, 0x961d426e,
    0xa11e4474, 0xff1e4574, 0xff2a4e7b, 0xff597598, 0xff597598, 0xff597598, 0xff597598, 0xff597598, 0xff597598, 0xff597598, 0xff597598, 0xff597598, 0xff597598, 0xff48678d, 0xff1e4574, 0x961b3f6b,
    0x901c4270, 0xff1d416f, 0xff1d416f, 0xff1d416f, 0xff1d416f, 0xff7b90ab, 0xff788da9, 0xffa2b1c4, 0xff7e93ad, 0xff8a9db4, 0xff657d9d, 0xff1d416f, 0xff1d416f, 0xff1d416f, 0xff1d416f, 0x871a3b64,
    0x2819406c, 0xf11c3d6a, 0xff1c3e6a, 0xff1c3e6a, 0xff1c3e6a, 0xff607896, 0xff6d839f, 0xff6a809d, 0xff6b819e, 0xff7c90a9, 0xff4d678a, 0xff1c3e6a, 0xff1c3e6a, 0xff1c3e6a, 0xea1b3d69, 0x2d0b223e,
    0x00000000, 0x24152a4e, 0x76163459, 0x7f163258, 0x7f163258, 0x7f163258, 0x7f163258, 0x7f163258, 0x7f163258, 0x7f163258, 0x7f163258, 0x7f163258, 0x7f163258, 0x77153156, 0x2b0c1e2f, 0x02000000
};

} // namespace

QImage scaledEmbeddedImage(const QString& name, const QSize& size)
{
    // Only this exact name at exactly 16 x 16 takes the stored table; any other size, such as 32 x
    // 32, decodes the full image below. copy() gives the result its own pixel buffer instead of
    // one that wraps the constant table.
    if (name == QLatin1String("kro.png") && size == QSize(16, 16))
        return QImage(reinterpret_cast<const uchar*>(kProgramIcon16), 16, 16, 16 * 4, QImage::Format_ARGB32).copy();
    const QImage image = findEmbeddedImage(name);
    // IgnoreAspectRatio stretches the image to fill the size, so asking for 32 x 16 from a square
    // image distorts it.
    return image.isNull() ? QImage() : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap embeddedPixmap(const QString& name)
{
    const QImage image = findEmbeddedImage(name);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QIcon embeddedIcon(const QString& name)
{
    const QPixmap pixmap = embeddedPixmap(name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

namespace {

// Holds a name and decodes nothing until a method needs the picture. Each clone starts undecoded,
// but the shared cache means a clone does not decode the image a second time.
class WhenShownIconEngine : public QIconEngine {
public:
    explicit WhenShownIconEngine(const QString& name) : m_name(name) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The scale is passed on as the device pixel ratio of QIcon::pixmap.
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Answers from the name list alone, so asking whether the icon is null never triggers a
    // decode.
    bool isNull() override { return !embeddedImageNames().contains(m_name, Qt::CaseSensitive); }
    QIconEngine* clone() const override { return new WhenShownIconEngine(m_name); }

private:
    // The flag is kept apart from m_icon because a failed decode leaves m_icon empty, and without
    // the flag every call would retry.
    const QIcon& icon()
    {
        if (!m_decoded) {
            m_icon = embeddedIcon(m_name);
            m_decoded = true;
        }
        return m_icon;
    }

    QString m_name;
    QIcon m_icon;
    bool m_decoded = false;
};

} // namespace

QIcon embeddedIconWhenShown(const QString& name)
{
    // An unknown name yields a plain empty QIcon rather than an engine, matching embeddedIcon.
    if (!embeddedImageNames().contains(name, Qt::CaseSensitive))
        return QIcon();
    return QIcon(new WhenShownIconEngine(name));
}

QString embeddedImageFolder()
{
    // Registration here means a rich-text view that resolves names through this folder finds the
    // images even before any image has been decoded.
    registerImageResources();
    return QStringLiteral(":/images");
}

// Reads the counter from findEmbeddedImage; cache hits and the stored 16 x 16 icon leave it
// unchanged.
int embeddedImageDecodeCount() { return g_decoded; }
