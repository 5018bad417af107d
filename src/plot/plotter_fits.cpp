// Plotter: least-squares polynomial fits drawn over the data, replacing it,
// reported only, or subtracted from it (large ones on a worker, delivering
// to this plot when done); and the buttons that ask for the order and mode
// and run the equivalent command.
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "analysis/polymodel.h"
#include "core/exceptions.h"
#include "core/handover.h"
#include "core/polyfit.h"
#include "core/parallelfor.h"
#include "platform/prompter.h"
#include "plot/plotdiag.h"
#include "plot/plotfits.h"
#include "plot/plotter.h"

namespace {
const char* const kFitWords[] = {"overlay", "replace", "model", "detrend"};
enum FitMode { FIT_OVERLAY = 0, FIT_REPLACE = 1, FIT_MODEL = 2, FIT_DETREND = 3 };

} // namespace

int Plotter::promptFitMode(const QString& word)
{
    if (word.isNull()) {
        QMessageBox box(QMessageBox::Question, tr("Model Polynomial"),
                        tr("How should the fitted polynomial be shown?\n\n"
                           "Overlay: drawn over the data, which stay.\n"
                           "Replace: in place of the data.\n"
                           "Model Only: its equation is reported; the plot stays as it is.\n\n"
                           "Esc: no fit."),
                        QMessageBox::NoButton, this);
        QPushButton* buttons[3] = {box.addButton(tr("Overlay"), QMessageBox::AcceptRole),
                                   box.addButton(tr("Replace"), QMessageBox::AcceptRole),
                                   box.addButton(tr("Model Only"), QMessageBox::AcceptRole)};
        // Esc needs a button to press: one that is never shown.
        QAbstractButton* escape = box.addButton(QMessageBox::Cancel);
        escape->hide();
        box.setEscapeButton(escape);
        box.setDefaultButton(buttons[0]);
        kro::prompter().execDialog(&box);
        for (int i = 0; i < 3; ++i)
            if (box.clickedButton() == buttons[i])
                return i;
        return -1;
    }
    const QString w = word.toLower();
    for (int i = 0; i < 4; ++i)
        if (w == QLatin1String(kFitWords[i]))
            return i;
    return -1;
}

void Plotter::detrendLin() { detrendPoly(1); }
void Plotter::detrendQuad() { detrendPoly(2); }
void Plotter::detrendCubic() { detrendPoly(3); }
void Plotter::modelLin() { modelPoly(1); }
void Plotter::modelQuad() { modelPoly(2); }
void Plotter::modelCubic() { modelPoly(3); }

namespace {
std::optional<int> askFitOrder(QWidget* parent)
{
    return kro::prompter().getInt(parent, QCoreApplication::translate("Plotter", "Polynomial order"),
                                  QCoreApplication::translate("Plotter", "Order"), 4, 1, kMaxFitOrder, 1);
}
} // namespace

void Plotter::detrendPoly(int order)
{
    if (order == 0) {
        const std::optional<int> n = askFitOrder(this);
        if (!n) {
            Q_EMIT verbose(ZEVOVE::INFO, tr("Curve detrend canceled."));
            return;
        }
        order = *n;
    }
    Q_EMIT command(QStringLiteral("poly%1 detrend").arg(order));
}

void Plotter::modelPoly(int order)
{
    const int mode = promptFitMode(QString());
    bool confirmed = mode >= 0;
    if (order == 0 && confirmed) {
        const std::optional<int> n = askFitOrder(this);
        confirmed = n.has_value();
        order = n.value_or(0);
    }
    if (!confirmed) {
        Q_EMIT verbose(ZEVOVE::INFO, tr("Curve fit canceled."));
        return;
    }
    Q_EMIT command(QStringLiteral("poly%1 %2").arg(order).arg(QLatin1String(kFitWords[mode])));
}

void Plotter::poly(int order, const QString& mode) { fitCurves(order, mode, nullptr); }

void Plotter::poly(int order, const QString& mode, const IdArray& ids) { fitCurves(order, mode, &ids); }

namespace {
// Fits of fewer point-coefficients (points times order + 1, over the
// curves asked for) are made here; larger ones on a worker, the window
// staying free meanwhile.
constexpr std::size_t kFitHere = 200000;
// How long a run goes on before the plot says it is running, and how
// often it says how far it got.
constexpr int kAnnounceAfterMs = 150;
constexpr int kProgressEveryMs = 250;

// One curve as it was fitted: its values then (shared, not copied), and the
// model or why there is none.
struct FitOutcome {
    int id = -1;
    CurveValues values;
    std::optional<PolynomialModel> model;
    QString error;
};

// The fits of the curves, each model or error in its outcome; nullopt when
// the fits were cancelled.
std::optional<std::vector<FitOutcome>> fitEach(std::vector<FitOutcome> curves, int order, FitControl* control)
{
    for (FitOutcome& c : curves) {
        try {
            c.model = fitPolynomial(c.values, order, control);
        } catch (const FitCancelled&) {
            return std::nullopt;
        } catch (const std::exception& e) {
            c.error = QString::fromLocal8Bit(e.what());
        }
    }
    return curves;
}

using FitResult = std::optional<std::vector<FitOutcome>>;

// The points of a curve a fit left out (an x or y that is not a finite
// number), and, where the fit changed the curve, that they kept their values.
QString fitLeftOutText(int id, std::size_t n, bool changed)
{
    if (changed)
        return n == 1 ? Plotter::tr("C%1: 1 point whose x or y is not a finite number was left out of the fit and "
                                    "keeps its value.")
                            .arg(id + 1)
                      : Plotter::tr("C%1: %2 points whose x or y is not a finite number were left out of the fit and "
                                    "keep their values.")
                            .arg(id + 1)
                            .arg(n);
    return n == 1 ? Plotter::tr("C%1: 1 point whose x or y is not a finite number was left out of the fit.").arg(id + 1)
                  : Plotter::tr("C%1: %2 points whose x or y is not a finite number were left out of the fit.")
                        .arg(id + 1)
                        .arg(n);
}
} // namespace

// The fits running on workers for one plot, a child of it: going with the
// plot, each tells its worker to stop. A worker keeps its own share of the
// values, so it may end after the plot is gone.
class FitRuns : public QObject {
public:
    struct Run {
        int curves = 0;
        std::shared_ptr<FitControl> control = std::make_shared<FitControl>();
        QFutureWatcher<FitResult> watcher;
        QTimer progress;
        // Takes the results on the plot's thread.
        std::function<void(FitResult)> apply;
        ~Run()
        {
            control->cancel.store(true);
            watcher.disconnect();
        }
    };

    explicit FitRuns(QObject* plot) : QObject(plot) {}

    // Takes the run's results (once).
    void finish(Run* run)
    {
        const auto it = std::find_if(m_runs.begin(), m_runs.end(),
                                     [run](const std::unique_ptr<Run>& r) { return r.get() == run; });
        if (it == m_runs.end())
            return;
        const std::unique_ptr<Run> done = std::move(*it);
        m_runs.erase(it);
        kro::takeOver();
        done->apply(done->watcher.future().resultCount() > 0 ? done->watcher.result() : FitResult());
    }

    Run* add()
    {
        m_runs.push_back(std::make_unique<Run>());
        return m_runs.back().get();
    }
    const std::vector<std::unique_ptr<Run>>& runs() const { return m_runs; }

private:
    std::vector<std::unique_ptr<Run>> m_runs;
};

int runningFits(const Plotter& plot)
{
    const FitRuns* runs = plot.m_fitRuns;
    return runs ? static_cast<int>(runs->runs().size()) : 0;
}

void waitForFits(Plotter& plot)
{
    FitRuns* runs = plot.m_fitRuns;
    if (!runs)
        return;
    while (!runs->runs().empty()) {
        FitRuns::Run* run = runs->runs().front().get();
        run->watcher.waitForFinished();
        runs->finish(run);
    }
}

void Plotter::fitCurves(int order, const QString& word, const IdArray* given)
{
    try {
        const int mode = promptFitMode(word);
        if (mode < 0 && word.isNull()) {
            Q_EMIT verbose(ZEVOVE::INFO, tr("Curve fit canceled."));
            return;
        }
        if (mode < 0) {
            Q_EMIT transcript(tr("Error: \"%1\" is not a fit mode; use overlay, replace, model or detrend.").arg(word));
            return;
        }
        if (order < 1) {
            Q_EMIT transcript(tr("Error: The order of a polynomial fit must be at least 1; %1 was given.").arg(order));
            return;
        }
        if (order > kMaxFitOrder) {
            Q_EMIT transcript(tr("Error: The order of a polynomial fit may be at most %1.").arg(kMaxFitOrder));
            return;
        }
        const IdArray ids = given ? resolveCurveIds(*given)
                                  : promptCurves(true, nullptr, mode == FIT_DETREND ? tr("Detrend") : tr("Model"));
        if (ids.isEmpty())
            return; // cancelled, or the list named no curve of the plot (said)
        std::vector<FitOutcome> curves;
        std::size_t work = 0;
        ListedCurve at;
        while (CurveData* c = nextListedCurve(ids, at)) {
            curves.push_back({at.id, c->values, std::nullopt, QString()});
            work += c->pointCount() * static_cast<std::size_t>(order + 1);
        }
        const bool here = work < kFitHere;
        if (here && mode != FIT_MODEL)
            cache(0);

        // Applies the fits in the mode and reports them. A fit that arrives
        // later takes its undo copy before its first change; a curve changed
        // or removed meanwhile keeps what it is now.
        auto apply = [this, order, mode, takeUndo = !here](FitResult result) {
            if (!result) {
                Q_EMIT verbose(ZEVOVE::INFO, tr("Curve fit canceled."));
                return;
            }
            QStringList report, leftOut;
            bool cached = !takeUndo;
            for (FitOutcome& f : *result) {
                const int id = f.id;
                if (!f.model) {
                    Q_EMIT transcript(tr("Error: C%1 was not fitted: %2").arg(id + 1).arg(f.error));
                    continue;
                }
                const PolynomialModel& model = *f.model;
                const auto found = m_curves.find(id);
                CurveData* c = found == m_curves.end() ? nullptr : &found->second;
                if (mode != FIT_MODEL && (!c || !c->values.sharesDataWith(f.values))) {
                    Q_EMIT transcript(
                        tr("Error: C%1 changed while it was fitted; the fit was not applied.").arg(id + 1));
                    continue;
                }
                f.values = CurveValues();
                // Every value first: one beyond the doubles leaves the curve as it was.
                std::vector<double> fitted;
                if (mode != FIT_MODEL) {
                    try {
                        fitted = fittedPoints(model, c->values.vec(),
                                              mode == FIT_OVERLAY   ? FitUse::Overlay
                                              : mode == FIT_REPLACE ? FitUse::Replace
                                                                    : FitUse::Detrend);
                    } catch (const std::exception& e) {
                        Q_EMIT transcript(
                            tr("Error: The fit of C%1 was not applied: %2").arg(id + 1).arg(QString::fromLocal8Bit(e.what())));
                        continue;
                    }
                    if (!cached) {
                        cache(0);
                        cached = true;
                    }
                }
                if (mode == FIT_OVERLAY) {
                    const QString source = m_legend->findItem(id) ? m_legend->itemText(id) : QString();
                    const int target = nextFreeCurveId();
                    setCurveData(target, CurveData(std::move(fitted)), false);
                    setCurveTitle(target, tr("poly%1(%2)").arg(order).arg(source));
                } else if (mode == FIT_REPLACE || mode == FIT_DETREND) {
                    c->values = CurveValues(std::move(fitted));
                }
                report << polynomialEquation(id, model, mode == FIT_DETREND);
                if (model.leftOut > 0)
                    leftOut << fitLeftOutText(id, model.leftOut, mode == FIT_REPLACE || mode == FIT_DETREND);
            }
            if (report.isEmpty())
                return;
            if (mode == FIT_DETREND)
                Q_EMIT verbose(ZEVOVE::INFO, report.join(QLatin1Char('\n')));
            else
                Q_EMIT transcript(report.join(QLatin1Char('\n')));
            // Said whatever the verbose mode: the fit is not of every point.
            if (!leftOut.isEmpty())
                Q_EMIT transcript(leftOut.join(QLatin1Char('\n')));
            if (mode == FIT_DETREND)
                rescale();
            else
                plot();
        };
        if (curves.empty())
            return;
        if (here) {
            apply(fitEach(std::move(curves), order, nullptr));
            return;
        }

        if (!m_fitRuns)
            m_fitRuns = new FitRuns(this);
        FitRuns* runs = m_fitRuns;
        FitRuns::Run* run = runs->add();
        run->curves = static_cast<int>(curves.size());
        run->apply = [this, apply](FitResult result) {
            if (runningFits(*this) == 0)
                deleteMsg();
            apply(std::move(result));
        };
        connect(&run->watcher, &QFutureWatcherBase::finished, runs, [runs, run] { runs->finish(run); });
        // Says how far the fits got, once they have run a moment.
        const auto say = [this, run, order] {
            const double done = double(run->control->passesDone.load()) / (run->curves * kFitPasses);
            showMessage(tr("Fitting a polynomial of order %1: %2 % done. Please wait...")
                            .arg(order)
                            .arg(static_cast<int>(100 * std::min(done, 1.0))),
                        -1);
        };
        run->progress.setInterval(kProgressEveryMs);
        connect(&run->progress, &QTimer::timeout, this, say);
        QTimer::singleShot(kAnnounceAfterMs, &run->progress, [run, say] {
            say();
            run->progress.start();
        });
        // The worker's own share of the values and of the control.
        auto promise = std::make_shared<QPromise<FitResult>>();
        run->watcher.setFuture(promise->future());
        promise->start();
        kro::startInPool([promise, curves = std::move(curves), order, control = run->control]() mutable {
            promise->addResult(fitEach(std::move(curves), order, control.get()));
            // The result changes hands inside the toolkit (see handover.h).
            kro::handOver();
            promise->finish();
        });
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
