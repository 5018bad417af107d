// Annotations of a plot: custom labels with their table, arrows with theirs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <stdexcept>

#include "../support/prompts.h"
#include "mouse_helpers.h"
#include "plot/actionlabel.h"
#include "plot/arrowtable.h"
#include "plot/annotationcells.h"
#include "plot/labeldesigner.h"
#include "plot/labeler.h"
#include "plot/linewidget.h"
#include "plot_fixture.h"

using namespace plottest;

namespace {

// Default ink of a new arrow; the colour swatch test expects a fresh arrow's swatch to show
// exactly this colour.
const QRgb kArrowInk = qRgb(10, 10, 10);
// A colour nothing else of a plot is drawn in.
const QRgb kMark = qRgb(1, 160, 70);
// The plot area of annotatedPlot().
const QRect kArea(100, 40, 600 - 100 - 40, 400 - 40 - 60);

// A 600 x 400 plot whose plot area starts at (100, 40), with one curve.
std::unique_ptr<Plotter> annotatedPlot()
{
    // The margins match kArea: 100 left, 40 top, 40 right, 60 bottom, so the plot area is 460 x
    // 300 pixels, and both axes run from 0 to 10.
    auto p = makePlot(600, 400);
    p->setCurveData(0, curveOf({{0, 0}, {10, 10}}), false);
    setGeometry(*p, 100, 40, 40, 60, {0, 10}, {0, 10});
    return p;
}

QImage shot(Plotter& p)
{
    // Pending layout and repaint events must run first, or the grab can show the widget before the
    // latest change.
    QApplication::processEvents();
    // grab() renders the widget afresh. Converting to RGB32 lets pixels be compared directly
    // against the qRgb constants.
    return p.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Heights of the arrow's ink in the columns x (arrow heads are tall).
int inkHeightAt(const QImage& img, int x)
{
    // Scans a one-pixel-wide column of the plot area for arrow ink. A plain stroke of the default
    // width gives a height of 2 or less, while a column through an arrow head gives 6 or more.
    const QRect box = boundsOf(img, QRect(x, kArea.top(), 1, kArea.height()), kArrowInk);
    return box.isNull() ? 0 : box.height();
}

// Cells are looked up by header text, so the helper still finds them after columns are moved.
// qobject_cast yields null if the cell holds another widget type.
template <typename W>
W* arrowCell(ArrowTable& t, int row, const char* header)
{
    return qobject_cast<W*>(t.cell(row, QString::fromLatin1(header)));
}

// ---------------------------------------------------------------------------
// Arrows

TEST(Arrows, ANewArrowRunsFromTheMiddleToTheRightWithOneHead)
{
    auto p = annotatedPlot();
    // Creates the arrow table on first use; the table stays hidden until asked for.
    p->addArrow();
    ArrowTable* t = p->arrowTable();
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->isVisible());
    EXPECT_EQ(t->windowTitle(), "Arrow Table");
    EXPECT_EQ(t->parent(), nullptr);
    ASSERT_EQ(t->rowCount(), 1);
    // The head starts at the centre of the whole 600 x 400 plot, not the plot area's centre. The
    // tail starts 150 pixels to its right.
    EXPECT_EQ(t->headPoint(0), QPoint(300, 200));
    EXPECT_EQ(t->tailPoint(0), QPoint(450, 200));
    // The "Arrow Head" box starts unchecked and "Arrow Tail" checked, so only the tail end carries
    // a head.
    EXPECT_FALSE(t->arrowHeadEnabled(0));
    EXPECT_TRUE(t->arrowTailEnabled(0));
    EXPECT_EQ(arrowCell<QLineEdit>(*t, 0, "Text")->text(), "Arrow text");

    ASSERT_EQ(t->m_arrows.size(), 1u);
    ArrowWidget* a = t->m_arrows[0];
    EXPECT_EQ(a->m_number, 0);
    EXPECT_EQ(a->parentWidget(), p.get());
    EXPECT_TRUE(a->m_caption.isEmpty());
    // The arrow widget covers exactly the plot area, so its own coordinates are offsets from (100,
    // 40).
    EXPECT_EQ(a->geometry(), QRect(100, 40, 600 - 100 - 40, 400 - 40 - 60));

    const QImage img = shot(*p);
    const QRect ink = boundsOf(img, kArea, kArrowInk);
    // Tolerances allow for antialiasing and for the head's tip reaching slightly past the tail
    // point.
    EXPECT_NEAR(ink.left(), 300, 1);
    EXPECT_NEAR(ink.right(), 450, 2);
    EXPECT_NEAR(ink.center().y(), 200, 1);
    // One head, at the tail end.
    EXPECT_GE(inkHeightAt(img, 440), 6);
    // Column 310 lies near the headless end, so only the thin stroke is there.
    EXPECT_LE(inkHeightAt(img, 310), 2);
}

TEST(Arrows, TableCellsEditTheArrow)
{
    auto p = annotatedPlot();
    p->addArrow();
    ArrowTable& t = *p->arrowTable();
    ArrowWidget* a = t.m_arrows[0];

    // A slash followed by a Greek letter name is turned into that letter before it reaches the
    // arrow.
    arrowCell<QLineEdit>(t, 0, "Text")->setText("/alpha rises");
    EXPECT_EQ(a->m_caption, QString(QChar(0x03B1)) + " rises");

    arrowCell<QCheckBox>(t, 0, "Text Rotation")->click();
    EXPECT_TRUE(a->m_rotateText);
    arrowCell<QCheckBox>(t, 0, "Text Frame")->click();
    EXPECT_TRUE(a->m_textFrame);

    // Line width 1 to 80, font size 2 to 80.
    struct Spin {
        const char* header;
        int set, expected;
    };
    // Each pair sets a value, then reads back what the spin box kept. For example, 0 in "Line
    // width" is raised to 1, and 99 is lowered to 80.
    for (const Spin& s : {Spin{"Line width", 0, 1}, Spin{"Line width", 99, 80}, Spin{"Line width", 4, 4},
                          Spin{"Font Size", 1, 2}, Spin{"Font Size", 81, 80}, Spin{"Font Size", 20, 20}}) {
        arrowCell<QSpinBox>(t, 0, s.header)->setValue(s.set);
        EXPECT_EQ(arrowCell<QSpinBox>(t, 0, s.header)->value(), s.expected) << s.header << " " << s.set;
    }
    EXPECT_EQ(a->m_lineWidth, 4);
    EXPECT_EQ(a->font().pointSize(), 20);
    EXPECT_TRUE(a->font().italic());

    // Head at both ends, only at the head end, at neither.
    arrowCell<QCheckBox>(t, 0, "Arrow Head")->click();
    // Checking "Arrow Head" adds a head at p1, while "Arrow Tail" keeps its head at p2.
    EXPECT_TRUE(a->m_headAtP1 && a->m_headAtP2);
    arrowCell<QCheckBox>(t, 0, "Arrow Tail")->click();
    EXPECT_TRUE(a->m_headAtP1 && !a->m_headAtP2);
    arrowCell<QCheckBox>(t, 0, "Arrow Head")->click();
    EXPECT_FALSE(a->m_headAtP1 || a->m_headAtP2);

    // Positions are plot pixels; the arrow keeps them relative to the
    // plot area's corner.
    arrowCell<QSpinBox>(t, 0, "X Head")->setValue(150);
    arrowCell<QSpinBox>(t, 0, "Y Tail")->setValue(100);
    // The arrow stores points relative to the area corner (100, 40). X Head 150 gives 150 - 100 =
    // 50, and the unchanged y 200 gives 160. Y Tail 100 gives 60, and the tail's x 450 gives 350.
    EXPECT_EQ(a->m_p1, QPoint(50, 160));
    EXPECT_EQ(a->m_p2, QPoint(350, 60));
    // Far outside the plot, the boxes hold the plot's edge.
    arrowCell<QSpinBox>(t, 0, "X Tail")->setValue(100000);
    // The box's maximum is the plot width, 600.
    EXPECT_EQ(t.tailPoint(0).x(), 600);
}

TEST(Arrows, HeadsAtBothEndsAndPlainLinesInThePicture)
{
    auto p = annotatedPlot();
    p->addArrow();
    ArrowTable& t = *p->arrowTable();
    arrowCell<QCheckBox>(t, 0, "Arrow Head")->click();
    QImage img = shot(*p);
    // With both boxes checked, both end columns show a full head.
    EXPECT_GE(inkHeightAt(img, 310), 6);
    EXPECT_GE(inkHeightAt(img, 440), 6);
    arrowCell<QCheckBox>(t, 0, "Arrow Head")->click();
    arrowCell<QCheckBox>(t, 0, "Arrow Tail")->click();
    img = shot(*p);
    EXPECT_LE(inkHeightAt(img, 310), 2);
    EXPECT_LE(inkHeightAt(img, 440), 2);
    // With no heads, only the stroke is left, but the middle still has ink.
    EXPECT_GT(inkHeightAt(img, 375), 0);
}

TEST(Arrows, NothingIsDrawnOutsideThePlotArea)
{
    auto p = annotatedPlot();
    p->addArrow();
    ArrowTable& t = *p->arrowTable();
    // A colour used nowhere else means any pixel found belongs to this arrow.
    t.m_arrows[0]->m_color = QColor(kMark);
    struct Ends {
        QPoint head, tail;
    };
    // The cases are corner to corner of the whole plot, a diagonal the other way, and a
    // zero-length arrow. Each is drawn with a wide 9-pixel line so any spill past the area would
    // show.
    for (const Ends& e : {Ends{{0, 0}, {600, 400}}, Ends{{590, 10}, {10, 390}}, Ends{{250, 250}, {250, 250}}}) {
        arrowCell<QSpinBox>(t, 0, "X Head")->setValue(e.head.x());
        arrowCell<QSpinBox>(t, 0, "Y Head")->setValue(e.head.y());
        arrowCell<QSpinBox>(t, 0, "X Tail")->setValue(e.tail.x());
        arrowCell<QSpinBox>(t, 0, "Y Tail")->setValue(e.tail.y());
        arrowCell<QSpinBox>(t, 0, "Line width")->setValue(9);
        const QImage img = shot(*p);
        const QRect ink = boundsOf(img, img.rect(), kMark);
        // Even the zero-length case is expected to leave some ink.
        EXPECT_FALSE(ink.isNull());
        // Every ink pixel must fall inside the plot area, so strokes and heads are cut at its
        // edges.
        EXPECT_TRUE(kArea.contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                                        << ink.height();
    }
}

TEST(Arrows, DraggingAnEndWritesThePositionsBack)
{
    auto p = annotatedPlot();
    p->addArrow();
    ArrowTable& t = *p->arrowTable();
    ArrowWidget* a = t.m_arrows[0];
    // releaseEvent fires once when a drag ends. The count checks that the drag was seen as one
    // gesture.
    QSignalSpy released(a, &LineWidget::releaseEvent);
    // The press at (445, 200) lies near the tail end, so only the tail moves.
    drag(*p, {445, 200}, {500, 120}, 3);
    ASSERT_EQ(released.count(), 1);
    EXPECT_EQ(t.headPoint(0), QPoint(300, 200));
    EXPECT_EQ(t.tailPoint(0), QPoint(500, 120));
    // The arrow stays where it was dropped.
    EXPECT_EQ(a->m_p1, QPoint(200, 160));
    // In area coordinates, the tail's (500, 120) becomes (400, 80) and the unchanged head becomes
    // (200, 160).
    EXPECT_EQ(a->m_p2, QPoint(400, 80));
    const QImage img = shot(*p);
    const QRect ink = boundsOf(img, kArea, kArrowInk);
    EXPECT_NEAR(ink.right(), 500, 2);
    EXPECT_NEAR(ink.top(), 120, 2);
}

TEST(Arrows, DeletingARowRenumbersTheArrows)
{
    auto p = annotatedPlot();
    for (int i = 0; i < 3; ++i)
        p->addArrow();
    ArrowTable& t = *p->arrowTable();
    ASSERT_EQ(t.rowCount(), 3);
    arrowCell<QLineEdit>(t, 1, "Text")->setText("one");
    arrowCell<QLineEdit>(t, 2, "Text")->setText("two");
    ArrowWidget* second = t.m_arrows[1];
    ArrowWidget* third = t.m_arrows[2];

    // The delete button sits in the column with an empty header.
    arrowCell<QPushButton>(t, 0, "")->click();
    ASSERT_EQ(t.rowCount(), 2);
    ASSERT_EQ(t.m_arrows.size(), 2u);
    EXPECT_EQ(t.m_arrows[0], second);
    EXPECT_EQ(t.m_arrows[1], third);
    // Arrow numbers are packed again after the deletion, so they match the rows.
    EXPECT_EQ(second->m_number, 0);
    EXPECT_EQ(third->m_number, 1);
    // The deleted row's arrow widget is removed from the plot as well.
    EXPECT_EQ(p->findChildren<ArrowWidget*>().size(), 2);
    // The rows still edit their own arrows.
    arrowCell<QLineEdit>(t, 1, "Text")->setText("two, edited");
    EXPECT_EQ(third->m_caption, "two, edited");
    EXPECT_EQ(second->m_caption, "one");

    // "Customize..." opens the table at the arrow's row.
    {
        // The prompts object is scoped to this block, so its scripted menu answer only applies to
        // the right click inside it.
        kro::test::ScriptedPrompts prompts;
        prompts->answerMenu("Customize...");
        // All three arrows share the default position. The test expects the click at the middle of
        // their line to open row 1, which is the arrow added last.
        click(*p, {375, 200}, Qt::RightButton);
    }
    EXPECT_TRUE(t.isVisible());
    EXPECT_EQ(arrowCell<QLineEdit>(t, 1, "Text")->selectedText(), "two, edited");
    EXPECT_FALSE(arrowCell<QLineEdit>(t, 0, "Text")->hasSelectedText());
}

TEST(Arrows, ColumnsAreFoundByTheirHeadersWhereverTheUserPutsThem)
{
    auto p = annotatedPlot();
    p->addArrow();
    ArrowTable& t = *p->arrowTable();
    // moveSection changes only the visual order. columnOf still returns the logical index 3 of
    // "Line width", and the lookup ignores case.
    t.horizontalHeader()->moveSection(3, 0);
    t.horizontalHeader()->moveSection(12, 1);
    EXPECT_EQ(t.columnOf("line width"), 3);
    EXPECT_EQ(t.columnOf("LINE WIDTH"), 3);
    arrowCell<QSpinBox>(t, 0, "Line width")->setValue(7);
    EXPECT_EQ(t.m_arrows[0]->m_lineWidth, 7);
    // An unknown header throws rather than returning a sentinel.
    try {
        t.columnOf("Nothing");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Entry column not found in ArrowTable.");
    }
    // The Delete button found the same way.
    p->addArrow();
    // The delete button is also found by its empty header after the columns were moved.
    arrowCell<QPushButton>(t, 1, "")->click();
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.m_arrows.size(), 1u);
}

TEST(Arrows, ColourDialogAndContextMenu)
{
    auto p = annotatedPlot();
    p->addArrow();
    ArrowTable& t = *p->arrowTable();
    // The table must be shown for the swatch to receive mouse events.
    t.show();
    auto* swatch = arrowCell<ColorSwatch>(t, 0, "Color");
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->color(), QColor(kArrowInk));
    kro::test::ScriptedPrompts prompts;
    // std::nullopt stands for a cancelled colour dialog, which leaves the arrow's colour
    // unchanged.
    prompts->answerColor(std::nullopt);
    // A double click on the arrow swatch opens the colour dialog.
    QTest::mouseDClick(swatch, Qt::LeftButton);
    EXPECT_EQ(t.m_arrows[0]->m_color, QColor(kArrowInk));
    prompts->answerColor(QColor(220, 0, 0));
    QTest::mouseDClick(swatch, Qt::LeftButton);
    EXPECT_EQ(t.m_arrows[0]->m_color, QColor(220, 0, 0));
    EXPECT_EQ(arrowCell<ColorSwatch>(t, 0, "Color")->color(), QColor(220, 0, 0));
    const QImage img = shot(*p);
    // The strip from x 300 to 450 and y 190 to 210 holds the arrow line, which should now be drawn
    // in red.
    EXPECT_GT(countColour(img, QRect(300, 190, 151, 21), qRgb(220, 0, 0)), 100);

    // "Add row" adds an arrow like the toolbox button; dismissing adds none.
    prompts->answerMenu("Add row");
    // contextMenu is called with a row, a column and a position. The scripted answer picks "Add
    // row", while the empty answer on the second call dismisses the menu, so only one row is
    // added.
    QMetaObject::invokeMethod(&t, "contextMenu", Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(QPoint, QPoint()));
    prompts->answerMenu("");
    QMetaObject::invokeMethod(&t, "contextMenu", Q_ARG(int, 0), Q_ARG(int, 0), Q_ARG(QPoint, QPoint()));
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.m_arrows.size(), 2u);
    EXPECT_EQ(t.m_arrows[1]->m_number, 1);
    // The added arrow is shown at once and numbered after the existing one.
    EXPECT_TRUE(t.m_arrows[1]->isVisible());
}

TEST(Arrows, ClearingThePlotRemovesTheTableAndItsArrows)
{
    auto p = annotatedPlot();
    p->addArrow();
    p->addArrow();
    // clearAll deletes the arrow table along with every arrow widget.
    p->clearAll();
    EXPECT_EQ(p->arrowTable(), nullptr);
    EXPECT_TRUE(p->findChildren<ArrowWidget*>().isEmpty());
    p->addArrow();
    // A later addArrow builds a fresh table whose numbering restarts at 0.
    EXPECT_EQ(p->arrowTable()->rowCount(), 1);
    EXPECT_EQ(p->arrowTable()->m_arrows[0]->m_number, 0);
}

// ---------------------------------------------------------------------------
// Arrows and custom labels stay on their pixels while the view changes, and
// move with the plot area's corner when the margins change.

TEST(Annotations, StayInPlaceThroughZoomPanResizeAndUndo)
{
    auto p = annotatedPlot();
    p->addArrow();
    // Marks the arrow so its ink can be found and compared across the view changes.
    p->arrowTable()->m_arrows[0]->m_color = QColor(kMark);
    p->showLabeler();
    // Setting a position box is what creates the label, at (150, 80).
    p->labeler()->xBox(0)->setValue(150);
    p->labeler()->yBox(0)->setValue(80);
    ActionLabel* label = p->customLabel(0);
    label->setText("note");
    const QImage before = shot(*p);
    const QRect arrowInk = boundsOf(before, before.rect(), kMark);
    const QPoint labelAt = label->pos();

    // The zoom, pan, resize and undo change the data view and the widget size, but the annotations
    // are in pixels and should not follow the data.
    p->zoomToRect(QRect(QPoint(150, 100), QPoint(400, 300)), true);
    p->panBy(30, -20, QPoint());
    p->resize(800, 520);
    p->undo();
    p->refreshPixmap();
    const QImage after = shot(*p);
    // The arrow's stored origin tracks the current left margin.
    EXPECT_EQ(p->marginLeft(), p->arrowTable()->m_arrows[0]->m_origin.x());
    // Both ink boxes are taken relative to the plot area corner: the old corner was (100, 40), the
    // new one is the current margins.
    EXPECT_EQ(boundsOf(after, after.rect(), kMark).translated(-p->marginLeft(), -p->marginTop()),
              arrowInk.translated(-100, -40));
    EXPECT_EQ(label->pos(), labelAt);
    // The arrow's widget covers the larger plot area.
    EXPECT_EQ(p->arrowTable()->m_arrows[0]->size(),
              QSize(800 - p->marginLeft() - p->marginRight(), 520 - p->marginTop() - p->marginBottom()));
}

TEST(Annotations, ArrowsMoveWithThePlotAreaCorner)
{
    auto p = annotatedPlot();
    p->addArrow();
    ArrowTable& t = *p->arrowTable();
    ArrowWidget* a = t.m_arrows[0];
    const QPoint p1 = a->m_p1, p2 = a->m_p2;
    // A larger title takes more room at the top.
    p->refreshPixmap();
    const int topBefore = p->marginTop();
    // A 40-point bold title needs more room, which pushes the plot area's top edge down.
    p->titleLabel()->setFont(QFont("Times", 40, QFont::Bold));
    p->title("Tall title", SET);
    ASSERT_GT(p->marginTop(), topBefore);
    // The arrow widget moves to the new corner, while m_p1 and m_p2 keep their area-relative
    // values.
    EXPECT_EQ(a->pos(), QPoint(p->marginLeft(), p->marginTop()));
    EXPECT_EQ(a->m_origin, a->pos());
    EXPECT_EQ(a->m_p1, p1);
    EXPECT_EQ(a->m_p2, p2);
    // The table's head position still reads (300, 200).
    EXPECT_EQ(t.headPoint(0), QPoint(300, 200));
    EXPECT_EQ(a->size(), QSize(p->width() - p->marginLeft() - p->marginRight(),
                               p->height() - p->marginTop() - p->marginBottom()));
}

// ---------------------------------------------------------------------------
// Custom labels

TEST(CustomLabels, ANewTableHasOneRowAndNoLabelYet)
{
    auto p = annotatedPlot();
    // Unlike the arrow table, the label table is shown as soon as it is created, as its own
    // top-level window.
    p->showLabeler();
    Labeler* t = p->labeler();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->parent(), nullptr);
    EXPECT_EQ(t->windowTitle(), "Custom Labels");
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, Labeler::TextColumn)->text(), "Click to open editor");
    // Row 0 starts with position (300, 200) and white fill, and its id column is hidden.
    EXPECT_EQ(t->rowPosition(0), QPoint(300, 200));
    EXPECT_EQ(t->rowColor(0), QColor(255, 255, 255));
    EXPECT_TRUE(t->isColumnHidden(Labeler::IdColumn));
    // No label exists yet; one is only created when a row is acted on.
    EXPECT_TRUE(p->customLabels().empty());
    // A second call shows the same table.
    p->showLabeler();
    EXPECT_EQ(p->labeler(), t);
}

// Escape closes the window, from the table or from one of its boxes.
TEST(CustomLabels, EscapeClosesTheWindow)
{
    auto p = annotatedPlot();
    p->showLabeler();
    Labeler* t = p->labeler();
    // The table itself and one of its cell spin boxes are each tried as the focus widget.
    for (QWidget* focus : {static_cast<QWidget*>(t), static_cast<QWidget*>(t->xBox(0))}) {
        // The window is shown again on each pass, since the previous pass closed it.
        p->showLabeler();
        t->activateWindow();
        // The key click only reaches the focused widget once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(t));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(t->isVisible()) << focus->metaObject()->className();
    }
}

TEST(CustomLabels, PositionBoxesCreateAndMoveTheLabel)
{
    auto p = annotatedPlot();
    p->showLabeler();
    Labeler* t = p->labeler();
    // Setting one coordinate creates label id 0, and the other coordinate keeps its default of
    // 200.
    t->xBox(0)->setValue(120);
    ASSERT_EQ(p->customLabels().size(), 1u);
    ActionLabel* label = p->customLabels()[0];
    EXPECT_EQ(label->id(), 0);
    EXPECT_EQ(label->parentWidget(), p.get());
    EXPECT_EQ(label->pos(), QPoint(120, 200));
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->isMovable() && label->isDetachable() && label->isEditable());
    t->yBox(0)->setValue(60);
    EXPECT_EQ(label->pos(), QPoint(120, 60));
    // Later edits move the existing label rather than adding another.
    EXPECT_EQ(p->customLabels().size(), 1u);
}

TEST(CustomLabels, DraggingTheLabelWritesItsPositionBack)
{
    auto p = annotatedPlot();
    p->showLabeler();
    Labeler* t = p->labeler();
    t->xBox(0)->setValue(200);
    ActionLabel* label = p->customLabel(0);
    label->setText("drag me");
    // Writing a dragged position back to the row is expected not to emit itemChanged.
    QSignalSpy changed(t, &Labeler::itemChanged);
    // The drag starts at the label's centre, and the label's top-left corner moves by the same
    // offset.
    const QPoint grab = label->geometry().center();
    // The label's corner follows the pointer.
    drag(*p, grab, grab + QPoint(40, -30), 3);
    const QPoint dropped = grab + QPoint(40, -30);
    EXPECT_EQ(label->pos(), dropped);
    EXPECT_EQ(t->rowPosition(0), dropped);
    EXPECT_EQ(changed.count(), 0);
    // Beyond the boxes' range they show the limit; the label stays put.
    Q_EMIT label->labelMoveEvent(QPoint(900, -5));
    EXPECT_EQ(t->rowPosition(0), QPoint(600, 0));
    EXPECT_EQ(label->pos(), dropped);
}

TEST(CustomLabels, TheTableShowsAShortFormOfTheText)
{
    auto p = annotatedPlot();
    p->showLabeler();
    ActionLabel* label = p->customLabel(0);
    struct Case {
        QString text, shown;
    };
    const QString forty = "abcdefghij0123456789ABCDEFGHIJklmnopqrst";
    // Text longer than 30 characters is cut to 30 plus "...". "<br />" becomes a space, exactly 30
    // characters stay whole, and "/alpha" becomes α.
    const Case cases[] = {
        {forty, forty.left(30) + "..."},
        {"two<br />lines", "two lines"},
        {"exactly thirty characters here", "exactly thirty characters here"},
        {QString(10000, 'w'), QString(30, 'w') + "..."},
        {"/alpha", QString(QChar(0x03B1))},
    };
    for (const Case& c : cases) {
        label->setText(c.text);
        // The table updates its short form from the textSet signal, which is emitted here by hand
        // after setting the text.
        Q_EMIT label->textSet(c.text);
        EXPECT_EQ(p->labeler()->item(0, Labeler::TextColumn)->text(), c.shown) << c.text.left(40).toStdString();
    }
}

TEST(CustomLabels, TheTextCellOpensTheLabelsDesigner)
{
    auto p = annotatedPlot();
    p->showLabeler();
    Labeler* t = p->labeler();
    // A real click on the text cell, even after the user moved the columns
    // around (the hidden number column included).
    t->horizontalHeader()->moveSection(Labeler::TextColumn, 3);
    t->horizontalHeader()->moveSection(Labeler::IdColumn, 0);
    // The resize makes the moved text cell fit within the visible viewport.
    t->resize(700, 200);
    QApplication::processEvents();
    const QRect cell = t->visualRect(t->model()->index(0, Labeler::TextColumn));
    // Clicking the text cell creates the row's label and opens its designer.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(p->customLabels().size(), 1u);
    ActionLabel* label = p->customLabels()[0];
    LabelDesigner* d = label->designer();
    EXPECT_TRUE(d->isVisible());
    d->editor()->setPlainText("Peak /beta");
    // on_done applies the editor's text, with "/beta" turned into β, to the label and to the
    // table's text cell.
    QMetaObject::invokeMethod(d, "on_done");
    EXPECT_EQ(label->plainText(), "Peak " + QString(QChar(0x03B2)));
    EXPECT_EQ(t->item(0, Labeler::TextColumn)->text(), "Peak " + QString(QChar(0x03B2)));
    // The label keeps the row's default position.
    EXPECT_EQ(label->pos(), QPoint(300, 200));
}

TEST(CustomLabels, FillColourFromTheColourCell)
{
    auto p = annotatedPlot();
    p->showLabeler();
    Labeler* t = p->labeler();
    t->xBox(0)->setValue(150);
    ActionLabel* label = p->customLabel(0);
    label->setText("<b>filled</b>");
    auto* swatch = qobject_cast<ColorSwatch*>(t->cellWidget(0, Labeler::ColorColumn));
    ASSERT_NE(swatch, nullptr);
    kro::test::ScriptedPrompts prompts;
    // A single click opens the dialog for labels, and a cancelled dialog (std::nullopt) keeps the
    // white default.
    prompts->answerColor(std::nullopt);
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(t->rowColor(0), QColor(Qt::white));
    prompts->answerColor(QColor(250, 230, 0));
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(t->rowColor(0), QColor(250, 230, 0));
    // The last change is recorded as a colour change.
    EXPECT_EQ(t->m_changeKind, Labeler::ColorChange);
    // The swatch: the colour inside a two-pixel grey frame.
    const QImage cellPicture = swatch->grab().toImage();
    // The corner pixel lies in the grey frame, and the centre pixel shows the chosen colour.
    EXPECT_EQ(QColor(cellPicture.pixel(0, 0)), QColor(180, 180, 180));
    EXPECT_EQ(QColor(cellPicture.pixel(cellPicture.width() / 2, cellPicture.height() / 2)), QColor(250, 230, 0));
    // The label shows the colour behind its text, where it stands.
    const QImage img = shot(*p);
    const QRect fill = boundsOf(img, img.rect(), qRgb(250, 230, 0));
    // The fill covers the label's whole geometry and nothing outside it.
    EXPECT_EQ(fill, label->geometry());
}

TEST(CustomLabels, DeletingRowsAndLabels)
{
    auto p = annotatedPlot();
    p->showLabeler();
    Labeler* t = p->labeler();
    // Row ids are 0, 1 and 2, and their x positions are 100, 150 and 200.
    t->addRow();
    t->addRow();
    for (int r = 0; r < 3; ++r)
        t->xBox(r)->setValue(100 + 50 * r);
    ASSERT_EQ(p->customLabels().size(), 3u);
    QSignalSpy deleted(t, &Labeler::labelDeleteReq);
    // Deleting row 0 asks for label 0 to be deleted through labelDeleteReq, with the id as its
    // argument.
    qobject_cast<QPushButton*>(t->cellWidget(0, Labeler::DeleteColumn))->click();
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted[0][0].toInt(), 0);
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->rowId(0), 1);
    EXPECT_EQ(t->rowId(1), 2);
    ASSERT_EQ(p->customLabels().size(), 2u);
    EXPECT_EQ(p->customLabels()[0]->id(), 1);
    const QList<ActionLabel*> all = p->findChildren<ActionLabel*>();
    // No widget with id 0 remains on the plot.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](ActionLabel* l) { return l->id() == 0; }), 0);
    t->addRow();
    // The new row gets id 3, not the freed 0, and rowOfId returns -1 for an id with no row.
    EXPECT_EQ(t->rowId(2), 3);
    EXPECT_EQ(t->rowOfId(0), -1);
    EXPECT_EQ(t->rowOfId(3), 2);
    // The remaining rows still move their own labels.
    t->yBox(1)->setValue(33);
    EXPECT_EQ(p->customLabel(2)->pos(), QPoint(200, 33));
}

TEST(CustomLabels, ClearingThePlotKeepsTheLabels)
{
    auto p = annotatedPlot();
    p->showLabeler();
    p->labeler()->xBox(0)->setValue(111);
    ActionLabel* label = p->customLabel(0);
    // clearAll deletes the label table but leaves the label widgets on the plot.
    p->clearAll();
    EXPECT_EQ(p->labeler(), nullptr);
    ASSERT_EQ(p->customLabels().size(), 1u);
    EXPECT_EQ(p->customLabels()[0], label);
    EXPECT_EQ(label->pos(), QPoint(111, 200));
    // A new table's row 0 takes the remaining label over.
    p->showLabeler();
    // Row 0 of the new table has id 0 again and takes over the remaining label. Its x box holds
    // the default 300, so the label lands at (300, 50).
    p->labeler()->yBox(0)->setValue(50);
    EXPECT_EQ(p->customLabels().size(), 1u);
    EXPECT_EQ(label->pos(), QPoint(300, 50));
}

} // namespace

// ---------------------------------------------------------------------------
// What the screen shows: the window's backing store, not a fresh rendering.

namespace {
// Grabs the screen contents of the top-level window, which shows what was last painted, unlike
// grab(), which renders anew. The image is then cropped to the widget's rectangle within that
// window.
QImage onScreen(QWidget& w)
{
    QApplication::processEvents();
    QWidget* top = w.window();
    const QPixmap all = top->screen()->grabWindow(top->winId());
    return all.toImage().convertToFormat(QImage::Format_RGB32).copy(QRect(w.mapTo(top, QPoint()), w.size()));
}
} // namespace

TEST(Annotations, DraggingAnArrowAcrossALabelLeavesNoStrokesBehind)
{
    // Runs twice, once with the label created before the arrow and once after, which changes which
    // widget lies above the other.
    for (bool labelFirst : {true, false}) {
        auto p = annotatedPlot();
        if (!labelFirst)
            p->addArrow();
        p->showLabeler();
        // Only the table window is hidden; the label on the plot stays.
        p->labeler()->hide();
        // A wide filled label right across the arrow's line at y = 200.
        p->labeler()->xBox(0)->setValue(330);
        p->labeler()->yBox(0)->setValue(185);
        ActionLabel* label = p->customLabel(0);
        label->setText("<b>a label the arrow crosses</b>");
        if (labelFirst)
            p->addArrow();
        ArrowWidget* a = p->arrowTable()->m_arrows[0];
        a->m_lineWidth = 3;
        a->m_color = QColor(kMark);
        // refresh() makes the arrow repaint with the thicker, marked stroke.
        a->refresh();
        ASSERT_TRUE(a->geometry().intersects(label->geometry()));
        QImage img = onScreen(*p);
        if (labelFirst) {
            // When the arrow is created after the label, it lies on top, so its ink must show
            // inside the label.
            ASSERT_GT(countColour(img, label->geometry(), kMark), 0) << "the arrow is drawn over the label";
        }

        // Drag the whole arrow by its middle up above the label, then down
        // through it and out below; then one end across it.
        QPoint at(375, 200);
        approach(*p, at);
        press(*p, at);
        // Starting from (375, 200), the path goes up 84 pixels to (375, 116), down 108 to (375,
        // 224), then diagonally to (411, 356).
        for (const QPoint step : {QPoint(0, -7), QPoint(0, 9), QPoint(3, 11)}) {
            for (int i = 0; i < 12; ++i) {
                at += step;
                moveTo(*p, at);
                // Running events every third move lets repaints interleave with the motion, as
                // during a real drag.
                if (i % 3 == 0)
                    QApplication::processEvents();
            }
        }
        release(*p, at);
        QApplication::processEvents();
        // The tail point is mapped from arrow coordinates to plot coordinates, so the next press
        // lands on it.
        const QPoint end = a->mapTo(p.get(), a->m_p2);
        approach(*p, end);
        press(*p, end);
        // The tail goes up and left to end + (-80, -140), then straight back down to end + (-80,
        // 0), crossing the label twice.
        for (int i = 1; i <= 10; ++i)
            moveTo(*p, end + QPoint(-8 * i, -14 * i));
        for (int i = 9; i >= 0; --i)
            moveTo(*p, end + QPoint(-80, -14 * i));
        release(*p, end + QPoint(-80, 0));
        img = onScreen(*p);
        // When KRO_PICTURES names a directory, the screen image is saved there for inspection.
        if (const QString out = qEnvironmentVariable("KRO_PICTURES"); !out.isEmpty())
            img.save(QStringLiteral("%1/arrow-drag-%2.png").arg(out).arg(labelFirst));
        const QRect box = label->geometry();
        // No marked pixel may remain inside the label, whether from the arrow or from strokes left
        // by earlier drag positions.
        EXPECT_EQ(countColour(img, box, kMark), 0) << "stale arrow strokes in the label, label first: " << labelFirst;
        // The screen agrees with a fresh rendering everywhere.
        const QImage fresh = shot(*p);
        int differing = 0;
        // Each pixel of the screen image is compared with a fresh rendering, so leftovers anywhere
        // on the plot are counted.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                differing += img.pixel(x, y) != fresh.pixel(x, y);
        EXPECT_EQ(differing, 0) << "label first: " << labelFirst;
    }
}
