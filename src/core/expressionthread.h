#pragma once
// Evaluates an expression over curves on a thread of its own, away from
// the GUI thread, aligning the curves first when they do not share their x.
// The points are cut into tasks of fixed-size ranges that kro::parallelFor
// runs on the workers of its pool; each task writes its values into one
// result buffer at its range's place, so the result does not depend on the
// number of threads. The finite results are kept in point order, summed up
// for drawing, and ExpressionThreadDone (1022) is posted to the receiver as
// the thread's last act. The receiver owns the thread and deletes it after
// the event (the destructor waits for the run to end).
#include "core/curvedata.h"
#include "core/eventtypes.h"
#include "core/expression.h"
#include "core/expressioninput.h"
#include "core/handover.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ExpressionThread;

// The work of one part: evaluates expression at every point of the cursors
// (ordered as the keys the expression was compiled with) until the first of
// them runs out or out is full, writing (x of the first cursor, value) for
// every finite value to out and counting the others in errors; returns the
// number of values written. Clears allZero when a value is valid and not 0.
// A part in which some cursor has no point evaluates nothing.
std::size_t evaluateExpressionPart(const CompiledExpression& expression, std::vector<ExpressionInput> cursors,
                                   double* out, std::size_t capacity, int& errors, std::atomic<bool>& allZero);

// The blocks of points that runs of expressions over curves have
// evaluated to their end in this process: lets a test follow a run from
// another thread.
std::size_t expressionBlocksEvaluated();

// What evaluating an expression over whole inputs gives.
struct ExpressionOutcome {
    // The points with a finite value, in point order, their summary made.
    CurveData result;
    int errors = 0;
    // Of the errors: the points where an input the expression reads holds a
    // value that is not a finite number, and those inputs (bit i: input i,
    // the first 64); of the others, the points whose value is infinite (an
    // overflow).
    int notFinite = 0;
    std::uint64_t notFiniteInputs = 0;
    int overflows = 0;
    bool allZero = true;
    // The number of valid points of each part (ExpressionThread::partCount
    // parts of the first input's points).
    std::vector<long long> partPoints;
    // With sharedX: the inputs are not all on the same x values (nothing
    // was evaluated).
    bool xDiffers = false;
    // The run was cancelled before its end: nothing was kept.
    bool cancelled = false;
};

// Evaluates expression at every point of the cursors (whole inputs, in the
// order of the keys it was compiled with, stepping on together until the
// first runs out), as evaluateExpressionPart does, in tasks of fixed-size
// ranges run by kro::parallelFor on up to `threads` threads (0: one a
// usable core), each task writing its range of the result and summing it
// up while it is in the cache. With sharedX, the inputs are taken as
// they stand, point by point in their order, only when they have the same
// number of points on the very same x values (in any order; an x that is
// not a number where the first input has one too); otherwise xDiffers is
// set. Without summarize the result gets no summary (it is made on first
// use). When cancel (if given) is set, the threads stop before their next
// block of points and the outcome says cancelled; a block under way stops
// before its next operation. Throws what a task threw.
ExpressionOutcome evaluateExpressionOver(const CompiledExpression& expression,
                                         const std::vector<ExpressionInput>& cursors, bool sharedX, int threads,
                                         bool summarize = true, const std::atomic<bool>* cancel = nullptr);

inline constexpr int EXPRESSIONDONE = KroEvent::EXPRESSION_DONE;

class ExpressionThreadDone : public QEvent {
public:
    explicit ExpressionThreadDone(ExpressionThread* thread)
        : QEvent(KroEvent::qtType(KroEvent::EXPRESSION_DONE)), m_thread(thread)
    {
    }
    // Freed on the receiver's thread, handled or not.
    ~ExpressionThreadDone() override { kro::takeOver(); }
    ExpressionThread* thread() const { return m_thread; }

private:
    ExpressionThread* m_thread;
};

class ExpressionThread : public QThread {
    Q_OBJECT
public:
    // The number of points from which the result's points are counted in
    // six parts (partPoints); the work is cut into smaller tasks.
    static constexpr long long kSplitThreshold = 10000;
    static constexpr int kParts = 6;

    // expression: the text to evaluate, prepared by the creator; title: the
    // expression as the user entered it.
    ExpressionThread(QObject* receiver, const QString& expression, const QString& title, bool removeExisting,
                     QObject* parent = nullptr);
    // Waits for the run when it is still going.
    ~ExpressionThread() override;

    // Carries out a short run here, on the calling thread with the pool's
    // workers, instead of on a thread of its own: where the inputs share
    // their x and their points are few enough for the program that the run
    // takes a few milliseconds at most. True when it did (the results are
    // there; nothing is posted); false, having kept nothing, otherwise.
    // Before any start, with the compiled expression given.
    bool runHereIfShort();

    // Brings the inputs onto common x values (by reference text).
    using Aligner =
        std::function<std::map<std::string, ExpressionCurve>(const std::map<std::string, const CurveData*>&)>;

    // Adds a referenced curve under its reference as written ("C1", "c1"),
    // as a copy that the thread keeps (the values are shared, not copied),
    // walked over the points the input names. Before start() only. Without
    // an aligner the inputs are aligned already; with one, the thread
    // aligns them unless they share their x.
    void addInput(const std::string& key, ExpressionCurve input);
    void setAligner(Aligner aligner) { m_aligner = std::move(aligner); }
    // The expression as the thread would compile it (its text with the
    // input keys in key order, as bound values), already compiled by the
    // creator, who checked it: the run takes it as it is. Before start() only.
    void setCompiled(CompiledExpression compiled) { m_compiled = std::move(compiled); }
    // When set (the default), run() posts ExpressionThreadDone at its end.
    void setNotify(bool notify) { m_notify = notify; }
    // Asks a run to end soon (from any thread): its tasks stop before
    // the next operation of the block of points under way, and it ends
    // with no result, failure() saying so.
    // For a run whose results nobody will read (its plot goes).
    void cancel() { m_cancel.store(true); }
    bool cancelled() const { return m_cancel.load(); }

    // The cursors of the inputs, in key order.
    const std::map<std::string, ExpressionInput>& inputs() const { return m_inputs; }
    const QString& expression() const { return m_expression; }
    const QString& title() const { return m_title; }
    bool removeExisting() const { return m_removeExisting; }
    QObject* receiver() const { return m_receiver; }

    // Results, valid after the event (or once the thread has finished).
    const CurveData& result() const
    {
        kro::takeOver();
        return m_result;
    }
    int errorCount() const
    {
        kro::takeOver();
        return m_errorCount;
    }
    // Of errorCount(): the points left out where an input held a value that
    // is not a finite number, and those inputs by their reference text.
    int notFiniteCount() const
    {
        kro::takeOver();
        return m_notFiniteCount;
    }
    QStringList notFiniteInputs() const
    {
        kro::takeOver();
        return m_notFiniteInputs;
    }
    // Of the others: the points left out whose value was infinite (an
    // overflow, not a division by 0 or a value outside a function's domain).
    int overflowCount() const
    {
        kro::takeOver();
        return m_overflowCount;
    }
    bool allZero() const { return m_allZero.load(); }
    qint64 elapsedMs() const
    {
        kro::takeOver();
        return m_elapsedMs;
    }
    // The points of each input (by reference text) whose x is not a number,
    // left out (with an aligner: over one curve as over several), where it
    // has any; counted for the first reference to a curve.
    const std::map<std::string, std::size_t>& leftOut() const
    {
        kro::takeOver();
        return m_leftOut;
    }
    // The points of each input at an x an earlier point of it holds, where
    // curves were aligned and it has any; and the reference the others were
    // aligned onto (empty where none was).
    const std::map<std::string, std::size_t>& repeatedX() const
    {
        kro::takeOver();
        return m_repeatedX;
    }
    const std::string& alignedOnto() const
    {
        kro::takeOver();
        return m_alignedOnto;
    }
    // Why the run produced nothing, when it failed (empty otherwise).
    const QString& failure() const
    {
        kro::takeOver();
        return m_failure;
    }
    // The number of parts used for a first input of n points.
    static int partCount(long long n) { return n < kSplitThreshold ? 1 : kParts; }
    // The number of valid points each part delivered, in part order.
    const std::vector<long long>& partPoints() const
    {
        kro::takeOver();
        return m_partPoints;
    }

protected:
    void run() override;

private:
    // The run's body: evaluates the expression over the inputs, aligning
    // them first unless they share their x. With sharedXOnly, inputs that
    // do not are left to a later run: false, with nothing kept but that.
    bool evaluate(bool sharedXOnly);
    // Takes the outcome of an evaluation as the run's results.
    void keep(ExpressionOutcome outcome);
    // The points the inputs have from their cursors on (the fewest of any).
    std::size_t inputPoints() const;
    // Once, before the first evaluation with an aligner: leaves out the
    // points whose x is not a number, and sends curves that must be read at
    // an x they hold twice to the aligner.
    void prepareInputs();

private:
    QObject* m_receiver;
    std::map<std::string, CurveData> m_curves;
    std::map<std::string, ExpressionInput> m_inputs;
    Aligner m_aligner;
    std::optional<CompiledExpression> m_compiled;
    // The inputs were found not to share their x: a run aligns them first.
    bool m_xDiffers = false;
    std::vector<long long> m_partPoints;
    QString m_expression;
    QString m_title;
    QElapsedTimer m_timer;
    CurveData m_result;
    int m_errorCount = 0;
    int m_overflowCount = 0;
    int m_notFiniteCount = 0;
    QStringList m_notFiniteInputs;
    std::map<std::string, std::size_t> m_leftOut;
    std::map<std::string, std::size_t> m_repeatedX;
    std::string m_alignedOnto;
    bool m_prepared = false;
    std::atomic<bool> m_allZero{true};
    std::atomic<bool> m_cancel{false};
    bool m_removeExisting;
    bool m_notify = true;
    qint64 m_elapsedMs = 0;
    QString m_failure;
};
