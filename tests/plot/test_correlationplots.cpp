// Correlation, convolution and histogram result plots: values against the
// direct sums, lag order, titles and labels, the curve choice and the bin
// count, and refused input.
#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>

#include "analysis_plots.h"
#include "core/polyfit.h"
#include "plot_fixture.h"
#include "plot_signals.h"
#include "support/paramnames.h"
#include "support/prompts.h"
#include "support/textbook.h"

using namespace plottest;

namespace {

using V = std::vector<double>;
using textbook::circularSum;

// The value at a lag of a circular sequence (negative lags wrap).
double atLag(const V& c, int lag) { return c[static_cast<std::size_t>((lag + static_cast<int>(c.size())) % static_cast<int>(c.size()))]; }

} // namespace

TEST(CorrelationPlots, AutoCorrelationOfEveryCurveCentredOnLagZero)
{
    auto p = makePlot();
    const V a = {1, -2, 0.5, 3, 1};
    const V b = {0.25, 1, -1, 2};
    p->setCurveData(0, sampledCurve(5, [&](int i) { return a[static_cast<std::size_t>(i)]; }), false);
    p->setCurveData(3, sampledCurve(4, [&](int i) { return b[static_cast<std::size_t>(i)]; }), true);
    p->setCurveTitle(0, "Curve 1");
    ResultPlots results(*p);
    p->plotacf();
    ASSERT_EQ(results.made.size(), 1u);
    Plotter& r = *results.last();
    EXPECT_EQ(r.objectName(), "ACF");
    for (auto [id, v] : {std::pair{0, a}, std::pair{3, b}}) {
        const CurveData* c = r.curve(id);
        ASSERT_NE(c, nullptr) << id;
        const V acf = circularSum(v, v, false);
        const int half = static_cast<int>(v.size()) / 2;
        ASSERT_EQ(c->pointCount(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            const int lag = static_cast<int>(i) - half;
            EXPECT_EQ(c->x(i), lag);
            EXPECT_NEAR(c->y(i), atLag(acf, lag), 1e-12) << "C" << id + 1 << " lag " << lag;
        }
    }
    EXPECT_EQ(r.curve(0)->y(2), 1.0) << "the maximum sits at lag 0 in the middle";
    EXPECT_EQ(r.curveTitles().at(0), "Auto-Correlation (Curve 1)");
    EXPECT_EQ(r.curveTitles().at(3), "Auto-Correlation (of C4)");
    EXPECT_EQ(r.title(), "ACF");
    EXPECT_EQ(r.yLabel(), "Normalized Auto-Correlation");
    EXPECT_EQ(r.xLabel(), "Lag");
    EXPECT_TRUE(r.autoCacheFilled());

    // One curve: its result is titled plainly.
    auto one = makePlot();
    one->setCurveData(0, sampledCurve(5, [&](int i) { return a[static_cast<std::size_t>(i)]; }), true);
    ResultPlots single(*one);
    one->plotacf();
    EXPECT_EQ(single.last()->curveTitles().at(0), "Auto-Correlation");
}

TEST(CorrelationPlots, CrossCorrelationAndConvolutionOfTheTwoChosenCurves)
{
    kro::test::ScriptedPrompts prompts;
    auto p = makePlot();
    const V a = {1, 2, 3};
    const V b = {0.5, -1, 2, 0.25, 1};
    p->setCurveData(0, sampledCurve(3, [&](int i) { return a[static_cast<std::size_t>(i)]; }), false);
    p->setCurveData(1, sampledCurve(2, [](int i) { return i; }), false);
    p->setCurveData(2, sampledCurve(5, [&](int i) { return b[static_cast<std::size_t>(i)]; }), true);
    ResultPlots results(*p);

    prompts->answerDialog(chooseRows({0, 2}));  // C1, then C3
    p->plotxcf();
    ASSERT_EQ(results.made.size(), 1u);
    {
        Plotter& r = *results.last();
        EXPECT_EQ(r.objectName(), "XCF");
        const V want = circularSum(a, b, false);
        ASSERT_EQ(r.curves().size(), 1u);
        const CurveData& c = *r.curve(0);
        ASSERT_EQ(c.pointCount(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            const int lag = static_cast<int>(i) - 2;
            EXPECT_EQ(c.x(i), lag);
            EXPECT_NEAR(c.y(i), atLag(want, lag), 1e-12) << "lag " << lag;
        }
        EXPECT_EQ(r.title(), "XCF");
        EXPECT_EQ(r.yLabel(), "Normalized Cross-correlation");
        EXPECT_EQ(r.curveTitles().at(0), "Cross-Correlation");
        EXPECT_TRUE(r.autoCacheFilled());
    }

    prompts->answerDialog(chooseRows({0, 2}));
    p->plotconv();
    ASSERT_EQ(results.made.size(), 2u);
    {
        Plotter& r = *results.last();
        EXPECT_EQ(r.objectName(), "CONV");
        const V want = circularSum(a, b, true);
        const CurveData& c = *r.curve(0);
        ASSERT_EQ(c.pointCount(), 5u);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(c.x(k), static_cast<double>(k));
            EXPECT_NEAR(c.y(k), want[k], 1e-12) << k;
        }
        EXPECT_EQ(r.title(), "Convolution");
        EXPECT_EQ(r.yLabel(), "Normalized Convolution");
        EXPECT_EQ(r.curveTitles().at(0), "Convolution");
    }

    // Cancelling the choice reports it and makes nothing.
    Reports reports(*p);
    prompts->answerDialog(QDialog::Rejected);
    p->plotxcf();
    prompts->answerDialog(QDialog::Rejected);
    p->plotconv();
    EXPECT_EQ(results.made.size(), 2u);
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, "Cross-correlation function canceled."));
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, "Convolution function canceled."));

    // Two curves of three points: x 0, 1, 2 without asking.
    auto two = makePlot();
    two->setCurveData(0, curveOf({{0, 1}, {1, 1}, {2, 0}}), false);
    two->setCurveData(1, curveOf({{0, 0}, {1, 1}, {2, 1}}), true);
    ResultPlots conv(*two);
    two->plotconv();
    EXPECT_EQ(xsOf(*conv.last()->curve(0)), (V{0, 1, 2}));
}

TEST(CorrelationPlots, ValuesThatAreNotNumbersAreRefused)
{
    auto p = makePlot();
    p->setCurveData(0, curveOf({{0, 1}, {1, std::nan("")}, {2, 0}}), true);
    ResultPlots results(*p);
    Reports reports(*p);
    p->plotacf();
    EXPECT_TRUE(results.made.empty());
    EXPECT_TRUE(reports.lines.contains("Error: Curve C1 holds values that are not finite numbers; the analysis was "
                                       "not run."));
}

// Curves of 1e154 and 1e-165 times [1, 2, 3, 4]: the normalised measures
// of [1, 2, 3, 4] (exact fractions 11/15, 4/5, 1, 4/5 at the lags -2 .. 1),
// where the unscaled products overflowed or underflowed into nan.
TEST(CorrelationPlots, LargeAndSmallValuesGiveTheSameMeasures)
{
    for (double scale : {1e154, 1e-165}) {
        auto p = makePlot();
        p->setCurveData(0, sampledCurve(4, [&](int i) { return (i + 1) * scale; }), true);
        ResultPlots results(*p);
        p->plotacf();
        ASSERT_EQ(results.made.size(), 1u) << scale;
        const V want = {11.0 / 15, 4.0 / 5, 1, 4.0 / 5};
        const V got = ysOf(*results.last()->curve(0));
        ASSERT_EQ(got.size(), want.size()) << scale;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-15) << scale << " at " << i;
    }
}

TEST(HistogramPlots, BinsOverTheCommonRange)
{
    kro::test::ScriptedPrompts prompts;
    auto p = makePlot();
    // y 0 .. 1 and 10 .. 11, with a value that is not a number.
    p->setCurveData(0, sampledCurve(11, [](int i) { return i / 10.0; }), false);
    p->setCurveData(2, sampledCurve(12, [](int i) { return i == 11 ? std::nan("") : 10 + i / 10.0; }), true);
    p->setCurveTitle(2, "second");
    ResultPlots results(*p);
    prompts->answerInt(11);
    p->plothist();
    ASSERT_EQ(results.made.size(), 1u);
    const auto& asked = prompts->asked().back();
    EXPECT_EQ(asked.title, "Number of bins");
    EXPECT_EQ(asked.text, "# of bins:");
    EXPECT_EQ(asked.initial, 25);
    Plotter& r = *results.last();
    EXPECT_EQ(r.objectName(), "Histogram");
    EXPECT_EQ(r.title(), "Histogram");
    EXPECT_TRUE(r.switches().barMode);
    EXPECT_EQ(r.barFloor(0, GET), 0.0);
    EXPECT_FALSE(r.autoCacheFilled());
    EXPECT_EQ(r.curveTitles().at(2), "second");
    // Bins of width 1 centred at 0.5 .. 10.5; 11 counts in the last bin.
    const V centres = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.5};
    EXPECT_EQ(xsOf(*r.curve(0)), centres);
    EXPECT_EQ(ysOf(*r.curve(0)), (V{10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ysOf(*r.curve(2)), (V{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11}));

    // No bins: curves without points. Cancel and too many bins: no plot.
    prompts->answerInt(0);
    p->plothist();
    EXPECT_EQ(results.last()->curve(0)->pointCount(), 0u);
    Reports reports(*p);
    prompts->answerInt(std::nullopt);
    p->plothist();
    prompts->answerInt(kMaxHistogramBins + 1);
    p->plothist();
    EXPECT_EQ(results.made.size(), 2u);
    EXPECT_EQ(reports.lines.size(), 1);
    EXPECT_TRUE(reports.lines.value(0).startsWith("Error: A histogram may have at most")) << reports.lines.value(0).toStdString();
}

// Values 1 to 5 times the smallest subnormal: numpy's edges for 3 bins lie
// 1, 2, 3 and 5 steps up (np.histogram_bin_edges; np.histogram itself fails
// there), bins of unequal width, and for 25 bins most edges coincide (all
// of ours did: every value fell in the last bin). Such a range is refused
// with the reason and no result plot is made; in 2 bins the edges lie 1, 3
// and 5 steps up, and numpy's counts are 2 and 3 at the centres 2 and 4
// steps up.
TEST(HistogramPlots, ARangeOfAFewSubnormalStepsIsRefusedForUnequalBins)
{
    kro::test::ScriptedPrompts prompts;
    auto p = makePlot();
    p->setCurveData(0, sampledCurve(5, [](int i) { return (i + 1) * 5e-324; }), true);
    ResultPlots results(*p);
    Reports reports(*p);
    for (int bins : {25, 3}) {
        prompts->answerInt(bins);
        p->plothist();
    }
    EXPECT_TRUE(results.made.empty());
    EXPECT_EQ(reports.lines,
              (QStringList{"Error: The y values from 5e-324 to 2.5e-323 lie too close together for 25 bins of equal "
                           "width; choose fewer bins.",
                           "Error: The y values from 5e-324 to 2.5e-323 lie too close together for 3 bins of equal "
                           "width; choose fewer bins."}));
    prompts->answerInt(2);
    p->plothist();
    ASSERT_EQ(results.made.size(), 1u);
    EXPECT_EQ(xsOf(*results.last()->curve(0)), (V{1e-323, 2e-323}));
    EXPECT_EQ(ysOf(*results.last()->curve(0)), (V{2, 3}));
}

// 1e15 + k / 8 (k = 0 .. 63): in 25 bins the edges, rounded to eighths,
// leave centres up to 0.4 of a width from where the range puts them, so the
// histogram is refused with the reason; in 8 bins the counts are those of a
// plain loop over the edges.
TEST(HistogramPlots, CentresTheDoublesCannotPlaceAreRefused)
{
    kro::test::ScriptedPrompts prompts;
    auto p = makePlot();
    p->setCurveData(0, sampledCurve(64, [](int i) { return 1e15 + i / 8.0; }), true);
    ResultPlots results(*p);
    Reports reports(*p);
    prompts->answerInt(25);
    p->plothist();
    EXPECT_TRUE(results.made.empty());
    EXPECT_EQ(reports.lines, (QStringList{"Error: The y values from 1e+15 to 1000000000000007.9 lie too close together "
                                          "for 25 bins of equal width; choose fewer bins."}));
    prompts->answerInt(8);
    p->plothist();
    ASSERT_EQ(results.made.size(), 1u);
    EXPECT_EQ(ysOf(*results.last()->curve(0)), (V{8, 8, 8, 8, 7, 8, 8, 9}));
}

namespace {

// Histogram pictures: the source curves' y values, the bin count asked
// for and the bins made, and the outer edges of the bins the bars must fill.
struct HistogramPicture {
    const char* name;
    std::vector<V> curves;
    int asked, bins;
    double lo, hi;
};

void PrintTo(const HistogramPicture& c, std::ostream* os) { *os << c.name; }

QRgb rgbOf(const CurveData& c) { return QRgb(c.attributes.lineColor.rgb()) & 0xFFFFFF; }

class HistogramBars : public ::testing::TestWithParam<HistogramPicture> {};

} // namespace

TEST_P(HistogramBars, SpanTheirBinsAndTouch)
{
    const HistogramPicture& c = GetParam();
    kro::test::ScriptedPrompts prompts;
    auto p = makePlot();
    for (std::size_t k = 0; k < c.curves.size(); ++k)
        p->setCurveData(int(k), sampledCurve(int(c.curves[k].size()), [&](int i) { return c.curves[k][std::size_t(i)]; }),
                        false);
    ResultPlots results(*p);
    prompts->answerInt(c.asked);
    p->plothist();
    ASSERT_EQ(results.made.size(), 1u);
    Plotter& r = *results.last();
    ASSERT_EQ(r.curve(0)->pointCount(), std::size_t(c.bins));
    r.resize(600, 400);
    r.show();
    QApplication::processEvents();
    r.rescale();
    const QImage img = image(r);

    const int n = int(c.curves.size());
    std::vector<QRgb> colours;
    for (int k = 0; k < n; ++k)
        colours.push_back(rgbOf(*r.curve(k)));
    auto curveAt = [&](int x, int y) {
        const QRgb px = img.pixel(x, y) & 0xFFFFFF;
        for (int k = 0; k < n; ++k)
            if (px == colours[std::size_t(k)])
                return k;
        return -1;
    };

    // Every bin holds at least one value of every curve here: the row of a
    // count of 0.5 crosses every bar. It is filled, with no gap column,
    // from the lower edge of the first bin to the upper edge of the last,
    // and each curve fills its share of each bin.
    const int row = r.dataToPixel(0, 0.5).y();
    const int left = r.dataToPixel(c.lo, 0).x(), right = r.dataToPixel(c.hi, 0).x();
    ASSERT_TRUE(r.plotArea().contains(QPoint(left, row)) && r.plotArea().contains(QPoint(right, row)))
        << "the view holds the outer bin edges";
    EXPECT_EQ(curveAt(left - 2, row), -1);
    EXPECT_EQ(curveAt(right + 2, row), -1);
    for (int x = left + 1; x < right - 1; ++x)
        EXPECT_NE(curveAt(x, row), -1) << "gap at column " << x;
    const double width = (c.hi - c.lo) / c.bins;
    for (int b = 0; b < c.bins; ++b)
        for (int k = 0; k < n; ++k) {
            const double mid = c.lo + (b + (k + 0.5) / n) * width;
            const int x = r.dataToPixel(mid, 0).x();
            EXPECT_EQ(curveAt(x, row), k) << "bin " << b << ", share of curve " << k;
            // The bar reaches the bin's count.
            const double count = ysOf(*r.curve(k))[std::size_t(b)];
            const QRect bar = boundsOf(img, QRect(x, 0, 1, img.height()), colours[std::size_t(k)]);
            EXPECT_NEAR(bar.top(), r.dataToPixel(mid, count).y(), 1) << "bin " << b << ", curve " << k;
        }

    // Nothing is drawn outside the frame.
    const QRect inside = r.plotArea().adjusted(1, 1, -1, -1);
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(countColour(img, img.rect(), colours[std::size_t(k)]),
                  countColour(img, inside, colours[std::size_t(k)]))
            << "curve " << k;
}

// A constant curve makes one bin, [v - 0.5, v + 0.5] as numpy makes it.
INSTANTIATE_TEST_SUITE_P(
    Pictures, HistogramBars,
    ::testing::Values(HistogramPicture{"one curve", {{0, 0, 1, 1, 1, 2, 3, 3, 4, 4, 4, 4}}, 5, 5, 0, 4},
                      HistogramPicture{"two curves", {{0, 1, 2, 2, 3, 4}, {0, 0, 1, 2, 3, 3, 4}}, 4, 4, 0, 4},
                      HistogramPicture{"many narrow bins", {[] {
                                           V y;
                                           for (int i = 0; i < 400; ++i)
                                               y.push_back(i * 0.25);
                                           return y;
                                       }()},
                                       100, 100, 0, 99.75},
                      HistogramPicture{"constant curve", {{5, 5, 5}}, 25, 1, 4.5, 5.5}),
    [](const auto& info) { return kro::test::caseName(info.param.name); });
