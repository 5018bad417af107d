#include "core/vectormath.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// Function numbers of the expression table, SLEEF's names and the bound of
// their error (u10: 1.0 ulp, u15: 1.5 ulp).
#define KRO_VECTOR_FUNCTIONS(X)                                                                                       \
    X(0, cos, u10)                                                                                                    \
    X(1, sin, u10)                                                                                                    \
    X(2, tan, u10)                                                                                                    \
    X(3, acos, u10)                                                                                                   \
    X(4, asin, u10)                                                                                                   \
    X(5, atan, u10)                                                                                                   \
    X(6, cosh, u10)                                                                                                   \
    X(7, sinh, u10)                                                                                                   \
    X(8, tanh, u10)                                                                                                   \
    X(9, acosh, u10)                                                                                                  \
    X(10, asinh, u10)                                                                                                 \
    X(11, atanh, u10)                                                                                                 \
    X(13, exp, u10)                                                                                                   \
    X(14, log, u10)                                                                                                   \
    X(15, log10, u10)                                                                                                 \
    X(17, cbrt, u10)                                                                                                  \
    X(18, erf, u10)                                                                                                   \
    X(19, erfc, u15)                                                                                                  \
    X(20, tgamma, u10)                                                                                                \
    X(21, lgamma, u10)

// Declared here rather than through sleef.h, which declares the AVX2 forms
// only when the whole file is built for AVX2.
extern "C" {
#define KRO_DECLARE(f, name, acc) __m128d Sleef_##name##d2_##acc(__m128d);
KRO_VECTOR_FUNCTIONS(KRO_DECLARE)
#undef KRO_DECLARE
}
// The four-wide forms and their callers are built for AVX2 one function at
// a time (GCC and clang both honour the attribute), the rest of the program
// stays baseline.
#define KRO_AVX2 __attribute__((target("avx2,fma")))
extern "C" {
#define KRO_DECLARE(f, name, acc) KRO_AVX2 __m256d Sleef_##name##d4_##acc##avx2(__m256d);
KRO_VECTOR_FUNCTIONS(KRO_DECLARE)
#undef KRO_DECLARE
}
// Eight at a time on processors with AVX-512: the eight-wide forms give the
// four-wide ones' values bit for bit (a non-number may differ in its sign).
#define KRO_AVX512 __attribute__((target("avx512f")))
extern "C" {
#define KRO_DECLARE(f, name, acc) KRO_AVX512 __m512d Sleef_##name##d8_##acc##avx512f(__m512d);
KRO_VECTOR_FUNCTIONS(KRO_DECLARE)
#undef KRO_DECLARE
}

namespace vectormath {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

template <__m128d (*Vector)(__m128d)>
void runTwo(double* v, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(v + i, Vector(_mm_loadu_pd(v + i)));
    if (i < n)
        v[i] = _mm_cvtsd_f64(Vector(_mm_set_pd(0.0, v[i])));
}

template <__m256d (*Vector)(__m256d)>
KRO_AVX2 void runFour(double* v, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm256_storeu_pd(v + i, Vector(_mm256_loadu_pd(v + i)));
    if (i < n) {
        double rest[4] = {0, 0, 0, 0};
        for (std::size_t j = i; j < n; ++j)
            rest[j - i] = v[j];
        _mm256_storeu_pd(rest, Vector(_mm256_loadu_pd(rest)));
        for (std::size_t j = i; j < n; ++j)
            v[j] = rest[j - i];
    }
}

template <__m512d (*Vector)(__m512d)>
KRO_AVX512 void runEight(double* v, std::size_t n)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm512_storeu_pd(v + i, Vector(_mm512_loadu_pd(v + i)));
    if (i < n) {
        const __mmask8 rest = static_cast<__mmask8>((1u << (n - i)) - 1);
        _mm512_mask_storeu_pd(v + i, rest, Vector(_mm512_maskz_loadu_pd(rest, v + i)));
    }
}

bool fourWide()
{
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}

bool eightWide()
{
    static const bool yes = fourWide() && __builtin_cpu_supports("avx512f");
    return yes;
}

// Where SLEEF's value is not the expression language's: arguments beyond
// the range its form covers, and the domain, pole and overflow errors of
// the special functions, which the language gives as +infinity (a value
// that is no number). outside(x, r) picks the argument x whose vector
// result r is to be replaced by value(x, r); plain comparisons, so that
// the compiler checks a whole block with vector instructions.
struct NoEdges {
    static constexpr bool any = false;
};

// log(2): acosh and asinh of x above 2^500 are log(x) + log(2) to far
// below an ulp; SLEEF's forms square x and overflow from 2^512 on.
constexpr double kLn2 = std::numbers::ln2;
constexpr double kHuge = 0x1p500;

template <int F>
struct Edges : NoEdges {
};
// cosh and sinh: SLEEF's forms overflow from about 709.8 on, the C
// library's at 710.48.
template <>
struct Edges<6> {
    static constexpr bool any = true;
    static bool outside(double x, double) { return std::fabs(x) > 709.0; }
    static double value(double x, double) { return std::cosh(x); }
};
template <>
struct Edges<7> {
    static constexpr bool any = true;
    static bool outside(double x, double) { return std::fabs(x) > 709.0; }
    static double value(double x, double) { return std::sinh(x); }
};
// acosh: below 1 (and not a number) a domain error.
template <>
struct Edges<9> {
    static constexpr bool any = true;
    static bool outside(double x, double) { return !(x >= 1.0 && x <= kHuge); }
    static double value(double x, double) { return x >= 1.0 ? std::log(x) + kLn2 : kInf; }
};
// asinh: not a number and -infinity are domain errors.
template <>
struct Edges<10> {
    static constexpr bool any = true;
    static bool outside(double x, double) { return !(std::fabs(x) <= kHuge); }
    static double value(double x, double)
    {
        return x == x && x != -kInf ? std::copysign(std::log(std::fabs(x)) + kLn2, x) : kInf;
    }
};
// atanh: a pole at 1 and -1, a domain error beyond.
template <>
struct Edges<11> {
    static constexpr bool any = true;
    static bool outside(double x, double) { return !(std::fabs(x) < 1.0); }
    static double value(double, double) { return kInf; }
};
// cbrt: not a number is a domain error.
template <>
struct Edges<17> {
    static constexpr bool any = true;
    static bool outside(double x, double) { return x != x; }
    static double value(double, double) { return kInf; }
};
// exp: SLEEF's form gives infinity from 709.78271114955743 on, short of the
// logarithm of the largest double (709.782712893384); the C library's
// function takes the arguments whose results are still finite.
template <>
struct Edges<13> {
    static constexpr bool any = true;
    static bool outside(double x, double r) { return r == kInf && x < kInf; }
    static double value(double x, double) { return std::exp(x); }
};

// Below this gamma is taken in long double: SLEEF's form loses digits near
// the poles there, more at every pole (up to 4e-7 of the value below -174).
constexpr double kLongDoubleBelow = -170.0;

// gamma: the poles at 0, -0 and the negative integers (SLEEF gives a
// non-number or an infinity of either sign) and an overflow are errors.
// SLEEF's form gives infinity from 171.61447887182298 on, short of the
// largest finite result (at 171.6243769563027): those and the other
// arguments where its value is no finite number are taken in long double
// too. Results below the smallest normal double (from -171.03 on) are the
// long double value rounded once, within one step of the subnormal doubles;
// below -200 (the magnitude far below the smallest double) a zero with the
// sign of its interval.
template <>
struct Edges<20> {
    static constexpr bool any = true;
    static bool outside(double x, double r) { return x < kLongDoubleBelow || (!(std::fabs(r) < kInf) && x == x); }
    static double value(double x, double)
    {
        if (x <= 0 && x == std::floor(x))
            return kInf; // a pole
        if (x < -200.0) {
            // Between -n-1 and -n the sign is (-1)^(n+1).
            return std::fmod(std::floor(-x), 2.0) == 0.0 ? -0.0 : 0.0;
        }
        const double g = double(tgammal(x));
        return std::fabs(g) < kInf ? g : kInf; // an overflow is an error
    }
};

// gammaln on the negative axis: SLEEF's form loses all its digits near
// the zeros there (the first at -2.457); the function in long double (the
// C library's reentrant form: the plain one writes a global) has them.
template <>
struct Edges<21> {
    static constexpr bool any = true;
    static bool outside(double x, double) { return x < 0; }
    static double value(double x, double)
    {
        int sign = 0;
        return double(lgammal_r(static_cast<long double>(x), &sign));
    }
};

// Runs the vector form over v[0..n) in place and puts the edges right,
// a stretch at a time with its arguments kept aside.
template <int F, typename Run>
void runWithEdges(double* v, std::size_t n, Run run)
{
    using E = Edges<F>;
    if constexpr (!E::any) {
        run(v, n);
    } else {
        constexpr std::size_t kStretch = 256;
        double x[kStretch];
        for (std::size_t at = 0; at < n; at += kStretch) {
            const std::size_t m = std::min(kStretch, n - at);
            double* r = v + at;
            std::copy_n(r, m, x);
            run(r, m);
            // Counted without branches; mostly there is none.
            std::size_t odd = 0;
            for (std::size_t i = 0; i < m; ++i)
                odd += E::outside(x[i], r[i]);
            if (odd == 0)
                continue;
            for (std::size_t i = 0; i < m; ++i)
                if (E::outside(x[i], r[i]))
                    r[i] = E::value(x[i], r[i]);
        }
    }
}

} // namespace

bool apply(int f, double* v, std::size_t n) { return apply(f, v, n, 8); }

bool apply(int f, double* v, std::size_t n, int width)
{
    switch (f) {
    case 12:
        for (std::size_t i = 0; i < n; ++i)
            v[i] = std::fabs(v[i]);
        return true;
    case 16:
        for (std::size_t i = 0; i < n; ++i)
            v[i] = std::sqrt(v[i]);
        return true;
#define KRO_CASE(f, name, acc)                                                                                        \
    case f:                                                                                                           \
        if (width >= 8 && eightWide())                                                                                \
            runWithEdges<f>(v, n, runEight<Sleef_##name##d8_##acc##avx512f>);                                         \
        else if (width >= 4 && fourWide())                                                                            \
            runWithEdges<f>(v, n, runFour<Sleef_##name##d4_##acc##avx2>);                                             \
        else                                                                                                          \
            runWithEdges<f>(v, n, runTwo<Sleef_##name##d2_##acc>);                                                    \
        return true;
        KRO_VECTOR_FUNCTIONS(KRO_CASE)
#undef KRO_CASE
    default:
        return false;
    }
}

} // namespace vectormath
