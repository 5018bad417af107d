/*
 * Builds a non-modal dialog that composes one arithmetic command line from its controls. The
 * command is kept as four parts: the operation word, the axis letter, the operand and the operand
 * curves. Each control's slot rewrites its part and calls updateCommand, which writes the joined
 * text into the editable command field. Curve names reach the two curve fields by dragging rows
 * from the curve list, which uses its own MIME format. Ok is enabled only while the command is not
 * blank, and Ok and Cancel hide the dialog instead of closing it.
 */
#include "analysis/arithdiag.h"

#include "help/helpgui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Only ArithDiagCurveEdit accepts drags in this format, so curve rows cannot be dropped into the
// constant or command fields.
const QString kCurvesMime = QStringLiteral("text/x-curves");
// Text of the first list row when there are two or more curves; dropping it replaces a field's
// text, and operandText and opcurvesChanged turn it into an empty curve list.
const QString kAllCurves = QStringLiteral("All Curves");
// Role under which CurveItem stores its colour for CurveItemDelegate::paint.
constexpr int kColourRole = Qt::UserRole + 1;

} // namespace

// ---------------------------------------------------------------------------
// MutexButtonGroup

void MutexButtonGroup::addButton(QAbstractButton* button, int id)
{
    // Buttons are kept in the order added, and that order decides which one wins in buttonClicked
    // when several are checked.
    m_buttons.emplace_back(button, id);
    connect(button, &QAbstractButton::clicked, this, &MutexButtonGroup::buttonClicked);
}

// Only turns the matching button on; it unchecks no other button and emits no selectionChanged.
void MutexButtonGroup::setSelected(int id)
{
    for (auto& [button, bid] : m_buttons)
        if (bid == id && !button->isChecked())
            button->toggle();
    m_selected = id;
}

// The buttons are not auto-exclusive, so a click has already flipped the clicked button. For
// example, with 0 selected, clicking 2 leaves 0 and 2 checked, so chosen becomes 2, button 0 is
// toggled off and selectionChanged(2) is emitted.
void MutexButtonGroup::buttonClicked()
{
    // The button just turned on: on, and not the one selected before.
    int chosen = -1;
    bool found = false;
    for (const auto& [button, id] : m_buttons)
        if (button->isChecked() && id != m_selected) {
            chosen = id;
            found = true;
        }
    // When no new button was found, the click was on the selected button. It is re-checked and any
    // other checked button is cleared.
    for (auto& [button, id] : m_buttons) {
        if (!found && id == m_selected) {
            // A click that turned the selected button off turns it back on.
            if (!button->isChecked())
                button->toggle();
        } else if ((!found || id != chosen) && button->isChecked()) {
            button->toggle();
        }
    }
    if (found) {
        m_selected = chosen;
        Q_EMIT selectionChanged(chosen);
    }
}

// ---------------------------------------------------------------------------
// Curve rows

CurveItem::CurveItem(const QColor& colour, const QString& text) : QListWidgetItem(text)
{
    // The colour is stored as item data so the delegate can draw a swatch without knowing about
    // CurveItem.
    setData(kColourRole, colour);
    setSizeHint(QSize(kWidth, kHeight));
}

// Draws the highlight when selected, then a 20×4 colour bar vertically centred at left+5, then the
// text at left+30, then a focus frame when the row has focus. save/restore keeps the pen change
// from leaking to other rows.
void CurveItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect row = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(row, option.palette.highlight());
    const QColor colour = index.data(kColourRole).value<QColor>();
    painter->fillRect(QRect(row.left() + 5, row.top() + CurveItem::kHeight / 2 - 2, 20, 4), colour);
    painter->setPen(option.palette.color(QPalette::Active, (option.state & QStyle::State_Selected)
                                                                ? QPalette::HighlightedText
                                                                : QPalette::Text));
    painter->drawText(QPoint(row.left() + 30, row.top() + CurveItem::kHeight / 2 + 4),
                      index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(option.widget);
        focus.rect = row;
        option.widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->restore();
}

// Every row gets the same fixed size, whatever the style option says.
QSize CurveItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(CurveItem::kWidth, CurveItem::kHeight);
}

ArithDiagCurveList::ArithDiagCurveList(QWidget* parent) : QListWidget(parent)
{
    // Extended selection allows Ctrl or Shift selection of several rows, which dragText joins into
    // one drop.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFocusPolicy(Qt::NoFocus);
    setItemDelegate(new CurveItemDelegate(this));
}

// Returns an empty string for an empty list, which suppresses the drag. If the "All Curves" row is
// selected, only that text is returned. Otherwise each selected row contributes its label before "
// - ", lowercased and padded with spaces, so rows "C1 - a" and "C3 - b" give " c1  c3 ".
QString ArithDiagCurveList::dragText() const
{
    if (count() == 0)
        return QString();
    if (item(0)->isSelected() && item(0)->text() == kAllCurves)
        return kAllCurves;
    QString text;
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            text += QStringLiteral(" %1 ").arg(item(i)->text().section(QStringLiteral(" - "), 0, 0).toLower());
    return text;
}

void ArithDiagCurveList::mousePressEvent(QMouseEvent* event)
{
    // The press point is the origin for the drag-distance test in mouseMoveEvent.
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->position().toPoint();
    QListWidget::mousePressEvent(event);
}

void ArithDiagCurveList::mouseMoveEvent(QMouseEvent* event)
{
    // A drag starts only with the left button held and a move beyond the platform's start
    // distance. A started drag returns before the base handler, so the move does not also change
    // the selection.
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPos).manhattanLength() > QApplication::startDragDistance()) {
        const QString text = dragText();
        if (!text.isEmpty()) {
            auto* drag = new QDrag(this);
            auto* mime = new QMimeData;
            mime->setData(kCurvesMime, text.toUtf8());
            drag->setMimeData(mime);
            drag->exec(Qt::CopyAction);
            return;
        }
    }
    QListWidget::mouseMoveEvent(event);
}

ArithDiagCurveEdit::ArithDiagCurveEdit(QWidget* parent) : QLineEdit(parent) { setAcceptDrops(true); }

// When the field already holds "All Curves", that text is discarded and the drop goes to the
// start. Otherwise the position is clamped to the text length. For example, "c1" with " c3 "
// dropped at 2 gives "c1 c3 ", and simplified() trims it to "c1 c3".
void ArithDiagCurveEdit::dropCurves(const QString& dropped, int position)
{
    if (dropped == kAllCurves) {
        setText(kAllCurves);
        return;
    }
    QString t = text();
    if (t.contains(kAllCurves)) {
        t.clear();
        position = 0;
    }
    t.insert(std::clamp(position, 0, int(t.size())), dropped);
    setText(t.simplified());
}

void ArithDiagCurveEdit::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting in drag-enter and drag-move keeps the drop cursor shown only for curve drags;
    // other formats are refused.
    if (event->mimeData()->hasFormat(kCurvesMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ArithDiagCurveEdit::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(kCurvesMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ArithDiagCurveEdit::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(kCurvesMime)) {
        event->ignore();
        return;
    }
    // The drop point is mapped to a character index, so curves are inserted where the pointer is
    // released.
    dropCurves(QString::fromUtf8(event->mimeData()->data(kCurvesMime)), cursorPositionAt(event->position().toPoint()));
    event->acceptProposedAction();
}

// ---------------------------------------------------------------------------
// ArithDiag

const QStringList& ArithDiag::functionNames()
{
    // Each name yields two combo entries, "(x)" and "(y)", so the combo lists 22 entries in this
    // order.
    static const QStringList names = {QStringLiteral("Max"),     QStringLiteral("Mean"),  QStringLiteral("Median"),
                                      QStringLiteral("Min"),     QStringLiteral("Rms"),   QStringLiteral("Stdev"),
                                      QStringLiteral("Sum"),     QStringLiteral("Var"),   QStringLiteral("Kurtosis"),
                                      QStringLiteral("Minview"), QStringLiteral("Maxview")};
    return names;
}

ArithDiag::ArithDiag(QWidget* parent, const IdArray& ids, const std::vector<QColor>& colours,
                     const QStringList& titles)
    : CommandDialog(parent)
{
    setObjectName(QStringLiteral("ArithDiag"));
    setWindowTitle(tr("Arithmetic Command Builder"));
    // Non-modal and not deleted on close, so the same dialog object can be shown again after
    // accept or reject hide it.
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(5);
    auto* upper = new QHBoxLayout;
    auto* boxes = new QVBoxLayout;
    upper->addLayout(boxes);

    auto fixedLabel = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFixedWidth(65);
        return l;
    };

    // Operation.
    auto* opBox = new QGroupBox(tr("Operation"), this);
    auto* opRow = new QHBoxLayout(opBox);
    m_operationGroup = new MutexButtonGroup(this);
    // Indices 0..3 match the words in operationWord, which turns the group id into the command
    // word.
    const char* opNames[] = {"Add", "Sub", "Mul", "Div"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(tr(opNames[i]), opBox);
        // Auto-exclusion is off so that MutexButtonGroup alone decides which button is checked.
        b->setAutoExclusive(false);
        opRow->addWidget(b);
        m_operationGroup->addButton(b, i);
        m_operations.push_back(b);
    }
    m_operationGroup->setSelected(0);
    boxes->addWidget(opBox);

    // Operand (Value).
    auto* valueBox = new QGroupBox(tr("Operand (Value)"), this);
    auto* valueCol = new QVBoxLayout(valueBox);
    valueCol->setSpacing(10);
    auto* kindRow = new QHBoxLayout;
    m_constantRadio = new QRadioButton(tr("Constant"), valueBox);
    m_functionRadio = new QRadioButton(tr("Function"), valueBox);
    for (QRadioButton* b : {m_constantRadio, m_functionRadio}) {
        b->setAutoExclusive(false);
        kindRow->addWidget(b);
    }
    m_operandGroup = new MutexButtonGroup(this);
    m_operandGroup->addButton(m_constantRadio, 0);
    m_operandGroup->addButton(m_functionRadio, 1);
    m_operandGroup->setSelected(0);
    valueCol->addLayout(kindRow);
    auto* constRow = new QHBoxLayout;
    constRow->addWidget(fixedLabel(tr("Constant")));
    m_constant = new QLineEdit(QStringLiteral("0.0"), valueBox);
    m_constant->setAcceptDrops(false);
    // Accepts "pi" alone, or a signed decimal with an optional exponent and an optional "pi"
    // suffix, in any letter case.
    m_constant->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("([pP][iI])|([-+]?[0-9]*\\.?[0-9]+([eE][-+]?[0-9]+)?([pP][iI])?)")),
        m_constant));
    constRow->addWidget(m_constant);
    valueCol->addLayout(constRow);
    auto* fnRow = new QHBoxLayout;
    fnRow->setSpacing(10);
    fnRow->addWidget(fixedLabel(tr("Function")));
    m_function = new QComboBox(valueBox);
    for (const QString& name : functionNames())
        m_function->addItems({name + QStringLiteral("(x)"), name + QStringLiteral("(y)")});
    // The function controls stay disabled until the Function operand is chosen in operandChanged.
    m_function->setEnabled(false);
    fnRow->addWidget(m_function);
    valueCol->addLayout(fnRow);
    auto* fnCurvesRow = new QWidget(valueBox);
    auto* fnCurvesLayout = new QHBoxLayout(fnCurvesRow);
    fnCurvesLayout->setContentsMargins(0, 0, 0, 0);
    fnCurvesLayout->addWidget(fixedLabel(tr("Curve(s)")));
    m_fnCurves = new ArithDiagCurveEdit(fnCurvesRow);
    m_fnCurves->setEnabled(false);
    fnCurvesLayout->addWidget(m_fnCurves);
    m_aggregate = new QCheckBox(tr("Aggregate"), fnCurvesRow);
    m_aggregate->setChecked(true);
    m_aggregate->setEnabled(false);
    fnCurvesLayout->addWidget(m_aggregate);
    valueCol->addWidget(fnCurvesRow);
    boxes->addWidget(valueBox);

    // Axis of Operation.
    auto* axisBox = new QGroupBox(tr("Axis of Operation"), this);
    auto* axisRow = new QHBoxLayout(axisBox);
    m_xAxis = new QRadioButton(tr("X-Axis"), axisBox);
    m_yAxis = new QRadioButton(tr("Y-Axis"), axisBox);
    for (QRadioButton* b : {m_xAxis, m_yAxis}) {
        b->setAutoExclusive(false);
        axisRow->addWidget(b);
    }
    m_axisGroup = new MutexButtonGroup(this);
    m_axisGroup->addButton(m_xAxis, 0);
    m_axisGroup->addButton(m_yAxis, 1);
    // Y-axis is the default, matching the "y" in the initial m_parts.
    m_axisGroup->setSelected(1);
    boxes->addWidget(axisBox);

    // Operand (Curves).
    m_opCurvesBox = new QGroupBox(tr("Operand (Curves)"), this);
    auto* opCurvesRow = new QHBoxLayout(m_opCurvesBox);
    opCurvesRow->addWidget(new QLabel(tr("Curve(s)"), m_opCurvesBox));
    m_opCurves = new ArithDiagCurveEdit(m_opCurvesBox);
    opCurvesRow->addWidget(m_opCurves);
    boxes->addWidget(m_opCurvesBox);

    // The curve list.
    m_curveList = new ArithDiagCurveList(this);
    upper->addWidget(m_curveList);
    // The curve list exists only with two or more colours. Rows are named C(id+1), and titles are
    // used only when their count equals the colour count. With fewer colours, the list and both
    // curve fields are hidden.
    if (colours.size() >= 2) {
        m_curveList->addItem(new CurveItem(Qt::black, kAllCurves));
        const std::vector<int> list = ids.ids();
        const bool withTitles = titles.size() == qsizetype(colours.size());
        for (std::size_t i = 0; i < colours.size() && i < list.size(); ++i) {
            const int number = list[i] + 1;
            const QString title = withTitles ? titles[qsizetype(i)] : tr("Curve %1").arg(number);
            m_curveList->addItem(new CurveItem(colours[i], tr("C%1 - %2").arg(QString::number(number), title)));
        }
    } else {
        m_curveList->hide();
        m_opCurvesBox->hide();
        fnCurvesRow->hide();
    }
    top->addLayout(upper);

    // The command line.
    auto* cmdRow = new QHBoxLayout;
    cmdRow->setSpacing(10);
    cmdRow->addWidget(new QLabel(tr("Command"), this));
    m_command = new QLineEdit(this);
    m_command->setAcceptDrops(false);
    cmdRow->addWidget(m_command);
    top->addLayout(cmdRow);
    top->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch();
    m_ok = new QPushButton(tr("Ok"), this);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_help = new QPushButton(tr("Help"), this);
    for (QPushButton* b : {m_ok, m_cancel, m_help}) {
        b->setFixedWidth(100);
        b->setMaximumHeight(24);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    top->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &ArithDiag::accept);
    connect(m_cancel, &QPushButton::clicked, this, &ArithDiag::reject);
    connect(m_help, &QPushButton::clicked, this, &ArithDiag::help);

    m_constant->setFocus();
    // Consecutive setTabOrder calls chain the focus from the constant through the buttons and back
    // to the first operation and operand buttons.
    QWidget* order[] = {m_constant, m_function, m_fnCurves, m_aggregate, m_xAxis, m_yAxis, m_opCurves,
                        m_command,  m_ok,       m_cancel,   m_help,      m_operations[0], m_constantRadio};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // The initial parts match the default selections (Add, Y-axis, constant 0.0, no curves), so
    // the first command reads "add y 0.0".
    m_parts = {QStringLiteral("add"), QStringLiteral("y"), QStringLiteral("0.0"), QString()};
    updateCommand();

    connect(m_operationGroup, &MutexButtonGroup::selectionChanged, this, &ArithDiag::operationChanged);
    connect(m_operandGroup, &MutexButtonGroup::selectionChanged, this, &ArithDiag::operandChanged);
    connect(m_axisGroup, &MutexButtonGroup::selectionChanged, this, &ArithDiag::axisChanged);
    connect(m_constant, &QLineEdit::textChanged, this, &ArithDiag::constantChanged);
    connect(m_function, &QComboBox::activated, this, &ArithDiag::functionChanged);
    connect(m_fnCurves, &QLineEdit::textChanged, this, &ArithDiag::fncurvesChanged);
    connect(m_aggregate, &QCheckBox::clicked, this, &ArithDiag::aggregateChanged);
    connect(m_opCurves, &QLineEdit::textChanged, this, &ArithDiag::opcurvesChanged);
    connect(m_command, &QLineEdit::textChanged, this, &ArithDiag::commandChanged);
    // updateCommand ran before textChanged was connected, so this call sets Ok's enabled state for
    // the initial text.
    commandChanged();
}

QString ArithDiag::commandText() const { return m_command->text(); }

void ArithDiag::accept()
{
    // m_accepted records the outcome for the receiver of closed(); the dialog is only hidden.
    m_accepted = 1;
    hide();
    Q_EMIT closed();
}

void ArithDiag::reject()
{
    m_accepted = 0;
    hide();
    Q_EMIT closed();
}

void ArithDiag::aggregateChanged()
{
    // The curves field is usable only when Aggregate is both ticked and enabled, which means only
    // with the Function operand.
    m_fnCurves->setEnabled(m_aggregate->isChecked() && m_aggregate->isEnabled());
    m_parts[2] = operandText();
    updateCommand();
}

void ArithDiag::axisChanged(int id)
{
    // "x" requires both the X-axis button checked and id 0; any other case gives "y".
    m_parts[1] = m_xAxis->isChecked() && id == 0 ? QStringLiteral("x") : QStringLiteral("y");
    updateCommand();
}

void ArithDiag::commandChanged() { m_ok->setEnabled(!m_command->text().simplified().isEmpty()); }

void ArithDiag::constantChanged()
{
    // Constant edits reach the command only while Constant is the operand, so they cannot
    // overwrite a function operand.
    if (m_operandGroup->selected() == 0) {
        m_parts[2] = m_constant->text();
        updateCommand();
    }
}

void ArithDiag::help() { new HelpGui(tr("KRO - Command Builder Help"), 0, this); }

void ArithDiag::fncurvesChanged()
{
    m_parts[2] = operandText();
    updateCommand();
}

void ArithDiag::functionChanged()
{
    m_parts[2] = operandText();
    updateCommand();
}

void ArithDiag::opcurvesChanged()
{
    const QString t = m_opCurves->text();
    // "All Curves" leaves the curve part empty, so the command names no operand curves.
    m_parts[3] = t.contains(kAllCurves) ? QString() : t;
    updateCommand();
}

void ArithDiag::operandChanged(int id)
{
    m_constant->setEnabled(id == 0);
    m_function->setEnabled(id == 1);
    m_aggregate->setEnabled(id == 1);
    m_fnCurves->setEnabled(m_aggregate->isChecked() && m_aggregate->isEnabled());
    // Switching the operand rebuilds part 2 from the control now in use.
    m_parts[2] = id == 0 ? m_constant->text() : operandText();
    updateCommand();
}

void ArithDiag::operationChanged(int id) { operationWord(id); }

void ArithDiag::operationWord(int id)
{
    static const char* const words[] = {"add", "sub", "mul", "div"};
    if (id < 0 || id > 3)
        return;
    m_parts[0] = QString::fromLatin1(words[id]);
    // For div, a constant that does not parse in the C locale or is zero becomes "1.0". That
    // setText triggers constantChanged, which updates the command only when Constant is the
    // selected operand.
    if (id == 3) {
        bool ok = false;
        const double v = QLocale::c().toDouble(m_constant->text(), &ok);
        if (!ok || v == 0)
            m_constant->setText(QStringLiteral("1.0"));
    }
    updateCommand();
}

QString ArithDiag::operandText() const
{
    // The combo text is lowercased, e.g. "mean(y)". Without Aggregate it becomes "mean(y, Cj)".
    // With Aggregate, "c1, c3" gives "mean(y, c1 c3)", and an empty or "All Curves" field leaves
    // "mean(y)".
    QString text = m_function->currentText().toLower();
    const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
    if (!m_aggregate->isChecked()) {
        text.insert(close, QStringLiteral(", Cj"));
        return text;
    }
    QString curves = m_fnCurves->text();
    curves.replace(QLatin1Char(','), QLatin1Char(' '));
    curves = curves.simplified();
    if (curves == kAllCurves)
        curves.clear();
    if (!curves.isEmpty())
        text.insert(close, QStringLiteral(", ") + curves);
    return text;
}

void ArithDiag::updateCommand()
{
    // The axis letter joins the word with no space, e.g. "addx 2.0 c1 c2". simplified() removes
    // the doubled space left when the curve part is empty, e.g. "add 0.0".
    QString line = m_parts[0];
    if (m_parts[1] == QLatin1String("x"))
        line += QLatin1Char('x');
    line += QLatin1Char(' ') + m_parts[2] + QLatin1Char(' ') + m_parts[3];
    m_command->setText(line.simplified());
}
