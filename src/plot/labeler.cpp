/*
 * Shows the plot's custom labels as a table with one row per label: a text cell, a colour swatch,
 * X and Y spin boxes, a Delete button and a hidden ID cell. Rows are named to the rest of the
 * program by the number in the ID cell, so textChangeRequest, itemChanged and labelDeleteReq all
 * carry that ID, and rowOfId maps it back to the current row. Buttons and boxes find their own row
 * through senderRow at the moment they fire, so they still work after rows above them are removed.
 * m_changeKind is set before each itemChanged so that receivers can tell a colour change from a
 * position change.
 */
#include "plot/labeler.h"

#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>

#include "platform/prompter.h"
#include "plot/annotationcells.h"
#include "plot/plotter.h"

namespace {
// Placeholder for a new row's text cell; it is translated where it is used.
const char* const kNoText = "Click to open editor";
}

// The table starts with no rows and gets its first row at the end of the constructor.
Labeler::Labeler(Plotter* plot) : QTableWidget(0, 6, nullptr), m_plotter(plot)
{
    setObjectName(QStringLiteral("Custom Labels"));
    horizontalHeader()->setSectionsMovable(true);
    setHorizontalHeaderLabels({tr("Label text"), tr("Fill Color"), tr("X Pos"), tr("Y Pos"), QString(), tr("ID")});
    // Widths for the five visible columns only; the ID column is hidden in addRow.
    const int widths[] = {200, 80, 60, 60, 60};
    for (int c = 0; c < 5; ++c)
        setColumnWidth(c, widths[c]);
    // Cells are never edited in place: clicks go to cellClicked, which asks for new text or
    // prompts for a colour.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    addRow();
    connect(this, &QTableWidget::cellClicked, this, &Labeler::cellClicked);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = indexAt(at);
        contextMenu(index.row(), index.column(), viewport()->mapToGlobal(at));
    });
    setToolTip(tr("Right-click to add additional custom labels."));
    setWindowTitle(tr("Custom Labels"));
    // A window of its own: Escape closes it, from any of its cells.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close, Qt::WidgetWithChildrenShortcut);
}

void Labeler::show()
{
    QTableWidget::show();
    int width = verticalHeader()->width() + 12;
    for (int c = TextColumn; c <= DeleteColumn; ++c)
        width += columnWidth(c);
    resize(width, height());
}

void Labeler::addRow()
{
    const int r = rowCount();
    insertRow(r);
    auto* text = new QTableWidgetItem(tr(kNoText));
    text->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(r, TextColumn, text);

    auto* swatch = new ColorSwatch(Qt::white, true);
    swatch->setToolTip(tr("Click to change background color"));
    // The row is looked up when the swatch is clicked, not captured here, because removing an
    // earlier row shifts it.
    connect(swatch, &ColorSwatch::clicked, this, [this] {
        const int row = senderRow();
        if (row >= 0)
            cellClicked(row, ColorColumn);
    });
    setCellWidget(r, ColorColumn, swatch);

    // Without a plotter both boxes get the range 0..0; with a 640x480 plot, X runs 0..640 starting
    // at 320 and Y runs 0..480 starting at 240.
    const int w = m_plotter ? m_plotter->width() : 0;
    const int h = m_plotter ? m_plotter->height() : 0;
    auto spin = [this](int maximum, int value, const QString& tip) {
        auto* box = new QSpinBox;
        box->setRange(0, maximum);
        box->setSingleStep(5);
        box->setValue(value);
        box->setToolTip(tip);
        connect(box, &QSpinBox::valueChanged, this, &Labeler::setPositionDFlag);
        return box;
    };
    setCellWidget(r, XColumn, spin(w, int(w * 0.5), tr("Manually set horizontal position of the label")));
    setCellWidget(r, YColumn, spin(h, int(h * 0.5), tr("Manually set vertical position of the label")));

    auto* remove = new QPushButton(tr("Delete"));
    remove->setObjectName(QString::number(r));
    remove->setToolTip(tr("Click to delete this label"));
    connect(remove, &QPushButton::clicked, this, &Labeler::removeCurrentRow);
    setCellWidget(r, DeleteColumn, remove);

    // IDs come from a counter that this code only increments, so a row's ID stays valid after
    // other rows are removed.
    auto* id = new QTableWidgetItem(QString::number(m_nextId++));
    id->setFlags(Qt::ItemIsEnabled);
    setItem(r, IdColumn, id);
    setColumnHidden(IdColumn, true);
}

int Labeler::rowId(int row) const
{
    // Returns -1 for a row out of range, a missing item or text that is not a decimal number.
    const QTableWidgetItem* it = row >= 0 && row < rowCount() ? item(row, IdColumn) : nullptr;
    if (!it)
        return -1;
    bool ok = false;
    const int id = it->text().toInt(&ok, 10);
    return ok ? id : -1;
}

int Labeler::rowOfId(int id) const
{
    for (int r = 0; r < rowCount(); ++r)
        if (rowId(r) == id)
            return r;
    return -1;
}

QSpinBox* Labeler::xBox(int row) const { return qobject_cast<QSpinBox*>(cellWidget(row, XColumn)); }

QSpinBox* Labeler::yBox(int row) const { return qobject_cast<QSpinBox*>(cellWidget(row, YColumn)); }

QPoint Labeler::rowPosition(int row) const
{
    const QSpinBox* x = xBox(row);
    const QSpinBox* y = yBox(row);
    return x && y ? QPoint(x->value(), y->value()) : QPoint();
}

void Labeler::setRowColor(int row, const QColor& colour)
{
    if (auto* swatch = qobject_cast<ColorSwatch*>(cellWidget(row, ColorColumn)))
        swatch->setColor(colour);
}

QColor Labeler::rowColor(int row) const
{
    const auto* swatch = qobject_cast<ColorSwatch*>(cellWidget(row, ColorColumn));
    return swatch ? swatch->color() : QColor();
}

int Labeler::senderRow() const
{
    // sender() is null unless this runs inside a slot called by a signal, so a direct call gives
    // -1.
    const QObject* from = sender();
    if (!from)
        return -1;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (cellWidget(r, c) == from)
                return r;
    return -1;
}

void Labeler::cellClicked(int row, int column)
{
    // Guards against the -1 row that indexAt gives for a click outside any cell.
    if (rowCount() == 0 || row < 0 || row >= rowCount())
        return;
    if (column == TextColumn) {
        Q_EMIT textChangeRequest(rowId(row));
    } else if (column == ColorColumn) {
        const std::optional<QColor> chosen = kro::prompter().getColor(rowColor(row), this, QString());
        // Cancelling the prompt, or getting an invalid colour back, leaves the swatch as it is and
        // emits nothing.
        if (!chosen || !chosen->isValid())
            return;
        setRowColor(row, *chosen);
        m_changeKind = ColorChange;
        Q_EMIT itemChanged(rowId(row));
    }
}

// Row and column are ignored: a right-click anywhere offers only to add a row.
void Labeler::contextMenu(int, int, const QPoint& globalPos)
{
    if (askAddRow(this, globalPos))
        addRow();
}

void Labeler::removeCurrentRow()
{
    // The kind is set before the row check, so it stays DeleteChange even when no row is found.
    m_changeKind = DeleteChange;
    const int row = senderRow();
    if (row < 0)
        return;
    // Emitted before the row is removed, so receivers can still find the row by its ID.
    Q_EMIT labelDeleteReq(rowId(row));
    removeRow(row);
}

void Labeler::setPositionDFlag()
{
    m_changeKind = PositionChange;
    const int row = senderRow();
    if (row >= 0)
        Q_EMIT itemChanged(rowId(row));
}
