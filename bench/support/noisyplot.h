#pragma once
// A shown 1200 x 800 plot holding one curve of n points of noisy data over
// x 0..1000, rescaled to it: the plot benchmarks' common subject. With an
// order other than InOrder the same points are stored backwards, or in an
// order shuffled (the same one in every run).
#include <QRandomGenerator>

#include <cmath>
#include <memory>
#include <vector>

#include "plot/plotter.h"

enum class PointOrder { InOrder, Backwards, Shuffled };

// The points of such a curve, interleaved (x0, y0, x1, y1, ...).
inline std::vector<double> noisyPoints(std::size_t n, PointOrder order = PointOrder::InOrder)
{
    QRandomGenerator rng(7);
    std::vector<double> v(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 1000.0 * double(i) / double(n);
        v[2 * i] = x;
        v[2 * i + 1] = std::sin(x / 50.0) + 0.5 * (rng.generateDouble() - 0.5);
    }
    if (order == PointOrder::Backwards) {
        for (std::size_t i = 0, j = n - 1; i < j; ++i, --j) {
            std::swap(v[2 * i], v[2 * j]);
            std::swap(v[2 * i + 1], v[2 * j + 1]);
        }
    } else if (order == PointOrder::Shuffled) {
        for (std::size_t i = n - 1; i > 0; --i) {
            const std::size_t j = std::size_t(rng.bounded(quint32(i + 1)));
            std::swap(v[2 * i], v[2 * j]);
            std::swap(v[2 * i + 1], v[2 * j + 1]);
        }
    }
    return v;
}

inline std::unique_ptr<Plotter> noisyPlot(std::size_t n, bool line = true, bool symbols = false,
                                          PointOrder order = PointOrder::InOrder)
{
    auto p = std::make_unique<Plotter>(nullptr, "bench");
    p->resize(1200, 800);
    p->show();
    CurveData c;
    c.values.mut() = noisyPoints(n, order);
    c.attributes.showLine = line;
    c.attributes.showPoints = symbols;
    p->setCurveData(0, std::move(c), false);
    p->rescale();
    return p;
}
