#pragma once
// Elementary functions over arrays of doubles through SLEEF's vectorised
// functions of 1-ulp accuracy: eight values per call on processors with
// AVX-512 (for the functions whose eight-wide form has the same values as the
// four-wide one), four on processors with AVX2 and FMA, two on the others. Only the functions whose vector form agrees
// with the C library's scalar one within one unit in the last place are
// offered (cos, sin, tan, acos, asin, atan, exp, log), besides fabs and
// sqrt, which are exact either way.
#include <cstddef>

namespace vectormath {

// True when function number f of the expression table (0 cos ... 21
// gammaln) has a vector form.
bool hasVectorForm(int f);

// Applies function number f to v[0..n) in place when it has a vector form;
// returns false and changes nothing for the others.
bool apply(int f, double* v, std::size_t n);
// The same with at most `width` values per call (2, 4 or 8), as far as the
// processor has them.
bool apply(int f, double* v, std::size_t n, int width);

} // namespace vectormath
