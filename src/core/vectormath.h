#pragma once
// The functions of the expression language over arrays of doubles through
// SLEEF's vectorised forms (within 1 ulp, erfc within 1.5 ulp): eight
// values per call on processors with AVX-512 (whose eight-wide forms give
// the four-wide ones' values bit for bit), four on processors with AVX2
// and FMA, two on the others. Where SLEEF's forms end early (exp, cosh,
// sinh and gamma near overflow, acosh and asinh above 2^500) the C
// library's functions or log(2x) take over, gamma below -170 is taken in
// long double, and the domain, pole and overflow errors of acosh,
// asinh, atanh, cbrt and gamma give +infinity, as the expression language
// always has. fabs and sqrt are exact either way.
#include <cstddef>

namespace vectormath {

// Applies function number f of the expression table (0 cos ... 21
// gammaln) to v[0..n) in place; returns false and changes nothing for a
// number outside the table.
bool apply(int f, double* v, std::size_t n);
// The same with at most `width` values per call (2, 4 or 8), as far as the
// processor has them.
bool apply(int f, double* v, std::size_t n, int width);

} // namespace vectormath
