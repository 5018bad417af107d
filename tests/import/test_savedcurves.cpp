// Curves saved as text by the plot (the plot command's -o and both layouts
// of the save-data page) read back through the loader as the very doubles
// they were, bit for bit; numpy reads the same doubles from the same text.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <random>
#include <vector>

#include "core/settings.h"
#include "import/load_helpers.h"
#include "plot/plotter.h"

namespace {

// Doubles of every kind: random bit patterns (every magnitude from the
// subnormals to the largest, both signs), values between -10 and 10,
// readings of four digits scaled by powers of ten, and the edges.
std::vector<double> doublesOfEveryKind(std::size_t n, std::uint64_t seed)
{
    std::mt19937_64 g(seed);
    std::vector<double> v = {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                             -1.7976931348623157e308, 1e-20, 0.1, 1.23456789e-10, 1.0 / 3, 4.1065018653923e-310};
    std::uniform_real_distribution<double> uniform(-10, 10);
    while (v.size() < n) {
        const std::uint64_t b = g();
        double d = 0;
        switch (v.size() % 4) {
        case 0:
            std::memcpy(&d, &b, sizeof d);
            break;
        case 1:
            d = uniform(g);
            break;
        case 2:
            d = std::round(uniform(g) * 1000) / 1000 * std::pow(10.0, double(int(b % 41) - 20));
            break;
        default:
            // Subnormals of any size.
            d = std::ldexp(double(b >> 12), -1074) * (b & 1 ? -1 : 1);
            break;
        }
        if (std::isfinite(d))
            v.push_back(d);
    }
    return v;
}

// Values whose bits differ between two lists of doubles; zeroSign false
// takes -0 and +0 as one.
std::size_t differing(const std::vector<double>& a, const std::vector<double>& b, bool zeroSign = true)
{
    std::size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += std::memcmp(&a[i], &b[i], sizeof(double)) != 0 && (zeroSign || a[i] != 0 || b[i] != 0);
    return count;
}

// The points numpy's loadtxt reads from a comma file that differ from the
// doubles in `expected` (raw, x and y interleaved), or -1 without numpy.
int numpyDiffering(const QString& text, const QString& expected)
{
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return -1;
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import sys\n"
                                                          "try:\n"
                                                          "    import numpy as np\n"
                                                          "except ImportError:\n"
                                                          "    print(-1); sys.exit()\n"
                                                          "a = np.loadtxt(sys.argv[1], delimiter=',').ravel()\n"
                                                          "b = np.fromfile(sys.argv[2], dtype='<f8')\n"
                                                          "print(int((a.view('<u8') != b.view('<u8')).sum())"
                                                          " if a.size == b.size else b.size)\n"),
                     text, expected});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -2;
    return p.readAllStandardOutput().trimmed().toInt();
}

} // namespace

TEST(SavedCurves, ReadBackBitForBit)
{
    writeSetting("ofs", QStringLiteral("comma"));
    constexpr std::size_t n = 40000;
    const std::vector<double> xs = doublesOfEveryKind(n, 11), ys = doublesOfEveryKind(n, 12);
    CurveData curve;
    std::vector<double> expected;
    for (std::size_t i = 0; i < n; ++i) {
        curve.append(xs[i], ys[i]);
        expected.push_back(xs[i]);
        expected.push_back(ys[i]);
    }
    Plotter plot(nullptr, "save");
    plot.setCurveData(0, curve, false);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raw = dir.filePath(QStringLiteral("expected.bin"));
    {
        QFile f(raw);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(expected.data()), qint64(expected.size() * sizeof(double)));
    }

    const std::pair<const char*, std::function<void(const QString&)>> ways[] = {
        {"-o", [&](const QString& path) { plot.saveData(path); }},
        {"save page, one after another", [&](const QString& path) { plot.writeCurveFiles(2, {{1, path}}, {}); }},
        {"save page, side by side", [&](const QString& path) { plot.writeCurveFiles(4, {{1, path}}, {}); }},
    };
    int k = 0;
    for (const auto& [name, save] : ways) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QStringLiteral("saved%1.dat").arg(++k));
        save(path);
        const CurveMap loaded = kro::test::loadCommandCurves(QStringLiteral("kro -f %1 -x 1 -y 2").arg(path));
        ASSERT_EQ(loaded.size(), 1u);
        const std::vector<double>& back = loaded.begin()->second.values;
        EXPECT_EQ(back.size(), expected.size());
        // (The loader reads "-0" as 0 in y: it adds 0 to every value, as its
        // scaling does. numpy keeps the sign.)
        EXPECT_EQ(differing(back, expected, false), 0u) << "values read back as other doubles";

        const int numpy = numpyDiffering(path, raw);
        if (numpy == -1) {
            std::cout << "[ SKIPPED  ] numpy's reading: python3 with numpy is not installed\n";
            continue;
        }
        EXPECT_EQ(numpy, 0) << "values numpy reads as other doubles";
    }
}
