// Results keep their bits whatever the number of cores: the parallel work
// is cut into tasks by the data alone. The pool is sized from the process's
// CPU mask when it is first used, so each mask runs in a child process of
// this test program, started with the mask already set.
#include "analysis/adevengine.h"
#include "analysis/smoothing.h"
#include "analysis/spectrum.h"
#include "core/curvestats.h"
#include "core/expression.h"
#include "core/expressionthread.h"
#include "core/usablecores.h"
#include "support/addresslimit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr const char* kOutVariable = "KRO_CORE_MASK_OUT";

// Built with a sanitizer (a Debug build some ten times slower) the curves
// are a quarter as long: still many tasks each, and the three child runs
// end well within the test's time limit.
#ifdef KRO_SANITIZED_BUILD
constexpr std::size_t kShorter = 4;
#else
constexpr std::size_t kShorter = 1;
#endif

// A curve whose values have bits every rounding shows.
std::vector<double> points(std::size_t n)
{
    std::vector<double> p(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        p[2 * i] = 0.25 * double(i);
        p[2 * i + 1] = std::sin(double(i) * 0.0137) * 1e3 + std::cos(double(i) * 1.7) + 1e-7 * double(i % 977);
    }
    return p;
}

// One result as a line of its name and the hexadecimal bytes of its values.
void append(QByteArray& out, const char* name, const std::vector<double>& values)
{
    out += QByteArray(name) + ' ' +
           QByteArray(reinterpret_cast<const char*>(values.data()), qsizetype(values.size() * sizeof(double))).toHex() +
           '\n';
}

// The lines of the results by name, the first (the cores) as "cores".
std::map<QByteArray, QByteArray> byName(const QByteArray& results)
{
    std::map<QByteArray, QByteArray> named;
    const QList<QByteArray> lines = results.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype space = lines[i].indexOf(' ');
        if (i == 0)
            named["cores"] = lines[i];
        else if (space > 0)
            named[lines[i].left(space)] = lines[i].mid(space + 1);
    }
    return named;
}

// The results of a run, as lines: the cores the process may use, then an
// expression's result, a mean, the moments of curves, a moving average, a power spectral density
// and an Allan deviation, each long enough for many tasks.
QByteArray results()
{
    QByteArray out = QByteArray::number(kro::usableCores()) + '\n';
    const std::vector<double> p = points(600000 / kShorter);

    const CompiledExpression e =
        CompiledExpression::compile(QStringLiteral("sin(C1)*C1x+C1^2/3-sqrt(abs(C1))"), {"C1"});
    const ExpressionOutcome o = evaluateExpressionOver(e, {ExpressionInput::over(p)}, false, 0);
    append(out, "expression", o.result.values.vec());

    append(out, "moving-average", centredMovingAverage(p, 101));
    append(out, "mean", {meanY(p)});
    const CurveMap curves{{0, CurveData(p)}, {3, CurveData(p)}};
    append(out, "curve-moments",
           {meanOfCurve(curves, ALL_CURVES, 1), standardDeviationOfCurve(curves, ALL_CURVES, 1),
            varianceOfCurve(curves, 0, 1), rmsOfCurve(curves, ALL_CURVES, 1), sumOfCurve(curves, 3, 0)});

    SpectrumSettings s;
    s.type = SPECTRUM_PSD;
    s.sampleRate = 4.0;
    s.slices = 16;
    s.pointsPerSlice = 8192;
    SpectrumEstimator psd(s);
    append(out, "psd", psd.run(p.data() + 1, p.size() / 2, 2).points);

    std::vector<double> phase(200000 / kShorter);
    for (std::size_t i = 0; i < phase.size(); ++i)
        phase[i] = p[2 * i + 1] * 1e-9;
    for (const int type : {OVERLAPPING, MODIFIED, MTIE})
        append(out, adevTypeName(type).toLatin1().constData(),
               computeAdevCurve(phase, type, MANY_TAU, 1.0, 1.0, nullptr, {}, kro::usableCores()).points);
    return out;
}

// The CPUs this process may use, in order.
std::vector<int> allowedCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
        }
    }
    return cpus;
}

// Runs the child on the given CPUs; gives what it wrote (empty on failure).
QByteArray resultsOn(const std::vector<int>& cpus, const QString& file)
{
    QFile::remove(file);
    QProcess child;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int c : cpus)
        CPU_SET(c, &set);
    child.setChildProcessModifier([set] { sched_setaffinity(0, sizeof set, &set); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOutVariable), file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=CoreMask.DISABLED_WriteResults"});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The child's part: writes its results where the parent said.
TEST(CoreMask, DISABLED_WriteResults)
{
    const QString file = qEnvironmentVariable(kOutVariable);
    ASSERT_FALSE(file.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray r = results();
    ASSERT_EQ(f.write(r), r.size());
}

TEST(CoreMask, OneTwoAndAllCoresGiveTheSameBits)
{
    const std::vector<int> cpus = allowedCpus();
    ASSERT_FALSE(cpus.empty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::map<QByteArray, QByteArray> all = byName(resultsOn(cpus, dir.filePath("all")));
    ASSERT_EQ(all.size(), 9u) << "the child wrote no results";
    EXPECT_EQ(all.at("cores"), QByteArray::number(qulonglong(cpus.size())));
    for (const std::size_t count : {std::size_t(1), std::size_t(2)}) {
        if (count >= cpus.size())
            continue; // the machine has no more cores than that
        SCOPED_TRACE(testing::Message() << count << " of " << cpus.size() << " cores");
        const std::map<QByteArray, QByteArray> masked = byName(
            resultsOn({cpus.begin(), cpus.begin() + std::ptrdiff_t(count)}, dir.filePath(QString::number(count))));
        ASSERT_EQ(masked.size(), all.size()) << "the child wrote no results";
        EXPECT_EQ(masked.at("cores"), QByteArray::number(qulonglong(count))) << "the mask was not used";
        for (const auto& [name, bits] : all) {
            if (name != "cores") {
                EXPECT_TRUE(masked.at(name) == bits) << name.constData() << " differs in its bits";
            }
        }
    }
}
