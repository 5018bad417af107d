/*
 * Builds the modal dialog that collects Allan deviation requests: one tab per curve id, each with
 * tristate statistic boxes, an exclusive interval radio group and a tau edit. When there are zero
 * or several curves, an "All" tab comes first and mirrors the curve pages. A click or edit on a
 * curve page recomputes the All page, showing a mixed or blank state where pages differ. A click
 * on the All page pushes its clear states down to every page. Setters fill pages by curve id and
 * collect bad-id messages; accept checks each curve that has a type before requests() reads one
 * AdevRequest per curve page.
 */
#include "analysis/adevprompt.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <cmath>

#include "core/exceptions.h"
#include "platform/prompter.h"
#include "platform/buttonrow.h"

namespace {
// The order matches the label arrays in the constructor: index i gives both the button id and the
// map key.
const int kTypeBits[] = {NORMAL, OVERLAPPING, MODIFIED, TIME, HADAMARD, MTIE};
// setDefaultIntervalStates ORs these values together and takes more than one set bit to mean the
// pages disagree.
const int kIntervals[] = {OCTAVE, DECADE, MANY_TAU, ALL_TAU};

// The support request that follows an internal error text.
QString supportRequest()
{
    return QCoreApplication::translate("ADevPrompt", "Please report this error to %1.")
        .arg(QString::fromLatin1(kro::kSupportAddress));
}
} // namespace

// ---------------------------------------------------------------------------

TristateCheckbox::TristateCheckbox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    // Tristate allows Qt::PartiallyChecked, which the All page uses to show that the curve pages
    // differ.
    setTristate(true);
}

void TristateCheckbox::setState(int state)
{
    // The 0, 1 and 2 codes are the numeric values of Qt::CheckState, so state() can return
    // int(checkState()) directly; any other value unchecks.
    setCheckState(state == 2 ? Qt::Checked : state == 1 ? Qt::PartiallyChecked : Qt::Unchecked);
}

int TristateCheckbox::state() const { return int(checkState()); }

// A user click only toggles between checked and unchecked, so the partial state is reached only
// through setState; from partial, a click checks.
void TristateCheckbox::nextCheckState() { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }

TristateRadiobutton::TristateRadiobutton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}

void TristateRadiobutton::setState(int state)
{
    // m_mixed is kept separately because a radio button has no partial state; paintEvent draws it
    // only while the button is unchecked.
    m_mixed = state == 1;
    const bool on = state == 2;
    if (isChecked() != on) {
        // An exclusive group never lets its checked button go by itself.
        QButtonGroup* g = group();
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted
        // around setChecked(false) and then restored.
        const bool exclusive = g && g->exclusive();
        if (exclusive && !on)
            g->setExclusive(false);
        setChecked(on);
        if (exclusive && !on)
            g->setExclusive(true);
    }
    // A change of m_mixed alone does not trigger a repaint.
    update();
}

// Checked takes precedence over mixed.
int TristateRadiobutton::state() const { return isChecked() ? 2 : m_mixed ? 1 : 0; }

void TristateRadiobutton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    if (m_mixed && !isChecked()) {
        // Swapping On/Off for NoChange makes the style draw an indeterminate radio button.
        opt.state &= ~(QStyle::State_On | QStyle::State_Off);
        opt.state |= QStyle::State_NoChange;
    }
    p.drawControl(QStyle::CE_RadioButton, opt);
}

void ADevTabBar::setTabColor(const QColor& colour, int index)
{
    // The colour is stored by tab index as well as applied to the tab text.
    m_tabColors[index] = colour;
    setTabTextColor(index, colour);
    update();
}

// ---------------------------------------------------------------------------

ADevPromptPage::ADevPromptPage(int id, QWidget* parent) : QWidget(parent), m_curveId(id)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    auto* statistic = new QGroupBox(tr("Statistic"), this);
    auto* grid = new QGridLayout(statistic);
    m_typeGroup = new QButtonGroup(this);
    // Non-exclusive, so several statistics can be chosen at once.
    m_typeGroup->setExclusive(false);
    const char* typeWords[] = {"Normal", "Overlapping", "Modified", "Time", "Hadamard", "MTIE"};
    for (int i = 0; i < 6; ++i) {
        auto* box = new TristateCheckbox(tr(typeWords[i]), statistic);
        grid->addWidget(box, i / 2, i % 2);
        // The button id is the type bit, so idClicked hands over the bit itself.
        m_typeGroup->addButton(box, kTypeBits[i]);
        m_typeBoxes[kTypeBits[i]] = box;
    }
    layout->addWidget(statistic);

    auto* intervalBox = new QGroupBox(tr("AF Interval"), this);
    auto* row = new QHBoxLayout(intervalBox);
    m_intervalGroup = new QButtonGroup(this);
    m_intervalGroup->setExclusive(true);
    const char* intervalWords[] = {"Octave", "Decade", "Many Tau", "All Tau"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new TristateRadiobutton(tr(intervalWords[i]), intervalBox);
        row->addWidget(button);
        m_intervalGroup->addButton(button, kIntervals[i]);
        m_intervalButtons[kIntervals[i]] = button;
    }
    layout->addWidget(intervalBox);

    auto* tauRow = new QHBoxLayout;
    m_tauEdit = new QLineEdit(this);
    m_tauEdit->setAlignment(Qt::AlignRight);
    // The C locale fixes '.' as the decimal separator whatever the system locale; tau() parses
    // with the same locale.
    auto* validator = new QDoubleValidator(ADevPrompt::kMinTau, ADevPrompt::kMaxTau, 10, m_tauEdit);
    validator->setLocale(QLocale::c());
    m_tauEdit->setValidator(validator);
    tauRow->addWidget(m_tauEdit);
    tauRow->addWidget(new QLabel(tr("Tau"), this));
    tauRow->addStretch();
    layout->addLayout(tauRow);

    layout->addStretch();
    layout->addSpacing(20);
    layout->addLayout(kro::platform::okCancelRow(this));
}

int ADevPromptPage::types() const
{
    int t = 0;
    // Only fully checked boxes count: a partial box copied from the All page adds no bit.
    for (const auto& [bit, box] : m_typeBoxes)
        if (box->state() == 2)
            t |= bit;
    return t;
}

int ADevPromptPage::interval() const
{
    // Returns the first interval in kIntervals order whose button is not off, so a mixed button
    // also counts; NO_INTERVAL if none is set.
    for (int v : kIntervals)
        if (m_intervalButtons.at(v)->state() != 0)
            return v;
    return NO_INTERVAL;
}

double ADevPromptPage::tau() const
{
    bool ok = false;
    const double v = QLocale::c().toDouble(m_tauEdit->text().trimmed(), &ok);
    // Empty or unparsable text gives 0.0.
    return ok ? v : 0.0;
}

// ---------------------------------------------------------------------------

void ADevDefaultPage::setDefaultTypeStates()
{
    if (m_pages.empty())
        return;
    for (int bit : kTypeBits) {
        // For each type bit, the All box takes the common state when every page agrees; otherwise
        // it is partial (1).
        const int first = m_pages.front()->m_typeBoxes.at(bit)->state();
        bool same = true;
        for (ADevPromptPage* p : m_pages)
            same = same && p->m_typeBoxes.at(bit)->state() == first;
        m_typeBoxes.at(bit)->setState(same ? first : 1);
    }
}

void ADevDefaultPage::setDefaultIntervalStates()
{
    if (m_pages.empty())
        return;
    int seen = 0;
    for (ADevPromptPage* p : m_pages)
        seen |= p->interval();
    // For example, pages on OCTAVE and DECADE give seen = OCTAVE|DECADE, two bits, so the All page
    // clears every button.
    const bool differ = (seen & (seen - 1)) != 0;
    if (differ) {
        // Non-exclusive so that no button needs to stay checked.
        m_intervalGroup->setExclusive(false);
        for (int v : kIntervals)
            m_intervalButtons.at(v)->setState(0);
        return;
    }
    m_intervalGroup->setExclusive(true);
    for (int v : kIntervals) {
        bool onEverywhere = true;
        for (ADevPromptPage* p : m_pages)
            onEverywhere = onEverywhere && p->m_intervalButtons.at(v)->state() == 2;
        // The pages agree here, so the button checked on all of them is checked on the All page.
        m_intervalButtons.at(v)->setState(onEverywhere ? 2 : 0);
    }
}

void ADevDefaultPage::setDefaultTau(const QString& text)
{
    if (m_pages.empty())
        return;
    // text is the edited page's new text; it is shown only if every page now holds it, otherwise
    // the All edit is blanked.
    const QString first = m_pages.front()->m_tauEdit->text();
    bool same = true;
    for (ADevPromptPage* p : m_pages)
        same = same && p->m_tauEdit->text() == first;
    // Blocking stops textChanged from firing setDependantTau, which would copy this text, or the
    // blank, back over every page.
    const QSignalBlocker quiet(m_tauEdit);
    m_tauEdit->setText(same ? text : QString(""));
}

void ADevDefaultPage::setDependantTypeStates()
{
    for (ADevPromptPage* p : m_pages)
        for (int bit : kTypeBits)
            if (const int state = m_typeBoxes.at(bit)->state(); state != 1)
                p->m_typeBoxes.at(bit)->setState(state);
}

void ADevDefaultPage::setDependantIntervalStates()
{
    for (ADevPromptPage* p : m_pages)
        for (int v : kIntervals)
            p->m_intervalButtons.at(v)->setState(m_intervalButtons.at(v)->state());
    // The curve pages now agree: this page shows their one interval again.
    setDefaultIntervalStates();
}

void ADevDefaultPage::setDependantTau()
{
    for (ADevPromptPage* p : m_pages) {
        // Blocking stops each page from calling setDefaultTau once for every page being written.
        const QSignalBlocker quiet(p->m_tauEdit);
        p->m_tauEdit->setText(m_tauEdit->text());
    }
}

// ---------------------------------------------------------------------------

ADevPrompt::ADevPrompt(const IdArray* ids, std::vector<QColor> colours, QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(tr("Allan Deviations"));
    // A null id array throws before any widget is built.
    if (!ids)
        throw kroexception(QString("Error creating ADEV dialog! %1").arg(supportRequest()));

    m_tabBar = new ADevTabBar(this);
    m_tabs = new ADevTabWidget(this);
    m_tabs->setAdevTabBar(m_tabBar);

    const std::vector<int> list = ids->ids();
    const int count = int(list.size());
    ADevDefaultPage* all = nullptr;
    // The All tab is added only when there is not exactly one curve.
    if (count != 1) {
        all = new ADevDefaultPage(m_tabs);
        connect(all->m_typeGroup, &QButtonGroup::idClicked, all, &ADevDefaultPage::setDependantTypeStates);
        connect(all->m_intervalGroup, &QButtonGroup::idClicked, all, &ADevDefaultPage::setDependantIntervalStates);
        connect(all->m_tauEdit, &QLineEdit::textChanged, all, &ADevDefaultPage::setDependantTau);
        m_tabs->addTab(all, tr("All"));
        connect(all, &ADevPromptPage::accept, this, &ADevPrompt::accept);
        connect(all, &ADevPromptPage::reject, this, &ADevPrompt::reject);
        // The All tab is always index 0 and drawn in black.
        m_tabBar->setTabColor(Qt::black, 0);
        m_hasAllPage = true;
    }
    for (int i = 1; i <= count; ++i) {
        const int id = list[std::size_t(i - 1)];
        auto* page = new ADevPromptPage(id, m_tabs);
        if (all) {
            all->m_pages.push_back(page);
            connect(page->m_typeGroup, &QButtonGroup::idClicked, all, &ADevDefaultPage::setDefaultTypeStates);
            connect(page->m_intervalGroup, &QButtonGroup::idClicked, all, &ADevDefaultPage::setDefaultIntervalStates);
            connect(page->m_tauEdit, &QLineEdit::textChanged, all, &ADevDefaultPage::setDefaultTau);
        }
        // The tab label shows the curve id plus one.
        m_tabs->addTab(page, tr("C%1").arg(id + 1));
        connect(page, &ADevPromptPage::accept, this, &ADevPrompt::accept);
        connect(page, &ADevPromptPage::reject, this, &ADevPrompt::reject);
        if (std::size_t(i - 1) < colours.size())
            m_tabBar->setTabColor(colours[std::size_t(i - 1)], all ? i : i - 1);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
}

ADevPromptPage* ADevPrompt::page(int id) const
{
    for (int t = 0; t < m_tabs->count(); ++t) {
        // Scans every tab, the All page included, for the matching curve id.
        auto* p = static_cast<ADevPromptPage*>(m_tabs->widget(t));
        if (p->m_curveId == id)
            return p;
    }
    // Each setter below catches this and appends a line to m_errors instead.
    throw kroexception("ADevPrompt: no page for curve id %d.", id);
}

void ADevPrompt::refreshAllPage()
{
    if (!m_hasAllPage)
        return;
    auto* all = static_cast<ADevDefaultPage*>(m_tabs->widget(0));
    all->setDefaultTypeStates();
    all->setDefaultIntervalStates();
}

void ADevPrompt::setTau(double tau0, int id)
{
    try {
        // Written with 'g' and 6 significant digits.
        page(id)->m_tauEdit->setText(QString::number(tau0, 'g', 6));
    } catch (const kroexception&) {
        m_errors += QStringLiteral("Bad ID passed to ADevPrompt::setTau(...)\n");
    }
}

void ADevPrompt::setTypes(int types, int id)
{
    try {
        ADevPromptPage* p = page(id);
        // Only sets the boxes named in types; boxes already checked stay checked.
        for (const auto& [bit, box] : p->m_typeBoxes)
            if (types & bit)
                box->setState(2);
        // Recomputes the All page so that it reflects the new page state.
        refreshAllPage();
    } catch (const kroexception&) {
        m_errors += QStringLiteral("Bad ID passed to ADevPrompt::setTypes(...)\n");
    }
}

void ADevPrompt::setAFInterval(int interval, int id)
{
    try {
        ADevPromptPage* p = page(id);
        auto it = p->m_intervalButtons.find(interval);
        if (it != p->m_intervalButtons.end())
            it->second->setState(2);
        refreshAllPage();
    } catch (const kroexception&) {
        m_errors += QStringLiteral("Bad ID passed to ADevPrompt::setAFInterval(...)\n");
    }
}

std::vector<AdevRequest> ADevPrompt::requests() const
{
    std::vector<AdevRequest> out;
    // Skips the All tab, so each request belongs to one curve page.
    for (int t = m_hasAllPage ? 1 : 0; t < m_tabs->count(); ++t) {
        const auto* p = static_cast<const ADevPromptPage*>(m_tabs->widget(t));
        AdevRequest r;
        r.curve = p->m_curveId;
        r.job = 0;
        r.types = p->types();
        r.interval = p->interval();
        r.tau = p->tau();
        out.push_back(r);
    }
    return out;
}

void ADevPrompt::accept()
{
    for (const AdevRequest& r : requests()) {
        // Curves with no statistic chosen are not checked and do not block acceptance.
        if (!r.types)
            continue;
        QString problem;
        if (r.interval == NO_INTERVAL)
            problem = tr("C%1: choose an AF interval.").arg(r.curve + 1);
        else if (!(r.tau >= kMinTau && r.tau <= kMaxTau))
            problem = tr("C%1: Tau must be a number from %2 to %3.").arg(r.curve + 1).arg(kMinTau).arg(kMaxTau, 0, 'f', 0);
        if (!problem.isEmpty()) {
            // The first problem found is shown and the dialog stays open.
            kro::prompter().warning(this, tr("Allan Deviations"), problem);
            return;
        }
    }
    QDialog::accept();
}
