// The tab widget extensions: corner buttons that follow the tab count,
// removal and right-click signals, label measuring and drawing.
#include "platform/tabwidgetex.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "support/qtprinters.h"

// Two tabs are added, both are removed, and then one is added again. The corner controls are shown
// only while the bar holds a tab. tabRemovedCount is emitted once per removal.
TEST(TabWidgetEx, CornerButtonsFollowTheTabCount)
{
    TabWidgetEx w(nullptr, 3);
    w.resize(400, 200);
    w.show();
    // The spy is attached before any tab exists, so it records both removals in the order they
    // happen.
    QSignalSpy removed(w.tabBarEx(), &TabBarEx::tabRemovedCount);
    w.addTab(new QLabel("a"), "A");
    w.addTab(new QLabel("b"), "B");
    EXPECT_EQ(w.cornerWidget(Qt::TopRightCorner), w.tabControls());
    EXPECT_TRUE(w.tabControls()->isVisible());
    EXPECT_EQ(w.tabControls()->newButton()->toolTip(), QStringLiteral("New Tab"));
    EXPECT_EQ(w.tabControls()->closeButton()->toolTip(), QStringLiteral("Close Tab"));
    // The corner controls are expected at a fixed height of 20 pixels, although the widget is 200
    // pixels tall.
    EXPECT_EQ(w.tabControls()->height(), 20);

    w.removeTab(0);
    w.removeTab(0);
    ASSERT_EQ(removed.count(), 2);
    // Each emission carries the number of tabs left after the removal. Two tabs less one gives 1,
    // and removing the last gives 0.
    EXPECT_EQ(removed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(removed.at(1).at(0).toInt(), 0);
    EXPECT_FALSE(w.tabControls()->isVisible());
    // With no tab left, the current label is an empty string, not the text of the last removed
    // tab.
    EXPECT_EQ(w.currentLabel(), std::string());

    // A tab added to the empty bar brings the hidden controls back and becomes current.
    w.addTab(new QLabel("c"), "C");
    EXPECT_TRUE(w.tabControls()->isVisible());
    EXPECT_EQ(w.currentLabel(), "C");
}

// The buttons stand in the bar's row: a hidden bar takes them along (they
// would sit unseen and still take the focus), also when tabs come later.
TEST(TabWidgetEx, AHiddenBarHidesItsButtons)
{
    TabWidgetEx w(nullptr, 0);
    w.resize(400, 200);
    w.addTab(new QLabel("a"), "A");
    w.show();
    w.showTabBar(false);
    EXPECT_FALSE(w.tabControls()->isVisible());
    w.addTab(new QLabel("b"), "B");
    EXPECT_FALSE(w.tabControls()->isVisible());
    w.showTabBar(true);
    EXPECT_TRUE(w.tabControls()->isVisible());
    EXPECT_TRUE(w.tabBarEx()->isVisible());
}

// The new and close buttons reach the widget's own signals. A right-click on a tab reports that
// tab's index. A right-click on bar space that no tab covers reports nothing.
TEST(TabWidgetEx, ButtonsAndRightClicksAreSignalled)
{
    TabWidgetEx w(nullptr, 3);
    w.resize(400, 200);
    w.addTab(new QLabel("a"), "First");
    w.addTab(new QLabel("b"), "Second");
    w.show();
    // The clicks below are aimed at tab geometry, so the window must be exposed and laid out
    // before tabRect is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QSignalSpy news(&w, &TabWidgetEx::newClicked);
    QSignalSpy closes(&w, &TabWidgetEx::closeClicked);
    QSignalSpy rights(w.tabBarEx(), &TabBarEx::tabRightClicked);
    w.tabControls()->newButton()->click();
    w.tabControls()->closeButton()->click();
    EXPECT_EQ(news.count(), 1);
    EXPECT_EQ(closes.count(), 1);

    TabBarEx* bar = w.tabBarEx();
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(1).center());
    ASSERT_EQ(rights.count(), 1);
    EXPECT_EQ(rights.at(0).at(0).toInt(), 1);
    // This point is 30 pixels right of the last tab, at the bar's mid-height. In a 400 pixel wide
    // widget with two short labels, no tab covers it.
    QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(bar->tabRect(1).right() + 30, bar->height() / 2));
    EXPECT_EQ(rights.count(), 1) << "a right-click beside the tabs emits nothing";
    // Index 0 has been current since the first addTab, and it stays current although tab 1 was
    // right-clicked.
    EXPECT_EQ(w.currentIndex(), 0) << "a right-click does not change the tab";

    // Hiding the bar hides the tab bar widget itself, not only the corner controls beside it.
    w.showTabBar(false);
    EXPECT_FALSE(bar->isVisible());
    w.showTabBar(true);
    EXPECT_TRUE(bar->isVisible());
}

// shownText drops mnemonic ampersands: "&&" becomes one literal "&", and a lone "&" vanishes.
// "a&&&b" reads as "&&" then "&b", giving "a&b".
TEST(TabBarEx, LabelsAreMeasuredAsShown)
{
    EXPECT_EQ(TabBarEx::shownText("Data && More"), QStringLiteral("Data & More"));
    EXPECT_EQ(TabBarEx::shownText("&File"), QStringLiteral("File"));
    EXPECT_EQ(TabBarEx::shownText("a&&&b"), QStringLiteral("a&b"));

    TabWidgetEx w(nullptr, 3);
    w.addTab(new QLabel("a"), "Data && More");
    w.resize(400, 200);
    w.show();
    const TabBarEx* bar = w.tabBarEx();
    const QFontMetrics fm(bar->font());
    const QRect label = bar->labelRect(0);
    // The label box is 4 pixels wider than the shown text. So "&&" must be measured as one "&",
    // not as two characters.
    EXPECT_EQ(label.width(), fm.horizontalAdvance("Data & More") + 4);
    EXPECT_EQ(label.height(), fm.height() + 4);
    const QRect tab = bar->tabRect(0);
    // The label is centred 3 pixels left of the tab's centre, within one pixel for rounding.
    EXPECT_NEAR(label.center().x(), tab.center().x() - 3, 1);
}

// The current tab is painted in the bar's fill colour, and the other tabs are not.
TEST(TabBarEx, TheCurrentTabIsFilled)
{
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    parent.setPalette(pal);
    TabWidgetEx w(&parent, 3);
    // The fill colour comes from the parent's Window palette role when the widget is built, so the
    // palette is set before construction.
    EXPECT_EQ(w.tabBarEx()->m_fillColor, QColor(10, 200, 30));
    // Magenta is forced so that filled pixels cannot be confused with any colour the style paints.
    w.tabBarEx()->m_fillColor = QColor(255, 0, 255);
    w.addTab(new QLabel("a"), "One");
    w.addTab(new QLabel("b"), "Two");
    w.resize(300, 120);
    parent.resize(300, 120);
    parent.show();
    const QImage image = w.tabBarEx()->grab().toImage();
    const QRect current = w.tabBarEx()->tabRect(0);
    const QRect other = w.tabBarEx()->tabRect(1);
    auto magentaIn = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y) == QColor(255, 0, 255))
                    ++n;
        return n;
    };
    // More than a third of the current tab's area must be fill colour, while the other tab has
    // none at all.
    EXPECT_GT(magentaIn(current), current.width() * current.height() / 3);
    EXPECT_EQ(magentaIn(other), 0);
}
