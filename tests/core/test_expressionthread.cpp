#include "core/expressionthread.h"
#include "core/curvesummary.h"
#include "core/handover.h"
#include "core/recycledvalues.h"
#include "support/summarybits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

class Receiver : public QObject {
public:
    std::vector<ExpressionThread*> done;
    bool event(QEvent* e) override
    {
        kro::takeOver();
        if (e->type() == KroEvent::qtType(KroEvent::EXPRESSION_DONE)) {
            done.push_back(static_cast<ExpressionThreadDone*>(e)->thread());
            return true;
        }
        return QObject::event(e);
    }
};

CurveData curve(long long n, double (*y)(long long), double x0 = 0)
{
    CurveData c;
    c.values.reserve(static_cast<std::size_t>(2 * n));
    for (long long i = 0; i < n; ++i)
        c.append(x0 + static_cast<double>(i), y(i));
    return c;
}

// Runs the thread asynchronously and waits for its event.
std::unique_ptr<ExpressionThread> runToEvent(Receiver& r, std::unique_ptr<ExpressionThread> t)
{
    t->start();
    const bool arrived = QTest::qWaitFor([&] { return !r.done.empty(); }, 10000);
    EXPECT_TRUE(arrived);
    if (arrived) {
        EXPECT_EQ(r.done.front(), t.get());
    }
    r.done.clear();
    return t;
}

} // namespace

TEST(ExpressionThread, PartsSplitAtTenThousandPointsAndKeepOrder)
{
    struct Case {
        long long n;
        std::vector<long long> parts;
    } cases[] = {
        {9999, {9999}},
        {10000, {1666, 1666, 1666, 1666, 1666, 1670}},
        {10007, {1667, 1667, 1667, 1667, 1667, 1672}},
    };
    for (const Case& c : cases) {
        Receiver r;
        auto t = std::make_unique<ExpressionThread>(&r, "C1*2+C1x", "C1*2+C1x", false);
        t->addInput("C1", curve(c.n, [](long long i) { return 0.5 * static_cast<double>(i); }, 100));
        t = runToEvent(r, std::move(t));
        EXPECT_EQ(t->partPoints(), c.parts) << c.n;
        const CurveData& res = t->result();
        ASSERT_EQ(res.values.size(), static_cast<std::size_t>(2 * c.n)) << c.n;
        for (long long i = 0; i < c.n; ++i) {
            ASSERT_EQ(res.x(i), 100 + i);
            ASSERT_EQ(res.y(i), static_cast<double>(i) + 100 + i);
        }
        EXPECT_EQ(t->errorCount(), 0);
        EXPECT_FALSE(t->allZero());
        EXPECT_TRUE(t->failure().isEmpty());
    }
}

TEST(ExpressionThread, ReferencesByWholeKey)
{
    Receiver r;
    auto t = std::make_unique<ExpressionThread>(&r, "C10-C1+C10x", "C10-C1+C10x", true);
    t->addInput("C1", curve(3, [](long long i) { return -1.0 - static_cast<double>(i); }));
    t->addInput("C10", curve(3, [](long long i) { return 10.0 * static_cast<double>(i); }, 5));
    t = runToEvent(r, std::move(t));
    // x values come from the first key in byte order, "C1".
    EXPECT_EQ(t->result().values, (std::vector<double>{0, 1 + 5, 1, 12 + 6, 2, 23 + 7}));
    EXPECT_TRUE(t->removeExisting());
}

TEST(ExpressionThread, UndefinedPointsAreCountedAndLeftOut)
{
    Receiver r;
    auto t = std::make_unique<ExpressionThread>(&r, "C1/C2", "C1/C2", false);
    t->addInput("C1", curve(8, [](long long) { return 1.0; }));
    t->addInput("C2", curve(8, [](long long i) { return (i % 3 == 0) ? 0.0 : 2.0; })); // zeros at 0, 3, 6
    t = runToEvent(r, std::move(t));
    EXPECT_EQ(t->errorCount(), 3);
    EXPECT_EQ(t->result().pointCount(), 5u);
    EXPECT_EQ(t->result().x(0), 1);
}

TEST(ExpressionThread, AllZeroFlag)
{
    struct Case {
        const char* expr;
        bool allZero;
        int errors;
    } cases[] = {
        {"C1*0", true, 0},
        {"log(C1)", false, 2}, // log(0) is -infinity with ok true: counted, and not zero
        {"C1/0", true, 4},
        // A text that stops early: its undefined points (0/0) are not stored
        // as y = 0 but counted.
        {"C1/C1)", false, 2},
    };
    for (const Case& c : cases) {
        Receiver r;
        auto t = std::make_unique<ExpressionThread>(&r, c.expr, c.expr, false);
        t->addInput("C1", curve(4, [](long long i) { return static_cast<double>(i % 2); }));
        t = runToEvent(r, std::move(t));
        EXPECT_EQ(t->allZero(), c.allZero) << c.expr;
        EXPECT_EQ(t->errorCount(), c.errors) << c.expr;
        EXPECT_EQ(t->result().pointCount(), static_cast<std::size_t>(4 - c.errors)) << c.expr;
    }
}

TEST(ExpressionThread, EmptyInputInventsNoPoint)
{
    Receiver r;
    auto t = std::make_unique<ExpressionThread>(&r, "C1+1", "C1+1", false);
    t->addInput("C1", CurveData());
    t = runToEvent(r, std::move(t));
    EXPECT_TRUE(t->result().empty());
    EXPECT_EQ(t->errorCount(), 0);
    EXPECT_TRUE(t->allZero());
}

TEST(ExpressionThread, OverflowInWorkersNeverEndsTheProgram)
{
    Receiver r;
    auto t = std::make_unique<ExpressionThread>(&r, "gamma(C1)", "gamma(C1)", false);
    t->addInput("C1", curve(20000, [](long long i) { return i % 2 ? 200.0 : 3.0; }));
    t = runToEvent(r, std::move(t));
    EXPECT_EQ(t->errorCount(), 10000);
    EXPECT_EQ(t->result().pointCount(), 10000u);
    EXPECT_EQ(t->result().y(0), 2);
}

TEST(ExpressionThread, WaitingModePostsNothing)
{
    Receiver r;
    ExpressionThread t(&r, "C1", "C1", false);
    t.addInput("C1", curve(5, [](long long i) { return static_cast<double>(i); }));
    t.setNotify(false);
    t.start();
    while (t.isRunning())
        QThread::msleep(10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.done.empty());
    EXPECT_EQ(t.result().pointCount(), 5u);
}

TEST(ExpressionThread, DeletingWhileRunningWaits)
{
    // The body's last signal is seen on the worker itself; it must have
    // come, with every point evaluated, by the time the destructor returns.
    Receiver r;
    bool finished = false;
    std::size_t points = 0;
    {
        ExpressionThread t(&r, "sqrt(C1)*sin(C1)", "x", false);
        t.addInput("C1", curve(200000, [](long long i) { return static_cast<double>(i); }));
        t.setNotify(false);
        QObject::connect(
            &t, &QThread::finished, &t,
            [&] {
                finished = true;
                points = t.result().pointCount();
                // Runs on the worker after the body: hands over what it
                // read and wrote to the destructor.
                kro::handOver();
            },
            Qt::DirectConnection);
        t.start();
    } // destroyed at once: must wait for the body, not abort it
    EXPECT_TRUE(finished);
    EXPECT_EQ(points, 200000u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.done.empty()); // nothing was posted after the end
}

// A cancel set while a task is under way is seen inside it: after the
// cancel at most the block under way ends, not the rest of the task; and a
// block of a long program stops between its operations.
TEST(ExpressionThread, ACancelIsSeenInsideATask)
{
    // One task of 16 blocks on one thread, each block some milliseconds.
    QStringList terms;
    for (int k = 0; k < 400; ++k)
        terms << QStringLiteral("C1^1.%1").arg(k + 1, 3, 10, QLatin1Char('0'));
    const CompiledExpression e = CompiledExpression::compile(terms.join(QLatin1Char('+')), {"C1"});
    const CurveData c = curve(8192, [](long long i) { return 1.0 + double(i % 100) * 1e-2; });
    std::atomic<bool> cancel{false};
    const std::size_t before = expressionBlocksEvaluated();
    std::size_t atCancel = 0;
    std::thread watcher([&] {
        while (expressionBlocksEvaluated() == before)
            std::this_thread::yield();
        cancel.store(true);
        atCancel = expressionBlocksEvaluated();
    });
    const ExpressionOutcome o = evaluateExpressionOver(e, {ExpressionInput::over(c)}, false, 1, false, &cancel);
    watcher.join();
    EXPECT_TRUE(o.cancelled);
    EXPECT_TRUE(o.result.empty());
    EXPECT_LE(expressionBlocksEvaluated() - atCancel, 1u);

    const double* columns[] = {c.values.data(), c.values.data() + 1};
    const unsigned char* valid = nullptr;
    ExpressionEvaluator ev;
    EXPECT_EQ(e.runBlock(columns, 2, CompiledExpression::kBlock, &valid, ev, &cancel), nullptr);
}

// A cancelled run ends within a block of points (not with the whole
// expression, here many seconds of library calls), keeps nothing and says
// why; the pool's workers it used serve the next run in full.
TEST(ExpressionThread, ACancelledRunEndsSoonKeepingNothing)
{
    QStringList terms;
    for (int k = 0; k < 100; ++k)
        terms << QStringLiteral("gammaln(C1-2.%1)").arg(k, 3, 10, QLatin1Char('0')); // point by point
    const QString slow = terms.join(QLatin1Char('+'));
    const auto y = [](long long i) { return double(i % 1000) * 1e-3; };
    Receiver r;
    ExpressionThread t(&r, slow, "slow", false);
    t.addInput("C1", curve(1 << 20, y));
    t.start();
    QTest::qWait(300); // the run is well under way
    QElapsedTimer ended;
    ended.start();
    t.cancel();
    t.wait();
    EXPECT_LT(ended.elapsed(), 2000);
    EXPECT_TRUE(t.cancelled());
    EXPECT_EQ(t.failure(), "The expression was cancelled.");
    EXPECT_TRUE(t.result().empty());
    // Its event still comes: the receiver owns the thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.done.size() == 1; }, 10000));

    ExpressionThread next(nullptr, "C1*2", "C1*2", false);
    next.addInput("C1", curve(300000, y));
    next.setNotify(false);
    next.start();
    next.wait();
    ASSERT_EQ(next.result().pointCount(), 300000u);
    EXPECT_EQ(next.result().y(299999), 2 * y(299999));
}

TEST(ExpressionThread, ThreadsTasksAndBlocksGiveThePlainLoopsValues)
{
    // Lengths around the block, the task and the threading sizes and the
    // six parts, on one and several threads, with undefined points (a
    // division by zero, a non-number, an overflow) on the edges: the same
    // points as a plain loop over the values, in order, each part counting
    // its own, and the summary made on the way the one made afterwards.
    const std::size_t edges[] = {0, 1, 510, 511, 512, 513, 1023, 1024, 8191, 8192, 8193, 16384, 32767, 32768};
    const CompiledExpression e = CompiledExpression::compile(QStringLiteral("C1*C2^2-C1x/C2+sqrt(abs(C1))"),
                                                             {"C1", "C2"});
    for (const std::size_t n : {std::size_t(1), std::size_t(511), std::size_t(513), std::size_t(8193),
                                std::size_t(9999), std::size_t(10007), std::size_t(32767), std::size_t(32768),
                                std::size_t(49153)}) {
        std::vector<double> a(2 * n), b(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            a[2 * i] = b[2 * i] = 0.5 * double(i);
            a[2 * i + 1] = std::sin(double(i)) * 3;
            b[2 * i + 1] = 1.0 + 0.001 * double(i % 1000);
        }
        const std::size_t part = ExpressionThread::partCount((long long)n) == 1 ? n : n / 6;
        for (const std::size_t edge : edges) {
            for (const std::size_t at : {edge, part * (edge % 6), n - 1}) {
                if (at >= n)
                    continue;
                switch (at % 3) {
                case 0: b[2 * at + 1] = 0.0; break;                                          // 1/0
                case 1: a[2 * at + 1] = std::numeric_limits<double>::quiet_NaN(); break;     // NaN in
                default: a[2 * at + 1] = 1e300; b[2 * at + 1] = 1e10; break;                 // overflow
                }
            }
        }
        std::vector<double> want;
        std::vector<long long> wantParts(std::size_t(ExpressionThread::partCount((long long)n)), 0);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = a[2 * i], y1 = a[2 * i + 1], y2 = b[2 * i + 1];
            const double v = y1 * (y2 * y2) - x / y2 + std::sqrt(std::fabs(y1));
            if (y2 != 0 && std::isfinite(v)) {
                want.insert(want.end(), {x, v});
                ++wantParts[std::min(wantParts.size() - 1, i / part)];
            }
        }
        for (const int threads : {1, 3, 8}) {
            const ExpressionOutcome o =
                evaluateExpressionOver(e, {ExpressionInput::over(a), ExpressionInput::over(b)}, false, threads);
            const std::vector<double>& got = o.result.values.vec();
            ASSERT_EQ(got.size(), want.size()) << n << " points on " << threads << " threads";
            for (std::size_t k = 0; k < want.size(); ++k)
                ASSERT_EQ(got[k], want[k]) << "value " << k << " of " << n << " points on " << threads << " threads";
            EXPECT_EQ(o.errors, int(n - want.size() / 2)) << n;
            EXPECT_EQ(o.partPoints, wantParts) << n;
            if (want.empty())
                continue; // the one point of n = 1 is undefined
            EXPECT_FALSE(o.allZero);
            ASSERT_NE(o.result.values.builtSummary(), nullptr) << n;
            EXPECT_TRUE(*o.result.values.builtSummary() == CurveSummary::of(got.data(), got.size() / 2)) << n;
        }
    }
}

TEST(ExpressionThread, AlignsOnlyCurvesOffTheSameX)
{
    // The aligner is asked only when the curves do not share their x, and
    // what it returns is what gets evaluated.
    struct Case {
        double shift; // added to the x of C2 from point 50000 on
        int calls;
    } cases[] = {{0.0, 0}, {0.5, 1}};
    for (const Case& c : cases) {
        CurveData c1 = curve(60000, [](long long i) { return double(i % 5); });
        CurveData c2;
        for (long long i = 0; i < 60000; ++i)
            c2.append(double(i) + (i >= 50000 ? c.shift : 0.0), 2.0);
        std::atomic<int> calls{0}; // counted on the worker
        ExpressionThread t(nullptr, "C1*C2", "C1*C2", false);
        t.addInput("C1", c1);
        t.addInput("C2", c2);
        t.setAligner([&](const std::map<std::string, const CurveData*>& given) {
            ++calls;
            EXPECT_EQ(given.at("C2")->values, c2.values);
            // Stands for an alignment: the first 10 points of each.
            std::map<std::string, ExpressionCurve> out;
            for (const auto& [key, curve] : given)
                out[key] = CurveData(curve->values.data(), curve->values.data() + 20);
            return out;
        });
        t.setNotify(false);
        t.start();
        t.wait();
        EXPECT_EQ(calls.load(), c.calls) << c.shift;
        ASSERT_EQ(t.result().pointCount(), c.calls ? 10u : 60000u) << c.shift;
        EXPECT_EQ(t.result().y(9), 8.0);
    }
}

TEST(ExpressionThread, AnXOffTheFirstCurveLateInAStretchStopsTheSharedXRun)
{
    // Curves that differ at one point only, deep inside a stretch of the
    // work (the last point of a stretch, the last of a block inside one, a
    // point in the middle of a block), or where one holds a non-number, are
    // not taken as sharing their x, on one thread or several; the same
    // curves without the change are, and so are curves that share an x
    // above the last one or a non-number (their points are taken one by
    // one, in their order).
    constexpr std::size_t n = 40000;
    std::vector<double> a(2 * n), b(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        a[2 * i] = b[2 * i] = double(i);
        a[2 * i + 1] = double(i % 11);
        b[2 * i + 1] = 1.5;
    }
    const CompiledExpression e = CompiledExpression::compile(QStringLiteral("C1*C2"), {"C1", "C2"});
    const struct {
        const char* name;
        std::size_t at;
        bool first; // changed in the first curve, else in the second
        double x;
        bool differs = true;
    } cases[] = {
        {"second curve, last point of a stretch", 8191, false, 8191.5},
        {"second curve, end of a block in a stretch", 16384 + 1023, false, 17407.25},
        {"first curve, middle of a block", 30000 + 77, true, 30077.5},
        {"first curve, not a number", 39998, true, std::numeric_limits<double>::quiet_NaN()},
        {"second curve, not a number", 9000, false, std::numeric_limits<double>::quiet_NaN()},
        {"both, x above the last", 25000, true, 1e9, false},
        {"both, not a number", 17000, true, std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const int threads : {1, 8}) {
        const ExpressionOutcome same =
            evaluateExpressionOver(e, {ExpressionInput::over(a), ExpressionInput::over(b)}, true, threads);
        EXPECT_FALSE(same.xDiffers) << threads;
        EXPECT_EQ(same.result.pointCount(), n) << threads;
        for (const auto& c : cases) {
            std::vector<double> a2 = a, b2 = b;
            (c.first ? a2 : b2)[2 * c.at] = c.x;
            if (std::string(c.name).rfind("both", 0) == 0)
                b2[2 * c.at] = c.x;
            const ExpressionOutcome o =
                evaluateExpressionOver(e, {ExpressionInput::over(a2), ExpressionInput::over(b2)}, true, threads);
            EXPECT_EQ(o.xDiffers, c.differs) << c.name << " on " << threads << " threads";
            EXPECT_EQ(o.result.pointCount(), c.differs ? 0 : n) << c.name;
        }
        // A second curve of one point more, on the same x as far as the
        // first goes: that point could lie among the first's.
        std::vector<double> longer = b;
        longer.insert(longer.end(), {0.5, 1.5});
        EXPECT_TRUE(
            evaluateExpressionOver(e, {ExpressionInput::over(a), ExpressionInput::over(longer)}, true, threads).xDiffers)
            << threads;
    }
}

TEST(ExpressionThread, ResultsInRecycledAndFreshMemoryAreTheSame)
{
    // A result large enough for recycled memory is written into a kept
    // vector full of other values, then into fresh memory: both times the
    // plain loop's points, and the summary made while writing is the one
    // read afterwards; with an undefined point the points close up and the
    // old values past them are gone.
    constexpr std::size_t n = (std::size_t(1) << 19) + 4099;
    std::vector<double> a(2 * n), b(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        a[2 * i] = b[2 * i] = 1e-3 * double(i);
        a[2 * i + 1] = std::sin(1e-4 * double(i)) * 3;
        b[2 * i + 1] = 1.0 + double(i % 13);
    }
    const std::size_t zeroAt = n - 700;
    const struct {
        const char* text;
        bool withZero;
    } cases[] = {{"C1*2+sin(C2)", false}, {"C1/C2", true}};
    for (const auto& c : cases) {
        std::vector<double> b2 = b;
        if (c.withZero)
            b2[2 * zeroAt + 1] = 0.0;
        std::vector<double> want;
        for (std::size_t i = 0; i < n; ++i) {
            const double v = c.withZero ? a[2 * i + 1] / b2[2 * i + 1] : a[2 * i + 1] * 2 + std::sin(b2[2 * i + 1]);
            if (std::isfinite(v))
                want.insert(want.end(), {a[2 * i], v});
        }
        const CompiledExpression e = CompiledExpression::compile(QString::fromLatin1(c.text), {"C1", "C2"});
        for (const bool recycled : {true, false}) {
            kro::releaseKeptValues();
            if (recycled) {
                kro::recycleValues(std::vector<double>(2 * n, std::numeric_limits<double>::quiet_NaN()));
                ASSERT_GT(kro::keptValueBytes(), 0u);
            }
            const ExpressionOutcome o =
                evaluateExpressionOver(e, {ExpressionInput::over(a), ExpressionInput::over(b2)}, true, 8);
            if (recycled) {
                EXPECT_EQ(kro::keptValueBytes(), 0u) << c.text; // the kept vector was taken
            }
            const std::vector<double>& got = o.result.values.vec();
            ASSERT_EQ(got.size(), want.size()) << c.text << (recycled ? ", recycled" : ", fresh");
            EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(double)), 0)
                << c.text << (recycled ? ", recycled" : ", fresh");
            EXPECT_EQ(o.errors, c.withZero ? 1 : 0);
            ASSERT_NE(o.result.values.builtSummary(), nullptr);
            EXPECT_TRUE(*o.result.values.builtSummary() == CurveSummary::of(got.data(), got.size() / 2))
                << c.text << (recycled ? ", recycled" : ", fresh");
        }
    }
    kro::releaseKeptValues();
}

TEST(ExpressionThread, SummaryMadeWhileWritingIsTheOneReadAfterwards)
{
    // Results summed up while they are written, a block of the summary at
    // a time where its values allow it and point by point where not
    // (values of zero, -0 before +0, ties of extremes, x going back, an x
    // that is not finite, a y of infinity from the curve): the plain loop's
    // points, and to the bit the summary read from the result afterwards,
    // with the shared x checked or not, on one thread and several.
    constexpr std::size_t n = 3 * 8192 + 4096 + 77;
    const struct {
        const char* name;
        double (*x)(std::size_t);
        double (*y)(std::size_t);
    } cases[] = {
        {"plain", [](std::size_t i) { return double(i); }, [](std::size_t i) { return std::sin(double(i) * 1e-3); }},
        {"zeros and ties", [](std::size_t i) { return double(i); },
         [](std::size_t i) { return i % 7 == 2 ? -0.0 : i % 7 == 5 ? 0.0 : double(int(i % 5) - 2); }},
        {"x back, x across zero", [](std::size_t i) { return i % 300 == 1 ? -7.0 : double(i) - 5000.0; },
         [](std::size_t i) { return 1.0 + double(i % 9); }},
        {"x not finite", [](std::size_t i) { return i == 9000 ? std::numeric_limits<double>::quiet_NaN() : double(i); },
         [](std::size_t i) { return 2.0 + double(i % 3); }},
    };
    const CompiledExpression e = CompiledExpression::compile(QStringLiteral("C1*C2+C1^2"), {"C1", "C2"});
    for (const auto& c : cases) {
        std::vector<double> a(2 * n), b(2 * n), want;
        for (std::size_t i = 0; i < n; ++i) {
            a[2 * i] = b[2 * i] = c.x(i);
            a[2 * i + 1] = c.y(i);
            b[2 * i + 1] = 0.5;
            const double v = c.y(i) * 0.5 + c.y(i) * c.y(i);
            if (std::isfinite(v))
                want.insert(want.end(), {c.x(i), v});
        }
        for (const bool sharedX : {true, false})
        for (const int threads : {1, 8}) {
            const ExpressionOutcome o =
                evaluateExpressionOver(e, {ExpressionInput::over(a), ExpressionInput::over(b)}, sharedX, threads);
            const std::vector<double>& got = o.result.values.vec();
            ASSERT_EQ(got.size(), want.size()) << c.name;
            EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(double)), 0) << c.name;
            ASSERT_NE(o.result.values.builtSummary(), nullptr) << c.name;
            EXPECT_TRUE(summarybits::sameSummary(*o.result.values.builtSummary(),
                                                 CurveSummary::of(got.data(), got.size() / 2)))
                << c.name << (sharedX ? ", shared x" : "") << ", " << threads << " threads";
        }
    }
}

TEST(ExpressionThread, AProgramCompiledByTheCreatorIsTheOneRun)
{
    // The creator checked the program it hands over: the run takes it as
    // it is rather than compiling the text again.
    const CurveData c1 = curve(20000, [](long long i) { return double(i % 3); });
    for (const bool given : {false, true}) {
        ExpressionThread t(nullptr, "C1*2", "C1*2", false);
        t.addInput("C1", c1);
        if (given)
            t.setCompiled(CompiledExpression::compile(QStringLiteral("C1*3"), {"C1"}));
        t.setNotify(false);
        t.start();
        t.wait();
        ASSERT_EQ(t.result().pointCount(), 20000u);
        EXPECT_EQ(t.result().y(2), given ? 6.0 : 4.0);
    }
}

TEST(ExpressionThread, RunsAtOnceGiveTheResultsOfRunsOneAtATime)
{
    // Several runs at once, their tasks sharing the pool's workers, each
    // posting its event and giving the very points of the same run alone;
    // a second round finds the workers as the first left them.
    Receiver r;
    const auto y = [](long long i) { return std::cos(static_cast<double>(i) * 1e-3); };
    const char* texts[] = {"C1*sin(C1)+C1^2", "1/(C1-0.5)", "sqrt(C1)", "C1*2"};
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<ExpressionThread>> together, alone;
        for (int k = 0; k < 12; ++k) {
            const char* text = texts[k % 4];
            for (auto* list : {&together, &alone}) {
                auto t = std::make_unique<ExpressionThread>(list == &together ? &r : nullptr, text, text, false);
                t->addInput("C1", curve(40000 + 977 * k, y));
                list->push_back(std::move(t));
            }
        }
        for (auto& t : together)
            t->start();
        for (auto& t : alone) {
            t->start();
            t->wait();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.done.size() == together.size(); }, 20000));
        for (std::size_t k = 0; k < together.size(); ++k) {
            EXPECT_NE(std::find(r.done.begin(), r.done.end(), together[k].get()), r.done.end()) << k;
            together[k]->wait();
            EXPECT_TRUE(together[k]->failure().isEmpty()) << k;
            EXPECT_EQ(together[k]->errorCount(), alone[k]->errorCount()) << k;
            EXPECT_EQ(together[k]->result().values.vec(), alone[k]->result().values.vec()) << k;
        }
        r.done.clear();
    }
}

TEST(ExpressionThread, DeletingARunningThreadWaitsForIt)
{
    Receiver r;
    const auto index = [](long long i) { return static_cast<double>(i); };
    for (int k = 0; k < 4; ++k) {
        // Deleted while its body is inside the aligner: the destructor
        // returns only once the body has left it. One that did not wait
        // would return while the aligner still sleeps, the body going on in
        // the freed run.
        std::atomic<bool> entered{false}, deleting{false}, left{false};
        {
            ExpressionThread t(&r, "C1*C2", "C1*C2", false);
            t.addInput("C1", curve(20000 + k, index));
            t.addInput("C2", curve(20000 + k, index, 0.5)); // off C1's x: aligned
            t.setAligner([&](const std::map<std::string, const CurveData*>& given) {
                entered = true;
                while (!deleting)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::map<std::string, ExpressionCurve> out;
                for (const auto& [key, c] : given)
                    out[key] = *given.at("C1");
                left = true;
                return out;
            });
            t.setNotify(false);
            t.start();
            const bool inside = QTest::qWaitFor([&] { return entered.load(); }, 10000);
            deleting = true;
            ASSERT_TRUE(inside);
        }
        EXPECT_TRUE(left.load()) << k;

        // Gone at once after the start; the next run
        // gets its own points, whatever memory the deleted one had.
        {
            ExpressionThread t(&r, "sqrt(C1)*sin(C1)", "x", false);
            t.addInput("C1", curve(200000 + k, index));
            t.setNotify(false);
            t.start();
        }
        auto t = std::make_unique<ExpressionThread>(&r, "C1", "C1", false);
        t->addInput("C1", curve(3, [](long long i) { return 10.0 + static_cast<double>(i); }));
        t->setNotify(false);
        t->start();
        t->wait();
        EXPECT_EQ(t->result().values.vec(), (std::vector<double>{0, 10, 1, 11, 2, 12}));
    }
    // None of the runs posted anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.done.empty());
}
