/*
 * Builds one file's page of the import setup: a row of tabs holding each role's settings (a
 * ScalingTab for x and each y, a DateTimeFormatTab for each date or time role), the Header, Skip
 * and Get spin boxes, and a ComboTable preview underneath. Changing Header or Skip rereads the
 * file through populateTable. A role chosen in the table reaches on_columnSelected, which records
 * it in m_roles under its column, drops the column's earlier role and adds a tab for the new one.
 * inputsChecked follows every such change and also drives showReadProblem. commandSource gathers
 * the roles, scalings, formats and line counts.
 */
#include "importsetup/filesettingspage.h"

#include "core/messages.h"
#include "importsetup/combotable.h"
#include "importsetup/datetimeformattab.h"
#include "import/datetimereader.h"
#include "import/fileobject.h"
#include "import/fileoptionparser.h"
#include "import/lineparser.h"
#include "import/pointrules.h"
#include "import/readnotes.h"
#include "platform/labeledwidget.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

bool isDateOrTime(const QString& role)
{
    return role == QLatin1String("date") || role == QLatin1String("time") || role == QLatin1String("datetime");
}

// A role the user can give a column: "x", "k", a date or time kind, or
// "y<N>" with N a positive number.
bool isRealRole(const QString& role)
{
    if (role == QLatin1String("x") || role == QLatin1String("k") || isDateOrTime(role))
        return true;
    bool ok = false;
    // toInt's ok flag rejects a bare "y" or "yes", and the test > 0 rejects "y0"; "y12" gives 12
    // and passes.
    return role.startsWith(QLatin1Char('y')) && role.mid(1).toInt(&ok) > 0 && ok;
}

// Whether the format reads at least one of the texts as a load would (each
// normalised first). A format that cannot read back what it writes itself
// is not judged here; no texts: nothing to judge.
bool formatReadsAny(const QString& format, const QStringList& texts)
{
    if (texts.isEmpty())
        return true;
    kro::import::DateTimeReader reader(format.toStdString());
    kro::import::CalendarTime t;
    try {
        // The format first writes a fixed moment, which is normalised and read back. Failing that
        // round trip or throwing returns true, so no problem is reported for this format.
        std::string own = kro::import::formatDateTime(format, "2024-03-01 12:34:56").toStdString();
        kro::import::normalizeDateText(own);
        if (!reader.read(own, t))
            return true;
    } catch (const std::exception&) {
        return true;
    }
    // One text that reads is enough, so a stray header-like row among those shown does not count
    // against the format.
    for (const QString& text : texts) {
        std::string s = text.toStdString();
        kro::import::normalizeDateText(s);
        if (reader.read(s, t))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- scaling tab

ScalingTab::ScalingTab(QWidget* parent, const QString& name) : QGroupBox(tr("Scaling"), parent), m_name(name)
{
    auto* layout = new QVBoxLayout(this);
    const QString captions[4] = {tr("Add:"), tr("Sub:"), tr("Mul:"), tr("Div:")};
    // Set quietly, so building the tab emits no change signals.
    const char* initial[4] = {"0", "0", "1", "1"};
    const int captionWidth = fontMetrics().horizontalAdvance(tr("Add:")) + 5;
    for (int r = 0; r < 4; ++r) {
        m_rows[r] = new LabeledEdit(captions[r], this);
        m_rows[r]->caption()->setFixedWidth(captionWidth);
        m_rows[r]->setText(QString::fromLatin1(initial[r]), true);
        layout->addWidget(m_rows[r]);
    }
    layout->addStretch(1);
    connect(m_rows[ADD], &LabeledWidget::valueChanged, this, &ScalingTab::on_changed_add);
    connect(m_rows[SUB], &LabeledWidget::valueChanged, this, &ScalingTab::on_changed_sub);
    connect(m_rows[MUL], &LabeledWidget::valueChanged, this, &ScalingTab::on_changed_mul);
    connect(m_rows[DIV], &LabeledWidget::valueChanged, this, &ScalingTab::on_changed_div);
}

QString ScalingTab::rowText(Row r) const { return m_rows[r]->value().text; }

void ScalingTab::setRowText(Row r, const QString& text, bool quiet)
{
    m_rows[r]->setText(text, quiet);
    markRow(r);
}

ScalingValues ScalingTab::values() const
{
    // Text that does not read as a number counts as 0.0 here. hasValidNumbers, which inputsValid
    // uses, is what rejects such a tab.
    auto read = [this](Row r) {
        double v = 0.0;
        return readsAsNumber(rowText(r).trimmed(), &v) ? v : 0.0;
    };
    return {read(ADD), read(SUB), read(MUL), read(DIV)};
}

bool ScalingTab::hasValidNumbers() const
{
    for (int r = 0; r < 4; ++r)
        if (!readsAsNumber(rowText(Row(r)).trimmed()))
            return false;
    return true;
}

// Marks a row whose text does not read as a number with red text and a tooltip; both are cleared
// once it reads. setRowText calls it directly because a quiet set does not run the change slots.
void ScalingTab::markRow(Row r)
{
    const bool ok = readsAsNumber(rowText(r).trimmed());
    m_rows[r]->edit()->setStyleSheet(ok ? QString() : QStringLiteral("color: red"));
    m_rows[r]->edit()->setToolTip(ok ? QString() : tr("Enter a number here; the plot command cannot be built from this text."));
}

// Each slot marks its own row, then emits its own signal; addScalingTab forwards that signal to
// the page's matching signal and to inputsChecked.
void ScalingTab::on_changed_add()
{
    markRow(ADD);
    Q_EMIT changed_add(this);
}
void ScalingTab::on_changed_div()
{
    markRow(DIV);
    Q_EMIT changed_div(this);
}
void ScalingTab::on_changed_mul()
{
    markRow(MUL);
    Q_EMIT changed_mul(this);
}
void ScalingTab::on_changed_sub()
{
    markRow(SUB);
    Q_EMIT changed_sub(this);
}

// ---------------------------------------------------------------- file page

FileSettingsPage::FileSettingsPage(const QString& fileName, QWidget* parent) : QWidget(parent), m_fileName(fileName)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    m_title = new QLabel(tr("Settings for file: %1").arg(fileName), this);
    m_title->setTextFormat(Qt::PlainText);
    layout->addWidget(m_title);
    m_problemLabel = new QLabel(this);
    m_problemLabel->setTextFormat(Qt::PlainText);
    m_problemLabel->setStyleSheet(QStringLiteral("color: red"));
    m_problemLabel->setWordWrap(true);
    m_problemLabel->hide();
    layout->addWidget(m_problemLabel);

    auto* row = new QHBoxLayout;
    m_tabs = new QTabWidget(this);
    m_tabs->setContentsMargins(5, 5, 5, 5);
    // The tabs take the width the page gives them: a wide format tab must
    // not widen the page and move the columns of the preview below.
    m_tabs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_tabs, 1);
    auto* other = new QGroupBox(tr("Other Options"), this);
    auto* otherLayout = new QVBoxLayout(other);
    // Each box ranges from 0 to INT_MAX, and the value 0 shows as its special text ("Off", "None",
    // "All") instead of a number.
    m_header = new LabeledSpinBox(tr("Header"), 0, INT_MAX, 0, other);
    m_skip = new LabeledSpinBox(tr("Skip"), 0, INT_MAX, 0, other);
    m_get = new LabeledSpinBox(tr("Get"), 0, INT_MAX, 0, other);
    m_header->spinBox()->setSpecialValueText(tr("Off"));
    m_header->spinBox()->setPrefix(tr("Row "));
    m_skip->spinBox()->setSpecialValueText(tr("None"));
    m_get->spinBox()->setSpecialValueText(tr("All"));
    const int captionWidth = fontMetrics().horizontalAdvance(tr("Header")) + 5;
    for (LabeledSpinBox* box : {m_header, m_skip, m_get}) {
        box->caption()->setFixedWidth(captionWidth);
        otherLayout->addWidget(box);
    }
    otherLayout->addStretch(1);
    row->addWidget(other);
    layout->addLayout(row);

    m_table = new ComboTable(this);
    m_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_table, 10);

    connect(m_get, &LabeledWidget::valueChanged, this, &FileSettingsPage::on_getValueChanged);
    connect(m_header, &LabeledWidget::valueChanged, this, &FileSettingsPage::on_headerValueChanged);
    connect(m_skip, &LabeledWidget::valueChanged, this, &FileSettingsPage::on_skipValueChanged);
    connect(m_table, &ComboTable::columnRemoved, this, &FileSettingsPage::on_columnRemoved);
    connect(m_table, &ComboTable::columnSelected, this, &FileSettingsPage::on_columnSelected);
    connect(m_table, &ComboTable::fileReadError, this, &FileSettingsPage::fileReadError);

    // An x tab and a y1 tab exist from the start, with y1 shown. Tab titles are the role texts,
    // and tabFor looks tabs up by those titles.
    addScalingTab(QStringLiteral("x"));
    m_tabs->setCurrentWidget(addScalingTab(tr("y%1").arg(1)));
    // Every emission of inputsChecked, from any tab or role change, refreshes the problem label.
    connect(this, &FileSettingsPage::inputsChecked, this, &FileSettingsPage::showReadProblem);
}

int FileSettingsPage::headerValue() const { return m_header->value().number; }
int FileSettingsPage::skipValue() const { return m_skip->value().number; }
int FileSettingsPage::getValue() const { return m_get->value().number; }

ScalingTab* FileSettingsPage::addScalingTab(const QString& role)
{
    auto* tab = new ScalingTab(m_tabs, role);
    connect(tab, &ScalingTab::changed_add, this, &FileSettingsPage::valueChangedAdd);
    connect(tab, &ScalingTab::changed_div, this, &FileSettingsPage::valueChangedDiv);
    connect(tab, &ScalingTab::changed_mul, this, &FileSettingsPage::valueChangedMul);
    connect(tab, &ScalingTab::changed_sub, this, &FileSettingsPage::valueChangedSub);
    // A change in any of the four rows also asks for the inputs to be checked again.
    for (auto signal : {&ScalingTab::changed_add, &ScalingTab::changed_div, &ScalingTab::changed_mul,
                        &ScalingTab::changed_sub})
        connect(tab, signal, this, &FileSettingsPage::inputsChecked);
    m_tabs->addTab(tab, role);
    return tab;
}

DateTimeFormatTab* FileSettingsPage::addFormatTab(const QString& role)
{
    auto* tab = new DateTimeFormatTab(m_tabs, role);
    connect(tab, &DateTimeFormatTab::formatChanged, this, &FileSettingsPage::datetimeformatChanged);
    connect(tab, &DateTimeFormatTab::formatVerified, this, &FileSettingsPage::datetimeformatVerified);
    connect(tab, &DateTimeFormatTab::formatVerified, this, &FileSettingsPage::inputsChecked);
    m_tabs->addTab(tab, role);
    return tab;
}

QString FileSettingsPage::columnRole(int column) const { return m_table->headerSelection(column); }

// Returns the first tab whose title equals the role, or null; titles are the role texts that
// addScalingTab and addFormatTab were given.
QWidget* FileSettingsPage::tabFor(const QString& role) const
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == role)
            return m_tabs->widget(i);
    return nullptr;
}

ScalingValues FileSettingsPage::scalingFor(const QString& role) const
{
    // A role without a scaling tab (none, a format tab, or "k") gets a default-constructed
    // ScalingValues.
    const auto* tab = qobject_cast<const ScalingTab*>(tabFor(role));
    return tab ? tab->values() : ScalingValues();
}

QString FileSettingsPage::formatFor(const QString& role) const
{
    const auto* tab = qobject_cast<const DateTimeFormatTab*>(tabFor(role));
    return tab ? tab->format() : QString();
}

// Returns the tabs of type Tab in tab order; qobject_cast yields null for tabs of other types, and
// those are skipped.
template <typename Tab>
std::vector<Tab*> FileSettingsPage::tabsOf() const
{
    std::vector<Tab*> tabs;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (auto* tab = qobject_cast<Tab*>(m_tabs->widget(i)))
            tabs.push_back(tab);
    return tabs;
}

std::vector<DateTimeFormatTab*> FileSettingsPage::formatTabs() const { return tabsOf<DateTimeFormatTab>(); }
std::vector<ScalingTab*> FileSettingsPage::scalingTabs() const { return tabsOf<ScalingTab>(); }

QStringList FileSettingsPage::previewTexts(int column, int pieces) const
{
    // A format with separators in it reads as many preview fields as it
    // has pieces in a blank-separated file; they are put back together with
    // blanks. A file with delimiters holds the whole text in one field.
    if (!kro::import::blankSeparated(m_table->fieldStyle()))
        pieces = 1;
    QStringList texts;
    const QTableWidget* preview = m_table->preview();
    // Example: a format with one blank gives pieces 2, so for column 3 each row joins the cells of
    // columns 3 and 4 with a blank. A row with no cells in that range adds no text.
    for (int r = 0; r < preview->rowCount(); ++r) {
        QStringList parts;
        for (int c = column; c < column + pieces && c < preview->columnCount(); ++c)
            if (const QTableWidgetItem* item = preview->item(r, c))
                parts << item->text();
        if (!parts.isEmpty())
            texts << parts.join(QLatin1Char(' '));
    }
    return texts;
}

QString FileSettingsPage::formatProblem() const
{
    // Checks only date and time roles whose tab exists and holds a valid format; an invalid format
    // is already reported by its tab. The first column whose format reads none of its texts gives
    // the message.
    for (const auto& [column, role] : m_roles) {
        if (!isDateOrTime(role))
            continue;
        const auto* tab = qobject_cast<const DateTimeFormatTab*>(tabFor(role));
        if (!tab || !tab->isValid())
            continue;
        const QString format = tab->format();
        // Pieces are counted from the format's blanks, tabs, commas and semicolons: "%Y-%m-%d
        // %H:%M:%S" has one blank and so gives 2.
        const int pieces = 1 + int(std::count_if(format.begin(), format.end(), [](QChar c) {
                               return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(',') ||
                                      c == QLatin1Char(';');
                           }));
        const QStringList texts = previewTexts(column, pieces);
        // formatReadsAny returns true for an empty list, so texts holds at least one entry when
        // the message quotes its first.
        if (!formatReadsAny(format, texts))
            return tr("The %1 format \"%2\" reads none of the lines shown in column %3 (such as \"%4\"). "
                      "Choose the format in which that column is written.")
                .arg(role, format)
                .arg(column + 1)
                .arg(texts.first());
    }
    return QString();
}

// True only when every format tab is valid, every scaling row reads as a number and no date or
// time format misreads its column. Read and load problems are not part of this test.
bool FileSettingsPage::inputsValid() const
{
    for (const DateTimeFormatTab* tab : formatTabs())
        if (!tab->isValid())
            return false;
    for (const ScalingTab* tab : scalingTabs())
        if (!tab->hasValidNumbers())
            return false;
    return formatProblem().isEmpty();
}

QString FileSettingsPage::readProblem() const { return m_table->readProblem(); }

// A failed read and a read that yielded no columns both count as no data.
bool FileSettingsPage::hasNoData() const { return m_table->readFailed() || m_table->columnCount() == 0; }

QString FileSettingsPage::nameProblem() const { return kro::import::fileNameProblem(m_fileName); }

QString FileSettingsPage::loadProblem(const FileObject& source) const
{
    // With no data the read problem already explains the page, so no load problem is added; an
    // empty result also means a row gave a point.
    if (hasNoData())
        return QString();
    const auto& rows = m_table->dataRows();
    if (rows.empty()) {
        const QString read = m_table->readProblem();
        return read.isEmpty() ? tr("No data row follows the header and the lines skipped: a load would give no point.") : read;
    }
    // The rows read as the loader reads them, each giving its points as a
    // load would.
    LineParser parser(source);
    parser.setNumberStyle(m_table->numberStyle());
    for (const auto& [number, text] : rows) {
        // Rows the parser rejects, comment lines, frame lines, rows with a date error and
        // incomplete rows give no point and are passed over.
        if (parser.parseData(text.data(), text.data() + text.size()) != 0 || parser.isComment() || parser.isFrame()
            || parser.m_lineDateError || !parser.lineComplete())
            continue;
        const bool noZ = kro::import::zMissing(source, parser);
        for (std::size_t i = 0; i < source.m_yColumns.size(); ++i) {
            // Without an x column, x starts at 0.0 for columnPoint.
            double x = source.m_xColumn == -1 ? 0.0 : parser.m_x;
            double y = 0.0;
            // The first point found ends the search with no problem.
            if (kro::import::columnPoint(source, parser, i, noZ, x, y))
                return QString();
        }
    }

    // Which column of a number role holds no number in the rows shown.
    QStringList columns;
    // A negative column means the role is not given. A column that numberColumns lists is not
    // reported; any other is named, with its first non-empty cell quoted when there is one.
    auto look = [&](int column, const QString& role) {
        if (column < 0)
            return;
        const QTableWidget* preview = m_table->preview();
        const std::vector<int> numbers = m_table->numberColumns();
        if (std::find(numbers.begin(), numbers.end(), column) != numbers.end())
            return;
        QString first;
        for (int r = 0; r < preview->rowCount() && first.isEmpty(); ++r)
            if (const QTableWidgetItem* item = column < preview->columnCount() ? preview->item(r, column) : nullptr)
                first = item->text();
        columns << (first.isEmpty() ? tr("column %1 (%2) holds no value").arg(column + 1).arg(role)
                                    : tr("column %1 (%2) holds no number (first \"%3\")").arg(column + 1).arg(role, first));
    };
    // With a date or time role the x column is not looked at.
    if (!source.hasDateOrTime())
        look(source.m_xColumn, QStringLiteral("x"));
    for (std::size_t i = 0; i < source.m_yColumns.size(); ++i)
        look(source.m_yColumns[i].column, tr("y%1").arg(i + 1));
    // dataRowsEnd picks the wording: "None of the file's 3 data rows" when every row was read,
    // "None of the first 1000 data rows" when the read stopped early.
    const QString counted = kro::counted(qint64(rows.size()), "data row", "data rows");
    const QString rowsRead = m_table->dataRowsEnd() ? tr("None of the file's %1").arg(counted)
                                                    : tr("None of the first %1").arg(counted);
    QString why = columns.isEmpty() ? tr("%1 gives a point with these roles.").arg(rowsRead)
                                    : tr("%1 gives a point with these roles: %2.").arg(rowsRead, columns.join(tr("; ")));
    return why + QLatin1Char(' ') +
           tr("Give the role x to a column of numbers (or to none, to number the points) and y1 to another, or set "
              "Header and Skip to the lines before the numbers.");
}

void FileSettingsPage::setLoadProblem(const QString& problem)
{
    // An unchanged problem leaves the label untouched.
    if (problem == m_loadProblem)
        return;
    m_loadProblem = problem;
    showReadProblem();
}

void FileSettingsPage::showReadProblem()
{
    // Only one problem is shown, in this order of precedence: the file name, the read, a date or
    // time format, then the load.
    QString problem = nameProblem();
    if (problem.isEmpty())
        problem = m_table->readProblem();
    if (problem.isEmpty())
        problem = formatProblem();
    if (problem.isEmpty())
        problem = m_loadProblem;
    // Without a problem the note of what a load would leave out or read
    // doubtfully in the columns read as numbers (x and y) is shown, in the
    // text's own colour.
    const bool note = problem.isEmpty();
    if (note) {
        // A copy, so the table's notes stay whole while the columns whose role is not x or a y are
        // erased from it.
        kro::import::ReadNotes notes = m_table->readNotes();
        for (auto it = notes.columns.begin(); it != notes.columns.end();) {
            const auto role = m_roles.find(it->first);
            const bool number = role != m_roles.end() && (role->second == QLatin1String("x") ||
                                                          role->second.startsWith(QLatin1Char('y')));
            it = number ? std::next(it) : notes.columns.erase(it);
        }
        const QString source = tr("The lines shown");
        problem = kro::import::withTextSet(
            kro::import::describeNotes(notes, source, kro::import::NoteFor::ImportSetup, m_table->textCodec()),
            m_table->textCodec(), source);
    }
    // Only a problem is shown in red; a note keeps the default text colour, and an empty text
    // hides the label.
    m_problemLabel->setStyleSheet(note ? QString() : QStringLiteral("color: red"));
    m_problemLabel->setText(problem);
    m_problemLabel->setVisible(!problem.isEmpty());
}

// Get changes nothing in the preview, so only its signal is emitted.
void FileSettingsPage::on_getValueChanged() { Q_EMIT getValueChanged(getValue()); }

void FileSettingsPage::on_headerValueChanged()
{
    Q_EMIT headerValueChanged(headerValue());
    populateTable();
}

void FileSettingsPage::on_skipValueChanged()
{
    Q_EMIT skipValueChanged(skipValue());
    populateTable();
}

// Rereads the preview with the current Header and Skip values. inputsChecked also runs
// showReadProblem through its connection, so the label is refreshed twice.
void FileSettingsPage::populateTable()
{
    m_table->readFile(m_fileName, headerValue(), skipValue());
    showReadProblem();
    Q_EMIT inputsChecked();
}

// Does nothing for a column without a recorded role. The x tab is kept, since it also scales
// numbered points. Every other role loses each tab with its title: removeTab only detaches a
// widget, so each tab is deleted here. "k" has no tab to lose.
void FileSettingsPage::on_columnRemoved(int column)
{
    const auto it = m_roles.find(column);
    if (it == m_roles.end())
        return;
    const QString role = it->second;
    if (!role.startsWith(QLatin1Char('x'))) {
        while (QWidget* tab = tabFor(role)) {
            m_tabs->removeTab(m_tabs->indexOf(tab));
            delete tab;
        }
    }
    m_roles.erase(column);
    // Listeners hear that the column now has no role, before the checks run again.
    Q_EMIT columnSelected(column, QStringLiteral("-"));
    Q_EMIT inputsChecked();
}

// Ignores "-" and any text that is not a role, such as the table's "Mixed". Choosing a column's
// present role again does nothing.
void FileSettingsPage::on_columnSelected(int column, const QString& role)
{
    if (role == QLatin1String("-") || !isRealRole(role))
        return;
    const auto it = m_roles.find(column);
    if (it != m_roles.end()) {
        if (it->second == role)
            return;
        // The earlier role is dropped first, with its tab, its "-" signal and its check, before
        // the new role is announced.
        on_columnRemoved(column);
    }
    Q_EMIT columnSelected(column, role);
    m_roles[column] = role;
    // A role whose tab already exists reuses it, and "k" gets none; a newly added tab is brought
    // to the front.
    if (!tabFor(role) && role != QLatin1String("k")) {
        QWidget* tab = isDateOrTime(role) ? static_cast<QWidget*>(addFormatTab(role)) : addScalingTab(role);
        m_tabs->setCurrentWidget(tab);
    }
    // Whether a load gives points depends on every role.
    Q_EMIT inputsChecked();
}

std::vector<ColumnSpec> FileSettingsPage::columnSpecs() const
{
    // Keys fix the order of the result: 0 for x, 1 for date, 2 for datetime, 3 for time, and N + 3
    // for yN (y1 is 4, y2 is 5). Keys 0 to 3 are always present, default-filled when unused, and
    // only the y roles chosen appear, in number order.
    std::map<int, ColumnSpec> entries;
    auto scaled = [this](const QString& role, int column, int code) {
        const ScalingValues v = scalingFor(role);
        ColumnSpec entry;
        entry.column = column;
        entry.add = v.add;
        entry.sub = v.sub;
        entry.mul = v.mul;
        entry.div = v.div;
        entry.roleCode = code;
        return entry;
    };
    for (int key = 0; key < 4; ++key)
        entries[key] = ColumnSpec();
    // With no x role, x takes column -1 and the x tab's scaling.
    entries[0] = scaled(QStringLiteral("x"), -1, ColumnSpec::X);
    for (const auto& [column, role] : m_roles) {
        if (isDateOrTime(role)) {
            // A date or time role sets the x entry's column to 0.
            entries[0].column = 0;
            const int key = role == QLatin1String("date") ? 1 : role == QLatin1String("datetime") ? 2 : 3;
            ColumnSpec& entry = entries[key];
            entry.column = column;
            entry.format = formatFor(role);
            entry.roleCode = key == 1 ? ColumnSpec::DATE : key == 2 ? ColumnSpec::DATETIME : ColumnSpec::TIME;
        } else if (role == QLatin1String("x")) {
            entries[0] = scaled(role, column, ColumnSpec::X);
        } else if (role.startsWith(QLatin1Char('y'))) {
            entries[role.mid(1).toInt() + 3] = scaled(role, column, ColumnSpec::Y);
        }
    }
    std::vector<ColumnSpec> columns;
    for (const auto& [key, entry] : entries)
        columns.push_back(entry);
    return columns;
}

// Returns the column of the first "k" role found, or -1 when no column has it.
int FileSettingsPage::keyColumn() const
{
    for (const auto& [column, role] : m_roles)
        if (role == QLatin1String("k"))
            return column;
    return -1;
}

// Gathers everything the plot command needs from this page: the file, the column specs, the key
// column, and the Get, Skip and Header values.
kro::import::CommandSource FileSettingsPage::commandSource() const
{
    kro::import::CommandSource source;
    source.file = m_fileName;
    source.columns = columnSpecs();
    source.keyColumn = keyColumn();
    source.get = getValue();
    source.skip = skipValue();
    source.header = headerValue();
    return source;
}
