#include "core/vectormath.h"

#include <immintrin.h>

#include <cmath>

// Function numbers of the expression table and SLEEF's names. cosh, sinh,
// tanh and log10 stay scalar: SLEEF's forms differ from the C library's by
// 2 ulp or more at some arguments (cosh and sinh overflow early).
#define KRO_VECTOR_FUNCTIONS(X) X(0, cos) X(1, sin) X(2, tan) X(3, acos) X(4, asin) X(5, atan) X(13, exp) X(14, log)

// Declared here rather than through sleef.h, which declares the AVX2 forms
// only when the whole file is built for AVX2.
extern "C" {
#define KRO_DECLARE(f, name) __m128d Sleef_##name##d2_u10(__m128d);
KRO_VECTOR_FUNCTIONS(KRO_DECLARE)
#undef KRO_DECLARE
}
// The four-wide forms and their callers are built for AVX2 one function at
// a time (GCC and clang both honour the attribute), the rest of the program
// stays baseline.
#define KRO_AVX2 __attribute__((target("avx2,fma")))
extern "C" {
#define KRO_DECLARE(f, name) KRO_AVX2 __m256d Sleef_##name##d4_u10avx2(__m256d);
KRO_VECTOR_FUNCTIONS(KRO_DECLARE)
#undef KRO_DECLARE
}
// Eight at a time on processors with AVX-512: the eight-wide forms give the
// four-wide ones' values bit for bit (a non-number may differ in its sign).
#define KRO_AVX512 __attribute__((target("avx512f")))
extern "C" {
#define KRO_DECLARE(f, name) KRO_AVX512 __m512d Sleef_##name##d8_u10avx512f(__m512d);
KRO_VECTOR_FUNCTIONS(KRO_DECLARE)
#undef KRO_DECLARE
}

namespace vectormath {

namespace {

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

} // namespace

bool hasVectorForm(int f)
{
    switch (f) {
#define KRO_CASE(f, name) case f:
        KRO_VECTOR_FUNCTIONS(KRO_CASE)
#undef KRO_CASE
    case 12: // fabs
    case 16: // sqrt
        return true;
    default:
        return false;
    }
}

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
#define KRO_CASE(f, name)                                                                                             \
    case f:                                                                                                           \
        if (width >= 8 && eightWide())                                                                                \
            runEight<Sleef_##name##d8_u10avx512f>(v, n);                                                            \
        else if (width >= 4 && fourWide())                                                                            \
            runFour<Sleef_##name##d4_u10avx2>(v, n);                                                                  \
        else                                                                                                          \
            runTwo<Sleef_##name##d2_u10>(v, n);                                                                       \
        return true;
        KRO_VECTOR_FUNCTIONS(KRO_CASE)
#undef KRO_CASE
    default:
        return false;
    }
}

} // namespace vectormath
