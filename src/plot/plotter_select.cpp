// Plotter: turning a curve selection, or the absence of one, into curves.
#include "core/statfunctions.h"
#include "platform/prompter.h"
#include "plot/plotter.h"

#include <algorithm>

bool Plotter::enoughToChoose(const QString& title, const QString& noun, int available, int needed)
{
    // Returns true only when the plot has at least needed items and at least one; otherwise it
    // writes one line to the transcript and returns false. With title "Choose Curves", noun
    // "curve", 1 available and 2 needed, the line reads "Choose Curves needs 2 curves; the plot
    // has only 1."
    if (available >= needed && available > 0)
        return true;
    // Even a need of zero fails on an empty plot, and the message then asks for "a curve".
    const QString what = needed <= 1 ? tr("a %1").arg(noun) : tr("%1 %2s").arg(needed).arg(noun);
    const QString has = available == 0 ? tr("none") : tr("only %1").arg(available);
    Q_EMIT transcript(tr("%1 needs %2; the plot has %3.").arg(title, what, has));
    return false;
}

// Checks that at least max(minSelected, 1) curves exist, then shows the chooser with each curve's
// line colour, plus an entry keyed -1 when offerAll is set. accepted may be null and is written
// only on the failing paths, so callers set it to true first.
IdArray Plotter::runCurveSelector(int minSelected, int maxSelected, bool offerAll, bool* accepted,
                                  const QString& title)
{
    const QString caption = title.isEmpty() ? tr("Choose Curves") : title;
    if (!enoughToChoose(caption, tr("curve"), int(m_curves.size()), std::max(minSelected, 1))) {
        if (accepted)
            *accepted = false;
        return IdArray{0};
    }
    CurveSelector dialog(this, QStringLiteral("Curve"), minSelected, maxSelected, caption);
    std::map<int, Rgb> items = lineColorById(m_curves);
    if (offerAll)
        items.emplace(-1, Rgb(Rgb::NotSet));
    dialog.list()->setCurves(items);
    if (kro::prompter().execDialog(&dialog) != QDialog::Accepted) {
        if (accepted)
            *accepted = false;
        return IdArray{0};
    }
    std::vector<int> ids;
    // The chooser's numbers are one above the curve ids, so each is lowered by one; a first id
    // below zero then stands for ALL_CURVES.
    for (int number : dialog.list()->selectedIds())
        ids.push_back(number - 1);
    if (!ids.empty() && ids.front() < 0)
        ids.front() = ALL_CURVES;
    // Passing the choice through resolveCurveIds drops repeats and reports ids that no longer
    // exist.
    return resolveCurveIds(IdArray::fromIds(ids));
}

IdArray Plotter::promptCurves(bool offerAll, bool* accepted, const QString& title)
{
    if (accepted)
        *accepted = true;
    // With one curve there is nothing to choose, so its id comes back with no dialog.
    if (m_curves.size() == 1)
        return IdArray{1, m_curves.begin()->first};
    return runCurveSelector(1, -1, offerAll, accepted, title);
}

IdArray Plotter::promptExactCurves(int count, int maxCount, bool* accepted, const QString& title)
{
    if (accepted)
        *accepted = true;
    // When the plot holds exactly the required count, every curve is taken without a dialog.
    if (int(m_curves.size()) == count)
        return resolveCurveIds(IdArray::all());
    return runCurveSelector(count, maxCount, false, accepted, title);
}

QString Plotter::curveNames(const std::vector<int>& ids)
{
    QStringList names;
    // qint64 keeps id + 1 from overflowing an int. Ids {0, 2, 4} give "C1, C3 and C5".
    for (int id : ids)
        names << QStringLiteral("C%1").arg(qint64(id) + 1);
    return curveNames(std::move(names));
}

QString Plotter::curveNames(QStringList names)
{
    if (names.isEmpty())
        return QString();
    const QString last = names.takeLast();
    // An empty list gives a null string, and a single name comes back alone.
    return names.isEmpty() ? last : tr("%1 and %2").arg(names.join(QStringLiteral(", ")), last);
}

IdArray Plotter::resolveCurveIds(const IdArray& ids)
{
    if (ids.isEmpty())
        return IdArray{0};
    // One rule for every command that takes a list: the curves that exist
    // are acted on, each once however often the list names it (in sync
    // mode a tab's plots need not hold the same curves), and what the list
    // names beyond them is said, never as an error of the whole command.
    const std::vector<int> listed = ids.ids();
    std::vector<int> found;
    QStringList missing;
    if (ids.isAll()) {
        found = expandCurveList(m_curves, listed);
    } else {
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const int id = listed[i];
            if (m_curves.count(id)) {
                if (std::find(found.begin(), found.end(), id) == found.end())
                    found.push_back(id);
                continue;
            }
            // A missing curve is named as the list wrote it when that text is known, else as C
            // followed by its id plus one; each name is reported once.
            const QString written = ids.written(int(i));
            const QString name = written.isEmpty() ? QStringLiteral("C%1").arg(qint64(id) + 1) : written;
            if (!missing.contains(name))
                missing << name;
        }
    }
    if (!missing.isEmpty()) {
        const QString names = curveNames(missing);
        Q_EMIT transcript(missing.size() == 1 ? tr("Warning: %1 does not exist and was left out.").arg(names)
                                              : tr("Warning: %1 do not exist and were left out.").arg(names));
    }
    return IdArray::fromIds(found);
}

std::vector<int> Plotter::resolveCurveIdVector(const std::vector<int>& ids)
{
    return resolveCurveIds(IdArray::fromIds(ids)).ids();
}

CurveData* Plotter::nextListedCurve(const IdArray& ids, ListedCurve& at)
{
    // The cursor at carries the last visited id and list position between calls. A cursor with a
    // negative position starts an all-curves walk at the first curve.
    const std::vector<int> list = ids.ids();
    if (list.empty())
        return nullptr;
    if (list.front() == ALL_CURVES) {
        // upper_bound finds the first id after the last one visited, so the walk goes in id order.
        const auto it = at.position < 0 ? m_curves.begin() : m_curves.upper_bound(at.id);
        if (it == m_curves.end())
            return nullptr;
        at.position = 0;
        at.id = it->first;
        return &it->second;
    }
    // Walking by list position: a curve listed twice is visited twice, and
    // an id that names no curve (said when the list was resolved) is passed
    // over.
    for (int next = at.position + 1; next < int(list.size()); ++next) {
        const auto it = m_curves.find(list[std::size_t(next)]);
        if (it == m_curves.end())
            continue;
        at.position = next;
        at.id = it->first;
        return &it->second;
    }
    return nullptr;
}

IdArray Plotter::selectionOrPrompt(const IdArray* ids, bool offerAll)
{
    // A null list means the user is asked; a given list is resolved and checked instead.
    return ids ? resolveCurveIds(*ids) : promptCurves(offerAll);
}
