// The program on a usual laptop screen of 1280x800 pixels: the plots get
// room at first start, every window fits with its buttons in view, docks
// come back after a resize, and a printed plot fills its page.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "gui/krogui.h"
#include "gui/krosettingsgui.h"
#include "gui/quickstartguide.h"
#include "importsetup/combotable.h"
#include "importsetup/filesettingspage.h"
#include "importsetup/filesetup.h"
#include "plot/actionlabel.h"
#include "platform/labeledwidget.h"
#include "plot/plotter.h"
#include "support/files.h"
#include "support/prompts.h"
#include "support/test_env.h"
#include "tabs/plotterctrl.h"
#include "tabs/plotterquad.h"
#include "tabs/savegui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// Every test of this program runs on one 1280x800 screen: the platform is
// chosen before the test main builds the application.
namespace {
const bool kLaptopScreen = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KRO_TEST_DATA_DIR "/screen1280x800.json");
    return true;
}();

class LaptopScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kLaptopScreen);
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->geometry(), QRect(0, 0, 1280, 800));
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        QFile::remove(KROGui::dockFilePath());
        ASSERT_TRUE(m_dir.isValid());
        m_savedCwd = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_savedCwd); }

    // The window as at a first start, with a plot of three columns.
    std::unique_ptr<KROGui> firstStart()
    {
        QByteArray rows;
        for (int i = 0; i < 200; ++i)
            rows += QByteArray::number(i * 0.05) + ", " + QByteArray::number(std::sin(i * 0.1)) + ", " +
                    QByteArray::number(21.5 + 0.01 * (i % 7)) + "\n";
        const QString data = kro::test::writeFile(m_dir.filePath("oscillator.dat"), rows);
        auto w = std::make_unique<KROGui>(QStringList{"kro", "-f", data, "-x", "1", "-y", "2"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->plotterCtrl()->m_busy && w->activePlotter(); }, 10000));
        settle();
        return w;
    }
    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
    }
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The import setup window once it shows; null when none shows.
    static FileSetup* setupShown()
    {
        FileSetup* setup = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (auto* s = qobject_cast<FileSetup*>(t); s && s->isVisible())
                        setup = s;
                return setup != nullptr;
            },
            5000);
        settle();
        return setup;
    }
    // The points of the plot's curves, in curve order.
    static std::vector<std::pair<double, double>> pointsShown(const Plotter* plot)
    {
        std::vector<std::pair<double, double>> points;
        for (const auto& [index, curve] : plot->curves())
            for (std::size_t i = 0; i < curve.pointCount(); ++i)
                points.emplace_back(curve.x(i), curve.y(i));
        return points;
    }
    // Where a widget lies on the screen.
    static QRect onScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
    // The bounding box of the pixels of any of the colours.
    static QRect areaOf(const QImage& image, const std::vector<QRgb>& colours)
    {
        QRect area;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (std::find(colours.begin(), colours.end(), image.pixel(x, y) | 0xFF000000u) != colours.end())
                    area |= QRect(x, y, 1, 1);
        return area;
    }
    // A button shows whole inside its window and the window on the screen;
    // its own pixels are drawn in the window's picture.
    static void expectReachable(QWidget* window, QAbstractButton* button)
    {
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_TRUE(button->isVisible());
        EXPECT_TRUE(available().contains(window->frameGeometry())) << "the window runs off the screen";
        const QRect inWindow(button->mapTo(window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << "the button is cut by its window";
        // Nothing covers it: the window's picture holds the button's own
        // (away from its rounded corners).
        const QImage all = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage own = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect inner = button->rect().adjusted(3, 3, -3, -3);
        EXPECT_EQ(all.copy(inner.translated(inWindow.topLeft())), own.copy(inner));
    }

    QTemporaryDir m_dir;
    QString m_savedCwd;
};

} // namespace

// At first start the window takes 4/5 of the screen; the plots get at least
// half of its width and height, and the docks the widths they need.
TEST_F(LaptopScreen, AtFirstStartThePlotsGetHalfTheWindow)
{
    auto w = firstStart();
    EXPECT_EQ(w->size(), QSize(1024, 640));
    const QString out = qEnvironmentVariable("KRO_PICTURES");
    const QImage picture = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (!out.isEmpty())
        picture.save(out + "/laptop-first-start.png");
    Plotter* p = w->activePlotter();
    ASSERT_NE(p, nullptr);
    const QStackedWidget* place = w->centralStack();
    const QRect central(place->mapTo(w.get(), QPoint(0, 0)), place->size());
    EXPECT_GE(central.width(), w->width() / 2);
    EXPECT_GE(central.height(), w->height() / 2);
    // As drawn: in the window's picture the plot's canvas is most of the
    // plot, in the plots' place.
    const QRect plot(p->mapTo(w.get(), QPoint(0, 0)), p->size());
    EXPECT_TRUE(central.contains(plot));
    const QRect canvas = areaOf(picture.copy(plot), {p->colours().inside.rgb()});
    EXPECT_GE(canvas.width(), plot.width() * 3 / 4) << canvas.width();
    EXPECT_GE(canvas.height(), plot.height() * 2 / 3) << canvas.height();
    // The docks beside it stay readable: each toolbox title (bold when
    // current) fits its button beside the icon, the browser has at least its
    // least width.
    const int icon = w->style()->pixelMetric(QStyle::PM_SmallIconSize);
    for (const QAbstractButton* title :
         w->toolbox()->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton"))) {
        QFont bold = title->font();
        bold.setBold(true);
        EXPECT_LE(QFontMetrics(bold).horizontalAdvance(title->text()) + icon + 20, title->width())
            << title->text().toStdString();
    }
    EXPECT_GE(w->dirBrowserDock()->width(), w->dirBrowserDock()->minimumSizeHint().width());
    EXPECT_GT(w->dirBrowserDock()->width(), 150);
}

// Shrinking the window squeezes the docks; growing it back gives them the
// widths they had, and the plots keep the rest.
TEST_F(LaptopScreen, DocksGetTheirWidthsBackAfterTheWindowShrinksAndGrows)
{
    auto w = firstStart();
    const int toolbox = w->toolsetsDock()->width();
    const int browser = w->dirBrowserDock()->width();
    const QSize full = w->size();
    for (const QSize small : {QSize(600, 450), QSize(400, 400)}) {
        SCOPED_TRACE(small.width());
        w->resize(small);
        settle();
        ASSERT_LT(w->toolsetsDock()->width() + w->dirBrowserDock()->width(), toolbox + browser);
        w->resize(full);
        settle();
        EXPECT_EQ(w->toolsetsDock()->width(), toolbox);
        EXPECT_EQ(w->dirBrowserDock()->width(), browser);
        EXPECT_GE(w->centralStack()->width(), w->width() / 2);
    }
    // Wider than at first start: the browser may take its columns' width,
    // the plots still keep half.
    w->resize(1280, 800);
    settle();
    EXPECT_GE(w->toolsetsDock()->width(), toolbox);
    EXPECT_GE(w->dirBrowserDock()->width(), browser);
    EXPECT_GE(w->centralStack()->width(), w->width() / 2);
}

// A width the user gives a dock by dragging its separator is the one it
// comes back to.
TEST_F(LaptopScreen, ADockComesBackToTheWidthTheUserDraggedItTo)
{
    auto w = firstStart();
    QDockWidget* browser = w->dirBrowserDock();
    const int before = browser->width();
    // What a drag of the separator does (the offscreen platform has no
    // separator to drag): the dock's width changes, the window's does not.
    w->resizeDocks({browser}, {before - 40}, Qt::Horizontal);
    settle();
    const int dragged = browser->width();
    ASSERT_LT(dragged, before - 20);

    const QSize full = w->size();
    w->resize(500, 450);
    settle();
    w->resize(full);
    settle();
    EXPECT_EQ(browser->width(), dragged);
}

// Every window the user opens from the main window fits the screen with its
// buttons in view.
TEST_F(LaptopScreen, EveryWindowOpensOnTheScreenWithItsButtonsInView)
{
    auto w = firstStart();
    const QString data = m_dir.filePath("oscillator.dat");
    const struct {
        const char* name;
        std::function<void()> open;
    } windows[] = {
        {"KroScript Editor", [&] { w->on_showKRSEditor(); }},
        {"Device Interface", [&] { w->on_showmiscio(); }},
        {"Web Interface", [&] { w->on_showwget(); }},
        {"Regex Testing", [&] { w->on_regextest(); }},
        {"Label Editor", [&] { QTest::mouseClick(w->activePlotter()->titleLabel(), Qt::LeftButton); }},
        {"Import setup", [&] { w->on_fileSelected(data); }},
    };
    auto shownWindows = [] {
        QList<QWidget*> shown;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && (t->windowType() == Qt::Window || t->windowType() == Qt::Dialog))
                shown << t;
        return shown;
    };
    const QString out = qEnvironmentVariable("KRO_PICTURES");
    for (const auto& entry : windows) {
        SCOPED_TRACE(entry.name);
        const QList<QWidget*> before = shownWindows();
        entry.open();
        QList<QWidget*> opened;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                opened.clear();
                for (QWidget* t : shownWindows())
                    if (!before.contains(t))
                        opened << t;
                return !opened.isEmpty();
            },
            5000));
        settle();
        for (QWidget* window : opened) {
            SCOPED_TRACE(window->windowTitle().toStdString());
            if (!out.isEmpty())
                window->grab().save(out + "/laptop-" + QString::fromLatin1(entry.name).replace(' ', '-') + ".png");
            EXPECT_TRUE(available().contains(window->frameGeometry()))
                << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
                << window->frameGeometry().width() << "x" << window->frameGeometry().height();
            for (const QPushButton* b : window->findChildren<QPushButton*>()) {
                if (!b->isVisibleTo(window))
                    continue;
                // Buttons that scroll with their page need not show at once.
                bool scrolled = false;
                for (const QWidget* up = b->parentWidget(); up && up != window; up = up->parentWidget())
                    scrolled = scrolled || qobject_cast<const QAbstractScrollArea*>(up);
                if (!scrolled) {
                    EXPECT_TRUE(window->rect().contains(QRect(b->mapTo(window, QPoint(0, 0)), b->size())))
                        << b->text().toStdString();
                }
            }
            window->hide();
        }
    }
}

// The quick-start guide is taller than the screen: it fits, the picture
// scrolls and its buttons stay in view.
TEST_F(LaptopScreen, TheQuickStartGuideFitsWithItsButtons)
{
    writeSetting(QStringLiteral("quickstart"), QVariant(true));
    KROGui w(QStringList{QStringLiteral("kro")});
    settle();
    QuickStartGuide* guide = w.quickStartGuide();
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(guide->isVisible());
    const QString out = qEnvironmentVariable("KRO_PICTURES");
    if (!out.isEmpty())
        guide->grab().save(out + "/laptop-quickstart.png");
    const std::vector<QAbstractButton*> buttons = {guide->printButton(), guide->gotItButton(),
                                                   guide->showOnStartupBox(), guide->stayOnTopBox()};
    for (QAbstractButton* b : buttons)
        expectReachable(guide, b);
    auto* scroller = guide->findChild<QScrollArea*>(QStringLiteral("pictureScroller"));
    ASSERT_NE(scroller, nullptr);
    ASSERT_NE(scroller->widget(), nullptr);
    // The whole picture can be scrolled into view.
    if (scroller->widget()->height() > scroller->viewport()->height()) {
        EXPECT_EQ(scroller->verticalScrollBar()->maximum(),
                  scroller->widget()->height() - scroller->viewport()->height());
    }
    guide->gotItButton()->click();
    EXPECT_FALSE(guide->isVisible());
}

// The Save Data page is wider and taller than the plots' room at first
// start: Save and Close stay in view and work while the page scrolls.
TEST_F(LaptopScreen, TheSaveDataPageKeepsSaveAndCloseInView)
{
    auto w = firstStart();
    w->showSaveDataPage();
    settle();
    SaveGUI* page = w->saveDataPage();
    ASSERT_EQ(w->centralStack()->currentWidget(), page);
    const QString out = qEnvironmentVariable("KRO_PICTURES");
    if (!out.isEmpty())
        w->grab().save(out + "/laptop-save-data.png");
    // The page does not fit: it scrolls, and the buttons are not part of it.
    EXPECT_GT(page->widget()->minimumSizeHint().width(), page->viewport()->width());
    EXPECT_FALSE(page->widget()->isAncestorOf(page->saveButton()));
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(page->saveButton()),
                               static_cast<QAbstractButton*>(page->closeButton())}) {
        expectReachable(w.get(), b);
        EXPECT_TRUE(page->rect().contains(QRect(b->mapTo(page, QPoint(0, 0)), b->size())));
    }
    // Scrolled to the far end, the buttons stay where they are.
    const QPoint before = page->saveButton()->mapTo(w.get(), QPoint(0, 0));
    page->horizontalScrollBar()->setValue(page->horizontalScrollBar()->maximum());
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(page->saveButton()->mapTo(w.get(), QPoint(0, 0)), before);
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    EXPECT_EQ(w->centralStack()->currentIndex(), 0);
}

// The default-settings page at the window's size at first start and filling
// the screen: every row shows its caption, value, buttons and indicator side
// by side or on two lines, all inside the page's width; nothing needs
// scrolling sideways and nothing runs past the page's right edge.
TEST_F(LaptopScreen, TheDefaultSettingsPageShowsEveryRowsButtonsWithoutScrollingSideways)
{
    auto w = firstStart();
    auto* tools = qobject_cast<QScrollArea*>(w->toolbox()->widget(0));
    ASSERT_NE(tools, nullptr);
    QAbstractButton* toggle = nullptr;
    for (QAbstractButton* b : tools->widget()->findChildren<QAbstractButton*>())
        if (b->text() == QLatin1String("Default Settings"))
            toggle = b;
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    settle();
    KROSettingsGUI* page = w->settingsPage();
    ASSERT_EQ(w->centralStack()->currentWidget(), page);
    QWidget* view = page->viewport();
    const QString out = qEnvironmentVariable("KRO_PICTURES");
    const struct {
        const char* name;
        QSize size;
    } windows[] = {{"first-start", w->size()}, {"full-screen", available().size()}};
    for (const auto& window : windows) {
        SCOPED_TRACE(window.name);
        w->resize(window.size);
        settle();
        ASSERT_EQ(w->size(), window.size);
        if (!out.isEmpty())
            w->grab().save(out + "/laptop-settings-" + window.name + ".png");
        EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
        const QColor background = view->palette().color(view->backgroundRole());
        int rows = 0;
        for (const KROSettingsParam param : page->params()) {
            LabeledWidget* row = page->row(param);
            SettingsButtons* bar = page->buttons(param);
            SCOPED_TRACE(row->caption()->text().toStdString());
            ++rows;
            // Up and down is how the page scrolls to a row.
            page->ensureWidgetVisible(row, 0, 0);
            settle();
            ASSERT_EQ(page->horizontalScrollBar()->value(), 0);
            // Caption, values, buttons and indicator lie inside the view and
            // inside the row's group, none over another.
            const auto inView = [&](const QWidget* piece) {
                return QRect(piece->mapTo(view, QPoint(0, 0)), piece->size());
            };
            const QRect group = inView(row->parentWidget());
            QList<QWidget*> pieces = row->editors();
            pieces.prepend(row->caption());
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const QRect at = inView(pieces[i]);
                EXPECT_TRUE(view->rect().contains(at)) << "a piece runs out of the view at x " << at.right();
                EXPECT_TRUE(group.contains(at)) << "a piece runs out of its group at x " << at.right();
                for (qsizetype j = 0; j < i; ++j)
                    EXPECT_FALSE(at.intersects(inView(pieces[j]))) << "pieces " << j << " and " << i << " overlap";
            }
            // As drawn: each button shows whole with its text in the view's
            // picture, and the strip between the groups and the view's right
            // edge holds nothing but the page's background.
            const QImage picture = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
            for (QPushButton* b : {bar->storedButton(), bar->currentButton(), bar->applyButton()}) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
                const QImage own = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const QRect inner = b->rect().adjusted(3, 3, -3, -3);
                EXPECT_EQ(picture.copy(inner.translated(inView(b).topLeft())), own.copy(inner))
                    << b->text().toStdString();
            }
            const QRect strip(group.right() + 2, 0, view->width() - group.right() - 2, view->height());
            ASSERT_GT(strip.width(), 0);
            QRect drawn;
            for (int y = strip.top(); y <= strip.bottom(); ++y)
                for (int x = strip.left(); x <= strip.right(); ++x)
                    if ((picture.pixel(x, y) | 0xFF000000u) != background.rgb())
                        drawn |= QRect(x, y, 1, 1);
            EXPECT_TRUE(drawn.isEmpty()) << "drawn right of the groups from x " << drawn.left();
        }
        EXPECT_EQ(rows, 36);
        // The buttons work where they are: "Apply && Save" of the last row
        // stores it and turns its indicator on.
        const KROSettingsParam last = page->params().back();
        page->ensureWidgetVisible(page->buttons(last), 0, 0);
        settle();
        page->indicator(last)->setUnchecked();
        QTest::mouseClick(page->buttons(last)->applyButton(), Qt::LeftButton);
        EXPECT_TRUE(page->indicator(last)->isChecked());
    }
}

// A plot printed through the print dialog to a PDF file fills the printable
// area of the page in its own proportions.
TEST_F(LaptopScreen, APrintedPlotFillsThePrintableArea)
{
    auto w = firstStart();
    const QString pdf = m_dir.filePath("plot.pdf");
    {
        kro::test::ScriptedPrompts prompts;
        prompts->answerPrintToPdf(pdf);
        w->printPlot();
    }
    ASSERT_TRUE(QFileInfo(pdf).isFile());
    // The page as a printer would put it on paper, at 50 dots per inch.
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {"-r", "50", "-png", "-singlefile", pdf, m_dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QImage page = QImage(m_dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    const QString out = qEnvironmentVariable("KRO_PICTURES");
    if (!out.isEmpty())
        page.save(out + "/laptop-printed.png");
    // A4 at 50 dpi: 584x413 in landscape.
    EXPECT_NEAR(page.width(), 584, 2);
    EXPECT_NEAR(page.height(), 413, 2);
    // Everything drawn that is not white: the picture and its page number.
    QRect drawn;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 245)
                drawn |= QRect(x, y, 1, 1);
    ASSERT_FALSE(drawn.isEmpty());
    // The plot's proportions kept: the picture is as wide as the plots on
    // screen are against their height (the page number adds a line below).
    const PlotterQuad* quad = w->plotterCtrl()->currentQuad();
    const double aspect = double(quad->width()) / quad->height();
    // It reaches across the printable width or down its height.
    const double across = double(drawn.width()) / page.width();
    const double down = double(drawn.height()) / page.height();
    EXPECT_TRUE(across > 0.9 || down > 0.9) << across << " " << down;
    EXPECT_NEAR(double(drawn.width()) / drawn.height(), aspect, 0.12 * aspect);
    EXPECT_GT(double(drawn.width()) * drawn.height() / (page.width() * page.height()), 0.6);
}

// A data file chosen in the Directory Browser, as a new user first opens
// one: the import setup opens on the screen with Header on the names line
// and x and y1 on the columns of numbers, and Ok plots them. Choices that
// would load nothing leave Ok off with the reason in view, and the plot as
// it was.
TEST_F(LaptopScreen, AFileChosenInTheBrowserOpensTheSetupReadyToPlotIt)
{
    auto w = firstStart();
    Plotter* plot = w->activePlotter();
    ASSERT_NE(plot, nullptr);
    const auto before = pointsShown(plot);
    ASSERT_EQ(before.size(), 200u);

    const QString path = kro::test::writeFile(m_dir.filePath("people.csv"),
                                              "name,city,x,y\nAlice,Paris,1.5,2\nBob,Oslo,2.5,3\nCarl,Rome,3.5,5\n");
    w->on_fileSelected(path);
    FileSetup* setup = setupShown();
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(available().contains(setup->frameGeometry()));
    FileSettingsPage* page = setup->filePages().at(0);
    EXPECT_EQ(page->headerBox()->spinBox()->text(), QStringLiteral("Row 1"));
    ComboTable* table = page->table();
    ASSERT_EQ(table->columnCount(), 4);
    const QStringList guessed{table->roleBox(0)->currentText(), table->roleBox(1)->currentText(),
                              table->roleBox(2)->currentText(), table->roleBox(3)->currentText()};
    EXPECT_EQ(guessed, (QStringList{"-", "-", "x", "y1"}));
    expectReachable(setup, setup->okButton());
    EXPECT_TRUE(setup->okButton()->isEnabled());
    const QString out = qEnvironmentVariable("KRO_PICTURES");
    if (!out.isEmpty())
        setup->grab().save(out + "/laptop-import-setup-guess.png");

    // x on the names: Ok stays off and the page says why, in view.
    table->roleBox(0)->setCurrentIndex(table->roleBox(0)->findText(QStringLiteral("x")));
    settle();
    EXPECT_FALSE(setup->okButton()->isEnabled());
    QLabel* reason = page->problemLabel();
    ASSERT_TRUE(reason->isVisible());
    EXPECT_TRUE(reason->text().contains(QLatin1String("column 1 (x) holds no number (first \"Alice\")")))
        << reason->text().toStdString();
    EXPECT_TRUE(setup->rect().contains(QRect(reason->mapTo(setup, QPoint(0, 0)), reason->size())));
    if (!out.isEmpty())
        setup->grab().save(out + "/laptop-import-setup-refused.png");
    QTest::mouseClick(setup->okButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(pointsShown(plot), before);

    // x on the numbers again: Ok plots them in place of the old curve.
    table->roleBox(2)->setCurrentIndex(table->roleBox(2)->findText(QStringLiteral("x")));
    settle();
    ASSERT_TRUE(setup->okButton()->isEnabled()) << setup->okButton()->toolTip().toStdString();
    QPointer<FileSetup> guard(setup);
    QTest::mouseClick(setup->okButton(), Qt::LeftButton);
    const std::vector<std::pair<double, double>> expected{{1.5, 2}, {2.5, 3}, {3.5, 5}};
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->plotterCtrl()->m_busy && pointsShown(plot) == expected; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 5000)) << "the window goes after Ok";
}

// Files whose first guess a new user met wrong, chosen in the Directory
// Browser: R's print of a data frame (its row names have no name) opens
// with x and y1 on its columns x and y, and a logger's names between
// semicolons over rows between tabs open as the header row, its names over
// the columns. Ok plots y against x, as R and pandas (index_col=0) read
// them.
TEST_F(LaptopScreen, RowNamesAndANamesLineOfItsOwnDelimiterOpenReadyToPlot)
{
    struct Case {
        const char* name;
        const char* text;
        QStringList names, roles;
        std::vector<std::pair<double, double>> points;
    };
    const Case cases[] = {
        {"r_print.txt",
         "      x      y\n1  0.25 -3.500\n2  0.50 12.750\n3  0.75  0.125\n4  1.00  8.000\n5  1.25 -1.500\n"
         "6  1.50  4.250\n7  1.75  7.000\n8  2.00 -0.750\n9  2.25  2.500\n10 2.50 10.000\n",
         {"", "x", "y"}, {"-", "x", "y1"},
         {{0.25, -3.5}, {0.5, 12.75}, {0.75, 0.125}, {1, 8}, {1.25, -1.5}, {1.5, 4.25}, {1.75, 7}, {2, -0.75},
          {2.25, 2.5}, {2.5, 10}}},
        {"logger.txt", "time;volts;amps\n0.5\t1.25\t3\n1.0\t1.5\t4\n1.5\t1.75\t4.5\n", {"time", "volts", "amps"},
         {"x", "y1", "-"}, {{0.5, 1.25}, {1, 1.5}, {1.5, 1.75}}},
    };
    auto w = firstStart();
    Plotter* plot = w->activePlotter();
    ASSERT_NE(plot, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->on_fileSelected(kro::test::writeFile(m_dir.filePath(QLatin1String(c.name)), c.text));
        QPointer<FileSetup> setup = setupShown();
        ASSERT_NE(setup, nullptr);
        EXPECT_TRUE(available().contains(setup->frameGeometry()));
        FileSettingsPage* page = setup->filePages().at(0);
        EXPECT_EQ(page->headerBox()->spinBox()->text(), QStringLiteral("Row 1"));
        ComboTable* table = page->table();
        ASSERT_EQ(table->columnCount(), c.roles.size());
        QStringList names, roles;
        for (int column = 0; column < table->columnCount(); ++column) {
            const auto* label = qobject_cast<QLabel*>(table->preview()->cellWidget(0, column));
            names << (label ? label->text() : QString());
            roles << table->roleBox(column)->currentText();
            // Each name and role shows in the window, over its column.
            EXPECT_TRUE(label == nullptr || label->isVisible()) << column;
            EXPECT_TRUE(table->roleBox(column)->isVisible()) << column;
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(roles, c.roles);
        const QString out = qEnvironmentVariable("KRO_PICTURES");
        if (!out.isEmpty())
            setup->grab().save(out + "/laptop-import-setup-" + QLatin1String(c.name) + ".png");
        expectReachable(setup, setup->okButton());
        ASSERT_TRUE(setup->okButton()->isEnabled()) << setup->okButton()->toolTip().toStdString();
        QTest::mouseClick(setup->okButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w->plotterCtrl()->m_busy && pointsShown(plot) == c.points; }, 10000))
            << ::testing::PrintToString(pointsShown(plot));
        EXPECT_TRUE(QTest::qWaitFor([&] { return setup.isNull(); }, 5000)) << "the window goes after Ok";
    }
}
