// Reference pictures of curve drawing (no text pixels): lines, the six
// symbol shapes with and without fill, wide lines, bars and the 3-D ramp.
// Set KRO_UPDATE_REFERENCE=1 to write new references after a deliberate
// change of the drawing.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "plot_fixture.h"
#include "support/plotprobe.h"

using namespace plottest;

namespace {

// Paints only what drawCurves puts on a white RGB32 canvas of the plot's size, so anything the
// plot draws outside that call never reaches the reference pictures.
QImage curvesOnly(Plotter& p)
{
    QImage img(p.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    p.drawCurves(painter);
    return img;
}

// When KRO_UPDATE_REFERENCE is set, GTEST_SKIP writes the picture and returns from this helper, so
// no comparison runs. Otherwise the reference is loaded, converted to RGB32 and must match in
// size, and even one differing pixel fails.
void compareWithReference(const QImage& img, const QString& name)
{
    const QString path = QDir(KRO_TEST_DATA_DIR).filePath(name);
    if (qEnvironmentVariableIsSet("KRO_UPDATE_REFERENCE")) {
        ASSERT_TRUE(img.save(path));
        GTEST_SKIP() << "reference written: " << path.toStdString();
    }
    const QImage ref = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ref.isNull()) << "missing reference " << path.toStdString();
    ASSERT_EQ(ref.size(), img.size());
    int differing = 0;
    // The 0xFFFFFF mask keeps only the red, green and blue bytes of each QRgb, so alpha
    // differences from loading the PNG are not counted.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            differing += (ref.pixel(x, y) & 0xFFFFFF) != (img.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << name.toStdString();
}

TEST(ReferencePictures, SymbolsAndLines)
{
    auto p = makePlot(420, 300);
    const int shapes[] = {1, 3, 4, 5, 6, 7};
    for (int k = 0; k < 6; ++k) {
        CurveData c;
        // Curve k stays within k .. k+0.6, so the six curves never overlap; for example k = 0, i =
        // 1 gives (7 % 3) * 0.3 = 0.3.
        for (int i = 0; i < 6; ++i)
            c.append(i, k + 0.3 * ((i * 7 + k) % 3));
        c.attributes.showPoints = true;
        // Even k also draw lines and k >= 3 get a fill colour, so the picture shows points with
        // and without lines, filled and unfilled.
        c.attributes.showLine = k % 2 == 0;
        c.attributes.pointStyle = static_cast<Zavozi::CurveAttributes::PointStyle>(shapes[k]);
        if (k >= 3)
            c.attributes.pointFillColor = Rgb(0xFFD040);
        p->setCurveData(k, std::move(c), false);
    }
    PlotProbe::pointDiameter(p) = 11;
    // x from -0.5 to 5.5 frames the six samples 0..5, and y up to 6 holds the highest value, 5 +
    // 0.6.
    setGeometry(*p, 20, 20, 20, 20, {-0.5, 5.5}, {-0.5, 6});
    compareWithReference(curvesOnly(*p), "ref_symbols.png");
}

TEST(ReferencePictures, WideLinesBarsAndThreeD)
{
    auto p = makePlot(420, 300);
    for (int k = 0; k < 3; ++k) {
        CurveData c;
        for (int i = 0; i < 8; ++i)
            c.append(i, 1 + ((i * 5 + k * 3) % 7));
        p->setCurveData(k, std::move(c), false);
    }
    setGeometry(*p, 20, 20, 20, 20, {-1, 8}, {0, 8});
    p->lineWidth(3, SET);
    QImage wide = curvesOnly(*p);
    // Each mode is reset before the next picture so it shows only its own effect.
    p->lineWidth(0, SET);
    p->barMode(true, SET);
    p->barFloor(0, SET);
    QImage bars = curvesOnly(*p);
    p->barMode(false, SET);
    PlotProbe::threeD(p) = true;
    QImage depth = curvesOnly(*p);
    // The three 300-pixel pictures fill the 900 rows, so no unpainted pixel is compared.
    QImage all(420, 900, QImage::Format_RGB32);
    QPainter painter(&all);
    painter.drawImage(0, 0, wide);
    painter.drawImage(0, 300, bars);
    painter.drawImage(0, 600, depth);
    painter.end();
    compareWithReference(all, "ref_wide_bars_3d.png");
}

} // namespace
