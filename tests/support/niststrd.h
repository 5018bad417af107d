// NIST's Statistical Reference Datasets used by several tests: the data as
// NIST publishes them, with their certified values.
#pragma once

#include "core/curvedata.h"

#include <string>
#include <vector>

namespace kro::test {

// NumAcc2-4: `base`.2 first, then `base`.1 and `base`.3 in turn, 500 times
// each, read from the decimal texts a file holds (x counts the points).
inline CurveData numAcc(const std::string& base)
{
    CurveData c;
    c.append(0, std::stod(base + ".2"));
    for (int i = 0; i < 500; ++i) {
        c.append(2 * i + 1, std::stod(base + ".1"));
        c.append(2 * i + 2, std::stod(base + ".3"));
    }
    return c;
}

// Norris: 36 points (x, y) of a line. Certified: intercept -0.262323073774029,
// slope 1.00211681802045.
inline constexpr double kNorris[36][2] = {
    {0.2, 0.1},     {337.4, 338.8}, {118.2, 118.1}, {884.6, 888.0}, {10.1, 9.2},    {226.5, 228.1},
    {666.3, 668.5}, {996.3, 998.5}, {448.6, 449.1}, {777.0, 778.9}, {558.2, 559.2}, {0.4, 0.3},
    {0.6, 0.1},     {775.5, 778.1}, {666.9, 668.8}, {338.0, 339.3}, {447.5, 448.9}, {11.6, 10.8},
    {556.0, 557.7}, {228.1, 228.3}, {995.8, 998.0}, {887.6, 888.8}, {120.2, 119.6}, {0.3, 0.3},
    {0.3, 0.6},     {556.8, 557.6}, {339.1, 339.3}, {887.2, 888.0}, {999.0, 998.5}, {779.0, 778.9},
    {11.1, 10.2},   {118.3, 117.6}, {229.2, 228.9}, {669.1, 668.4}, {448.9, 449.2}, {0.5, 0.2}};

// Pontius: deflection against load (150000 times 1..20, twice), 40 points of
// a parabola. Certified: 0.673565789473684e-03, 0.732059160401003e-06,
// -0.316081871345029e-14.
inline constexpr double kPontiusDeflection[40] = {
    .11019,  .21956,  .32949,  .43899,  .54803,  .65694,  .76562,  .87487,  .98292,  1.09146,
    1.20001, 1.30822, 1.41599, 1.52399, 1.63194, 1.73947, 1.84646, 1.95392, 2.06128, 2.16844,
    .11052,  .22018,  .32939,  .43886,  .54798,  .65739,  .76596,  .87474,  .98300,  1.09150,
    1.20004, 1.30818, 1.41613, 1.52408, 1.63159, 1.73965, 1.84696, 1.95445, 2.06177, 2.16829};
inline double pontiusLoad(int i) { return 150000.0 * (i % 20 + 1); }

// The points as interleaved x, y values.
inline std::vector<double> norrisPoints()
{
    std::vector<double> p;
    for (const auto& xy : kNorris) {
        p.push_back(xy[0]);
        p.push_back(xy[1]);
    }
    return p;
}

inline std::vector<double> pontiusPoints()
{
    std::vector<double> p;
    for (int i = 0; i < 40; ++i) {
        p.push_back(pontiusLoad(i));
        p.push_back(kPontiusDeflection[i]);
    }
    return p;
}

} // namespace kro::test
