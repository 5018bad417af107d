/*
 * Builds the advanced live-plotting dialog from labelled spin boxes, combo boxes and check boxes,
 * and keeps their enabled states consistent. Each date, time and date/time group's check box
 * enables its column and format rows, and each format edit refreshes a label with the current time
 * in that format. The three group slots keep date/time exclusive of the separate date and time
 * columns and report through dateTimeEnabled whether any of them is in use. Whenever an option's
 * check box changes, recordEnableStates snapshots the enabled state of every option control, so
 * setEnabled(true) can restore exactly that after a global disable.
 */
#include "miscio/liveadvancedsetup.h"

#include "help/helpgui.h"
#include "import/datetimereader.h"
#include "platform/labeledwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

namespace {

constexpr int ROW_WIDTH = 250;
constexpr int CAPTION_WIDTH = 60;
constexpr int INDENT = 30;
// Upper bound shared by every number row: slide width, columns, header row and rows to skip.
constexpr int MAX_ROWS = 10000000;

// A row indented under its check box.
QWidget* indented(QWidget* row)
{
    auto* holder = new QWidget;
    auto* l = new QHBoxLayout(holder);
    l->setContentsMargins(INDENT, 0, 0, 0);
    l->addWidget(row);
    l->addStretch(1);
    return holder;
}

// A spin box row from minimum to MAX_ROWS starting at value, with fixed caption and row widths so
// all rows line up.
LabeledSpinBox* numberRow(const QString& caption, int minimum, int value)
{
    auto* row = new LabeledSpinBox(caption, minimum, MAX_ROWS, value);
    row->caption()->setFixedWidth(CAPTION_WIDTH);
    row->setFixedWidth(ROW_WIDTH);
    return row;
}

} // namespace

// A parentless top-level dialog with minimize, maximize and close buttons.
LiveAdvancedSetup::LiveAdvancedSetup()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Live Plotting - Advanced Setup"));
    QFont f = font();
    f.setPointSize(8);
    f.setWeight(QFont::Light);
    setFont(f);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(2);

    m_slide = numberRow(tr("Slide: "), 1, 10000);
    // The spin box minimum is 1 and shows as "Off"; slide() maps that value to -1.
    m_slide->spinBox()->setSpecialValueText(tr("Off"));
    m_stayOnTop = new QCheckBox(tr("Stay on top"));
    auto* slideRow = new QHBoxLayout;
    slideRow->addWidget(m_slide);
    slideRow->addWidget(m_stayOnTop);
    slideRow->addStretch(1);
    layout->addLayout(slideRow);
    layout->addSpacing(10);

    m_replace = new QCheckBox(tr("Data replacement mode"));
    m_append = new QCheckBox(tr("Append data mode"));
    // Append mode is the initial choice.
    m_append->setChecked(true);
    layout->addWidget(m_replace);
    layout->addWidget(m_append);
    layout->addSpacing(10);

    // The first format of each list becomes current; the combo is editable, so other formats can
    // be typed.
    addDateGroup(layout, tr("Use date column"),
                 {QStringLiteral("%Y-%m-%d"), QStringLiteral("%Y.%m.%d"), QStringLiteral("%Y-%b-%d"),
                  QStringLiteral("%m/%d/%y"), QStringLiteral("%m/%d/%Y")},
                 m_useDate, m_dateColumn, m_dateFormat, m_dateExample);
    addDateGroup(layout, tr("Use time column"), {QStringLiteral("%H:%M:%S%F"), QStringLiteral("%H:%M:%S")},
                 m_useTime, m_timeColumn, m_timeFormat, m_timeExample);
    addDateGroup(layout, tr("Use date/time column"),
                 {QStringLiteral("%Y%m%dT%H%M%S%F"), QStringLiteral("%Y%m%d%H%M%S"), QStringLiteral("%d%b%y_%H%M%S"),
                  QStringLiteral("%Y-%m-%d_%H%M%S")},
                 m_useDatetime, m_datetimeColumn, m_datetimeFormat, m_datetimeExample);
    // Each row starts disabled and follows its check box; the box's clicks also refresh the
    // recorded enable states.
    m_headerRow = addCheckedRow(layout, tr("Use header row"), tr("Row: "), m_useHeader);
    m_keyColumn = addCheckedRow(layout, tr("Use key column"), tr("Column: "), m_useKey);
    m_skipRows = addCheckedRow(layout, tr("Skip rows"), tr("Rows: "), m_useSkip);

    layout->addSpacing(30);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* help = new QPushButton(tr("Help"));
    auto* ok = new QPushButton(tr("Ok"));
    help->setMaximumHeight(24);
    ok->setMaximumHeight(24);
    buttons->addWidget(help);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    // The three date groups go to their own slots, which enforce the exclusivity; the other check
    // boxes are wired inside addCheckedRow.
    connect(m_useDate, &QCheckBox::toggled, this, &LiveAdvancedSetup::on_useDate);
    connect(m_useTime, &QCheckBox::toggled, this, &LiveAdvancedSetup::on_useTime);
    connect(m_useDatetime, &QCheckBox::toggled, this, &LiveAdvancedSetup::on_useDatetime);
    connect(m_dateFormat, &LabeledWidget::valueChanged, this, &LiveAdvancedSetup::on_changed_datefmt);
    connect(m_timeFormat, &LabeledWidget::valueChanged, this, &LiveAdvancedSetup::on_changed_timefmt);
    connect(m_datetimeFormat, &LabeledWidget::valueChanged, this, &LiveAdvancedSetup::on_changed_datetimefmt);
    // clicked rather than toggled: on_stayontop flips the window flag from the window's own flags,
    // not from the box state.
    connect(m_stayOnTop, &QCheckBox::clicked, this, &LiveAdvancedSetup::on_stayontop);
    connect(help, &QPushButton::clicked, this, &LiveAdvancedSetup::on_help);
    // Ok only hides the dialog and emits closed; the values stay in the controls for the tool to
    // read.
    connect(ok, &QPushButton::clicked, this, &LiveAdvancedSetup::hide);

    // Fills the three example labels once, since valueChanged has not fired for the initial
    // formats.
    on_changed_datefmt();
    on_changed_timefmt();
    on_changed_datetimefmt();
    // Taken after the groups disabled their rows, so a later setEnabled(true) keeps those rows
    // disabled.
    recordEnableStates();
}

// Hands the created widgets back through the reference parameters, so the constructor stores them
// straight into its members.
void LiveAdvancedSetup::addDateGroup(QVBoxLayout* layout, const QString& text, const QStringList& formats,
                                     QCheckBox*& box, LabeledSpinBox*& column, LabeledComboBox*& format,
                                     QLabel*& example)
{
    box = new QCheckBox(text);
    column = numberRow(tr("Column: "), 1, 1);
    format = new LabeledComboBox(tr("Format: "));
    format->setEditable(true);
    format->combo()->addItems(formats);
    format->combo()->setCurrentIndex(0);
    format->caption()->setFixedWidth(CAPTION_WIDTH);
    format->setFixedWidth(ROW_WIDTH);
    example = new QLabel;
    // Plain text, so an error message from example() is shown literally.
    example->setTextFormat(Qt::PlainText);
    QPalette p = example->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 160));
    example->setPalette(p);
    auto* formatRow = new QWidget;
    auto* l = new QHBoxLayout(formatRow);
    l->setContentsMargins(INDENT, 0, 0, 0);
    l->addWidget(format);
    l->addWidget(example, 1);
    layout->addWidget(box);
    layout->addWidget(indented(column));
    layout->addWidget(formatRow);
    layout->addSpacing(10);
    // The group starts unchecked, so its column, format and example start disabled.
    enableDateControls(column, format, example, false);
}

LabeledSpinBox* LiveAdvancedSetup::addCheckedRow(QVBoxLayout* layout, const QString& text, const QString& caption,
                                                 QCheckBox*& box)
{
    box = new QCheckBox(text);
    LabeledSpinBox* row = numberRow(caption, 1, 1);
    row->setEnabled(false);
    layout->addWidget(box);
    layout->addWidget(indented(row));
    layout->addSpacing(10);
    // The row follows every toggle, programmatic ones included; recording runs only on a user
    // click, which comes after the toggle, so the snapshot already holds the row's new state.
    connect(box, &QCheckBox::toggled, row, &QWidget::setEnabled);
    connect(box, &QCheckBox::clicked, this, &LiveAdvancedSetup::recordEnableStates);
    return row;
}

void LiveAdvancedSetup::enableDateControls(LabeledSpinBox* column, LabeledComboBox* format, QLabel* example, bool on)
{
    column->setEnabled(on);
    format->setEnabled(on);
    example->setEnabled(on);
}

// Only the minimum 1 ("Off") is below 2: 1 gives -1, 2 gives 2.
int LiveAdvancedSetup::slide() const
{
    const int v = m_slide->spinBox()->value();
    return v < 2 ? -1 : v;
}

QString LiveAdvancedSetup::dateFormat() const { return m_dateFormat->combo()->currentText(); }
QString LiveAdvancedSetup::timeFormat() const { return m_timeFormat->combo()->currentText(); }
QString LiveAdvancedSetup::datetimeFormat() const { return m_datetimeFormat->combo()->currentText(); }

bool LiveAdvancedSetup::dateTimeUsed() const
{
    return m_useDate->isChecked() || m_useTime->isChecked() || m_useDatetime->isChecked();
}

// Stay on top is not listed, so setEnabled never touches it; the date/time example label is
// included.
std::vector<QWidget*> LiveAdvancedSetup::optionControls() const
{
    return {m_append,     m_replace,        m_useDate,        m_useDatetime,   m_useHeader,       m_useKey,
            m_useSkip,    m_useTime,        m_dateFormat,     m_timeFormat,    m_datetimeFormat,  m_dateExample,
            m_timeExample, m_datetimeExample, m_dateColumn,   m_timeColumn,    m_datetimeColumn,  m_headerRow,
            m_keyColumn,  m_skipRows,       m_slide};
}

// Any std::exception from the formatter becomes its message, so an unaccepted format shows its
// reason in the label instead of leaving the slot by an exception.
QString LiveAdvancedSetup::example(const QString& format)
{
    try {
        return kro::import::formatDateTime(format, std::string());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

void LiveAdvancedSetup::recordEnableStates()
{
    // WA_ForceDisabled is set only by an explicit setEnabled(false) on that widget, so a widget
    // disabled only through its parent records as enabled.
    m_enableStates.clear();
    for (QWidget* w : optionControls())
        m_enableStates.emplace_back(w, !w->testAttribute(Qt::WA_ForceDisabled));
}

void LiveAdvancedSetup::setEnabled(bool on)
{
    // With on false every listed control is disabled; with on true each gets its recorded state,
    // e.g. an unchecked group's column row stays disabled.
    for (const auto& [w, state] : m_enableStates)
        w->setEnabled(on && state);
}

void LiveAdvancedSetup::on_useDate(bool on)
{
    enableDateControls(m_dateColumn, m_dateFormat, m_dateExample, on);
    // Unticking date/time here runs on_useDatetime through toggled, which disables the date/time
    // rows and emits its own dateTimeEnabled before this slot's.
    if (m_useDatetime->isChecked())
        m_useDatetime->setChecked(false);
    recordEnableStates();
    // Computed after the untick, so it reflects the final state of all three boxes.
    Q_EMIT dateTimeEnabled(on || m_useTime->isChecked() || m_useDatetime->isChecked());
}

void LiveAdvancedSetup::on_useTime(bool on)
{
    enableDateControls(m_timeColumn, m_timeFormat, m_timeExample, on);
    if (m_useDatetime->isChecked())
        m_useDatetime->setChecked(false);
    recordEnableStates();
    Q_EMIT dateTimeEnabled(on || m_useDate->isChecked() || m_useDatetime->isChecked());
}

void LiveAdvancedSetup::on_useDatetime(bool on)
{
    enableDateControls(m_datetimeColumn, m_datetimeFormat, m_datetimeExample, on);
    if (on) {
        // Untick the separate columns without running their own slots.
        const std::pair<QCheckBox*, void (LiveAdvancedSetup::*)(bool)> others[] = {
            {m_useDate, &LiveAdvancedSetup::on_useDate}, {m_useTime, &LiveAdvancedSetup::on_useTime}};
        for (const auto& [box, slot] : others) {
            if (!box->isChecked())
                continue;
            // Without the disconnect, on_useDate or on_useTime would see date/time checked and
            // untick it, undoing the box the user just ticked.
            disconnect(box, &QCheckBox::toggled, this, slot);
            box->setChecked(false);
            connect(box, &QCheckBox::toggled, this, slot);
        }
        // Their slots were bypassed, so their rows are disabled here directly.
        enableDateControls(m_dateColumn, m_dateFormat, m_dateExample, false);
        enableDateControls(m_timeColumn, m_timeFormat, m_timeExample, false);
    }
    recordEnableStates();
    // With on true the other two are now unticked, so this is true; with on false it reports
    // whether date or time is still checked.
    Q_EMIT dateTimeEnabled(m_useDate->isChecked() || on || m_useTime->isChecked());
}

// Runs on each format edit; the label shows either the formatted time or the formatter's error.
void LiveAdvancedSetup::on_changed_datefmt() { m_dateExample->setText(example(dateFormat())); }
void LiveAdvancedSetup::on_changed_timefmt() { m_timeExample->setText(example(timeFormat())); }
void LiveAdvancedSetup::on_changed_datetimefmt() { m_datetimeExample->setText(example(datetimeFormat())); }

void LiveAdvancedSetup::on_help() { new HelpGui(tr("Advanced Setup - Help"), 2, this); }

// Changing a window flag hides the window, so the position is kept and the dialog shown again at
// it, bypassing this class's show.
void LiveAdvancedSetup::on_stayontop()
{
    const QPoint at = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, !(windowFlags() & Qt::WindowStaysOnTopHint));
    move(at);
    QDialog::show();
}

// Restores a minimized dialog and brings it forward; one already visible and active is left alone.
void LiveAdvancedSetup::show()
{
    if (isMinimized())
        showNormal();
    if (isHidden() || !isActiveWindow()) {
        QDialog::show();
        activateWindow();
    }
}

void LiveAdvancedSetup::hide()
{
    // Emitted for Ok, and through reject for Escape and the close button, so the tool hears of
    // every close.
    Q_EMIT closed();
    QDialog::hide();
}

void LiveAdvancedSetup::reject()
{
    Q_EMIT closed();
    QDialog::reject();
}
