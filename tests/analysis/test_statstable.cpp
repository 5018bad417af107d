// The statistics table as text: digits by the size of a value, the rate and
// drift units from the axis labels, fixed or general notation by the mean,
// and the column alignment.
#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <limits>

#include "analysis/statstable.h"

using namespace statstable;

TEST(StatsTable, PrecisionFromTheDigitsBeforeThePoint)
{
    // At least six; four more than the digits before the point; every digit
    // of a whole number up to 17 digits.
    const std::pair<double, int> cases[] = {
        {0.5, 6},       {5.25, 6},         {-0.25, 6},        {1234.5678, 8},
        {123456.789, 10}, {12, 6},         {1e20, 6},         {0.001, 6},
        {10000001, 8},  {109437800, 9},    {-109437800, 9},   {12345678901234567.0, 17},
    };
    for (const auto& [value, digits] : cases)
        EXPECT_EQ(statisticPrecision(value), digits) << value;
}

namespace {

Row rowOf(double min, double max, double mean, double median, double stdev, long long points = 3)
{
    Row r;
    r.curve = QStringLiteral("1");
    r.min = min;
    r.max = max;
    r.mean = mean;
    r.median = median;
    r.stdev = stdev;
    r.points = points;
    return r;
}

} // namespace

// Every value to at least six significant digits (or as it is, when fewer
// read back as the value), whole numbers in full, and Min, Max, Mean and
// Median told apart where they differ.
TEST(StatsTable, CellsShowTheirDigits)
{
    struct Case {
        const char* name;
        Row row;
        QStringList cells; // Min, Max, Mean, Median, Pk-Pk, Stdev
    };
    const Case cases[] = {
        {"NIST NumAcc1: whole numbers", rowOf(10000001, 10000003, 10000002, 10000002, 1),
         {"10000001", "10000003", "10000002", "10000002", "2", "1"}},
        {"a 10 MHz oscillator", rowOf(1e7, 10000000.1099, 10000000.05, 10000000.04, 0.04),
         {"10000000", "10000000.1099", "10000000.05", "10000000.04", "0.1099", "0.04"}},
        {"trading volumes", rowOf(27607900, 109437800, 63234666.666666664, 52658300, 41927649.37846305),
         {"27607900", "109437800", "63234666.6667", "52658300", "81829900", "41927649.3785"}},
        {"small values differing in the fifth digit",
         rowOf(0.0083973, 0.0084173, 0.0084073, 0.0084063, 8.16497e-6),
         {"0.0083973", "0.0084173", "0.0084073", "0.0084063", "2e-05", "8.16497e-06"}},
        {"fixed notation that shows six digits", rowOf(12.5, 31.25, 20.123456, 19.75, 2.5),
         {"12.5000", "31.2500", "20.1235", "19.7500", "18.7500", "2.5"}},
        {"fixed notation whose six digits end in zeros", rowOf(10, 11, 10.5000001, 10.25, 0.5),
         {"10.0000", "11.0000", "10.5000", "10.2500", "1.0000", "0.5"}},
        {"fixed notation that shows five", rowOf(1, 3, 2.3456789, 2, 1.2345678),
         {"1.0000", "3.0000", "2.34568", "2.0000", "2.0000", "1.23457"}},
        {"told apart in fixed notation", rowOf(12.3456781, 20, 15, 12.3456789, 1),
         {"12.345678", "20.0000", "15.0000", "12.345679", "7.65432", "1"}},
        {"told apart in the last digit", rowOf(1, 3, 2.0000000000000004, 2, 1),
         {"1.0000", "3.0000", "2.0000000000000004", "2", "2.0000", "1"}},
        {"told apart in general notation", rowOf(123456.78912, 123457, 123456.78913, 123456.78914, 1),
         {"123456.78912", "123457", "123456.78913", "123456.78914", "0.21088", "1"}},
        // Beside a small mean, values with more whole digits than a double
        // holds are written with an exponent, not as 309 digits.
        {"huge values beside a small mean", rowOf(-1e308, 1e308, 1.3333333333333333, 1.875, 1),
         {"-1e+308", "1e+308", "1.33333", "1.8750", "inf", "1"}},
        {"the last whole numbers in full", rowOf(-99999999999999984.0, 2, 1, 1.5, 1),
         {"-99999999999999984.0000", "2.0000", "1.0000", "1.5000", "99999999999999984.0000", "1"}},
        {"from 1e17 on with an exponent", rowOf(-1e17, 2, 1, 1.5, 1),
         {"-1e+17", "2.0000", "1.0000", "1.5000", "1e+17", "1"}},
    };
    for (const Case& c : cases) {
        const QStringList cells = formatRow(c.row);
        ASSERT_EQ(cells.size(), 12) << c.name;
        EXPECT_EQ(cells.mid(3, 6), c.cells) << c.name << ": " << cells.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(StatsTable, WhatCannotBeTakenIsNotAvailable)
{
    // No points: N/A throughout (the mean 0/0, the extremes 0).
    Row none = rowOf(0, 0, std::nan(""), std::nan(""), std::nan(""), 0);
    none.curve = QStringLiteral("All 0");
    QStringList expected = {QStringLiteral("All 0")};
    for (int k = 0; k < 10; ++k)
        expected << QStringLiteral("N/A");
    expected << QStringLiteral("0");
    EXPECT_EQ(formatRow(none), expected);

    // One point: no deviation; a rate or drift that is no number: none.
    Row one = rowOf(5, 5, 5, 5, std::nan(""), 1);
    one.rate = std::nan("");
    one.drift = std::numeric_limits<double>::infinity();
    const QStringList cells = formatRow(one);
    EXPECT_EQ(cells.mid(8, 3), (QStringList{"N/A", "N/A", "N/A"}));
    EXPECT_EQ(cells[5], QStringLiteral("5.0000"));

    // Start and Stop keep five decimals where those show the value.
    Row spans = rowOf(1, 2, 1.5, 1.5, 0.5);
    spans.start = 1e-7;
    spans.stop = 59000.5;
    EXPECT_EQ(formatRow(spans).mid(1, 2), (QStringList{"1e-07", "59000.50000"}));
}

TEST(StatsTable, UnitsFromTheLabels)
{
    const QString delta = QString::fromUtf8("\u03b4y/\u03b4x");
    struct Case {
        const char* x;
        const char* y;
        double sx, sy;
        QString rate, drift;
    };
    const Case cases[] = {
        {"MJD", "ns", 86400, 1e-9, QStringLiteral("seconds/second"), QStringLiteral("seconds/second^2")},
        {"Time", "Volts", 1, 1, delta, delta + QStringLiteral("^2")},
        {"Time", "Seconds", 1, 1, QString::fromUtf8("seconds/\u03b4x"), QString::fromUtf8("seconds/\u03b4x^2")},
        {"s", "V", 1, 1, QString::fromUtf8("\u03b4y/second"), QString::fromUtf8("\u03b4y/second^2")},
    };
    for (const Case& c : cases) {
        const Units u = rateUnits(QString::fromLatin1(c.x), QString::fromLatin1(c.y), c.sx, c.sy);
        EXPECT_EQ(u.rate, c.rate) << c.x << " " << c.y;
        EXPECT_EQ(u.drift, c.drift) << c.x << " " << c.y;
    }
}

TEST(StatsTable, NotationFollowsTheMean)
{
    Row r;
    r.curve = QStringLiteral("1");
    r.min = 1;
    r.max = 3;
    r.median = 2;
    r.stdev = 1.5;
    r.points = 3;
    r.mean = 0.001; // fixed
    QStringList c = formatRow(r);
    EXPECT_EQ(c[3], QStringLiteral("1.0000"));
    EXPECT_EQ(c[5], QStringLiteral("0.0010"));
    EXPECT_EQ(c[7], QStringLiteral("2.0000"));
    EXPECT_EQ(c[9], QStringLiteral("N/A"));
    r.mean = 100000; // general, six digits for whole numbers
    c = formatRow(r);
    EXPECT_EQ(c[3], QStringLiteral("1"));
    EXPECT_EQ(c[5], QStringLiteral("100000"));
    EXPECT_EQ(c[8], QStringLiteral("1.5"));
    r.mean = 123456.789;
    EXPECT_EQ(formatRow(r)[5], QStringLiteral("123456.789"));
}

TEST(StatsTable, ColumnsLineUp)
{
    Row all;
    all.curve = QStringLiteral("All 2");
    all.stop = 2;
    all.min = 1;
    all.max = 3;
    all.mean = 2;
    all.median = 2;
    all.stdev = 1;
    all.points = 3;
    Row one = all;
    one.curve = QStringLiteral("1");
    one.rate = 1;
    one.drift = 0;
    const Units u{QString::fromUtf8("\u03b4y/\u03b4x"), QString::fromUtf8("\u03b4y/\u03b4x^2")};
    const QString table = formatTable({all, one}, u);

    // Widths: the header + 2, or the widest value + 2.
    const int widths[] = {7, 9, 9, 8, 8, 8, 8, 8, 7, 14, 17, 8};
    QString separator;
    for (int w : widths)
        separator += QLatin1Char('+') + QString(w, QLatin1Char('-'));
    separator += QLatin1Char('+');
    auto cell = [&](int k, const QString& text) {
        return QStringLiteral("| ") + text + QString(widths[k] - text.size() - 1, QLatin1Char(' '));
    };
    const QStringList headers = {QStringLiteral("Curve"),  QStringLiteral("Start"), QStringLiteral("Stop"),
                                 QStringLiteral("Min"),    QStringLiteral("Max"),   QStringLiteral("Mean"),
                                 QStringLiteral("Median"), QStringLiteral("Pk-Pk"), QStringLiteral("Stdev"),
                                 QString::fromUtf8("Rate (\u03b4y/\u03b4x)"),
                                 QString::fromUtf8("Drift (\u03b4y/\u03b4x^2)"), QStringLiteral("Points")};
    QString header, rowAll, rowOne;
    const QStringList allCells = {QStringLiteral("All 2"), QStringLiteral("0.00000"), QStringLiteral("2.00000"),
                                  QStringLiteral("1.0000"), QStringLiteral("3.0000"), QStringLiteral("2.0000"),
                                  QStringLiteral("2.0000"), QStringLiteral("2.0000"), QStringLiteral("1"),
                                  QStringLiteral("N/A"), QStringLiteral("N/A"), QStringLiteral("3")};
    QStringList oneCells = allCells;
    oneCells[0] = QStringLiteral("1");
    oneCells[9] = QStringLiteral("1");
    oneCells[10] = QStringLiteral("0");
    for (int k = 0; k < 12; ++k) {
        header += cell(k, headers[k]);
        rowAll += cell(k, allCells[k]);
        rowOne += cell(k, oneCells[k]);
    }
    const QString expected = separator + "\n" + header + "|\n" + separator + "\n" + rowAll + "|\n" + rowOne + "|\n"
                             + separator + "\n\n";
    EXPECT_EQ(table, expected);
}

// The note under the table says which curves hold values that are no
// number or infinite, with the sentence on the cells for each kind a curve
// holds and not for the other, in lines of at most 100 characters broken
// between words (the Command Window does not wrap), each as full as the
// next word allows.
TEST(StatsTable, NoteOnValuesThatAreNoNumberOrInfinite)
{
    const QString nanSentence = QStringLiteral(
        "Min, Max, Pk-Pk and Median leave values that are no number out; Mean and Stdev take every value, so a "
        "curve holding one gives nan there.");
    const QString infSentence = QStringLiteral(
        "Infinite values count in every cell but Rate and Drift: Stdev (and the Mean of both signs of infinity) "
        "gives nan.");
    const QString fitSentence =
        QStringLiteral("Rate and Drift fit the points whose x and y are finite, as poly1 and poly2 do; they left out ");
    auto row = [](const char* curve, long long notNumbers, long long infinite, long long fitLeftOut = -1) {
        Row r;
        r.curve = QString::fromLatin1(curve);
        r.points = 10;
        r.notNumbers = notNumbers;
        r.infinite = infinite;
        r.fitLeftOut = fitLeftOut < 0 ? notNumbers + infinite : fitLeftOut;
        return r;
    };
    std::vector<Row> many = {row("All 12", 12, 12)};
    for (int k = 1; k <= 12; ++k)
        many.push_back(row(QByteArray::number(k).constData(), k, 100000 * k));
    struct Case {
        const char* name;
        std::vector<Row> rows;
        QString note; // unwrapped; null: only the lines are checked
        qsizetype least; // lines at least
    } cases[] = {
        {"infinite values only", {row("1", 0, 2)},
         QStringLiteral("Note: curve 1 holds 2 infinite values. ") + infSentence + QLatin1Char(' ') + fitSentence
             + QStringLiteral("2 points of curve 1."),
         3},
        {"values that are no number only", {row("1", 1, 0)},
         QStringLiteral("Note: curve 1 holds 1 value that is no number (NaN). ") + nanSentence + QLatin1Char(' ')
             + fitSentence + QStringLiteral("1 point of curve 1."),
         3},
        {"both, in two curves", {row("All 2", 1, 1), row("1", 1, 0), row("2", 0, 1)},
         QStringLiteral("Note: curve 1 holds 1 value that is no number (NaN); curve 2 holds 1 infinite value. ")
             + nanSentence + QLatin1Char(' ') + infSentence + QLatin1Char(' ') + fitSentence
             + QStringLiteral("1 point of curve 1, 1 point of curve 2."),
         5},
        // An infinite x alone: only the fits leave something out.
        {"an infinite x", {row("1", 0, 0, 1)}, QStringLiteral("Note: ") + fitSentence + QStringLiteral("1 point of curve 1."),
         2},
        {"twelve curves holding both", many, QString(), 8},
        {"finite values", {row("1", 0, 0)}, QStringLiteral(""), 0},
    };
    const Units units{QStringLiteral("a"), QStringLiteral("b")};
    for (const Case& c : cases) {
        const QString table = formatTable(c.rows, units);
        const qsizetype end = table.lastIndexOf(QStringLiteral("+\n"));
        ASSERT_GE(end, 0) << c.name;
        const QStringList lines = table.mid(end + 2).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!c.note.isNull()) {
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.note) << c.name;
        }
        EXPECT_GE(lines.size(), c.least) << c.name;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 100) << c.name << ": " << lines[i].toStdString();
            if (i + 1 < lines.size()) {
                EXPECT_GT(lines[i].size() + 1 + lines[i + 1].section(QLatin1Char(' '), 0, 0).size(), 100)
                    << c.name << ": line " << i << " could take the next word";
            }
        }
    }
}
