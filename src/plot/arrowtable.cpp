/*
 * Edits the arrows drawn on a plotter, one table row per arrow, with a cell widget in each column
 * for the arrow's text, line, colour, font, head and tail coordinates, end markers and deletion.
 * addRow builds a row's editors together with an ArrowWidget kept in m_arrows, whose m_number must
 * equal its row index. Each editor's signal reaches an update slot, which finds the row from
 * sender() through senderArrow, writes the row's values into that arrow and refreshes it. Dragging
 * an arrow writes its ends back into the spin boxes, and those changes flow through the same
 * slots. Columns are always found by header text, and guarded reports std::exception errors to the
 * plotter's transcript.
 */
#include "plot/arrowtable.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <stdexcept>

#include "core/specialsymbols.h"
#include "platform/prompter.h"
#include "plot/annotationcells.h"
#include "plot/linewidget.h"
#include "plot/plotter.h"

namespace {

// The header texts also serve as lookup keys: columnOf matches them case-insensitively, so a
// renamed header changes which column every lookup finds.
const QString kText = QStringLiteral("Text");
const QString kTextRotation = QStringLiteral("Text Rotation");
const QString kTextFrame = QStringLiteral("Text Frame");
const QString kLineWidth = QStringLiteral("Line width");
const QString kColor = QStringLiteral("Color");
const QString kFontSize = QStringLiteral("Font Size");
const QString kXHead = QStringLiteral("X Head");
const QString kYHead = QStringLiteral("Y Head");
const QString kXTail = QStringLiteral("X Tail");
const QString kYTail = QStringLiteral("Y Tail");
const QString kArrowHead = QStringLiteral("Arrow Head");
const QString kArrowTail = QStringLiteral("Arrow Tail");
// The delete column is found as a column with empty header text, so another empty header would
// make lookups ambiguous.
const QString kDelete = QString();

struct ColumnDef {
    const QString* header;
    int width;
};
// The order here gives each column's initial position and its width in pixels, and the entry count
// gives kColumnCount.
const ColumnDef kColumns[] = {
    {&kText, 200},  {&kTextRotation, 100}, {&kTextFrame, 90}, {&kLineWidth, 75}, {&kColor, 80},
    {&kFontSize, 70}, {&kXHead, 60},       {&kYHead, 60},     {&kXTail, 60},     {&kYTail, 60},
    {&kArrowHead, 90}, {&kArrowTail, 85},  {&kDelete, 60},
};
constexpr int kColumnCount = int(std::size(kColumns));

const QColor kArrowColour(10, 10, 10);

// The arrows' text font: fixed pitch, normal weight, italic.
QFont arrowFont(int points)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    f.setWeight(QFont::Normal);
    f.setItalic(true);
    return f;
}

} // namespace

ArrowTable::ArrowTable(Plotter* plot) : QTableWidget(0, kColumnCount, nullptr), m_plotter(plot)
{
    setObjectName(QStringLiteral("Arrow Table"));
    // Sections can be dragged to new places, so positions may change; every lookup goes through
    // columnOf rather than fixed indices.
    horizontalHeader()->setSectionsMovable(true);
    QStringList headers;
    for (const ColumnDef& c : kColumns)
        headers << *c.header;
    setHorizontalHeaderLabels(headers);
    for (int c = 0; c < kColumnCount; ++c)
        setColumnWidth(c, kColumns[c].width);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click outside any cell gives row and column -1, which contextMenu ignores; it offers
    // to add a row wherever the click lands.
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = indexAt(at);
        contextMenu(index.row(), index.column(), viewport()->mapToGlobal(at));
    });
    setWindowTitle(tr("Arrow Table"));
}

ArrowTable::~ArrowTable()
{
    for (ArrowWidget* a : m_arrows)
        delete a;
    m_arrows.clear();
}

template <typename Body>
void ArrowTable::guarded(Body body)
{
    // Only std::exception is caught; its message goes to the plotter's transcript, so a failed
    // column lookup inside a slot does not leave the slot.
    try {
        body();
    } catch (const std::exception& e) {
        Q_EMIT m_plotter->transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

int ArrowTable::columnOf(const QString& text) const
{
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* h = horizontalHeaderItem(c);
        if (h && h->text().compare(text, Qt::CaseInsensitive) == 0)
            return c;
    }
    // Slots reach this through guarded, which turns it into a transcript message.
    throw std::runtime_error("Entry column not found in ArrowTable.");
}

QWidget* ArrowTable::cell(int row, const QString& header) const { return cellWidget(row, columnOf(header)); }

int ArrowTable::spinValue(int row, const QString& header) const
{
    const auto* box = qobject_cast<QSpinBox*>(cell(row, header));
    // A cell without a spin box reads as 0.
    return box ? box->value() : 0;
}

bool ArrowTable::checked(int row, const QString& header) const
{
    const auto* box = qobject_cast<QCheckBox*>(cell(row, header));
    return box && box->isChecked();
}

QPoint ArrowTable::headPoint(int row) const { return {spinValue(row, kXHead), spinValue(row, kYHead)}; }

QPoint ArrowTable::tailPoint(int row) const { return {spinValue(row, kXTail), spinValue(row, kYTail)}; }

bool ArrowTable::arrowHeadEnabled(int row) const { return checked(row, kArrowHead); }

bool ArrowTable::arrowTailEnabled(int row) const { return checked(row, kArrowTail); }

// A linear search by number, which only finds the right arrow while removeCurrentRow keeps each
// number equal to its row.
ArrowWidget* ArrowTable::arrow(int number) const
{
    for (ArrowWidget* a : m_arrows)
        if (a->m_number == number)
            return a;
    return nullptr;
}

bool ArrowTable::senderArrow(const QString& header, int& row, ArrowWidget*& found) const
{
    // Works only when called as a slot; otherwise sender() is null and no row matches.
    const QObject* from = sender();
    const int column = columnOf(header);
    for (int r = 0; r < rowCount(); ++r)
        if (from && cellWidget(r, column) == from) {
            row = r;
            found = arrow(r);
            // Fails when the sender's row has no arrow, so the caller then does nothing.
            return found != nullptr;
        }
    return false;
}

void ArrowTable::addRow()
{
    guarded([this] {
        const int r = rowCount();
        insertRow(r);
        const int w = m_plotter->width();
        const int h = m_plotter->height();

        // The initial text is set before the connection, so building the row triggers no update.
        auto* text = new QLineEdit(tr("Arrow text"));
        connect(text, &QLineEdit::textChanged, this, &ArrowTable::updateText);
        setCellWidget(r, columnOf(kText), text);

        auto check = [this](bool on, void (ArrowTable::*slot)()) {
            auto* box = new QCheckBox(tr("Enable"));
            box->setChecked(on);
            connect(box, &QCheckBox::clicked, this, slot);
            return box;
        };
        auto spin = [this](int minimum, int maximum, int step, int value, void (ArrowTable::*slot)()) {
            auto* box = new QSpinBox;
            box->setRange(minimum, maximum);
            box->setSingleStep(step);
            // The value is set before the connection, so the initial value does not call a slot
            // for an arrow that does not exist yet.
            box->setValue(value);
            connect(box, &QSpinBox::valueChanged, this, slot);
            return box;
        };
        setCellWidget(r, columnOf(kTextRotation), check(false, &ArrowTable::updateTextRotation));
        setCellWidget(r, columnOf(kTextFrame), check(false, &ArrowTable::updateTextFrame));
        setCellWidget(r, columnOf(kLineWidth), spin(1, 80, 1, 1, &ArrowTable::updateLineWidth));
        auto* swatch = new ColorSwatch(kArrowColour, false);
        // The row is looked up at click time because deletions shift rows after the swatch is
        // made.
        connect(swatch, &ColorSwatch::doubleClicked, this, [this, swatch] {
            for (int row = 0; row < rowCount(); ++row)
                if (cellWidget(row, columnOf(kColor)) == swatch)
                    cellDoubleClicked(row, columnOf(kColor));
        });
        setCellWidget(r, columnOf(kColor), swatch);
        setCellWidget(r, columnOf(kFontSize), spin(2, 80, 1, 10, &ArrowTable::updateFontSize));
        // For an 800 by 600 plotter, the head starts at (400, 300) and the tail at (600, 300), the
        // tail three quarters across.
        setCellWidget(r, columnOf(kXHead), spin(0, w, 5, int(w * 0.5), &ArrowTable::updateXPosHead));
        setCellWidget(r, columnOf(kYHead), spin(0, h, 5, int(h * 0.5), &ArrowTable::updateYPosHead));
        setCellWidget(r, columnOf(kXTail), spin(0, w, 5, int(w * 3 * 0.25), &ArrowTable::updateXPosTail));
        setCellWidget(r, columnOf(kYTail), spin(0, h, 5, int(h * 0.5), &ArrowTable::updateYPosTail));
        setCellWidget(r, columnOf(kArrowHead), check(false, &ArrowTable::updateArrowHeadState));
        setCellWidget(r, columnOf(kArrowTail), check(true, &ArrowTable::updateArrowTailState));
        auto* remove = new QPushButton(tr("Delete"));
        // Removal finds the row by sender, not by this name, so names left stale by earlier
        // deletions are harmless.
        remove->setObjectName(QString::number(r));
        connect(remove, &QPushButton::clicked, this, &ArrowTable::removeCurrentRow);
        setCellWidget(r, columnOf(kDelete), remove);

        // The arrow's number is its row, the key arrow() and removeCurrentRow rely on.
        auto* a = new ArrowWidget(r, m_plotter);
        a->m_isDifference = true;
        a->m_orientation = 2;
        a->m_lineWidth = 1;
        a->m_rotateText = false;
        a->m_textFrame = false;
        // These match the checkbox defaults below: the Arrow Head box (unchecked) drives
        // m_headAtP1 and the Arrow Tail box (checked) drives m_headAtP2.
        a->m_headAtP1 = false;
        a->m_headAtP2 = true;
        a->m_color = kArrowColour;
        a->setFont(arrowFont(10));
        // The boxes hold plotter coordinates, while the arrow stores points relative to the
        // top-left margin: a head at (400, 300) with margins (60, 20) gives m_p1 = (340, 280).
        a->m_origin = QPoint(m_plotter->marginLeft(), m_plotter->marginTop());
        a->m_p1 = headPoint(r) - a->m_origin;
        a->m_p2 = tailPoint(r) - a->m_origin;
        a->hide();
        connect(a, &LineWidget::releaseEvent, this, &ArrowTable::arrowDragged);
        connect(a, &ArrowWidget::customize, this, qOverload<int>(&ArrowTable::show));
        m_arrows.push_back(a);
        a->setToolTip(tr("Right-click to customize"));
        Q_EMIT arrowBuilt(a);
    });
}

int ArrowTable::tableWidth() const
{
    // The 12 pixels are added beyond the vertical header and the column widths.
    int width = verticalHeader()->width() + 12;
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    return width;
}

void ArrowTable::show()
{
    QTableWidget::show();
    resize(tableWidth(), height());
}

void ArrowTable::show(int number)
{
    guarded([this, number] {
        resize(tableWidth(), height());
        clearSelection();
        const int textColumn = columnOf(kText);
        for (int r = 0; r < rowCount(); ++r)
            if (auto* edit = qobject_cast<QLineEdit*>(cellWidget(r, textColumn)))
                edit->deselect();
        if (isMinimized())
            showNormal();
        if (isHidden() || !isVisible()) {
            QTableWidget::show();
            activateWindow();
        }
        // An out-of-range number only shows the table, with no row's text selected.
        if (auto* edit = number >= 0 && number < rowCount() ? qobject_cast<QLineEdit*>(cellWidget(number, textColumn))
                                                             : nullptr) {
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        }
    });
}

void ArrowTable::arrowDragged(int number)
{
    guarded([this, number] {
        ArrowWidget* a = arrow(number);
        // The number must also be a current row, since the spin boxes are read by row.
        if (!a || number >= rowCount())
            return;
        // Copies: each change below moves the arrow through its update slot.
        const QPoint head = a->m_origin + a->m_p1;
        const QPoint tail = a->m_origin + a->m_p2;
        const std::pair<const QString*, int> values[] = {
            {&kXHead, head.x()}, {&kYHead, head.y()}, {&kXTail, tail.x()}, {&kYTail, tail.y()}};
        // Each changed value fires valueChanged, whose slot rebuilds the point from both boxes of
        // the row; a value that is already set emits nothing.
        for (const auto& [header, value] : values)
            if (auto* box = qobject_cast<QSpinBox*>(cell(number, *header)))
                box->setValue(value);
    });
}

void ArrowTable::cellDoubleClicked(int row, int column)
{
    guarded([this, row, column] {
        if (column != columnOf(kColor))
            return;
        auto* swatch = qobject_cast<ColorSwatch*>(cellWidget(row, column));
        ArrowWidget* a = arrow(row);
        if (!swatch || !a)
            return;
        const std::optional<QColor> chosen = kro::prompter().getColor(swatch->color(), this, QString());
        // A cancelled or invalid choice leaves both the swatch and the arrow unchanged.
        if (!chosen || !chosen->isValid())
            return;
        swatch->setColor(*chosen);
        a->m_color = *chosen;
        a->refresh();
    });
}

void ArrowTable::contextMenu(int, int, const QPoint& globalPos)
{
    if (askAddRow(this, globalPos))
        addRow();
}

void ArrowTable::removeCurrentRow()
{
    guarded([this] {
        const int column = columnOf(kDelete);
        int row = -1;
        // The row is found from the clicked button, not from the table's current row.
        for (int r = 0; r < rowCount() && row < 0; ++r)
            if (sender() && cellWidget(r, column) == sender())
                row = r;
        if (row < 0)
            return;
        // The table deletes the row's cell widgets along with the row.
        removeRow(row);
        ArrowWidget* gone = nullptr;
        // Erases the first arrow numbered row and shifts later numbers down to keep number equal
        // to row: deleting row 1 of 3 renumbers arrow 2 to 1.
        for (auto it = m_arrows.begin(); it != m_arrows.end();) {
            if ((*it)->m_number == row && !gone) {
                gone = *it;
                it = m_arrows.erase(it);
                continue;
            }
            if ((*it)->m_number > row)
                --(*it)->m_number;
            ++it;
        }
        // The arrow is deleted only after the loop, so no iterator points at freed memory.
        delete gone;
    });
}

template <typename Apply>
void ArrowTable::updateFrom(const QString& header, Apply apply)
{
    // Capturing by reference is fine here because guarded runs the body before returning.
    guarded([&] {
        int row = -1;
        ArrowWidget* a = nullptr;
        if (!senderArrow(header, row, a))
            return;
        // apply reads the row's widgets, so it sees the value that triggered the signal.
        apply(row, *a);
        a->refresh();
    });
}

void ArrowTable::updateText()
{
    updateFrom(kText, [this](int row, ArrowWidget& a) {
        // The cast is not checked, because the sender of this slot was found in the text column.
        a.m_caption = replaceSpecialSymbols(qobject_cast<QLineEdit*>(cell(row, kText))->text());
    });
}

void ArrowTable::updateTextRotation()
{
    updateFrom(kTextRotation, [this](int row, ArrowWidget& a) { a.m_rotateText = checked(row, kTextRotation); });
}

void ArrowTable::updateTextFrame()
{
    updateFrom(kTextFrame, [this](int row, ArrowWidget& a) { a.m_textFrame = checked(row, kTextFrame); });
}

void ArrowTable::updateLineWidth()
{
    updateFrom(kLineWidth, [this](int row, ArrowWidget& a) { a.m_lineWidth = spinValue(row, kLineWidth); });
}

void ArrowTable::updateFontSize()
{
    updateFrom(kFontSize, [this](int row, ArrowWidget& a) { a.setFont(arrowFont(spinValue(row, kFontSize))); });
}

void ArrowTable::updateArrowHeadState() { updateFrom(kArrowHead, [this](int row, ArrowWidget& a) { setHeads(row, a); }); }

void ArrowTable::updateArrowTailState() { updateFrom(kArrowTail, [this](int row, ArrowWidget& a) { setHeads(row, a); }); }

// Both toggles rewrite both ends, so each flag always matches its checkbox.
void ArrowTable::setHeads(int row, ArrowWidget& a) const
{
    a.m_headAtP1 = arrowHeadEnabled(row);
    a.m_headAtP2 = arrowTailEnabled(row);
}

// X and Y slots alike rebuild the whole point from both boxes, so one changed coordinate keeps the
// other as the table shows it.
void ArrowTable::updateXPosHead() { updateFrom(kXHead, [this](int row, ArrowWidget& a) { a.m_p1 = headPoint(row) - a.m_origin; }); }

void ArrowTable::updateYPosHead() { updateFrom(kYHead, [this](int row, ArrowWidget& a) { a.m_p1 = headPoint(row) - a.m_origin; }); }

void ArrowTable::updateXPosTail() { updateFrom(kXTail, [this](int row, ArrowWidget& a) { a.m_p2 = tailPoint(row) - a.m_origin; }); }

void ArrowTable::updateYPosTail() { updateFrom(kYTail, [this](int row, ArrowWidget& a) { a.m_p2 = tailPoint(row) - a.m_origin; }); }
