// The plot's statistics table, phase unwrap, n-th differences and the
// time-interval / fractional-frequency conversions, through the plot: the
// labels they read, the prompts they ask, the reports and the undo copy.
#include <gtest/gtest.h>

#include <QFile>
#include <QSpinBox>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <numeric>
#include <string>

#include "analysis/curvetransforms.h"
#include "core/polyfit.h"
#include "core/statfunctions.h"
#include "platform/inputdialog.h"
#include "plot/plot_fixture.h"
#include "plot/plot_signals.h"
#include "support/addresslimit.h"
#include "support/niststrd.h"
#include "support/prompts.h"

using namespace plottest;

namespace {

std::vector<double> ys(const CurveData& c)
{
    std::vector<double> y;
    for (std::size_t i = 0; i < c.pointCount(); ++i)
        y.push_back(c.y(i));
    return y;
}

CurveData series(double x0, double dx, const std::vector<double>& y)
{
    CurveData c;
    for (std::size_t i = 0; i < y.size(); ++i)
        c.append(x0 + dx * double(i), y[i]);
    return c;
}

// The cells of the table line that starts with "| <first> ".
QStringList cellsOf(const QString& table, const QString& first)
{
    for (const QString& line : table.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("| ") + first + QLatin1Char(' '))) {
            QStringList cells = line.split(QLatin1Char('|'), Qt::SkipEmptyParts);
            for (QString& c : cells)
                c = c.trimmed();
            return cells;
        }
    return {};
}

} // namespace

TEST(PlotStatisticsTable, RowsUnitsAndValues)
{
    auto p = makePlot();
    // y = 1 + 2x + 0.5x^2 over x 0..4 (MJD days), y in ns.
    std::vector<double> y;
    for (int x = 0; x < 5; ++x)
        y.push_back(1 + 2 * x + 0.5 * x * x);
    p->setCurveData(0, series(0, 1, y), false);
    p->setCurveData(1, series(10, 1, {4, 8}), true);
    p->xLabel(QStringLiteral("MJD"), SET);
    p->yLabel(QStringLiteral("ns"), SET);
    Reports reports(*p);
    p->showStatistics();
    ASSERT_EQ(reports.lines.size(), 1);
    const QString table = reports.lines.first();
    EXPECT_TRUE(table.contains(QStringLiteral("| Rate (seconds/second) ")));
    EXPECT_TRUE(table.contains(QStringLiteral("| Drift (seconds/second^2) ")));

    const QStringList all = cellsOf(table, QStringLiteral("All 2"));
    ASSERT_EQ(all.size(), 12);
    EXPECT_EQ(all[1], QStringLiteral("0.00000"));
    EXPECT_EQ(all[2], QStringLiteral("11.00000"));
    EXPECT_EQ(all[9], QStringLiteral("N/A"));
    EXPECT_EQ(all[11], QStringLiteral("7"));

    // C1: mean 8, slope of y on x (least squares) 40/10, drift twice 0.5.
    const QStringList c1 = cellsOf(table, QStringLiteral("1"));
    ASSERT_EQ(c1.size(), 12);
    EXPECT_EQ(c1[3], QStringLiteral("1.0000"));
    EXPECT_EQ(c1[4], QStringLiteral("17.0000"));
    EXPECT_EQ(c1[5], QStringLiteral("8.0000"));
    // y = 1, 3.5, 7, 11.5, 17: median 7, peak to peak 16, sample deviation
    // sqrt(163.5 / 4) = 6.393355...: six significant digits.
    EXPECT_EQ(c1[6], QStringLiteral("7.0000"));
    EXPECT_EQ(c1[7], QStringLiteral("16.0000"));
    EXPECT_EQ(c1[8], QStringLiteral("6.39336"));
    // All seven values: 1, 3.5, 4, 7, 8, 11.5, 17.
    EXPECT_EQ(all[6], QStringLiteral("7.0000"));
    EXPECT_EQ(all[7], QStringLiteral("16.0000"));
    // Rate 4e-9/86400 = 4.629629...e-14 and drift 1e-9/86400^2 =
    // 1.339591...e-19, to six significant digits.
    EXPECT_EQ(c1[9], QStringLiteral("4.62963e-14"));
    EXPECT_EQ(c1[10], QStringLiteral("1.33959e-19"));

    // One curve: its row alone.
    p->removeCurve(1);
    reports.clear();
    p->showStatistics();
    EXPECT_TRUE(cellsOf(reports.lines.first(), QStringLiteral("All 1")).isEmpty());
    EXPECT_EQ(cellsOf(reports.lines.first(), QStringLiteral("1")).size(), 12);
}

// The table of a plot whose curve took most of the memory there is (a
// limit of the address space, as ulimit -v sets it): the median's copy of
// the values does not fit, and the command says so in the words every
// command that runs out of memory says it, not the library's name of the
// failure (nor a table with its median left out). Run in a child process,
// which the limit leaves to itself.
TEST(StatisticsTable, WithoutMemoryForItTheTableSaysSoAsEveryCommandDoes)
{
#ifdef KRO_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitizer maps more address space than any limit leaves";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto p = makePlot();
            // 4 Mi points: a copy of their values takes 32 MB.
            CurveData c;
            for (int i = 0; i < (1 << 22); ++i)
                c.append(double(i), double(i % 1000));
            p->setCurveData(0, std::move(c), false);
            Reports reports(*p);
            if (!kro::test::limitAddressSpace(rlim_t(16) << 20)) {
                std::fprintf(stderr, "no limit could be set\n");
                std::_Exit(2);
            }
            p->showStatistics();
            const QString said = reports.lines.join(QLatin1Char('\n'));
            std::fprintf(stderr, "said: %s\n", qPrintable(said));
            std::_Exit(said == QStringLiteral("Error: There is not enough memory to carry out the command.") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "said: Error: There is not enough memory to carry out the command.");
#endif
}

namespace {

// A cell holds its value to the digits it shows: it reads back as the value,
// or it lies within half a unit of its last digit of it, a general-notation
// text that drops trailing zeros counting as six digits.
::testing::AssertionResult holds(const QString& cell, double value)
{
    bool ok = false;
    const double back = cell.toDouble(&ok);
    if (!ok)
        return ::testing::AssertionFailure() << cell.toStdString() << " is no number";
    if (back == value)
        return ::testing::AssertionSuccess();
    const QString mantissa = cell.section(QLatin1Char('e'), 0, 0);
    const int exponent = cell.contains(QLatin1Char('e')) ? cell.section(QLatin1Char('e'), 1).toInt() : 0;
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    const qsizetype decimals = point < 0 ? 0 : mantissa.size() - point - 1;
    double unit = std::pow(10.0, double(exponent - decimals));
    unit = std::min(unit, std::pow(10.0, std::floor(std::log10(std::fabs(back))) - 5));
    if (std::fabs(back - value) <= unit / 2 * (1 + 1e-12))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << cell.toStdString() << " does not show " << std::setprecision(17) << value;
}

// The table of a plot with these curves, its labels x and y (no time units).
QString tableOf(const std::vector<CurveData>& curves)
{
    auto p = makePlot();
    for (std::size_t i = 0; i < curves.size(); ++i)
        p->setCurveData(int(i), curves[i], false);
    p->xLabel(QStringLiteral("x"), SET);
    p->yLabel(QStringLiteral("y"), SET);
    Reports reports(*p);
    p->showStatistics();
    return reports.lines.isEmpty() ? QString() : reports.lines.first();
}

CurveData points(const std::vector<std::pair<double, double>>& xy)
{
    CurveData c;
    for (const auto& [x, y] : xy)
        c.append(x, y);
    return c;
}

} // namespace

// The certified values of NIST's NumAcc1-4 read back from the table's text
// (Min, Max, Mean, Median, Pk-Pk, Stdev); NumAcc1's whole numbers in full.
TEST(PlotStatisticsTable, NistSetsReadBackFromTheText)
{
    const QString table = tableOf({series(1, 1, {10000001, 10000003, 10000002}), kro::test::numAcc("1"), kro::test::numAcc("1000000"),
                                   kro::test::numAcc("10000000")});
    const QStringList one = cellsOf(table, QStringLiteral("1"));
    EXPECT_EQ(one.mid(3, 6), (QStringList{"10000001", "10000003", "10000002", "10000002", "2", "1"}));
    const struct {
        const char* curve;
        double base;
    } sets[] = {{"2", 1}, {"3", 1000000}, {"4", 10000000}};
    for (const auto& set : sets) {
        const QStringList c = cellsOf(table, QString::fromLatin1(set.curve));
        ASSERT_EQ(c.size(), 12) << set.curve;
        const double b = set.base;
        const double certified[] = {b + 0.1, b + 0.3, b + 0.2, b + 0.2, 0.2, 0.1};
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(holds(c[3 + k], certified[k])) << "C" << set.curve << " cell " << 3 + k;
        EXPECT_EQ(c[11], QStringLiteral("1001"));
    }
    EXPECT_EQ(cellsOf(table, QStringLiteral("All 4"))[11], QStringLiteral("3006"));
}

// Real files: small values near 0.0084 and trading volumes. Expected values
// are the exact ones of the data (Python's fractions); the extremes, the
// median and the peak-to-peak of whole numbers in full.
TEST(PlotStatisticsTable, SmallValuesAndLargeWholeNumbers)
{
    const QString small =
        tableOf({points({{1, 0.0083973}, {2, 0.0087061}, {3, 0.0091}, {4, -0.0291948}})});
    const QStringList s = cellsOf(small, QStringLiteral("1"));
    ASSERT_EQ(s.size(), 12);
    EXPECT_EQ(s.mid(3, 5), (QStringList{"-0.0291948", "0.0091", "-0.00074785", "0.0085517", "0.0382948"}));
    EXPECT_TRUE(holds(s[8], 0.018966813588036693));
    // Least-squares line and parabola through the four points.
    EXPECT_TRUE(holds(s[9], -0.01123824));
    EXPECT_TRUE(holds(s[10], -0.0193018));

    const QString large = tableOf({points({{1, 27607900}, {2, 109437800}, {3, 52658300}})});
    const QStringList l = cellsOf(large, QStringLiteral("1"));
    ASSERT_EQ(l.size(), 12);
    EXPECT_EQ(l.mid(3, 5), (QStringList{"27607900", "109437800", "63234666.6667", "52658300", "81829900"}));
    EXPECT_TRUE(holds(l[8], 41927649.378463054));
    EXPECT_EQ(l[9], QStringLiteral("12525200"));
    EXPECT_EQ(l[10], QStringLiteral("-138609400"));
}

// Clock readings far from zero: 1000 values 1e15 + k / 8, whose mean
// rounded to a double is 1/16 off the exact one. The deviation is the
// exact one (Python's fractions: 36.10242951196867), where one about the
// rounded mean shows 36.1025.
TEST(PlotStatisticsTable, DeviationOfDataFarFromZero)
{
    CurveData c;
    for (int k = 0; k < 1000; ++k)
        c.append(k, 1e15 + k / 8.0);
    const QStringList cells = cellsOf(tableOf({c}), QStringLiteral("1"));
    ASSERT_EQ(cells.size(), 12);
    EXPECT_TRUE(holds(cells[8], 36.10242951196867)) << cells[8].toStdString();
}

// The Mean cell far from zero shows the digits of its double and no more:
// -3000000000001, -2999999999999 and -2999999999999.9824 (Python's
// fractions) have the exact mean -2999999999999.994123..., whose double is
// -2999999999999.994140625; the cell reads -2999999999999.99414 (the
// double's own digits), as "%.18g" writes it in Python, and the same data
// of the other sign 2999999999999.9941.
TEST(PlotStatisticsTable, TheMeanShowsTheDigitsItsDoubleHolds)
{
    for (const double sign : {-1.0, 1.0}) {
        const QStringList cells = cellsOf(
            tableOf({points({{0, sign * 3000000000001.0}, {1, sign * 2999999999999.0}, {2, sign * 2999999999999.9824}})}),
            QStringLiteral("1"));
        ASSERT_EQ(cells.size(), 12);
        EXPECT_EQ(cells[5].toStdString(), sign < 0 ? "-2999999999999.99414" : "2999999999999.9941");
        EXPECT_EQ(cells[5].toDouble(), sign * 2999999999999.994140625);
    }
}

// NIST's Norris (a line) and Pontius (a parabola): the certified slope and
// twice the certified x^2 coefficient in the Rate and Drift cells.
TEST(PlotStatisticsTable, RateAndDriftOfTheNistFits)
{
    CurveData line;
    for (const auto& xy : kro::test::kNorris)
        line.append(xy[0], xy[1]);
    EXPECT_TRUE(holds(cellsOf(tableOf({line}), QStringLiteral("1"))[9], 1.00211681802045));

    CurveData parabola;
    for (int i = 0; i < 40; ++i)
        parabola.append(kro::test::pontiusLoad(i), kro::test::kPontiusDeflection[i]);
    EXPECT_TRUE(holds(cellsOf(tableOf({parabola}), QStringLiteral("1"))[10], 2 * -0.316081871345029e-14));
}

// Rate and Drift from the scaled fit of "poly1" and "poly2": x near 1e200
// (exact least squares, Python's fractions: rate 2.975e-200, drift
// -1.07e-401, below the doubles) and a constant (both exactly 0).
TEST(PlotStatisticsTable, RateAndDriftAtTheEndsOfTheDoubles)
{
    const QStringList far = cellsOf(
        tableOf({points({{1e200, 5}, {2e200, 8.5}, {3e200, 11}, {4e200, 14.25}, {5e200, 17}})}), QStringLiteral("1"));
    ASSERT_EQ(far.size(), 12);
    EXPECT_EQ(far.mid(9, 2), (QStringList{"2.975e-200", "N/A"}));
    const QStringList flat =
        cellsOf(tableOf({points({{0, 3.3}, {1, 3.3}, {2, 3.3}, {3, 3.3}, {4, 3.3}})}), QStringLiteral("1"));
    ASSERT_EQ(flat.size(), 12);
    EXPECT_EQ(flat.mid(9, 2), (QStringList{"0", "0"}));
}

// A value made infinite by "mul 2.5" is in every cell as numpy counts it:
// np.min, np.max, np.mean, np.median, np.ptp and np.std(ddof=1) of
// [inf, 5, 2.5] are 2.5, inf, inf, 5, inf, nan, wherever the inf stands;
// of [-5, -inf, -2.5] np.min is -inf and np.ptp inf. An infinite x is the
// first or last x.
TEST(PlotStatisticsTable, InfiniteValuesCountInEveryCell)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        const char* command;
        QStringList cells; // Start, Stop, Min, Max, Mean, Median, Pk-Pk, Stdev
    };
    const Case cases[] = {
        {"inf first", {{0, 1e308}, {1, 2}, {2, 1}}, "mul 2.5",
         {"0.00000", "2.00000", "2.5", "inf", "inf", "5", "inf", "nan"}},
        {"inf between", {{0, 2}, {1, 1e308}, {2, 1}}, "mul 2.5",
         {"0.00000", "2.00000", "2.5", "inf", "inf", "5", "inf", "nan"}},
        {"-inf", {{0, 2}, {1, 1e308}, {2, 1}}, "mul -2.5",
         {"0.00000", "2.00000", "-inf", "-2.5", "-inf", "-5", "inf", "nan"}},
        {"infinite x", {{1, 3}, {1e308, 4}, {2, 5}}, "mulx 2.5",
         {"2.50000", "inf", "3.0000", "5.0000", "4.0000", "4.0000", "2.0000", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot();
        p->setCurveData(0, points(c.points), true);
        Reports reports(*p);
        p->arithmeticCommand(QString::fromLatin1(c.command));
        ASSERT_EQ(reports.lines, QStringList{QStringLiteral("Warning (arithmetic): 1 value(s) of C1 are too large for a number.")});
        reports.clear();
        p->showStatistics();
        ASSERT_EQ(reports.lines.size(), 1);
        const QStringList cells = cellsOf(reports.lines.first(), QStringLiteral("1"));
        ASSERT_EQ(cells.size(), 12) << reports.lines.first().toStdString();
        EXPECT_EQ(cells.mid(1, 8), c.cells) << cells.join(QLatin1Char(' ')).toStdString();
    }
}

// Values that are no number: the order statistics leave them out, as
// numpy's nanmin, nanmax, nanmedian and nanmax - nanmin do for [1, nan, 4]
// (1, 4, 2.5, 3); np.mean and np.std(ddof=1) give nan, and the table says
// which curve holds what. The median function takes the same rule.
TEST(PlotStatisticsTable, ValuesThatAreNoNumberAreSaid)
{
    const double nan = std::nan("");
    const QString table = tableOf({points({{0, 1}, {1, nan}, {2, 4}}), points({{0, 1}, {1, 2}}),
                                   points({{0, 2}, {1, HUGE_VAL}, {2, nan}})});
    const QStringList one = cellsOf(table, QStringLiteral("1"));
    ASSERT_EQ(one.size(), 12) << table.toStdString();
    EXPECT_EQ(one.mid(3, 6), (QStringList{"1", "4", "nan", "2.5", "3", "nan"})) << table.toStdString();
    const QStringList note = {
        "Note: curve 1 holds 1 value that is no number (NaN); curve 3 holds 1 value that is no number (NaN)",
        "and 1 infinite value. Min, Max, Pk-Pk and Median leave values that are no number out; Mean and Stdev",
        "take every value, so a curve holding one gives nan there. Infinite values count in every cell but",
        "Rate and Drift: Stdev (and the Mean of both signs of infinity) gives nan. Rate and Drift fit the",
        "points whose x and y are finite, as poly1 and poly2 do; they left out 1 point of curve 1, 2 points",
        "of curve 3."};
    EXPECT_TRUE(table.endsWith(QStringLiteral("+\n") + note.join(QLatin1Char('\n')) + QStringLiteral("\n\n")))
        << table.toStdString();
    // Finite values: no note.
    EXPECT_TRUE(tableOf({points({{0, 1}, {1, 2}})}).endsWith(QStringLiteral("+\n\n")));

    auto p = makePlot();
    p->setCurveData(0, points({{0, 1}, {1, nan}, {2, 4}}), true);
    EXPECT_EQ(p->aggregateStatistic(StatisticFunction::MEDIAN, 1, IdArray{1, 0}), 2.5);
}

// Rate and Drift are the fits poly1 and poly2 make: of the points whose x
// and y are finite (numpy.polyfit of (0, 1.5), (1, 2), (3, 5.25), (4, 6),
// (7, 10) gives 5/4 x + 6/5 and 1/96 x^2 + ..., the drift twice that), and
// the note says how many points each curve's fits left out, an infinite x
// too (before, a curve holding one showed N/A with no word for the x).
TEST(PlotStatisticsTable, RateAndDriftFitTheFinitePointsAndSayWhatTheyLeftOut)
{
    const double nan = std::nan("");
    const QString table = tableOf({points({{0, 1.5}, {1, 2}, {2, nan}, {3, 5.25}, {4, 6}, {5, HUGE_VAL},
                                           {HUGE_VAL, 9.5}, {7, 10}}),
                                   points({{0, 1}, {HUGE_VAL, 2}, {2, 3}})});
    const QStringList one = cellsOf(table, QStringLiteral("1"));
    ASSERT_EQ(one.size(), 12) << table.toStdString();
    EXPECT_EQ(one[9], QStringLiteral("1.25")) << table.toStdString();
    EXPECT_EQ(one[10], QStringLiteral("0.0208333")) << table.toStdString();
    const QStringList two = cellsOf(table, QStringLiteral("2"));
    ASSERT_EQ(two.size(), 12) << table.toStdString();
    EXPECT_EQ(two[9], QStringLiteral("1")) << table.toStdString();
    EXPECT_EQ(two[10], QStringLiteral("N/A")) << "two points fit no parabola";
    QString note = table.mid(table.lastIndexOf(QStringLiteral("+\n")) + 2).simplified();
    EXPECT_TRUE(note.endsWith(QStringLiteral("Rate and Drift fit the points whose x and y are finite, as poly1 and "
                                             "poly2 do; they left out 3 points of curve 1, 1 point of curve 2.")))
        << note.toStdString();
}

// A curve of infinite values only gets the sentence on infinite values and
// not the one on values that are no number, and a curve of NaN only the
// other way round.
TEST(PlotStatisticsTable, TheNoteSpeaksOfTheKindsTheCurvesHold)
{
    const double nan = std::nan("");
    const QString nanSentence = QStringLiteral("leave values that are no number out");
    const QString infSentence = QStringLiteral("Infinite values count in every cell but Rate and Drift");
    struct Case {
        const char* name;
        CurveData curve;
        bool nanSaid, infSaid;
    } cases[] = {
        {"infinite values only", points({{0, HUGE_VAL}, {1, -HUGE_VAL}}), false, true},
        {"values that are no number only", points({{0, nan}, {1, nan}}), true, false},
    };
    for (const Case& c : cases) {
        QString note = tableOf({c.curve});
        note = note.mid(note.lastIndexOf(QStringLiteral("+\n")) + 2).replace(QLatin1Char('\n'), QLatin1Char(' '));
        EXPECT_TRUE(note.startsWith(QStringLiteral("Note: curve 1 holds 2 "))) << c.name << ": " << note.toStdString();
        EXPECT_EQ(note.contains(nanSentence), c.nanSaid) << c.name << ": " << note.toStdString();
        EXPECT_EQ(note.contains(infSentence), c.infSaid) << c.name << ": " << note.toStdString();
    }
}

// A curve holding +-1e308 beside one with decimals: the all-curves row's
// mean is small, so its cells are in fixed notation, but values with more
// whole digits than a double holds show as the curve's own row shows them
// ("-1e+308"), and no line of the table grows past a screen's width.
TEST(PlotStatisticsTable, HugeValuesBesideDecimalsStayReadable)
{
    const QString table = tableOf({points({{0, -1e308}, {1, 1e308}, {2, 0.5}}),
                                   points({{0.5, 1.25}, {1.5, 2.5}, {2.5, 3.75}})});
    const QStringList all = cellsOf(table, QStringLiteral("All 2"));
    ASSERT_EQ(all.size(), 12) << table.toStdString();
    EXPECT_EQ(all.mid(3, 5), (QStringList{"-1e+308", "1e+308", "1.33333", "1.8750", "inf"}))
        << all.join(QLatin1Char(' ')).toStdString();
    const QStringList one = cellsOf(table, QStringLiteral("1"));
    ASSERT_EQ(one.size(), 12);
    EXPECT_EQ(one.mid(3, 2), (QStringList{"-1e+308", "1e+308"}));
    for (const QString& line : table.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 160) << line.toStdString();

    // x values so large or small show the same way in Start and Stop.
    const QString wide = tableOf({points({{-1e300, 1}, {1e300, 2}}), points({{0, 1.5}, {1, 2.5}})});
    EXPECT_EQ(cellsOf(wide, QStringLiteral("All 2")).mid(1, 2), (QStringList{"-1e+300", "1e+300"}));
}

TEST(PlotStatisticsTable, EmptyPlotShowsNotAvailable)
{
    QStringList expected = {QStringLiteral("All 0")};
    for (int k = 0; k < 10; ++k)
        expected << QStringLiteral("N/A");
    expected << QStringLiteral("0");
    EXPECT_EQ(cellsOf(tableOf({}), QStringLiteral("All 0")), expected);
    // An empty curve beside one with points.
    const QString table = tableOf({CurveData(), series(0, 1, {1, 2})});
    EXPECT_EQ(cellsOf(table, QStringLiteral("1")).mid(1, 10), expected.mid(1, 10));
    EXPECT_EQ(cellsOf(table, QStringLiteral("2"))[5], QStringLiteral("1.5000"));
}

TEST(PlotUnwrap, GivenRecognisedAndAsked)
{
    auto p = makePlot();
    p->setCurveData(0, series(0, 1, {10, 40, 70, 5, 35}), false);
    // Range 6.28: the 2 pi rollover, threshold 3.14; only the drop from 3.1
    // to -3.1 counts.
    p->setCurveData(1, series(0, 1, {0, 3.1, -3.1, -3.18}), true);
    const CurveMap before = p->curves();
    p->unwrap(100, IdArray{1, 0});
    EXPECT_EQ(ys(p->curves().at(0)), (std::vector<double>{10, 40, 70, 105, 135}));
    p->unwrap(0, IdArray{1, 1});
    EXPECT_EQ(ys(p->curves().at(1)), (std::vector<double>{0, 3.1, -3.1 + 6.28318530717958, -3.18 + 6.28318530717958}));
    p->undo();
    EXPECT_EQ(p->curves().at(1), before.at(1));

    // Another range asks for the signal frequency; the y label gives its unit.
    p->setCurveData(2, series(0, 1, {0, 30, 60, 90, 20}), false);
    p->yLabel(QStringLiteral("ns"), SET);
    kro::test::ScriptedPrompts prompts;
    prompts->answerDialog([](QDialog* d) {
        // 10 MHz: the rollover is 100 ns.
        static_cast<InputDialog*>(d)->lineEdit()->setText(QStringLiteral("10000000"));
        return int(QDialog::Accepted);
    });
    p->unwrap(0, IdArray{1, 2});
    EXPECT_NEAR(ys(p->curves().at(2))[4], 120, 1e-12);
    EXPECT_EQ(ys(p->curves().at(2))[3], 90);
}

TEST(PlotNthDifference, OrderAskedOrGiven)
{
    auto p = makePlot();
    p->setCurveData(0, series(0, 1, {1, 4, 9, 16, 25}), true);
    Reports reports(*p);
    p->ndiff(2, IdArray{1, 0});
    EXPECT_EQ(p->curves().at(0).values.vec(), (std::vector<double>{0, 2, 1, 2, 2, 2}));
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, QStringLiteral("Curve C1 replaced by its 2nd-order difference.\n")));
    p->undo();

    kro::test::ScriptedPrompts prompts;
    prompts->answerDialog([](QDialog* d) {
        static_cast<InputDialog*>(d)->spinBox()->setValue(1);
        return int(QDialog::Accepted);
    });
    p->ndiff();
    EXPECT_EQ(ys(p->curves().at(0)), (std::vector<double>{3, 5, 7, 9}));

    // Cancelled: nothing, not even an undo point.
    reports.clear();
    prompts->answerDialog(int(QDialog::Rejected));
    p->ndiff();
    EXPECT_EQ(reports.texts(), QStringList{QStringLiteral("ndiff canceled.")});
    p->undo();
    EXPECT_EQ(ys(p->curves().at(0)), (std::vector<double>{1, 4, 9, 16, 25}));

    // Orders the prompt cannot give, or whose coefficients overflow a
    // double, are refused and change nothing.
    for (int order : {0, -2, transforms::kMaxDifferenceOrder + 1}) {
        reports.clear();
        p->ndiff(order, IdArray{1, 0});
        EXPECT_TRUE(reports.lines.filter(QStringLiteral("Error: The difference order must be between 1 and")).size() == 1)
            << order;
        EXPECT_EQ(ys(p->curves().at(0)), (std::vector<double>{1, 4, 9, 16, 25})) << order;
    }
}

// The n-th difference by its definition: n rounds of first differences.
std::vector<double> repeatedDifferences(std::vector<double> y, int n)
{
    for (int round = 0; round < n && !y.empty(); ++round) {
        for (std::size_t i = 0; i + 1 < y.size(); ++i)
            y[i] = y[i + 1] - y[i];
        y.pop_back();
    }
    return y;
}

// Operations that would leave a curve without points: each leaves it as it
// was, says why in one line and reports nothing as done; one point more
// than they need and they work.
TEST(PlotEmptyingOperations, TheCurveStaysAndOneLineSaysWhy)
{
    struct Case {
        const char* name;
        std::size_t points;
        std::function<void(Plotter&)> run;
        QString refusal; // empty: the operation works
    };
    const auto diff = [](int order) { return [order](Plotter& p) { p.ndiff(order, IdArray{1, 0}); }; };
    const Case cases[] = {
        {"diff200 on 101 points", 101, diff(200),
         "Error: C1 has 101 point(s); its 200th-order difference needs at least 201. C1 was left as it is."},
        {"diff101 on 101 points", 101, diff(101),
         "Error: C1 has 101 point(s); its 101st-order difference needs at least 102. C1 was left as it is."},
        {"diff100 on 101 points", 101, diff(100), {}},
        {"diff1 on 1 point", 1, diff(1),
         "Error: C1 has 1 point(s); its 1st-order difference needs at least 2. C1 was left as it is."},
        {"diff3 on 4 points", 4, diff(3), {}},
        {"time interval of 1 point to frequency", 1, [](Plotter& p) { p.timeintToFracfreq(IdArray{1, 0}); },
         "Error: C1 has 1 point(s); its 1st-order difference needs at least 2. C1 was left as it is."},
        {"derivative of 2 points", 2, [](Plotter& p) { p.differentiate(IdArray{1, 0}); },
         "Error: C1 has 2 point(s); its derivative needs at least 3. C1 was left as it is."},
        {"integral of 1 point", 1, [](Plotter& p) { p.integrate(IdArray{1, 0}); },
         "Error: C1 has 1 point(s); its integral needs at least 2. C1 was left as it is."},
        {"smoothing by 6 of 11 points", 11, [](Plotter& p) { p.smoothData(6, IdArray{1, 0}, false); },
         "Error: C1 has 11 point(s); smoothing by 6 points needs at least 12. C1 was left as it is."},
        {"smoothing by 6 of 12 points", 12, [](Plotter& p) { p.smoothData(6, IdArray{1, 0}, false); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = makePlot();
        std::vector<double> y(c.points);
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] = std::pow(double(i), 3) - 2.0 * double(i);
        p->setCurveData(0, series(0, 1, y), true);
        const CurveMap before = p->curves();
        Reports reports(*p);
        c.run(*p);
        EXPECT_EQ(reports.count(ZEVOVE::ERROR), 0) << reports.texts().join("|").toStdString();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(reports.lines.isEmpty()) << reports.lines.join("|").toStdString();
            EXPECT_GT(p->curves().at(0).pointCount(), 0u);
            continue;
        }
        EXPECT_EQ(reports.lines, QStringList{c.refusal});
        EXPECT_FALSE(reports.texts().join("|").contains("replaced"));
        EXPECT_EQ(p->curves(), before);
    }

    // Beside a curve the order fits, the short one stays and the long one is
    // differenced as the definition says.
    auto p = makePlot();
    std::vector<double> squares(101);
    for (std::size_t i = 0; i < squares.size(); ++i)
        squares[i] = double(i * i) + 0.5 * double(i % 7);
    p->setCurveData(0, series(0, 1, squares), false);
    p->setCurveData(1, series(0, 1, {1, 4, 9, 16, 25}), true);
    const CurveData shortOne = p->curves().at(1);
    Reports reports(*p);
    p->ndiff(5, IdArray::all());
    EXPECT_EQ(p->curves().at(1), shortOne) << "exactly the order: nothing would be left";
    EXPECT_EQ(ys(p->curves().at(0)), repeatedDifferences(squares, 5));
    EXPECT_EQ(reports.lines, QStringList{"Error: C2 has 5 point(s); its 5th-order difference needs at least 6. C2 was "
                                         "left as it is."});
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, "Curve C1 replaced by its 5th-order difference.\n"));
}

TEST(PlotTimeConversion, RoundTripAndLabels)
{
    auto p = makePlot();
    // Time interval in ns every 2 s, x label not a unit word.
    const std::vector<double> ti = {5, 7, 4, 10, 12, 11};
    p->setCurveData(0, series(0, 2, ti), true);
    p->yLabel(QStringLiteral("ns"), SET);
    p->timeintToFracfreq(IdArray{1, 0});
    ASSERT_EQ(p->curves().at(0).pointCount(), ti.size() - 1);
    for (std::size_t i = 0; i + 1 < ti.size(); ++i)
        EXPECT_NEAR(p->curves().at(0).y(i), (ti[i + 1] - ti[i]) * 1e-9 / 2, 1e-24);
    EXPECT_EQ(p->yLabel(), QStringLiteral("Fractional Frequency"));

    p->fracFreqToTimeInt(IdArray{1, 0});
    EXPECT_EQ(p->yLabel(), QStringLiteral("Seconds"));
    for (std::size_t i = 0; i + 1 < ti.size(); ++i)
        EXPECT_NEAR(p->curves().at(0).y(i), (ti[i] - ti[0]) * 1e-9, 1e-21) << i;
    // The conversion back took its own undo copy, with the label it replaced.
    p->undo();
    EXPECT_EQ(p->yLabel(), QStringLiteral("Fractional Frequency"));
    EXPECT_NEAR(p->curves().at(0).y(0), (ti[1] - ti[0]) * 1e-9 / 2, 1e-24);
}

TEST(PlotTimeConversion, UndoRestoresTheLabelWithTheData)
{
    // Time interval in ns every second: the fractional frequency is the
    // difference times 1e-9; undone, the label reads ns again, so a second
    // conversion reads the unit again (not 1: -0.2556 instead of -2.556e-10).
    auto p = makePlot();
    const std::vector<double> ti = {10, 9.7444, 9.5};
    p->setCurveData(0, series(0, 1, ti), true);
    p->yLabel(QStringLiteral("ns"), SET);
    const CurveMap before = p->curves();
    for (int round = 0; round < 2; ++round) {
        p->timeintToFracfreq(IdArray{1, 0});
        ASSERT_EQ(p->curves().at(0).pointCount(), 2u);
        EXPECT_NEAR(p->curves().at(0).y(0), (9.7444 - 10) * 1e-9, 1e-22) << round;
        EXPECT_EQ(p->yLabel(), QStringLiteral("Fractional Frequency"));
        p->undo();
        EXPECT_EQ(p->yLabel(), QStringLiteral("ns")) << round;
        EXPECT_EQ(p->curves(), before);
    }
    // A label set after an ordinary operation is not touched by its undo.
    p->ndiff(1, IdArray{1, 0});
    p->yLabel(QStringLiteral("mine"), SET);
    p->undo();
    EXPECT_EQ(p->yLabel(), QStringLiteral("mine"));
}

TEST(PlotTimeConversion, DatesCountInDays)
{
    // MJD x values with a label that does not say so: the question; Yes
    // counts a day as 86400 s.
    auto p = makePlot();
    p->setCurveData(0, series(58000, 0.5, {0, 1e-9, 3e-9}), true);
    p->xLabel(QStringLiteral("Time"), SET);
    kro::test::ScriptedPrompts prompts;
    prompts->answerMessage(QMessageBox::Yes);
    p->timeintToFracfreq(IdArray{1, 0});
    ASSERT_EQ(prompts->asked().size(), 1u);
    EXPECT_EQ(prompts->asked()[0].title, QStringLiteral("Convert from MJD"));
    EXPECT_NEAR(p->curves().at(0).y(0), 1e-9 / 43200, 1e-24);

    // A label that names MJD (not a unit word itself) asks nothing and counts days.
    auto q = makePlot();
    q->setCurveData(0, series(58000, 0.5, {0, 1e-9, 3e-9}), true);
    q->xLabel(QStringLiteral("Time (MJD)"), SET);
    q->timeintToFracfreq(IdArray{1, 0});
    EXPECT_NEAR(q->curves().at(0).y(1), 2e-9 / 43200, 1e-24);

    // A label that is itself the unit word days: Yes counts a day once, not twice.
    auto d = makePlot();
    d->setCurveData(0, series(58000, 0.5, {0, 1e-9, 3e-9}), true);
    d->xLabel(QStringLiteral("days"), SET);
    prompts->answerMessage(QMessageBox::Yes);
    d->timeintToFracfreq(IdArray{1, 0});
    EXPECT_NEAR(d->curves().at(0).y(0), 1e-9 / 43200, 1e-24);
    // Back to time interval with the same day count: the differences come back.
    prompts->answerMessage(QMessageBox::Yes);
    d->fracFreqToTimeInt(IdArray{1, 0});
    EXPECT_NEAR(d->curves().at(0).y(1), 1e-9, 1e-21);

    // Cancelling the curve choice converts nothing.
    auto r = makePlot();
    r->setCurveData(0, series(0, 1, {1, 2}), false);
    r->setCurveData(1, series(0, 1, {1, 2}), true);
    Reports reports(*r);
    prompts->answerDialog(int(QDialog::Rejected));
    r->fracFreqToTimeInt();
    EXPECT_TRUE(reports.has(ZEVOVE::INFO, QStringLiteral("Conversion canceled.")));
    EXPECT_EQ(ys(r->curves().at(0)), (std::vector<double>{1, 2}));
}
