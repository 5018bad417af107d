#include "core/fft.h"

#include "core/compensatedsum.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

// FFTW's planner is not thread-safe; execution of a plan is.
std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}

[[noreturn]] void throwInvalidSize() { throw std::runtime_error("Unable to run FFT. Invalid size."); }

int checkedSize(std::size_t n)
{
    if (n < 1 || n > static_cast<std::size_t>(INT_MAX))
        throwInvalidSize();
    return static_cast<int>(n);
}

struct FftwFreeReal {
    void operator()(double* p) const { fftw_free(p); }
};
using RealBuffer = std::unique_ptr<double[], FftwFreeReal>;

// The values of v scaled by the power of two that brings the largest
// magnitude to [0.5, 1), zeros beyond them up to n, in a buffer aligned for
// SIMD and long enough (2 (n / 2 + 1) values) for the n / 2 + 1 complex
// values of their transform in place. The normalised results do not depend
// on the scale, and so their products and sums neither overflow (1e154 [1,
// 2, 3, 4]) nor underflow (1e-165 [1, 2, 3, 4]).
RealBuffer scaledRealBuffer(const std::vector<double>& v, int n)
{
    const std::size_t padded = 2 * (static_cast<std::size_t>(n) / 2 + 1);
    RealBuffer buf(fftw_alloc_real(padded));
    if (!buf)
        throw std::runtime_error("Unable to run FFT. Not enough memory for the transform.");
    double largest = 0.0;
    for (double x : v)
        largest = std::fmax(largest, std::fabs(x));
    const double scale = kro::scaleFor(largest);
    const std::size_t given = std::min(v.size(), static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < given; ++i)
        buf[i] = v[i] * scale;
    std::fill(buf.get() + given, buf.get() + padded, 0.0);
    return buf;
}

// A plan destroyed under the planner's lock.
struct PlanDestroy {
    void operator()(fftw_plan_s* p) const
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftw_destroy_plan(p);
    }
};
using Plan = std::unique_ptr<fftw_plan_s, PlanDestroy>;

// The circular product of the transforms of a and b (b null: a with itself):
// A conj(B) for the correlation, A B for the convolution, transformed back
// and divided by its largest magnitude. Real inputs have transforms whose
// upper half mirrors the lower, so only the n / 2 + 1 values of the lower
// half are formed (real-to-complex transforms in place, half the work and
// memory of complex ones).
void circularProduct(const std::vector<double>& a, const std::vector<double>* b, bool conjugate,
                     std::vector<double>& out)
{
    const int n = checkedSize(std::max(a.size(), b ? b->size() : 0));
    RealBuffer fa = scaledRealBuffer(a, n);
    RealBuffer fb = b ? scaledRealBuffer(*b, n) : RealBuffer();
    auto* const spectrumA = reinterpret_cast<fftw_complex*>(fa.get());
    auto* const spectrumB = reinterpret_cast<fftw_complex*>(fb.get());
    Plan forward, backward;
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        forward.reset(fftw_plan_dft_r2c_1d(n, fa.get(), spectrumA, FFTW_ESTIMATE));
        backward.reset(fftw_plan_dft_c2r_1d(n, spectrumA, fa.get(), FFTW_ESTIMATE));
    }
    if (!forward || !backward)
        throwInvalidSize();
    fftw_execute(forward.get());
    // Both buffers come from the same allocator, so b's is aligned as a's,
    // which the plan needs.
    if (b)
        fftw_execute_dft_r2c(forward.get(), fb.get(), spectrumB);
    const std::size_t half = static_cast<std::size_t>(n) / 2 + 1;
    if (!b) {
        for (std::size_t k = 0; k < half; ++k) {
            spectrumA[k][0] = spectrumA[k][0] * spectrumA[k][0] + spectrumA[k][1] * spectrumA[k][1];
            spectrumA[k][1] = 0.0;
        }
    } else {
        const double sign = conjugate ? -1.0 : 1.0;
        for (std::size_t k = 0; k < half; ++k) {
            const double ar = spectrumA[k][0], ai = spectrumA[k][1];
            const double br = spectrumB[k][0], bi = sign * spectrumB[k][1];
            spectrumA[k][0] = ar * br - ai * bi;
            spectrumA[k][1] = ar * bi + ai * br;
        }
    }
    fftw_execute(backward.get());
    // out = value / max |value| (the factor n of the backward transform
    // cancels).
    const double* const values = fa.get();
    double m = 0.0;
    for (int i = 0; i < n; ++i)
        m = std::fmax(m, std::fabs(values[i]));
    out.assign(values, values + n);
    for (double& v : out)
        v /= m;
}

} // namespace

void fft(double* data, double* out, int n, int inverse)
{
    if (n < 1)
        throwInvalidSize();
    fftw_plan plan = nullptr;
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        plan = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(data), reinterpret_cast<fftw_complex*>(out),
                                inverse == 0 ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    if (!plan)
        throwInvalidSize();
    fftw_execute(plan);
    std::lock_guard<std::mutex> lock(plannerMutex());
    fftw_destroy_plan(plan);
}

FftPlan::FftPlan(int n, int inverse) : m_n(n)
{
    if (n < 1)
        throwInvalidSize();
    m_data = reinterpret_cast<double*>(fftw_alloc_complex(static_cast<std::size_t>(n)));
    if (!m_data)
        throw std::runtime_error("Unable to run FFT. Not enough memory for the transform.");
    std::fill(m_data, m_data + 2 * static_cast<std::size_t>(n), 0.0);
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        m_plan = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(m_data), reinterpret_cast<fftw_complex*>(m_data),
                                  inverse == 0 ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    if (!m_plan) {
        fftw_free(m_data);
        throwInvalidSize();
    }
}

FftPlan::~FftPlan()
{
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftw_destroy_plan(static_cast<fftw_plan>(m_plan));
    }
    fftw_free(m_data);
}

void FftPlan::execute() { fftw_execute(static_cast<fftw_plan>(m_plan)); }

RealFftPlan::Buffers::Buffers(int n)
{
    if (n < 1)
        throwInvalidSize();
    m_in = fftw_alloc_real(static_cast<std::size_t>(n));
    m_out = reinterpret_cast<double*>(fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1)));
    if (!m_in || !m_out) {
        fftw_free(m_in);
        fftw_free(m_out);
        throw std::runtime_error("Unable to run FFT. Not enough memory for the transform.");
    }
}

RealFftPlan::Buffers::~Buffers()
{
    fftw_free(m_in);
    fftw_free(m_out);
}

RealFftPlan::RealFftPlan(int n) : m_n(n)
{
    Buffers b(n); // only for planning: FFTW_ESTIMATE never touches them
    plan(b.m_in, b.m_out);
}

RealFftPlan::RealFftPlan(int n, double* in, double* out) : m_n(n)
{
    if (n < 1)
        throwInvalidSize();
    checkAligned(in, out);
    plan(in, out);
}

void RealFftPlan::plan(double* in, double* out)
{
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        m_plan = fftw_plan_dft_r2c_1d(m_n, in, reinterpret_cast<fftw_complex*>(out), FFTW_ESTIMATE);
    }
    if (!m_plan)
        throwInvalidSize();
}

void RealFftPlan::checkAligned(const double* in, const double* out)
{
    // Aligned for every instruction set the plan may use, as FFTW's own
    // buffers are: the plan runs on them as on those it was made for.
    const auto misaligned = [](const double* p) {
        return reinterpret_cast<std::uintptr_t>(p) % kAlignment != 0 || fftw_alignment_of(const_cast<double*>(p)) != 0;
    };
    if (misaligned(in) || misaligned(out))
        throw std::invalid_argument("A transform's buffers must be aligned.");
}

RealFftPlan::~RealFftPlan()
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    fftw_destroy_plan(static_cast<fftw_plan>(m_plan));
}

void RealFftPlan::execute(Buffers& b) const
{
    fftw_execute_dft_r2c(static_cast<fftw_plan>(m_plan), b.m_in, reinterpret_cast<fftw_complex*>(b.m_out));
}

void RealFftPlan::execute(double* in, double* out) const
{
    checkAligned(in, out);
    fftw_execute_dft_r2c(static_cast<fftw_plan>(m_plan), in, reinterpret_cast<fftw_complex*>(out));
}

void autocorrelation(const std::vector<double>& x, std::vector<double>& out)
{
    circularProduct(x, nullptr, false, out);
}

void crossCorrelation(const std::vector<double>& a, const std::vector<double>& b, std::vector<double>& out)
{
    circularProduct(a, &b, true, out);
}

void convolution(const std::vector<double>& a, const std::vector<double>& b, std::vector<double>& out)
{
    circularProduct(a, &b, false, out);
}
