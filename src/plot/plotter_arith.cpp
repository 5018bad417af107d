// Plotter: the arithmetic command on the plot's curves and its builder dialog.
#include <cmath>
#include <exception>

#include "analysis/arithdiag.h"
#include "analysis/arithmetic.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"

namespace {
// The operation on one curve's values, into new values (the old ones stay
// with the undo copy); how many values it made too large for a number.
std::size_t applyTo(CurveValues& values, double value, int operation, int axis)
{
    std::size_t made = 0;
    values = arith::arithmeticValues(values, value, operation, axis, &made);
    return made;
}
} // namespace

void Plotter::arithmeticCommand(const QString& line)
{
    try {
        const arith::StatisticSource source{
            [this](int code, bool overY, const IdArray& ids) -> std::optional<double> {
                // A statistic's list follows the rule of every list: the
                // curves the plot holds, each once, the others named.
                if (!ids.namesIds())
                    return aggregateStatistic(code, overY ? 1 : 0, ids);
                const IdArray found = resolveCurveIds(ids);
                if (found.isEmpty())
                    return std::nullopt;
                return aggregateStatistic(code, overY ? 1 : 0, found);
            },
            [this](int code, bool overY) { return curveStatistics(code, overY ? 1 : 0); }};
        const arith::ArithmeticParse parsed = arith::parseArithmeticCommand(line, source);
        if (!parsed.command) {
            Q_EMIT transcript(parsed.error);
            return;
        }
        const arith::ArithmeticCommand& cmd = *parsed.command;
        if (!cmd.conversion.isEmpty())
            Q_EMIT verbose(ZEVOVE::INFO, cmd.conversion);

        const std::vector<int> targets = resolveCurveIds(cmd.targets).ids();
        if (targets.empty() && cmd.targets.namesIds())
            return; // the list named no curve of the plot (said): the undo copy stays
        // Taken at the first value that changes: "mul 1" keeps the undo copy
        // of the command before it.
        UndoOnChange undo(*this);
        const QString mark = cmd.axis == arith::Y_AXIS ? QStringLiteral("(y)") : QStringLiteral("(x)");
        for (int id : targets) {
            if (!curveExists(id)) {
                // A curve without points; curveExists has said so.
                Q_EMIT transcript(tr("Warning (arithmetic): C%1 was left as it is.").arg(id + 1));
                continue;
            }
            double value = cmd.value;
            if (cmd.perCurve) {
                const auto it = cmd.perCurve->find(id);
                value = it == cmd.perCurve->end() ? std::nan("") : it->second;
                // A statistic that could not be taken (one point has no
                // deviation) would turn the whole curve into non-numbers.
                if (!std::isfinite(value)) {
                    Q_EMIT transcript(tr("Warning (arithmetic): No valid value for C%1.").arg(id + 1));
                    continue;
                }
            }
            if (cmd.operation == arith::DIV && value == 0) {
                Q_EMIT transcript(tr("Warning (arithmetic): Cannot divide C%1 by 0.").arg(id + 1));
                continue;
            }
            // A product or sum past the largest double is kept (undo brings the
            // old values back) but never in silence; values too large before
            // were said then.
            std::size_t over = 0;
            undo.store(m_curves[id].values,
                       arith::arithmeticValues(m_curves[id].values, value, cmd.operation, cmd.axis, &over));
            warnTooLarge(QStringLiteral("arithmetic"), over, id);
            const QString v = arith::shortNumber(value);
            const QString c = QString::number(id + 1);
            switch (cmd.operation) {
            case arith::ADD:
                Q_EMIT verbose(ZEVOVE::INFO, tr("Added %1 to C%2%3").arg(v, c, mark));
                break;
            case arith::SUB:
                Q_EMIT verbose(ZEVOVE::INFO, tr("Subtracted %1 from C%2%3").arg(v, c, mark));
                break;
            case arith::MUL:
                Q_EMIT verbose(ZEVOVE::INFO, tr("Multiplied C%2 by %1%3").arg(v, c, mark));
                break;
            default:
                Q_EMIT verbose(ZEVOVE::INFO, tr("Divided C%2 by %1%3").arg(v, c, mark));
                break;
            }
        }
        rescale();
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void Plotter::warnTooLarge(const QString& operation, std::size_t count, int id)
{
    if (count != 0)
        Q_EMIT transcript(
            tr("Warning (%1): %2 value(s) of C%3 are too large for a number.").arg(operation).arg(count).arg(id + 1));
}

void Plotter::applyArithmetic(double value, int curveId, int operation, int axis)
{
    if (!curveExists(curveId))
        return;
    if (curveId == ALL_CURVES) {
        for (auto& [id, c] : m_curves)
            applyTo(c.values, value, operation, axis);
        return;
    }
    applyTo(m_curves[curveId].values, value, operation, axis);
}

void Plotter::arithDiag()
{
    try {
        delete m_arithDialog;
        std::vector<int> ids;
        std::vector<QColor> colours;
        QStringList titles;
        for (const auto& [id, c] : m_curves) {
            ids.push_back(id);
            colours.push_back(QColor::fromRgb(c.attributes.lineColor.rgb()));
            if (m_legend && m_legend->findItem(id))
                titles << m_legend->itemText(id);
        }
        auto* dialog = new ArithDiag(this, IdArray::fromIds(ids), colours, titles);
        m_arithDialog = dialog;
        connect(dialog, &ArithDiag::closed, this, &Plotter::arithDiagClosed);
        dialog->show();
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}
