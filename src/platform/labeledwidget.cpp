/*
 * Builds the labeled form rows: a base row puts a caption and its editors in one margin-free
 * horizontal layout and sends every editor's change signal through editorChanged(), and each
 * subclass overrides only the setters and value() its editor supports. Every setter runs its
 * update through apply(), which raises a mute counter for a quiet update so the editor's own
 * signals fire but valueChanged() does not. LabeledDimensions uses a local spin box subclass that
 * keeps an over-large typed number in view until the edit ends, then turns it into the maximum and
 * reports it in a deferred warning. Colour and file dialogs go through kro::prompter().
 */
#include "platform/labeledwidget.h"

#include "platform/prompter.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace {

// Text of a double in the general format with six significant digits.
QString numberText(double value)
{
    // The translated "%1" is filled with the 'g' form, so 0.5 gives "0.5" and 1234567.0 gives
    // "1.23457e+06".
    return QCoreApplication::translate("LabeledWidget", "%1").arg(QString::number(value, 'g', 6));
}

// The readings of a text field: the text, its integer and double values.
LabeledValue textValue(const QString& text, bool* ok)
{
    LabeledValue v;
    v.text = text;
    // A text that is not a base-10 integer gives 0 here, and *ok reflects only the double reading:
    // "2.5" gives number 0, real 2.5 and ok true, while "" gives ok false.
    v.number = text.trimmed().toInt(nullptr, 10);
    bool converted = false;
    v.real = text.trimmed().toDouble(&converted);
    if (ok)
        *ok = converted;
    return v;
}

// A spin box that shows a number typed above its largest value instead of
// dropping the keystroke, and brings it down to the largest value when the
// edit ends, remembering what was typed.
class BoundedSpinBox final : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    // The base validator calls a number above the maximum Invalid, which would drop the keystroke;
    // only that case is turned into Intermediate so the digits stay in view, and every other
    // verdict passes through.
    QValidator::State validate(QString& text, int& pos) const override
    {
        const QValidator::State state = QSpinBox::validate(text, pos);
        if (state == QValidator::Invalid && tooLarge(text))
            return QValidator::Intermediate;
        return state;
    }

    // Reached when an edit ends on Intermediate text; with a maximum of 4000, "9000" is kept in
    // m_typed and the text becomes "4000". m_typed is mutable because fixup is const.
    void fixup(QString& text) const override
    {
        if (tooLarge(text)) {
            m_typed = text.trimmed();
            text = QString::number(maximum());
            return;
        }
        QSpinBox::fixup(text);
    }

    // The text last brought down to the largest value; empty when none.
    QString takeCorrection()
    {
        // Swapping leaves m_typed empty, so each correction is handed out once.
        QString typed;
        typed.swap(m_typed);
        return typed;
    }

private:
    // Digits only (at most 18 of them), for a number above the maximum.
    bool tooLarge(const QString& text) const
    {
        // At most 18 digits keeps toLongLong from overflowing, since qlonglong holds every
        // 18-digit number; a sign or any other character fails the match and leaves the text to
        // the base class.
        static const QRegularExpression digits(QStringLiteral("\\A\\s*\\d{1,18}\\s*\\z"));
        if (!digits.match(text).hasMatch())
            return false;
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        return ok && v > maximum();
    }

    mutable QString m_typed;
};

} // namespace

// ---------------------------------------------------------------- base row

LabeledWidget::LabeledWidget(const QString& caption, QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)), m_caption(new QLabel(caption, this))
{
    // Zero margins let rows stacked one above another line up flush.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_caption);
}

// An empty list leaves widest at 0 and changes nothing.
void LabeledWidget::alignCaptions(const QList<LabeledWidget*>& rows)
{
    int widest = 0;
    for (const LabeledWidget* row : rows) {
        // Polishing first applies the caption's style and font, so sizeHint() measures the text as
        // it will be drawn.
        row->m_caption->ensurePolished();
        widest = std::max(widest, row->m_caption->sizeHint().width());
    }
    for (LabeledWidget* row : rows)
        row->m_caption->setFixedWidth(widest);
}

void LabeledWidget::addEditor(QWidget* editor, int stretch)
{
    m_layout->addWidget(editor, stretch);
    // m_editors follows layout order, which is what editors() promises.
    m_editors.append(editor);
}

// The base setters do nothing, so a call that a row's kind does not support leaves the row as it
// is.
void LabeledWidget::setOptions(const QStringList&, int) {}
void LabeledWidget::setDimensions(int, int, bool) {}
void LabeledWidget::setText(const QString&, bool) {}
void LabeledWidget::setColor(quint32, bool) {}
void LabeledWidget::setValue(double, bool) {}
void LabeledWidget::setValue(int, bool) {}
void LabeledWidget::select(bool, bool) {}

LabeledValue LabeledWidget::value(bool* ok) const
{
    if (ok)
        *ok = true;
    return LabeledValue();
}

void LabeledWidget::editorChanged()
{
    // m_muted is a count, not a flag, so nested quiet updates stay muted until the outermost one
    // ends.
    if (m_muted == 0)
        Q_EMIT valueChanged();
}

// ---------------------------------------------------------------- combo box

LabeledComboBox::LabeledComboBox(const QString& caption, QWidget* parent)
    : LabeledWidget(caption, parent), m_combo(new QComboBox(this))
{
    m_combo->setEditable(false);
    m_combo->setDuplicatesEnabled(false);
    addEditor(m_combo, 1);
    // activated is emitted only for a choice the user makes, so setCurrentIndex() from setText()
    // raises nothing.
    connect(m_combo, &QComboBox::activated, this, &LabeledComboBox::editorChanged);
}

void LabeledComboBox::setEditable(bool on)
{
    m_combo->setEditable(on);
    // UniqueConnection keeps a second setEditable(true) from connecting twice and reporting each
    // edit twice.
    if (on)
        connect(m_combo, &QComboBox::editTextChanged, this, &LabeledComboBox::editorChanged, Qt::UniqueConnection);
}

QString LabeledComboBox::itemKey(const QString& itemText)
{
    // "Linear (default)" gives "Linear"; a text without "(" is only trimmed.
    const int bracket = itemText.indexOf(QLatin1Char('('));
    return (bracket >= 0 ? itemText.left(bracket) : itemText).trimmed();
}

void LabeledComboBox::setText(const QString& text, bool quiet)
{
    apply(quiet, [&] {
        // The first item whose key equals the text wins.
        for (int i = 0; i < m_combo->count(); ++i) {
            if (itemKey(m_combo->itemText(i)) == text) {
                m_combo->setCurrentIndex(i);
                return;
            }
        }
        // With no matching key, an editable combo shows the text; an empty combo gets it as its
        // one item; otherwise the current item, or item 0 when none is current, is renamed to it.
        if (m_combo->isEditable())
            m_combo->setEditText(text);
        else if (m_combo->count() == 0)
            m_combo->addItem(text);
        else
            m_combo->setItemText(m_combo->currentIndex() < 0 ? 0 : m_combo->currentIndex(), text);
    });
}

LabeledValue LabeledComboBox::value(bool* ok) const
{
    LabeledValue v;
    // The key drops everything from "(", so an item "Auto (fast)" reads as "Auto".
    v.text = itemKey(m_combo->currentText());
    if (ok)
        *ok = true;
    return v;
}

// ---------------------------------------------------------------- colour

LabeledColorWheel::LabeledColorWheel(const QString& caption, QWidget* parent)
    : LabeledWidget(caption, parent), m_button(new QPushButton(tr("Set Color"), this))
{
    m_button->setFixedHeight(20);
    QFont f = font();
    f.setBold(false);
    m_button->setFont(f);
    addEditor(m_button, 1);
    connect(m_button, &QPushButton::clicked, this, &LabeledColorWheel::showColorDialog);
}

void LabeledColorWheel::setColor(quint32 rgb, bool quiet)
{
    apply(quiet, [&] {
        // Only the low 24 bits are kept: 0xFF123456 becomes 0x123456.
        m_rgb = rgb & 0xFFFFFFu;
        const QColor c = QColor::fromRgb(m_rgb);
        QPalette pal = m_button->palette();
        pal.setColor(QPalette::Button, c);
        // The label turns white on a dark colour (lightness below 128), black otherwise, so it
        // stays readable.
        pal.setColor(QPalette::ButtonText, c.lightness() < 128 ? Qt::white : Qt::black);
        m_button->setPalette(pal);
        // The hex is padded to six digits and upper-cased: 0xab shows as "Set Color (0x0000AB)".
        m_button->setText(tr("Set Color (0x%1)").arg(tr("%1").arg(m_rgb, 6, 16, QLatin1Char('0')).toUpper()));
    });
}

LabeledValue LabeledColorWheel::value(bool* ok) const
{
    LabeledValue v;
    v.colour = Rgb(m_rgb & 0xFFFFFFu);
    if (ok)
        *ok = true;
    return v;
}

void LabeledColorWheel::showColorDialog()
{
    // A null or invalid answer means the dialog was cancelled, and the row keeps its colour.
    const auto chosen = kro::prompter().getColor(QColor::fromRgb(m_rgb), this, tr("Select Color"));
    if (!chosen || !chosen->isValid())
        return;
    // The button reports nothing itself, so the update runs quietly and one valueChanged() is
    // raised by hand, even if the same colour is chosen again.
    setColor(chosen->rgb() & 0xFFFFFFu, true);
    Q_EMIT valueChanged();
}

// ---------------------------------------------------------------- dimensions

LabeledDimensions::LabeledDimensions(const QString& caption, int maxWidth, int maxHeight, int width, int height,
                                     QWidget* parent)
    : LabeledWidget(caption, parent), m_width(new BoundedSpinBox(this)), m_height(new BoundedSpinBox(this))
{
    m_width->setRange(0, maxWidth);
    m_height->setRange(0, maxHeight);
    for (QSpinBox* box : {m_width, m_height}) {
        box->setSingleStep(1);
        // With this mode, text that cannot be accepted when the edit ends is taken to the nearest
        // allowed value.
        box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        box->setToolTip(tr("From 0 to %1; 0 on either side sizes the window to four fifths of the screen.")
                            .arg(box->maximum()));
        // Value changes feed valueChanged(); the end of an edit is when a clamped number gets
        // reported.
        connect(box, &QSpinBox::valueChanged, this, &LabeledDimensions::editorChanged);
        connect(box, &QSpinBox::editingFinished, this, &LabeledDimensions::reportCorrections);
    }
    // setValue() clamps to the range just set.
    m_width->setValue(width);
    m_height->setValue(height);
    addEditor(m_width, 1);
    // The "x" label is an editor as well, so editors() lists width box, label and height box.
    addEditor(new QLabel(QStringLiteral("x"), this));
    addEditor(m_height, 1);
}

// interpretText() runs the same fixup an ending edit would, so a too-large number typed but not
// yet confirmed is clamped and its correction recorded before it is reported.
void LabeledDimensions::settle()
{
    for (QSpinBox* box : {m_width, m_height})
        if (!box->hasAcceptableInput())
            box->interpretText();
    reportCorrections();
}

void LabeledDimensions::reportCorrections()
{
    QStringList words;
    const std::pair<QSpinBox*, QString> sides[] = {{m_width, tr("width")}, {m_height, tr("height")}};
    for (const auto& [box, side] : sides) {
        // The cast holds because both boxes are made as BoundedSpinBox in the constructor.
        const QString typed = static_cast<BoundedSpinBox*>(box)->takeCorrection();
        if (!typed.isEmpty())
            words << tr("the %1 %2 is above the largest, %3; %3 is used").arg(side, typed).arg(box->maximum());
    }
    if (words.isEmpty())
        return;
    // After the edit has ended: a message box must not open inside the
    // focus change that ended it.
    const QString text = tr("%1: %2.").arg(caption()->text().trimmed(), words.join(QStringLiteral("; ")));
    // The text is captured by value, and the row as context drops the call if the row is destroyed
    // first.
    QTimer::singleShot(0, this, [this, text] { kro::prompter().warning(this, caption()->text().trimmed(), text); });
}

void LabeledDimensions::setDimensions(int width, int height, bool quiet)
{
    apply(quiet, [&] {
        // Values outside a box's range are clamped, and a box raises valueChanged only when its
        // value actually changes.
        m_width->setValue(width);
        m_height->setValue(height);
    });
}

LabeledValue LabeledDimensions::value(bool* ok) const
{
    LabeledValue v;
    v.width = m_width->value();
    v.height = m_height->value();
    if (ok)
        *ok = true;
    return v;
}

// ---------------------------------------------------------------- line edit

LabeledEdit::LabeledEdit(const QString& caption, QWidget* parent)
    : LabeledWidget(caption, parent), m_edit(new QLineEdit(this))
{
    addEditor(m_edit, 1);
    // textChanged also fires for setText(), so a loud setText() reports and a quiet one is muted.
    connect(m_edit, &QLineEdit::textChanged, this, &LabeledEdit::editorChanged);
}

void LabeledEdit::setText(const QString& text, bool quiet)
{
    apply(quiet, [&] { m_edit->setText(text); });
}

void LabeledEdit::setValue(double value, bool quiet) { setText(numberText(value), quiet); }

void LabeledEdit::setValue(int value, bool quiet) { setText(QString::number(value), quiet); }

LabeledValue LabeledEdit::value(bool* ok) const { return textValue(m_edit->text(), ok); }

// ---------------------------------------------------------------- file entry

LabeledFileEntry::LabeledFileEntry(const QString& caption, int mode, QWidget* parent)
    : LabeledWidget(caption, parent),
      m_edit(new QLineEdit(this)),
      m_button(new QPushButton(QStringLiteral("..."), this)),
      m_mode(mode),
      m_filters({tr("Data (*.dat)"), tr("Comma-Separated (*.csv)"), tr("Time-Interval (*.tic)"), tr("Text (*.txt)"),
                 tr("All files (*)")})
{
    m_button->setFixedSize(30, 20);
    QFont f = m_button->font();
    f.setBold(true);
    m_button->setFont(f);
    addEditor(m_edit, 1);
    addEditor(m_button);
    connect(m_edit, &QLineEdit::textChanged, this, &LabeledFileEntry::editorChanged);
    connect(m_button, &QPushButton::clicked, this, &LabeledFileEntry::showFileDialog);
}

void LabeledFileEntry::setText(const QString& text, bool)
{
    // A chosen path is always reported, quiet or not.
    m_edit->setText(text);
}

LabeledValue LabeledFileEntry::value(bool* ok) const
{
    LabeledValue v;
    v.text = m_edit->text();
    // ok is false for an empty path only; the path is not checked on disk.
    if (ok)
        *ok = !v.text.isEmpty();
    return v;
}

QString LabeledFileEntry::filterExtension(const QString& filter)
{
    // Matches the first "*" and, as group 1, a "." with the characters after it up to a space,
    // ";", ",", "(", ")" or "*"; a filter with no "*" gives an empty string.
    static const QRegularExpression pattern(QStringLiteral(R"(\*(\.[^\s;,()*]*)?)"));
    const auto m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString LabeledFileEntry::withExtension(const QString& name, const QString& filter)
{
    const QString ext = filterExtension(filter);
    // The name is kept as it is when there is no extension, only a bare ".", or it already ends
    // with it in any case: "out.DAT" with ".dat" stays "out.DAT".
    if (ext.isEmpty() || ext == QLatin1String(".") || name.endsWith(ext, Qt::CaseInsensitive))
        return name;
    return name + ext;
}

void LabeledFileEntry::showFileDialog()
{
    // value(0) yields an empty string when no filters are set, so the dialog starts with none
    // selected.
    QString selected = m_filters.value(0);
    // ";;" is the separator the file dialogs expect between filters.
    const QString filterText = m_filters.join(QStringLiteral(";;"));
    QString name;
    if (m_mode != 0)
        name = kro::prompter().getSaveFileName(nullptr, tr("Select a save file"), m_edit->text(), filterText,
                                               &selected);
    else
        name = kro::prompter().getOpenFileName(nullptr, tr("Open file"), m_edit->text(), filterText, &selected);
    // An empty name means the dialog was cancelled; the path is left as it was.
    if (name.isEmpty())
        return;
    // An opened file keeps its name; a saved one gets the filter's extension.
    setText(m_mode != 0 ? withExtension(name, selected) : name);
}

// ---------------------------------------------------------------- label

LabeledLabel::LabeledLabel(const QString& caption, QWidget* parent)
    : LabeledWidget(caption, parent), m_label(new QLabel(this))
{
    // Values and examples, never markup.
    m_label->setTextFormat(Qt::PlainText);
    addEditor(m_label, 1);
}

// A QLabel has no change signal, so this row never raises valueChanged(), quiet or not.
void LabeledLabel::setText(const QString& text, bool) { m_label->setText(text); }
void LabeledLabel::setValue(double value, bool quiet) { setText(numberText(value), quiet); }
void LabeledLabel::setValue(int value, bool quiet) { setText(QString::number(value), quiet); }
// The shown text is read like a line edit's: "42" gives number 42 and real 42.
LabeledValue LabeledLabel::value(bool* ok) const { return textValue(m_label->text(), ok); }

// ---------------------------------------------------------------- button options

LabeledButtonOpts::LabeledButtonOpts(const QString& caption, bool exclusive, QWidget* parent)
    : LabeledWidget(caption, parent),
      m_box(new QWidget(this)),
      m_grid(new QGridLayout(m_box)),
      m_group(new QButtonGroup(this)),
      m_exclusive(exclusive)
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    // Exclusive groups get radio buttons and allow one checked button; the others get check boxes.
    m_group->setExclusive(exclusive);
    addEditor(m_box, 1);
    // buttonReleased comes from the user's click, not from setChecked(), so programmatic changes
    // do not report.
    connect(m_group, &QButtonGroup::buttonReleased, this, &LabeledButtonOpts::editorChanged);
}

int LabeledButtonOpts::optionCount() const { return static_cast<int>(m_group->buttons().size()); }

void LabeledButtonOpts::setOptions(const QStringList& options, int columns)
{
    // buttons() returns a list by value, so removing and deleting while looping over it is sound;
    // a deleted button also leaves the grid.
    for (QAbstractButton* b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    // Columns of 0 or less put every option in one row; an empty list still gives 1 so the
    // division below never divides by zero.
    const int cols = columns > 0 ? columns : std::max<int>(1, static_cast<int>(options.size()));
    for (int i = 0; i < options.size(); ++i) {
        QAbstractButton* b = m_exclusive ? static_cast<QAbstractButton*>(new QRadioButton(options[i], m_box))
                                         : static_cast<QAbstractButton*>(new QCheckBox(options[i], m_box));
        // Filled row by row: with 5 options in 2 columns, option 3 goes to row 1 column 1 and
        // option 4 to row 2 column 0.
        m_grid->addWidget(b, i / cols, i % cols);
        m_group->addButton(b, i);
    }
}

LabeledRadioOpts::LabeledRadioOpts(const QString& caption, QWidget* parent) : LabeledButtonOpts(caption, true, parent)
{
}

void LabeledRadioOpts::select(bool on, bool quiet) { setValue(on ? 1 : 0, quiet); }

void LabeledRadioOpts::setValue(int id, bool quiet)
{
    apply(quiet, [&] {
        // An id with no button changes nothing; checking one button in the exclusive group
        // unchecks the others.
        if (QAbstractButton* b = group()->button(id))
            b->setChecked(true);
    });
}

LabeledValue LabeledRadioOpts::value(bool* ok) const
{
    LabeledValue v;
    // checkedId() is -1 when no button is checked.
    v.number = group()->checkedId();
    v.flag = optionCount() == 2 && v.number != 0;
    if (ok)
        *ok = true;
    return v;
}

LabeledCheckOpts::LabeledCheckOpts(const QString& caption, QWidget* parent) : LabeledButtonOpts(caption, false, parent)
{
}

void LabeledCheckOpts::setValue(int mask, bool quiet)
{
    apply(quiet, [&] {
        // Stopping at bit 30 keeps 1 << i a positive int; boxes past 30 are left alone. Mask 5
        // (binary 101) checks boxes 0 and 2 and clears box 1.
        for (int i = 0; i < optionCount() && i <= 30; ++i)
            group()->button(i)->setChecked((mask >> i) & 1);
    });
}

LabeledValue LabeledCheckOpts::value(bool* ok) const
{
    LabeledValue v;
    // Each checked box sets its own bit, so the result reads back what setValue() set for the
    // first 31 boxes.
    for (int i = 0; i < optionCount() && i <= 30; ++i)
        if (group()->button(i)->isChecked())
            v.number |= 1 << i;
    if (ok)
        *ok = true;
    return v;
}

// ---------------------------------------------------------------- spin box

LabeledSpinBox::LabeledSpinBox(const QString& caption, int minimum, int maximum, int value, QWidget* parent)
    : LabeledWidget(caption, parent), m_spin(new QSpinBox(this))
{
    // The range is set before the value so the value is clamped to this range and not to the spin
    // box's default one.
    m_spin->setRange(minimum, maximum);
    m_spin->setSingleStep(1);
    m_spin->setValue(value);
    addEditor(m_spin, 1);
    connect(m_spin, &QSpinBox::valueChanged, this, &LabeledSpinBox::editorChanged);
}

void LabeledSpinBox::setValue(int value, bool quiet)
{
    apply(quiet, [&] { m_spin->setValue(value); });
}

// A text that is not a base-10 integer becomes 0, which setValue() then clamps: "abc" with a range
// of 5 to 10 gives 5.
void LabeledSpinBox::setText(const QString& text, bool quiet) { setValue(text.trimmed().toInt(nullptr, 10), quiet); }

LabeledValue LabeledSpinBox::value(bool* ok) const
{
    LabeledValue v;
    v.number = m_spin->value();
    if (ok)
        *ok = true;
    return v;
}
