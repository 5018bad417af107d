// Plotter: rotating the y values of curves against their x values.
#include "analysis/rotation.h"
#include "analysis/xorder.h"
#include "platform/prompter.h"
#include "plot/plotter.h"
#include "plot/rotationdialog.h"

void Plotter::rotateCurves(int points)
{
    // A count without a curve list rotates nothing.
    if (points <= 0)
        promptRotation();
}

void Plotter::rotateCurves(int points, const IdArray& ids, bool left)
{
    if (points <= 0) {
        promptRotation();
        return;
    }
    const std::vector<int> list = resolveCurveIds(ids).ids();
    if (list.empty())
        return;
    // A rotation by a whole number of turns changes nothing, and keeps the
    // undo copy of the command before.
    UndoOnChange undo(*this);
    QStringList said;
    for (int id : list) {
        CurveData& c = m_curves.find(id)->second;
        if (c.values.size() < 2)
            continue;
        if (xRunsBackwards(c.values))
            said << xRunsBackwardsNote(id, tr("the y values move by places as the points are stored, not in the "
                                              "order of x"));
        std::vector<double> rotated = c.values.vec();
        rotateYValues(rotated, points, left);
        undo.store(c.values, CurveValues(std::move(rotated)));
    }
    if (!said.isEmpty())
        Q_EMIT transcript(said.join(QLatin1Char('\n')));
    rescale();
}

void Plotter::promptRotation()
{
    RotationDialog dialog(this, lineColorById(m_curves));
    if (kro::prompter().execDialog(&dialog) != QDialog::Accepted) {
        Q_EMIT verbose(ZEVOVE::INFO, tr("Rotation cancelled."));
        return;
    }
    const std::vector<int> chosen = resolveCurveIdVector(dialog.chosenIds());
    if (chosen.empty()) {
        Q_EMIT verbose(ZEVOVE::INFO, tr("Rotation cancelled."));
        return;
    }
    QString text = QStringLiteral("%1 %2 ").arg(dialog.left() ? QStringLiteral("rotl") : QStringLiteral("rotr"))
                       .arg(dialog.points());
    if (chosen.size() != m_curves.size()) {
        for (int id : chosen)
            text += QStringLiteral("c%1 ").arg(id + 1);
    }
    Q_EMIT command(text);
}
