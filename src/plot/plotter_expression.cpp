// Plotter: curve expressions. The expression is prepared and checked here;
// an ExpressionThread aligns its curves when they do not share their x and
// evaluates it (on several threads for long curves), and the result becomes
// a new curve when the worker is done. The plot owns its workers: its
// destructor cancels them and waits for them.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

#include "analysis/expressionprep.h"
#include "core/curvesummary.h"
#include "core/expressionthread.h"
#include "core/messages.h"
#include "platform/inputdialog.h"
#include "plot/plotter.h"

namespace {
// How long a run goes on before the plot says it is running.
constexpr int kAnnounceAfterMs = 150;

QString checkYourExpression(const QString& warning, const QString& text)
{
    return warning + QCoreApplication::translate("Plotter", "\nPlease check your expression: %1").arg(text);
}

// Why curves of an expression have no point in common: their x ranges (of
// the x that are numbers) do not meet, or one has no such x. Empty when
// they meet, or for one curve.
QString disjointXText(const std::map<std::string, const CurveData*>& inputs)
{
    if (inputs.size() < 2)
        return QString();
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    bool meet = true;
    QStringList names, ranges;
    for (const auto& [key, c] : inputs) {
        const QString name = QString::fromStdString(key);
        const CurveSummary::Extent& x = c->values.summary().x;
        names << name;
        if (!x.any) {
            meet = false;
            ranges << QCoreApplication::translate("Plotter", "%1 has no x that is a number").arg(name);
            continue;
        }
        lo = std::max(lo, x.min);
        hi = std::min(hi, x.max);
        ranges << QCoreApplication::translate("Plotter", "%1 from %2 to %3")
                      .arg(name, QString::number(x.min, 'g', 6), QString::number(x.max, 'g', 6));
    }
    if (meet && lo <= hi)
        return QString();
    const QString last = names.takeLast();
    return QCoreApplication::translate("Plotter",
                                       "Warning: %1 and %2 have no range of x in common (%3): the expression has "
                                       "no point.")
        .arg(names.join(QStringLiteral(", ")), last, ranges.join(QStringLiteral("; ")));
}

QString tr(const char* text) { return QCoreApplication::translate("Plotter", text); }

// Points of an expression left out for one reason: how many, what became
// of them ("resulted in an overflow") and where such points typically come
// from (may be empty).
struct LeftOut {
    int points;
    QString words;
    QString hint;
};

// Why the points of a finished run were left out, by reason: values of the
// curves that are no finite numbers, overflows, undefined values.
std::vector<LeftOut> leftOutReasons(const ExpressionThread& worker)
{
    std::vector<LeftOut> reasons;
    if (!worker.failure().isEmpty())
        return reasons;
    const int notFinite = worker.notFiniteCount();
    const int overflows = worker.overflowCount();
    const int undefined = worker.errorCount() - overflows - notFinite;
    if (notFinite != 0) {
        const QStringList names = worker.notFiniteInputs();
        const QString curves = names.isEmpty() ? tr("the curves") : Plotter::curveNames(names);
        reasons.push_back(
            {notFinite,
             tr("came from values of %1 that were not finite numbers (infinite or not a number)").arg(curves),
             {}});
    }
    if (overflows != 0)
        reasons.push_back({overflows, tr("resulted in a value beyond the largest number (an overflow)"), {}});
    if (undefined != 0)
        reasons.push_back(
            {undefined, tr("resulted in an undefined value"),
             tr("This is typically due to divide-by-0 situations or to values outside a function's domain.")});
    return reasons;
}

// The warning of a run that kept no point, with why where it counted it.
QString noPointText(const std::vector<LeftOut>& reasons)
{
    QStringList why, hints;
    for (const LeftOut& r : reasons) {
        // One reason alone holds every point.
        const QString points = reasons.size() > 1 ? kro::counted(r.points, "point", "points")
                               : r.points == 1    ? tr("the one point")
                                                  : tr("all %1 points").arg(r.points);
        why << points + QLatin1Char(' ') + r.words;
        if (!r.hint.isEmpty())
            hints << r.hint;
    }
    QString text = tr("Warning: Uh oh... no valid points were returned");
    if (!why.isEmpty()) {
        const QString last = why.takeLast();
        text += QStringLiteral(": ")
                + (why.isEmpty() ? last : tr("%1 and %2").arg(why.join(QStringLiteral(", ")), last));
    }
    text += QLatin1Char('.');
    for (const QString& hint : hints)
        text += QLatin1Char('\n') + hint;
    return text;
}
} // namespace

void Plotter::expression(const QString& text, bool wait)
{
    try {
        QString entered = text;
        bool removeExisting = false;
        if (text.isNull()) {
            if (m_curves.empty())
                return;
            std::map<int, quint32> colours;
            for (const auto& [id, c] : m_curves)
                colours.emplace(id, c.attributes.lineColor.value);
            bool ok = false;
            const auto [answer, flag] =
                InputDialog::getTextAndFlag(tr("Expression"), expressions::expressionPrompt(colours),
                                            tr("Remove existing curves?"), expressions::expressionHelp(), &ok, this);
            if (!ok)
                return;
            entered = answer;
            removeExisting = flag;
        }

        const std::optional<QString> prepared = expressions::prepareExpression(entered);
        if (!prepared) {
            Q_EMIT transcript(checkYourExpression(tr("Warning: Uh oh... no valid points were returned."), entered));
            return;
        }
        std::map<std::string, const CurveData*> inputs;
        for (const expressions::Reference& r : expressions::curveReferences(*prepared)) {
            if (!curveExists(r.id))
                return;
            inputs[r.text.toLatin1().toStdString()] = &m_curves.at(r.id);
        }
        if (inputs.empty()) {
            Q_EMIT transcript(
                tr("Warning: You must express curves to operate on using \"Cn\"\nwhere n is the curve number."));
            return;
        }
        // Curves are taken where their x ranges meet: curves whose ranges do
        // not meet give no point, and that is said as it is.
        if (const QString apart = disjointXText(inputs); !apart.isEmpty()) {
            Q_EMIT transcript(checkYourExpression(apart, entered));
            return;
        }
        // A text that is not one whole expression is refused before any
        // point is evaluated.
        QStringList keys;
        for (const auto& [key, c] : inputs)
            keys << QString::fromStdString(key);
        CompiledExpression compiled = CompiledExpression::compile(*prepared, keys);
        const QString problem = describeExpressionProblem(compiled, &expressions::expressionTitle);
        if (!problem.isEmpty()) {
            Q_EMIT transcript(checkYourExpression(tr("Error: %1").arg(problem), entered));
            return;
        }
        // The worker takes the curves as they are (their values are shared,
        // not copied) and aligns them itself unless they share their x.
        auto* worker = new ExpressionThread(this, *prepared, entered, removeExisting);
        for (const auto& [key, c] : inputs)
            worker->addInput(key, *c);
        worker->setAligner(&expressions::alignInputs);
        // Compiled once: the worker evaluates the program just checked.
        worker->setCompiled(std::move(compiled));
        worker->setNotify(!wait);
        m_expressionThreads.push_back(worker);
        // A short run over curves on the same x is carried out here with the
        // pool's workers: no thread to start for it.
        // Not while another run of this plot is on: it would always come
        // before that one.
        if (m_expressionThreads.size() == 1 && worker->runHereIfShort()) {
            expressionFinished(worker);
            return;
        }
        worker->start();
        // A script waits here: the message shows at once. Otherwise only a
        // run still going after a moment is announced.
        const QString message = tr("Running expression. Please wait...");
        if (wait) {
            showMessage(message, -1);
        } else {
            QTimer::singleShot(kAnnounceAfterMs, this, [this, worker, message] {
                if (std::find(m_expressionThreads.begin(), m_expressionThreads.end(), worker)
                    != m_expressionThreads.end())
                    showMessage(message, -1);
            });
        }
        if (wait) {
            // A script goes on only once the new curve is there.
            worker->wait();
            expressionFinished(worker);
        }
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void Plotter::expressionFinished(ExpressionThread* worker)
{
    const auto it = std::find(m_expressionThreads.begin(), m_expressionThreads.end(), worker);
    if (it == m_expressionThreads.end())
        return;
    m_expressionThreads.erase(it);
    worker->wait();
    try {
        const CurveData& result = worker->result();
        if (worker->failure().isEmpty()) {
            // Points the alignment could not place are said, whatever
            // became of the rest.
            for (const auto& [key, n] : worker->leftOut()) {
                const QString curve = QString::fromStdString(key);
                Q_EMIT transcript(n == 1 ? tr("Warning: %1 has 1 point whose x is not a number: it has no place "
                                              "on the x axis and was left out.")
                                               .arg(curve)
                                         : tr("Warning: %1 has %2 points whose x is not a number: they have no "
                                              "place on the x axis and were left out.")
                                               .arg(curve)
                                               .arg(n));
            }
            // Curves aligned by x that hold an x twice: what was taken there.
            for (const auto& [key, n] : worker->repeatedX()) {
                const QString curve = QString::fromStdString(key);
                const QString points = kro::counted(qint64(n), "point", "points");
                Q_EMIT transcript(
                    key == worker->alignedOnto()
                        ? tr("%1: %2 at an x met before; the curves were aligned onto the x of %1, so the new "
                             "curve holds such an x as often as %1 does, and every other curve gives its last point "
                             "there, as numpy.interp does.")
                              .arg(curve, points)
                        : tr("%1: %2 at an x met before; at such an x %1 gives its last point, as numpy.interp "
                             "does.")
                              .arg(curve, points));
            }
        }
        const std::vector<LeftOut> reasons = leftOutReasons(*worker);
        if (!worker->failure().isEmpty()) {
            Q_EMIT transcript(tr("Error: %1").arg(worker->failure()));
        } else if (result.empty()) {
            Q_EMIT transcript(checkYourExpression(noPointText(reasons), worker->title()));
        } else if (worker->allZero()) {
            Q_EMIT transcript(
                checkYourExpression(tr("Warning: Uh oh... the expression returned all 0s."), worker->title()));
        } else {
            // Points a user had are gone: said whatever the verbose mode, an
            // overflow as one, and values the curves held that are no
            // finite numbers as such.
            for (const LeftOut& r : reasons)
                Q_EMIT transcript(tr("Warning: A total of %1 %2.\n%3These points have been removed.")
                                      .arg(kro::counted(r.points, "point", "points"), r.words,
                                           r.hint.isEmpty() ? QString() : r.hint + QLatin1Char('\n')));
            // The undo copy holds the curves as they were just before the
            // new one arrives.
            cache(0);
            if (worker->removeExisting())
                removeAllCurves();
            const int id = nextFreeCurveId();
            setCurveTitle(id, expressions::expressionTitle(worker->expression()));
            setCurveData(id, CurveData(result), false);
            // One redraw: the rescale's.
            rescale();
            Q_EMIT verbose(ZEVOVE::INFO, tr("Expression computation time: %1")
                                             .arg(double(worker->elapsedMs()) / 1000.0, 0, 'f', 3));
        }
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    delete worker;
    deleteMsg();
}

