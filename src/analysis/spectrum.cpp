#include "analysis/spectrum.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/compensatedsum.h"
#include "core/fft.h"
#include "core/linearfilter.h"
#include "core/onepass.h"
#include "core/recycledvalues.h"
#include "core/parallelfor.h"

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Window values, bins and values checked per task on the cores.
constexpr std::size_t kWindowPerTask = std::size_t(1) << 16;
constexpr std::size_t kBinsPerTask = std::size_t(1) << 15;
constexpr std::size_t kFinitePerTask = std::size_t(1) << 17;
// Workers that transform slices at once.
constexpr std::size_t kMostWorkers = 4;

[[noreturn]] void refuse(const char* text) { throw std::invalid_argument(text); }
} // namespace

struct SpectrumEstimator::Impl {
    SpectrumSettings s;
    std::unique_ptr<RealFftPlan> plan;
    // The memory of a run, in one recycled block: the window w(i), i < N,
    // the accumulated |X_j|^2 per bin, the rows of each slice's |X_j|^2,
    // and the workers' buffers (worker k
    // transforms from base + k perWorker into inLength values further on).
    std::vector<double> scratch;
    double* window = nullptr;
    double* power = nullptr;
    double* rows = nullptr;  // the power of each slice per bin, a row per slice
    double* base = nullptr;
    std::size_t workers = 0, inLength = 0, perWorker = 0;
    int first = 0;                // j0
    int bins = 0;                 // floor(N/2) - j0
    double scale = 0.0;           // factor on the accumulated power of a bin other than 0
};

SpectrumEstimator::SpectrumEstimator(const SpectrumSettings& settings) : d(new Impl)
{
    std::unique_ptr<Impl> guard(d);
    d->s = settings;
    if (!(settings.sampleRate > 0) || !std::isfinite(settings.sampleRate))
        refuse("The sample rate must be a positive number of Hz.");
    if (settings.slices < 1)
        refuse("The number of slices must be at least 1.");
    if (settings.type == SPECTRUM_PHASE_NOISE && !std::isfinite(settings.carrier))
        refuse("The carrier frequency must be a number of Hz.");
    const int n = settings.pointsPerSlice;
    if (n < 1)
        d->plan = std::make_unique<RealFftPlan>(n); // throws the size error

    // One block holds all the memory of a run: a spectrum taken again soon
    // finds its pages ready instead of having them cleared anew. (A
    // transform runs at the speed of the memory: more than a few workers
    // gain little and cost their buffers' pages.)
    const std::size_t count = static_cast<std::size_t>(n);
    d->first = settings.type == SPECTRUM_OSCILLATION_POWER ? 1 : 0;
    d->bins = std::max(0, n / 2 - d->first);
    d->workers = kro::threadsFor(static_cast<std::size_t>(settings.slices), 1, kMostWorkers);
    constexpr std::size_t align = RealFftPlan::kAlignment / sizeof(double);
    const auto aligned = [](std::size_t v) { return (v + align - 1) / align * align; };
    d->inLength = aligned(count);
    d->perWorker = d->inLength + aligned(count + 2);
    const std::size_t bins = static_cast<std::size_t>(d->bins);
    const std::size_t ahead = aligned(count) + aligned(bins) + aligned(bins * static_cast<std::size_t>(settings.slices));
    d->scratch = kro::takeValues(align + ahead + d->workers * d->perWorker);
    const std::size_t offset = reinterpret_cast<std::uintptr_t>(d->scratch.data()) / sizeof(double) % align;
    d->window = d->scratch.data() + (align - offset) % align;
    d->power = d->window + aligned(count);
    d->rows = d->power + aligned(bins);
    d->base = d->window + ahead;

    // The window is filled in ranges on the other cores while one plans
    // the transform on the first worker's buffers (memory in use: the
    // planner is quicker on it).
    double* const w = d->window;
    const int type = settings.window;
    const std::size_t tasks = (count + kWindowPerTask - 1) / kWindowPerTask;
    kro::parallelFor(tasks + 1, [&](std::size_t t) {
        if (t == 0) {
            d->plan = std::make_unique<RealFftPlan>(n, d->base, d->base + d->inLength);
            return;
        }
        const std::size_t i1 = std::min(count, t * kWindowPerTask);
        for (std::size_t i = (t - 1) * kWindowPerTask; i < i1; ++i)
            w[i] = windowAt(type, static_cast<int>(i), n);
    });
    double sumSquares = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sumSquares += w[i] * w[i];

    double factor = 1.0;
    if (settings.type == SPECTRUM_PHASE_NOISE) {
        const double w0 = kTwoPi * settings.carrier;
        factor = w0 * w0 / 2.0;
    }
    // A window of zeros only (a one-point Bartlett window, say) has no power:
    // every bin comes out zero instead of dividing by zero.
    d->scale = sumSquares > 0 ? 2.0 * factor / (settings.slices * settings.sampleRate * sumSquares) : 0.0;
    guard.release();
}

SpectrumEstimator::~SpectrumEstimator()
{
    kro::recycleValues(std::move(d->scratch));
    delete d;
}


SpectrumResult SpectrumEstimator::run(const double* values, std::size_t count, std::size_t stride)
{
    const SpectrumSettings& s = d->s;
    const std::size_t n = static_cast<std::size_t>(s.pointsPerSlice);
    if (count / static_cast<std::size_t>(s.slices) < n)
        refuse("The curve has fewer points than the slices times the points per slice.");

    // The slices are transformed on the usable cores, each worker on its own
    // buffers, taking the next slice as it finishes one, and keeping the
    // power of slice k in row k. No worker waits for another: the rows are
    // summed below, in the order of the slices.
    const std::size_t slices = static_cast<std::size_t>(s.slices);
    const std::size_t bins = static_cast<std::size_t>(d->bins);
    const std::size_t first = static_cast<std::size_t>(d->first);
    const std::size_t perWorker = d->perWorker, inLength = d->inLength;
    double* const base = d->base;
    double* const power = d->power;
    double* const rows = d->rows;
    const double* const w = d->window;
    const RealFftPlan& plan = *d->plan;
    // The values are transformed scaled by the power of two k that brings
    // the largest to [0.5, 1), so that their powers neither overflow (values
    // near 1e154) nor underflow (near 1e-160); a power is k^2 times the
    // true one, which the logarithm takes back.
    const double k = kro::scaleFor(kro::sumValues(values, slices * n, stride).largest);
    const int powerExponent = -2 * std::ilogb(k);
    const double log10Back = powerExponent * 0.30102999566398119521; // log10(2^-2e)
    std::atomic<std::size_t> nextSlice{0};
    kro::parallelFor(
        d->workers,
        [&](std::size_t worker) {
            double* const in = base + worker * perWorker;
            double* const out = in + inLength;
            for (std::size_t slice = nextSlice++; slice < slices; slice = nextSlice++) {
                const double* from = values + slice * n * stride;
                for (std::size_t i = 0; i < n; ++i)
                    in[i] = from[i * stride] * k * w[i];
                plan.execute(in, out);
                double* const row = rows + slice * bins;
                for (std::size_t b = 0; b < bins; ++b) {
                    const std::size_t j = b + first;
                    row[b] = out[2 * j] * out[2 * j] + out[2 * j + 1] * out[2 * j + 1];
                }
            }
        },
        nullptr, d->workers);

    // The powers summed over the slices (from zero, in slice order, as they
    // always were), scaled and in decibels, on the cores in ranges of
    // bins; the smallest logarithm found on the way sets the floor of the
    // zero bins.
    SpectrumResult r;
    r.points = kro::takeValues(2 * bins);
    double* const xy = r.points.data();
    const double fs = s.sampleRate;
    const double nd = static_cast<double>(n);
    const bool periods = s.type == SPECTRUM_OSCILLATION_POWER;
    const double scale = d->scale;
    double smallest = std::numeric_limits<double>::infinity();
    std::size_t zeros = 0;
    std::mutex foundMutex;
    CurveSummary::Builder summary(xy, bins);
    onepass::detail::inRanges(bins, kBinsPerTask, kBinsPerTask, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b)
            power[b] = 0.0 + rows[b];
        for (std::size_t slice = 1; slice < slices; ++slice) {
            const double* const row = rows + slice * bins;
            for (std::size_t b = b0; b < b1; ++b)
                power[b] += row[b];
        }
        double least = std::numeric_limits<double>::infinity();
        std::size_t none = 0;
        for (std::size_t b = b0; b < b1; ++b) {
            const std::size_t j = b + first;
            // The zero-frequency bin has no mirror image in the negative half.
            const double p = power[b] * (j == 0 ? scale / 2.0 : scale);
            power[b] = p;
            // The periods fall as j rises: the oscillation power is written
            // from the last bin back, so its periods ascend.
            const std::size_t at = periods ? bins - 1 - b : b;
            xy[2 * at] = periods ? nd / (fs * static_cast<double>(j)) : fs / nd * static_cast<double>(j);
            if (p == 0.0) {
                xy[2 * at + 1] = 0.0; // the floor, once it is known
                ++none;
                continue;
            }
            // The true power where it is a normal double (the same bits as
            // one computed unscaled), else its logarithm.
            const double truePower = std::ldexp(p, powerExponent);
            const bool normal = truePower >= std::numeric_limits<double>::min() &&
                                truePower <= std::numeric_limits<double>::max();
            const double l = normal ? std::log10(truePower) : std::log10(p) + log10Back;
            if (std::isfinite(l) && l < least)
                least = l;
            xy[2 * at + 1] = 10.0 * l;
        }
        if (periods)
            summary.scan(bins - b1, bins - b0);
        else
            summary.scan(b0, b1);
        const std::lock_guard<std::mutex> lock(foundMutex);
        smallest = std::min(smallest, least);
        zeros += none;
    });
    r.floorLog10 = std::isfinite(smallest) ? smallest : 0.0;
    r.zeroCount = static_cast<int>(zeros);
    if (zeros > 0) {
        const double floorDb = 10.0 * r.floorLog10;
        for (std::size_t b = 0; b < bins; ++b)
            if (power[b] == 0.0)
                xy[2 * (periods ? bins - 1 - b : b) + 1] = floorDb;
    } else {
        r.summary = summary.finish();
    }
    return r;
}

bool allFinite(const double* values, std::size_t count, std::size_t stride)
{
    return onepass::detail::everyRange(count, kFinitePerTask, [&](std::size_t a, std::size_t b) {
        bool ok = true;
        for (std::size_t i = a; i < b; ++i)
            ok &= std::isfinite(values[i * stride]);
        return ok;
    });
}

std::vector<double> inverseTransformPoints(const std::vector<double>& points)
{
    const std::size_t n = points.size() / 2;
    if (n < 1 || n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::runtime_error("Unable to run FFT. Invalid size.");
    FftPlan plan(static_cast<int>(n), 1);
    std::copy(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(2 * n), plan.data());
    plan.execute();
    std::vector<double> out(2 * n);
    const double* buf = plan.data();
    for (std::size_t j = 0; j < n; ++j) {
        out[2 * j] = static_cast<double>(j);
        out[2 * j + 1] = buf[2 * j];
    }
    return out;
}

QString zeroPowerMessage(int id, const SpectrumResult& r)
{
    if (r.zeroCount == 0)
        return QString();
    if (r.allZero())
        return QCoreApplication::translate("Plotter", "FFT of curve C%1 has returned all 0-valued power points!")
            .arg(id + 1);
    return QCoreApplication::translate("Plotter", "FFT of curve C%1 returned %2 0-valued power points. These points "
                                                  "have been assigned power values of %3 (%4 dB).")
        .arg(id + 1)
        .arg(r.zeroCount)
        .arg(std::pow(10.0, r.floorLog10), 0, 'g', 6)
        .arg(10.0 * r.floorLog10, 0, 'g', 6);
}
