#pragma once
// The nominal spacing of samples from their x differences.
#include <cstddef>
#include <map>
#include <vector>

#include "core/curvedata.h"

// The mean of the spacings that lie within three sample standard
// deviations (divisor n - 1) of their mean, so that gaps and repeated x
// values do not count. One spacing is returned as it is; none gives NaN.
double robustSpacing(const std::vector<double>& spacings);
// The same over the x spacings of one curve, or of every curve for
// ALL_CURVES (never across two curves), without storing them.
double robustSpacing(const CurveMap& curves, int index);
// True when every x spacing of the curve lies within 0.1 % of the mean
// spacing (x_last - x_0) / (n - 1), which must be a non-zero number. Curves
// of fewer than 3 points count as evenly spaced.
bool evenlySpaced(const CurveData& c);

// What an analysis of evenly sampled values asks of all the plot's curves
// before it starts, from one reading of their points on the usable cores.
struct CurvesSurvey {
    double spacing = 0.0;   // robustSpacing(curves, ALL_CURVES), to the bit
    std::vector<int> uneven;  // ids of the curves that are not evenlySpaced
    struct Curve {
        const double* values;         // the values read, and their points
        std::size_t points;
        std::size_t firstNonFiniteY;  // index of the first y that is no finite number, or points
    };
    std::map<int, Curve> curves;
    // True when the first `count` y values of curve id are finite numbers:
    // from the survey while the curve holds the values it read, else by
    // reading them.
    bool finiteY(int id, const CurveData& c, std::size_t count) const;
};
CurvesSurvey surveyCurves(const CurveMap& curves);
