/*
 * Keeps the Default Page and the file pages in step, in two directions. The on_ slots take a
 * change made on this page and push it to every file page given through addFilePage. The sync
 * slots take a change made on one file page and show here either the value all file pages share or
 * "mixed". Column roles are guarded by m_syncingRoles, so roles shown here while they are being
 * taken from the files are not copied back to them.
 */
#include "importsetup/filetemplatepage.h"

#include "importsetup/combotable.h"
#include "importsetup/datetimeformattab.h"
#include "platform/labeledwidget.h"

#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shown in place of a scaling text, a date format or a count when the file pages disagree.
const char* const kMixed = "mixed";

} // namespace

FileTemplatePage::FileTemplatePage(QWidget* parent) : FileSettingsPage(tr("Default Page"), parent)
{
    table()->setPreviewRowCount(0);
    // Only the role row shows: the table keeps its height, the space below stays free.
    table()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The page has no file, so it shows no preview rows and only the role row is given height.
    table()->setFixedHeight(table()->roleRow()->height() + table()->preview()->maximumHeight());
    // The stretch is added only when the base layout is a QVBoxLayout; with any other layout
    // nothing is added.
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->addStretch(10);
    // These connections to the page's own signals are how each edit made here reaches every file
    // page.
    connect(this, &FileSettingsPage::columnSelected, this, &FileTemplatePage::on_columnSelected);
    connect(this, &FileSettingsPage::datetimeformatChanged, this, &FileTemplatePage::on_datetimeformatChanged);
    connect(this, &FileSettingsPage::getValueChanged, this, &FileTemplatePage::on_getValueChanged);
    connect(this, &FileSettingsPage::headerValueChanged, this, &FileTemplatePage::on_headerValueChanged);
    connect(this, &FileSettingsPage::skipValueChanged, this, &FileTemplatePage::on_skipValueChanged);
    connect(this, &FileSettingsPage::valueChangedAdd, this, &FileTemplatePage::on_valueChangedAdd);
    connect(this, &FileSettingsPage::valueChangedDiv, this, &FileTemplatePage::on_valueChangedDiv);
    connect(this, &FileSettingsPage::valueChangedMul, this, &FileTemplatePage::on_valueChangedMul);
    connect(this, &FileSettingsPage::valueChangedSub, this, &FileTemplatePage::on_valueChangedSub);
}

void FileTemplatePage::setColumnCount(int n)
{
    // Roles of column n and above are dropped with the flag set, so nothing reaching
    // on_columnSelected meanwhile is copied to the file pages. The search is redone after each
    // removal instead of advancing the iterator, so the loop ends only once no role at n or beyond
    // is left.
    m_syncingRoles = true;
    for (auto it = roles().lower_bound(n); it != roles().end(); it = roles().lower_bound(n))
        FileSettingsPage::on_columnRemoved(it->first);
    m_syncingRoles = false;
    table()->setColumnCount(n);
    table()->rebuildRoleRow();
    table()->fitColumns(70);
    // The page with the most columns supplies the roles. On a tie the earlier page in list order
    // wins, because the comparison is strict.
    const FileSettingsPage* widest = nullptr;
    for (const FileSettingsPage* page : m_pages)
        if (!widest || page->table()->columnCount() > widest->table()->columnCount())
            widest = page;
    // Without file pages, the roles stay as the rebuilt role row left them.
    if (!widest)
        return;
    for (int i = 0; i < n; ++i)
        syncColumnSelections(i, widest->columnRole(i));
}

// ---------------------------------------------------------------- copying to the files

void FileTemplatePage::on_columnSelected(int column, const QString& role)
{
    // Without this check, roles being shown here while they are taken from the files, Mixed
    // included, would be written back over the files' own roles.
    if (m_syncingRoles)
        return;
    for (FileSettingsPage* page : m_pages)
        page->table()->setColumnRole(column, role, false);
}

void FileTemplatePage::on_datetimeformatChanged(const DateTimeFormatTab* tab)
{
    for (FileSettingsPage* page : m_pages)
        if (auto* own = qobject_cast<DateTimeFormatTab*>(page->tabFor(tab->kind())))
            own->setFormat(tab->format(), false);
}

// The member-function pointer box picks the count, so one loop serves Get, Header and Skip. Header
// and Skip change which lines a file yields, so their callers pass reread true and each file page
// fills its table again; Get passes false.
void FileTemplatePage::copyCount(LabeledSpinBox* (FileSettingsPage::*box)() const, int value, bool reread)
{
    for (FileSettingsPage* page : m_pages) {
        (page->*box)()->setValue(value, true);
        if (reread)
            page->populateTable();
    }
}

void FileTemplatePage::on_getValueChanged(int value)
{
    copyCount(&FileSettingsPage::getBox, value, false);
    // A value set here is now shared by every file, so the spin box gets its own special text back
    // in case syncCount had switched it to "mixed".
    restoreSpecialText(getBox());
}

void FileTemplatePage::on_headerValueChanged(int value)
{
    copyCount(&FileSettingsPage::headerBox, value, true);
    restoreSpecialText(headerBox());
}

void FileTemplatePage::on_skipValueChanged(int value)
{
    copyCount(&FileSettingsPage::skipBox, value, true);
    restoreSpecialText(skipBox());
}

void FileTemplatePage::copyRow(const ScalingTab* tab, int row)
{
    // Each of the four on_valueChanged and sync wrappers passes one ScalingTab row as an int.
    const auto r = ScalingTab::Row(row);
    for (FileSettingsPage* page : m_pages)
        if (auto* own = qobject_cast<ScalingTab*>(page->tabFor(tab->name())))
            own->setRowText(r, tab->rowText(r), true);
}

void FileTemplatePage::on_valueChangedAdd(const ScalingTab* tab) { copyRow(tab, ScalingTab::ADD); }
void FileTemplatePage::on_valueChangedDiv(const ScalingTab* tab) { copyRow(tab, ScalingTab::DIV); }
void FileTemplatePage::on_valueChangedMul(const ScalingTab* tab) { copyRow(tab, ScalingTab::MUL); }
void FileTemplatePage::on_valueChangedSub(const ScalingTab* tab) { copyRow(tab, ScalingTab::SUB); }

// ---------------------------------------------------------------- showing what the files share

void FileTemplatePage::syncRow(const ScalingTab* tab, int row)
{
    const auto r = ScalingTab::Row(row);
    auto* own = qobject_cast<ScalingTab*>(tabFor(tab->name()));
    if (!own)
        return;
    const QString v = tab->rowText(r);
    // This page already shows the new value, so there is nothing to decide.
    if (own->rowText(r) == v)
        return;
    // Example: two files both scaled by "1", and this page showing "1". File A changes to "2", so
    // B differs and "mixed" shows. When A goes back to "1", every page agrees and "1" shows again.
    QString shown = v;
    for (const FileSettingsPage* page : m_pages) {
        const auto* other = qobject_cast<const ScalingTab*>(page->tabFor(tab->name()));
        if (other && other->rowText(r) != v) {
            shown = QString::fromLatin1(kMixed);
            break;
        }
    }
    own->setRowText(r, shown, true);
}

void FileTemplatePage::syncAdd(const ScalingTab* tab) { syncRow(tab, ScalingTab::ADD); }
void FileTemplatePage::syncDiv(const ScalingTab* tab) { syncRow(tab, ScalingTab::DIV); }
void FileTemplatePage::syncMul(const ScalingTab* tab) { syncRow(tab, ScalingTab::MUL); }
void FileTemplatePage::syncSub(const ScalingTab* tab) { syncRow(tab, ScalingTab::SUB); }

// Qt shows special value text at the spin box minimum. Header reads "Off" there and shows other
// values as "Row n"; Skip reads "None" and Get reads "All".
void FileTemplatePage::restoreSpecialText(LabeledSpinBox* own)
{
    QSpinBox* spin = own->spinBox();
    if (own == headerBox()) {
        spin->setSpecialValueText(tr("Off"));
        spin->setPrefix(tr("Row "));
    } else if (own == skipBox()) {
        spin->setSpecialValueText(tr("None"));
    } else {
        spin->setSpecialValueText(tr("All"));
    }
}

void FileTemplatePage::syncCount(LabeledSpinBox* own, LabeledSpinBox* (FileSettingsPage::*box)() const, int value)
{
    // The common value shows only when every file holds it; a value equal
    // to the one shown is checked as well, since "mixed" shows as 0.
    bool common = true;
    // Every file page is compared; with no file pages, the value counts as common.
    for (const FileSettingsPage* page : m_pages)
        if ((page->*box)()->value().number != value)
            common = false;
    if (common) {
        restoreSpecialText(own);
        own->setValue(value, true);
        return;
    }
    own->spinBox()->setSpecialValueText(QString::fromLatin1(kMixed));
    // The Row prefix is removed while "mixed" shows; restoreSpecialText puts it back.
    if (own == headerBox())
        own->spinBox()->setPrefix(QString());
    own->setValue(0, true);
}

void FileTemplatePage::syncGetValue(int value) { syncCount(getBox(), &FileSettingsPage::getBox, value); }
void FileTemplatePage::syncHeaderValue(int value) { syncCount(headerBox(), &FileSettingsPage::headerBox, value); }
void FileTemplatePage::syncSkipValue(int value) { syncCount(skipBox(), &FileSettingsPage::skipBox, value); }

// Follows the same rule as syncRow: file pages without a tab of this kind are ignored, and a
// single differing format makes this page show "mixed".
void FileTemplatePage::syncDatetimeFormat(const DateTimeFormatTab* tab)
{
    auto* own = qobject_cast<DateTimeFormatTab*>(tabFor(tab->kind()));
    if (!own)
        return;
    const QString v = tab->format();
    if (own->format() == v)
        return;
    QString shown = v;
    for (const FileSettingsPage* page : m_pages) {
        const auto* other = qobject_cast<const DateTimeFormatTab*>(page->tabFor(tab->kind()));
        if (other && other->format() != v) {
            shown = QString::fromLatin1(kMixed);
            break;
        }
    }
    own->setFormat(shown, true);
}

void FileTemplatePage::syncColumnSelections(int column, const QString& role)
{
    // A column at or past this page's own column count has no role box here.
    if (column >= table()->columnCount())
        return;
    // Guard sets the flag for the rest of the method and puts back its earlier value on every
    // return, so the flag ends as it began whichever return is taken.
    struct Guard {
        bool& flag;
        bool previous;
        explicit Guard(bool& f) : flag(f), previous(f) { flag = true; }
        ~Guard() { flag = previous; }
    } guard(m_syncingRoles);
    if (table()->headerSelection(column) == role)
        return;
    // Only pages that have this column are compared. One page with another role removes the
    // current role here and turns the column Mixed.
    for (const FileSettingsPage* page : m_pages) {
        if (column < page->table()->columnCount() && page->columnRole(column) != role) {
            FileSettingsPage::on_columnRemoved(column);
            table()->setColumnRole(column, ComboTable::mixedRole(), true);
            return;
        }
    }
    // All pages agree, so any Mixed entry left from before is removed and the shared role is
    // shown.
    table()->removeRoleEntry(column, ComboTable::mixedRole());
    table()->setColumnRole(column, role, false);
}
