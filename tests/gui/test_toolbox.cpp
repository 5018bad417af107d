// The toolbox: its eleven category descriptions, the pages the main window
// builds from them and the dispatch of their clicks.
#include "command/commandedit.h"
#include "core/messages.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "gui/toolboxcategories.h"
#include "plot/actionlabel.h"
#include "plot/arrowtable.h"
#include "plot/labeldesigner.h"
#include "plot/labeler.h"
#include "plot/linewidget.h"
#include "plot/plotter.h"
#include "tabs/plotterctrl.h"
#include "tabs/plotterquad.h"
#include "support/layouts.h"
#include "support/test_env.h"
#include "platform/tabwidgetex.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolBox>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// One row per toolbox button: the page and position it sits at, the exact label and tooltip texts,
// the slot signature it dispatches, its toggle group and its exclusive index. The category test,
// the slot-existence test and the window tests all read this same table.
struct ButtonRow {
    // Index into kPages and into the toolbox pages, counted from 0 in the order the pages appear.
    int page;
    // Position within its page, which is the index every CategoryInterface accessor takes.
    int index;
    const char* label;
    const char* tooltip;
    // A Qt slot signature with the leading '1' that Qt's SLOT() macro puts before slot names;
    // nullptr only for the two PAGE_TOGGLE rows, which open a page instead of calling a slot.
    const char* slot;
    // NO_GROUP marks a plain push button; any other value means the button is checkable, and the
    // tests derive checkability from exactly that comparison.
    BTNGRPCAT group;
    // The value CategoryInterface::exclusiveIndex must return for the button: 0 and 1 on the two
    // page toggles, 2 to 4 on the three pointer modes, 5 on every other row and for indices
    // outside a page.
    int exclusiveIndex;
};

// Every button of the toolbox, page by page.
const ButtonRow kButtons[] = {
    {0, 0, "Print", "Send the plot directly to a print device.", "1printPlot()", NO_GROUP, 5},
    {0, 1, "Image Capture", "Instantly save the plot as an image file.\nNote: customize behavior via the Default Settings page.", "1screenShot()", NO_GROUP, 5},
    {0, 2, "Save Data", "Store the plot's data to a text file.", nullptr, PAGE_TOGGLE, 0},
    {0, 3, "Default Settings", "Toggle the Default Settings page opened and closed.", nullptr, PAGE_TOGGLE, 1},
    {0, 4, "Verbose Mode", "ToggleVerbose notification mode on and off.", "1verbose()", VERBOSE_MODE, 5},
    {1, 0, "Border", "Customize the plot's border color.", "1changeOutsideColor()", NO_GROUP, 5},
    {1, 1, "Background", "Customize the plot's background color.", "1changeInsideColor()", NO_GROUP, 5},
    {1, 2, "Gridline", "Customize the gridline color.", "1changeGridColor()", NO_GROUP, 5},
    {1, 3, "Gridline text", "Customize the gridlines' text color.", "1changeAxesMarkersColor()", NO_GROUP, 5},
    {1, 4, "Axes Labels", "Customize the x & y axes label colors.", "1changeAxesColor()", NO_GROUP, 5},
    {1, 5, "Title", "Customize the title color.", "1changeTitleColor()", NO_GROUP, 5},
    {1, 6, "Footnote", "Customize the footnote color.", "1changeFootnoteColor()", NO_GROUP, 5},
    {2, 0, "Title", "Open the title editor panel.\nClicking this is the same as clicking the title itself.", "1on_changeTitle()", NO_GROUP, 5},
    {2, 1, "X-Axis", "Open the X-Axis editor panel.\nClicking this is the same as clicking the x-axis label itself.", "1on_changeXLabel()", NO_GROUP, 5},
    {2, 2, "Y-Axis", "Open the Y-Axis editor panel.\nClicking this is the same as clicking the y-axis label itself.", "1on_changeYLabel()", NO_GROUP, 5},
    {2, 3, "Tick Font Size", "Adjust the font sizes of the x and y gridlines' text.", "1setTickFontSize()", NO_GROUP, 5},
    {2, 4, "Footnote", "Open the footnote editor panel.\nClicking this is the same as clicking the footnote itself.", "1on_changeFootnote()", NO_GROUP, 5},
    {2, 5, "Add Label", "Open the Custom Labels window.\nUse this to add customized text to your plots.", "1showLabeler()", NO_GROUP, 5},
    {2, 6, "Add Arrow", "Immediately add an arrow to the plot.\nMove and/or rotate the arrow by grabbing it with your mouse.\nFurther customize the arrow by right-clicking it.", "1addArrow()", NO_GROUP, 5},
    {3, 0, "Granularity of Vertical Grid", "Set the granularity of the vertical (x-axis) grid.", "1setXTickGranularity()", NO_GROUP, 5},
    {3, 1, "Granularity of Horizontal Grid", "Set the granularity of the horizontal (y-axis) grid.", "1setYTickGranularity()", NO_GROUP, 5},
    {3, 2, "Toggle Grid (On/Off)", "Click to toggle the gridlines on/off.\nNote: more control is provided by the \"grid\" command.\nType \"help grid\" for details.", "1on_togGrid()", TOGGLE_GRID, 5},
    {3, 3, "Set Domain span", "Manually set the domain span.\nNote: more control is provided by the \"spanx\" command.\nType \"help spanx\" for details.", "1promptDomain()", NO_GROUP, 5},
    {3, 4, "Set Range span", "Manually set the range span.\nNote: more control is provided by the \"spany\" command.\nType \"help spany\" for details.", "1promptRange()", NO_GROUP, 5},
    {3, 5, "Log X Scale", "Toggles the x-axis in and out of a logarithmic scale.", "1on_togLogScaleX()", LOG_X, 5},
    {3, 6, "Log Y Scale", "Toggles the y-axis in and out of a logarithmic scale.", "1on_togLogScaleY()", LOG_Y, 5},
    {3, 7, "Unix Time -> MJD", "Converts Unix timestamps to MJD, enabling the MJD -> Date/Time gridline option.\nNote: This will convert your x-axis values to MJD for Date/Time display.\nUnixTime = (MJD - 40587) x 86400\nIf desired, you can manually convert back to Unix time by executing the following\ncommands from the command window:\n  > subx 40587\n  > mulx 86400", "1on_convertFromUnixToMJD()", NO_GROUP, 5},
    {3, 8, "MJD -> Date/Time", "Toggles the x-axis gridline text from MJD to Calendar Date/Time and vice-versa.", "1on_togDateTimeAxis()", MJD_DATETIME, 5},
    {4, 0, "Point Size: Increase", "Click to increase the data point size radius by 1.\nNote: Use the \"pntrad\" command for more control.\nType \"help pntrad\" for details.", "1increasePntRadius()", NO_GROUP, 5},
    {4, 1, "Point Size: Decrease", "Click to decrease the data point size radius by 1.\nNote: Use the \"pntrad\" command for more control.\nType \"help pntrad\" for details.", "1decreasePntRadius()", NO_GROUP, 5},
    {4, 2, "Line Width: Increase", "Click to increase the line width size by 1.\nNote: Use the \"linewidth\" command for more control.\nType \"help linewidth\" for details.", "1increaseLineWidth()", NO_GROUP, 5},
    {4, 3, "Line Width: Decrease", "Click to decrease the line width size by 1.\nNote: Use the \"linewidth\" command for more control.\nType \"help linewidth\" for details.", "1decreaseLineWidth()", NO_GROUP, 5},
    {4, 4, "Curve Line", "Toggles the curves' lines on/off.\nNote: Use the \"line\" command for more control.\nType \"help line\" for details.", "1on_togLine()", CURVE_LINE, 5},
    {4, 5, "Reduced Line Intensity", "Click this to reduce the color intensity of\nthe line connecting the points within each curve.", "1on_togLineIntensity()", REDUCED_INTENSITY, 5},
    {4, 6, "Data Points", "Toggles the curves' points on/off.\nNote: Use the \"pnts\" command for more control.\nType \"help pnts\" for details.", "1on_togPnts()", DATA_POINTS, 5},
    {4, 7, "Bar Plot", "Toggles the display of the data from\nscatter or line plot to Bar plot.", "1on_togBar()", BAR_PLOT, 5},
    {5, 0, "Marker: Add Vertical", "Click to add a new vertical marker to the plot.\nNote: Use the \"marker\" command for more control.\nType \"help marker\" for details.", "1addVMarker()", NO_GROUP, 5},
    {5, 1, "Marker: Add Horizontal", "Click to add a new horizontal marker to the plot.\nNote: Use the \"hmarker\" command for more control.\nType \"help hmarker\" for details.", "1addHMarker()", NO_GROUP, 5},
    {5, 2, "Marker: Add Delta", "Click to add a new delta-marker to the plot.\nNote: Use the \"dmarker\" command for more control.\nType \"help dmarker\" for details.", "1addMarkerDiff()", NO_GROUP, 5},
    {5, 3, "Marker: Remove", "Click to remove a marker from the plot.\nNote: Use the \"remove\" command for more control.\nType \"help remove\" for details.", "1removeMarkers()", NO_GROUP, 5},
    {5, 4, "Pointer: x,y", "Enable mouse-tracking mode, displaying\nthe mouse's current (x,y) position.", "1toggleMouseXY()", POINTER_MODE, 2},
    {5, 5, "Pointer: date,y", "Enable mouse-tracking mode, displaying\nthe mouse's current (date,y) position.", "1toggleMouseDateY()", POINTER_MODE, 3},
    {5, 6, "Pointer: both", "Enable mouse-tracking mode, displaying\nthe mouse's current (x,y) and (date,y) position.", "1toggleMouseDateXY()", POINTER_MODE, 4},
    {6, 0, "+ - * /", "Open the Arithmetic Command Builder window.\nThis window assists in creating commands for\nperforming arithmetic operations on your curves.", "1arithDiag()", NO_GROUP, 5},
    {6, 1, "Expressions", "Open the Expressions window.\nThis window allows entry of expression commands.\nNote: the same commands can be entered directly\ninto the Command Window using the \"expr\" command.", "1expression()", NO_GROUP, 5},
    {6, 2, "log10(y)", "Perform a log10(y) operation on all data in the plot.", "1logData()", NO_GROUP, 5},
    {6, 3, "10^y", "Perform a 10^y operation on all data in the plot.", "1linData()", NO_GROUP, 5},
    {6, 4, "δθ/δτ", "Perform numerical differentiation on all data in the plot.\nNote: Identical to issuing the command \"diff\".\nType \"help diff\" for details.", "1differentiate()", NO_GROUP, 5},
    {6, 5, "Σyδθ", "Perform numerical integration on all data in the plot.", "1integrate()", NO_GROUP, 5},
    {6, 6, "Σy", "Perform a cumulative summation on all data in the plot.", "1cumulativeSum()", NO_GROUP, 5},
    {6, 7, "Remove Mean", "Remove the mean value of each curve from itself.\nNote: Identical to issuing the \"mean\" command.", "1removeMean()", NO_GROUP, 5},
    {6, 8, "Normalize", "Normalize the scale of each curve to fit within -1 and 1.\nNote: Same as using the command \"norm -1 1\".", "1normalize()", NO_GROUP, 5},
    {6, 9, "nth-Difference", "Perform an n-difference operator on the data.\nNote: for more control, use the \"diff<n>\" command.\nType \"help diff\" for details.", "1ndiff()", NO_GROUP, 5},
    {6, 10, "Unwrap", "Unwrap phase rolloevers in curve data.\nNote: for more control, use the \"unwrap\" command.\nType \"help unwrap\" for details.", "1unwrap()", NO_GROUP, 5},
    {6, 11, "Sort", "Sorts the data.\nEquivalent to the \"sort\" command.", "1sort()", NO_GROUP, 5},
    {6, 12, "Rotate", "Rotate a curve left or right by a given number of points.\nNote: Equivalent commands are \"rotl\" and \"rotr\".", "1rotateCurves()", NO_GROUP, 5},
    {6, 13, "Insert a point", "Manually insert a point into a curve.", "1on_addPoint()", NO_GROUP, 5},
    {6, 14, "Remove curve(s)", "Remove one or more curves from the plot.\nNote: Use the \"remove\" command for more control.\nType \"help remove\" for details.", "1removeCurves()", NO_GROUP, 5},
    {7, 0, "Detrend: Linear", "Detrends all curves using a linear fit.\nNote: Equivalent command \"poly1 detrend\".", "1detrendLin()", NO_GROUP, 5},
    {7, 1, "Detrend: Quadratic", "Detrends all curves using a quadratic fit.\nNote: Equivalent command \"poly2 detrend\".", "1detrendQuad()", NO_GROUP, 5},
    {7, 2, "Detrend: Cubic", "Detrends all curves using a cubic fit.\nNote: Equivalent command \"poly3 detrend\".", "1detrendCubic()", NO_GROUP, 5},
    {7, 3, "Detrend: Poly", "Detrends all curves using a polynomial fit of order n.\nNote: Equivalent command \"poly<n> detrend\",\nwhere <n> is replaced by the order of interest.", "1detrendPoly()", NO_GROUP, 5},
    {7, 4, "Model: Linear", "Models each curve using a linear fit.\nThe model may then be added as a new plot, replace the existing plot,\nor simply displayed as a model equation.\nNote: Equivalent command \"poly1 overlay\", \"poly1 replace\", or \"poly1 model\".", "1modelLin()", NO_GROUP, 5},
    {7, 5, "Model: Quadratic", "Models each curve using a quadratic fit.\nThe model may then be added as a new plot, replace the existing plot,\nor simply displayed as a model equation.\nNote: Equivalent command \"poly2 overlay\", \"poly2 replace\", or \"poly2 model\".", "1modelQuad()", NO_GROUP, 5},
    {7, 6, "Model: Cubic", "Models each curve using a cubic fit.\nThe model may then be added as a new plot, replace the existing plot,\nor simply displayed as a model equation.\nNote: Equivalent command \"poly3 overlay\", \"poly3 replace\", or \"poly3 model\".", "1modelCubic()", NO_GROUP, 5},
    {7, 7, "Model: Poly", "Models each curve using a polynomial fit of order n.\nThe model may then be added as a new plot, replace the existing plot,\nor simply displayed as a model equation.\nNote: Equivalent command \"poly<n> overlay\", \"poly<n> replace\", or \"poly<n> model\",\nwhere <n> is replaced by the order of interest.", "1modelPoly()", NO_GROUP, 5},
    {8, 0, "Power Spectral Density (PSD)", "Open the FFT Configuration window to compute\nthe Fast-Fourier Transform of each curve in the plot.\nResults are displayed in a Power Spectral Density (PSD) representation.", "1plotpsd()", NO_GROUP, 5},
    {8, 1, "iFFT", "Computes the Inverse Fast-Fourier Transform of the data in the plot.\nNOTE: This function assumes that the real and imaginary\ncomponents are given as the domain and range values, respectively.", "1plotifft()", NO_GROUP, 5},
    {8, 2, "Autocorrelation (ACF)", "Computes the Autocorrelation Function of each curve in the plot.\nResults are displayed in a new plotter.", "1plotacf()", NO_GROUP, 5},
    {8, 3, "Cross-correlation (XCF)", "Computes the Cross-correlation Function between two curves in the plot.\nResults are displayed in a new plotter.", "1plotxcf()", NO_GROUP, 5},
    {8, 4, "Convolution (CONV)", "Computes the Convolution between two curves in the plot.\nResults are displayed in a new plotter.", "1plotconv()", NO_GROUP, 5},
    {8, 5, "Histogram", "Geneates a Histogram for each curve in the plot.\nResults are display in a new plotter.", "1plothist()", NO_GROUP, 5},
    {9, 0, "Average Data", "Average Data: the data in each curve is grouped into bins of n points.\nEach bin is then replaced by the bin's average.", "1avgData()", NO_GROUP, 5},
    {9, 1, "Average Data Span", "Average Data Span: the data in each curve is grouped into bins encompassing a given data span.\nThe data within each span is then replaced by the span's average.", "1avgDataSpan()", NO_GROUP, 5},
    {9, 2, "Smooth Data", "Open the Filter Design window, defaulting the window's\nconfiguration to the Smooth filter type.", "1smooth_fir()", NO_GROUP, 5},
    {9, 3, "IIR", "Open the Filter Design window, defaulting the window's\nconfiguration to the IIR filter type.", "1butterworth()", NO_GROUP, 5},
    {9, 4, "FIR", "Open the Filter Design window, defaulting the window's\nconfiguration to the FIR filter type.", "1fir()", NO_GROUP, 5},
    {10, 0, "Allan Deviations", "Open the Allan Deviation window to compute\nADEV statistics on the curves in the plot.", "1plotAdev()", NO_GROUP, 5},
    {10, 1, "Oscillation Power", "Open the FFT Configuration window to compute\nthe Fast-Fourier Transform of each curve in the plot.\nResults are displayed in a Oscillation Power representation.", "1plotoscpwr()", NO_GROUP, 5},
    {10, 2, "Phase Noise Power", "Open the FFT Configuration window to compute\nthe Fast-Fourier Transform of each curve in the plot.\nResults are displayed in a Phase Noise Power representation.", "1plotphasenoise()", NO_GROUP, 5},
    {10, 3, "Noise Generator", "Open the Noise Generator window to\ncreate statiscally accurate sets of noise data.", "1buildNoise()", NO_GROUP, 5},
    {10, 4, "Time-Interval → Frac. Frequency", "Convert time-interval data to fractional-frequency.", "1timeintToFracfreq()", NO_GROUP, 5},
    {10, 5, "Frac. Frequency → Time-Interval", "Convert fractional-frequency data to time-interval.", "1fracFreqToTimeInt()", NO_GROUP, 5},
};

// Titles and button counts in toolbox order; the counts add up to 5+7+7+9+8+7+15+8+6+5+6 = 83,
// which must equal the number of kButtons rows, as the first test checks at its end.
const struct {
    const char* title;
    int buttons;
} kPages[] = {
    {"System", 5},           {"Plot Colors", 7},   {"Plot Annotations", 7}, {"Grid Adjustments", 9},
    {"Plot Style", 8},       {"Markers and Pointers", 7}, {"Basic Functions", 15}, {"Curve Fitting", 8},
    {"Signal Processing", 6}, {"Filters", 5},       {"Precision Timing", 6},
};

// Checks the category descriptions alone, without building a window: every page's title, count and
// icon, then every button's texts, slot, toggle kind and exclusive index against kButtons.
TEST(ToolboxCategories, PagesAndEveryButtonAsDescribed)
{
    const auto categories = makeToolboxCategories();
    // The description must yield exactly one category per kPages entry, so the indexing by p and
    // by b.page below stays in range.
    ASSERT_EQ(categories.size(), std::size(kPages));
    for (std::size_t p = 0; p < categories.size(); ++p) {
        EXPECT_EQ(categories[p]->title(), QString::fromUtf8(kPages[p].title));
        EXPECT_EQ(categories[p]->buttonCount(), kPages[p].buttons) << kPages[p].title;
        EXPECT_FALSE(categories[p]->icon().isNull()) << kPages[p].title;
    }
    // Counts the rows walked, so the final check ties the length of kButtons to the per-page
    // counts and catches a missing or extra row.
    int rows = 0;
    for (const ButtonRow& b : kButtons) {
        SCOPED_TRACE(QStringLiteral("page %1 button %2").arg(b.page).arg(b.index).toStdString());
        // Page numbers in the table are ints; they are cast to index the categories container.
        const CategoryInterface& c = *categories[std::size_t(b.page)];
        EXPECT_EQ(c.label(b.index), QString::fromUtf8(b.label));
        EXPECT_EQ(c.tooltip(b.index), QString::fromUtf8(b.tooltip));
        // Slots are compared by content with EXPECT_STREQ, while a nullptr row requires the
        // category to return a null pointer, not an empty string.
        const char* slot = c.slotName(b.index);
        if (b.slot)
            EXPECT_STREQ(slot, b.slot);
        else
            EXPECT_EQ(slot, nullptr);
        // toggleKind pairs the group with a checkable flag; the expected flag is group !=
        // NO_GROUP, so the table cannot describe a checkable button without a group.
        EXPECT_EQ(c.toggleKind(b.index), std::make_pair(b.group, b.group != NO_GROUP));
        EXPECT_EQ(c.exclusiveIndex(b.index), b.exclusiveIndex);
        ++rows;
    }
    // Sum of the declared page sizes, compared with the rows actually walked.
    int total = 0;
    for (const auto& p : kPages)
        total += p.buttons;
    EXPECT_EQ(rows, total);
}

// Every accessor must answer empty for an index before the page, just past its last button and far
// past it, instead of reading another page's entries.
TEST(ToolboxCategories, IndicesOutsideAPageAreEmpty)
{
    const auto categories = makeToolboxCategories();
    for (const auto& c : categories)
        for (int index : {-1, c->buttonCount(), 100}) {
            EXPECT_TRUE(c->label(index).isEmpty());
            EXPECT_TRUE(c->tooltip(index).isEmpty());
            EXPECT_EQ(c->slotName(index), nullptr);
            EXPECT_EQ(c->toggleKind(index), std::make_pair(NO_GROUP, false));
            // An out-of-range index reports the same exclusive index, 5, as a plain button.
            EXPECT_EQ(c->exclusiveIndex(index), 5);
        }
}

// Click ids are global: each category takes an offset and maps an id to a button by subtracting
// it, so ids from different windows must not collide.
TEST(ToolboxCategories, AnIdNamesTheButtonAfterTheOffset)
{
    // constructedCount counts CategoryInterface constructions across the process; reading it
    // before and after measures what this call builds.
    const int before = CategoryInterface::constructedCount();
    const auto categories = makeToolboxCategories();
    const int n = CategoryInterface::constructedCount();
    // One construction per page, eleven in all.
    EXPECT_EQ(n, before + 11);
    CategoryInterface& plotStyle = *categories[4];
    // The test expects page 4's offset to equal the count after all eleven were built, and every
    // id below is taken relative to that n.
    EXPECT_EQ(plotStyle.idOffset(), n);
    std::vector<std::optional<std::string>> emitted;
    // Records every emission, with nullopt standing for a null slot, so that ids that name no
    // button still show up as entries.
    QObject::connect(&plotStyle, &CategoryInterface::signal, [&](const char* slot) {
        emitted.push_back(slot ? std::optional<std::string>(slot) : std::nullopt);
    });
    // n + 7 minus the offset is index 7 on page 4, "Bar Plot", whose slot is "1on_togBar()".
    plotStyle.setCurrentCategory(n + 7);  // "Bar Plot"
    // 0 lies below the offset, so no button is named.
    plotStyle.setCurrentCategory(0);      // below the offset: no slot
    // Page 4 holds 8 buttons (0..7), so n + 8 is one past the last.
    plotStyle.setCurrentCategory(n + 8);  // past the last button
    // A later window's categories leave these ids alone.
    const auto later = makeToolboxCategories();
    // After the later set exists the same id still reaches "Bar Plot".
    plotStyle.setCurrentCategory(n + 7);
    // Four emissions: the two ids that name no button still emit, with a null slot, rather than
    // staying silent.
    const std::vector<std::optional<std::string>> expected = {"1on_togBar()", std::nullopt, std::nullopt,
                                                              "1on_togBar()"};
    EXPECT_EQ(emitted, expected);
}

// ------------------------------------------------------------ in the main window

class Toolbox : public ::testing::Test {
protected:
    // Each window test starts from an empty settings store with the quick start off, so no stored
    // record or first-run page changes what the toolbox shows.
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        // The verbose flag is process-wide and some tests flip it, so it is saved here and
        // restored in TearDown.
        m_verbose = kro::isVerbose();
        m_window = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
    }
    void TearDown() override
    {
        // The window goes first, so nothing it does on destruction runs after the verbose flag is
        // put back.
        m_window.reset();
        kro::setVerbose(m_verbose);
    }
    // The toolbox button with that text on a page.
    QAbstractButton* button(int page, const QString& text) const
    {
        // Each toolbox page is a QScrollArea whose inner widget holds the buttons; a page that is
        // not a scroll area yields nullptr, as does a text no button carries.
        auto* area = qobject_cast<QScrollArea*>(m_window->toolbox()->widget(page));
        if (!area)
            return nullptr;
        // The first button whose text matches wins, so labels must be unique within a page for the
        // lookup to be exact.
        for (auto* b : area->widget()->findChildren<QAbstractButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // Index of the central stack: the tests expect 0 for the plot, 1 after "Default Settings" and
    // 2 after "Save Data".
    int shownPage() const { return m_window->centralStack()->currentIndex(); }
    void expectTitlesWhole();
    // Whether the toolbar shows its snap-to button.
    bool snapToShown() const
    {
        for (QAction* a : m_window->toolbar()->actions())
            if (m_window->toolbar()->widgetForAction(a) == m_window->snapToButton())
                return a->isVisible();
        // No action carrying the button counts as not shown.
        return false;
    }

    // Rebuilt in SetUp for each test; the title test replaces it several times.
    std::unique_ptr<KROGui> m_window;
    bool m_verbose = false;
};

// Every slot a button names must be a method on Plotter, except the three the main window handles
// itself; a missing one would be dispatched to nothing.
TEST_F(Toolbox, EveryPlotSlotAButtonNamesExistsOnThePlot)
{
    Plotter* plot = m_window->activePlotter();
    ASSERT_NE(plot, nullptr);
    const QStringList ownSlots = {QStringLiteral("1printPlot()"), QStringLiteral("1screenShot()"),
                                  QStringLiteral("1verbose()")};
    QStringList missing;
    for (const ButtonRow& b : kButtons) {
        // Page toggles have no slot, and the window's own three are not looked up on the plot.
        if (!b.slot || ownSlots.contains(QString::fromLatin1(b.slot)))
            continue;
        // Skipping the '1' prefix leaves the bare signature, normalized the way the meta-object
        // stores it.
        const QByteArray signature = QMetaObject::normalizedSignature(b.slot + 1);
        // A negative index means Plotter's meta-object lacks that method; all misses are collected
        // so one failure lists every one.
        if (plot->metaObject()->indexOfMethod(signature.constData()) < 0)
            missing << QString::fromLatin1(signature);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
}

TEST_F(Toolbox, PagesHoldTheCategoriesButtons)
{
    QToolBox* box = m_window->toolbox();
    ASSERT_EQ(box->count(), int(std::size(kPages)));
    // The dock holding the toolbox is shown in a new window.
    EXPECT_FALSE(m_window->toolsetsDock()->isHidden());
    for (int p = 0; p < box->count(); ++p)
        EXPECT_EQ(box->itemText(p), QString::fromUtf8(kPages[p].title));
    for (const ButtonRow& b : kButtons) {
        QAbstractButton* shown = button(b.page, QString::fromUtf8(b.label));
        ASSERT_NE(shown, nullptr) << b.label;
        EXPECT_EQ(shown->toolTip(), QString::fromUtf8(b.tooltip)) << b.label;
        // The window makes exactly the grouped buttons checkable.
        EXPECT_EQ(shown->isCheckable(), b.group != NO_GROUP) << b.label;
    }
    // "MJD -> Date/Time" waits for a plot with MJD values.
    EXPECT_TRUE(button(3, QStringLiteral("MJD -> Date/Time"))->isHidden());
}

// A page gets its buttons at the latest when the user raises it, and then
// shows the plot's toggles as they stand (the grid is on in a new plot; the
// plot holds no MJD values, so "MJD -> Date/Time" stays hidden).
TEST_F(Toolbox, ARaisedPageShowsItsButtonsWithThePlotsState)
{
    // The box as the user meets it, not through toolbox(), which fills
    // every page for inspection.
    auto* box = m_window->findChild<QToolBox*>();
    // Without show() no button reports isVisible, so the counts below would be 0.
    ASSERT_NE(box, nullptr);
    m_window->show();
    // Collects the visible buttons of one page; a scroll area whose inner widget is still missing
    // (a page not yet built) gives an empty list.
    const auto shownButtons = [&](int page) {
        std::vector<QAbstractButton*> shown;
        // The null check on area->widget() is what lets a page that has not been filled yet read
        // as empty rather than crash.
        if (auto* area = qobject_cast<QScrollArea*>(box->widget(page)); area && area->widget())
            for (auto* b : area->widget()->findChildren<QAbstractButton*>())
                if (b->isVisible())
                    shown.push_back(b);
        return shown;
    };
    // Pages 3 and 5 are raised in turn; each must then show all its rows except "MJD ->
    // Date/Time", i.e. 9 - 1 = 8 on page 3 and 7 on page 5.
    for (const int page : {3, 5}) {
        SCOPED_TRACE(page);
        box->setCurrentIndex(page);
        std::size_t rows = 0;
        for (const ButtonRow& b : kButtons)
            rows += b.page == page && std::strcmp(b.label, "MJD -> Date/Time") != 0;
        EXPECT_EQ(shownButtons(page).size(), rows);
    }
    // Page 3 is raised again so the grid button is read as the user would see it.
    box->setCurrentIndex(3);
    QAbstractButton* grid = button(3, QStringLiteral("Toggle Grid (On/Off)"));
    ASSERT_NE(grid, nullptr);
    // A new plot starts with the grid on, so its toggle starts checked.
    EXPECT_TRUE(grid->isChecked());
    EXPECT_TRUE(button(3, QStringLiteral("MJD -> Date/Time"))->isHidden());
    // Clicking a button of a page raised late works as on any other page.
    grid->click();
    // After one click the grid bit tested here is clear on the plot.
    EXPECT_FALSE(((m_window->activePlotter()->gridLines() & 2) != 0));
}

// The two page toggles on "System" switch the central stack between pages and uncheck each other.
TEST_F(Toolbox, PageTogglesShowTheirPagesExclusively)
{
    QAbstractButton* save = button(0, QStringLiteral("Save Data"));
    QAbstractButton* settings = button(0, QStringLiteral("Default Settings"));
    ASSERT_TRUE(save && settings);
    // "Default Settings" shows page 1, "Save Data" then shows page 2 and unchecks "Default
    // Settings"; a second click on "Save Data" returns to the plot page.
    settings->click();
    EXPECT_EQ(shownPage(), 1);
    save->click();
    EXPECT_FALSE(settings->isChecked());
    EXPECT_EQ(shownPage(), 2);
    save->click();
    EXPECT_EQ(shownPage(), 0);

    // With "Default Settings" toggled last, a plain button shows its page
    // again and reloads the stored record before its slot runs.
    settings->click();
    // The diameter before the click, to see that the slot still ran.
    Plotter* plot = m_window->activePlotter();
    const int diameter = plot->pointDiameter();
    // The plot page is forced to the front so that the assertion at shownPage() can only pass if
    // the click brought page 1 back.
    m_window->centralStack()->setCurrentIndex(0);
    // Written after the settings page was opened, so only a reload before the slot runs can bring
    // this path into its stored record.
    writeSetting(QStringLiteral("workspacepath"), QStringLiteral("/tmp/kro-elsewhere"));
    button(4, QStringLiteral("Point Size: Increase"))->click();
    EXPECT_EQ(shownPage(), 1);
    EXPECT_EQ(m_window->settingsPage()->m_stored.workspacepath, QStringLiteral("/tmp/kro-elsewhere"));
    // The slot runs after the page switch and the reload.
    EXPECT_GT(plot->pointDiameter(), diameter);

    // Once another group's button was toggled, plain clicks leave the pages.
    button(3, QStringLiteral("Log X Scale"))->click();
    EXPECT_TRUE(plot->switches().logX);
    // Same reset as above, so the assertion shows that this click left page 0 in front.
    m_window->centralStack()->setCurrentIndex(0);
    button(4, QStringLiteral("Point Size: Increase"))->click();
    EXPECT_EQ(shownPage(), 0);
}

// The three pointer modes share POINTER_MODE, so one checked mode unchecks the others, and the
// snap-to button is shown exactly while a mode is on.
TEST_F(Toolbox, PointerModesAreExclusiveAndBringTheSnapButton)
{
    QAbstractButton* xy = button(5, QStringLiteral("Pointer: x,y"));
    QAbstractButton* dateY = button(5, QStringLiteral("Pointer: date,y"));
    QAbstractButton* both = button(5, QStringLiteral("Pointer: both"));
    xy->click();
    EXPECT_TRUE(xy->isChecked());
    EXPECT_TRUE(snapToShown());
    dateY->click();
    EXPECT_TRUE(dateY->isChecked());
    EXPECT_FALSE(xy->isChecked());
    EXPECT_FALSE(both->isChecked());
    EXPECT_TRUE(snapToShown());
    // Clicking the checked mode again turns every mode off and hides the snap-to button.
    dateY->click();
    EXPECT_FALSE(dateY->isChecked());
    EXPECT_FALSE(snapToShown());
}

// Each click flips the global verbose flag and the button's check state together.
TEST_F(Toolbox, VerboseModeInvertsTheFlagOnEveryClick)
{
    kro::setVerbose(false);
    QAbstractButton* verbose = button(0, QStringLiteral("Verbose Mode"));
    // Starting from false, three clicks give true, false, true.
    for (bool expected : {true, false, true}) {
        verbose->click();
        EXPECT_EQ(kro::isVerbose(), expected);
        EXPECT_EQ(verbose->isChecked(), expected);
    }
    // Turning it off brings the console page to the front.
    m_window->console()->command(QStringLiteral("debug on"), false);
    m_window->consoleTabs()->setCurrentIndex(1);
    verbose->click();
    EXPECT_FALSE(kro::isVerbose());
    EXPECT_EQ(m_window->consoleTabs()->currentIndex(), 0);
    // The setting is not written.
    EXPECT_FALSE(readSettingBool(QStringLiteral("verbose"), false));
}

// emitfuntion dispatches a slot name to the plot; an unknown name and a null pointer must neither
// write to the console nor switch the central page.
TEST_F(Toolbox, ASlotThePlotLacksChangesNothing)
{
    const QString before = m_window->console()->toPlainText();
    m_window->emitfuntion("1noSuchOperation()");
    m_window->emitfuntion(nullptr);
    EXPECT_EQ(m_window->console()->toPlainText(), before);
    EXPECT_EQ(shownPage(), 0);
}

TEST_F(Toolbox, AnnotationButtonsPlaceArrowsAndLabelsThatTheCaptureShows)
{
    // A large window gives the plot more than 400 pixels of width, room for a label and an arrow.
    m_window->resize(1600, 1000);
    m_window->show();
    QApplication::processEvents();
    Plotter* p = m_window->activePlotter();
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->width(), 400);
    button(2, QStringLiteral("Add Arrow"))->click();
    // "Add Arrow" creates the arrow table with one arrow but does not open it.
    ASSERT_NE(p->arrowTable(), nullptr);
    ASSERT_EQ(p->arrowTable()->m_arrows.size(), 1u);
    EXPECT_FALSE(p->arrowTable()->isVisible());
    // "Add Label" opens the labeler, which creates the first custom label fetched below.
    button(2, QStringLiteral("Add Label"))->click();
    ASSERT_NE(p->labeler(), nullptr);
    EXPECT_TRUE(p->labeler()->isVisible());

    // A label written in its designer: Greek, sub- and superscript, bold,
    // colour and the characters markup treats specially.
    p->labeler()->xBox(0)->setValue(p->marginLeft() + 10);
    p->labeler()->yBox(0)->setValue(p->marginTop() + 10);
    ActionLabel* label = p->customLabel(0);
    LabelDesigner* d = label->designer();
    // Rich text with subscript, superscript, bold, colour and the &, < entities, so a capture that
    // renders markup differently from the screen would show.
    d->editor()->setHtml("U<sub>i</sub> = 3 &alpha;<sup>2</sup> <b>bold</b> &amp; &lt; "
                         "<span style=\"color:#c00000\">red</span>");
    // on_done is reached through the meta-object by name; it applies the designer's text to the
    // label.
    QMetaObject::invokeMethod(d, "on_done");
    QApplication::processEvents();
    // A width over 20 pixels shows the text was laid out on the label.
    ASSERT_GT(label->width(), 20);

    // The capture shows the label exactly as the screen does, and the arrow.
    QWidget* quad = m_window->plotterCtrl()->currentQuad();
    // Both images are converted to RGB32 so their pixels compare one to one.
    const QImage capture = m_window->grabPlotPixmap(false).toImage().convertToFormat(QImage::Format_RGB32);
    // The label's rectangle in the quad's coordinates, which the comparison takes to be the
    // capture's coordinates.
    const QRect where(label->mapTo(quad, QPoint(0, 0)), label->size());
    // The label must lie wholly inside the plot, otherwise part of it would be missing from the
    // capture.
    ASSERT_TRUE(QRect(QPoint(0, 0), p->size()).contains(label->geometry()));
    EXPECT_EQ(capture.copy(where), label->grab().toImage().convertToFormat(QImage::Format_RGB32));
    const ArrowWidget* arrow = p->arrowTable()->m_arrows[0];
    // The midpoint of the arrow's two end points, mapped into the quad.
    const QPoint middle = arrow->mapTo(quad, (arrow->m_p1 + arrow->m_p2) / 2);
    int ink = 0;
    // 21 pixels, from x - 10 to x + 10 inclusive, all of them must be the arrow's colour
    // (10,10,10) in the capture.
    for (int x = middle.x() - 10; x <= middle.x() + 10; ++x)
        ink += capture.pixelColor(x, middle.y()) == QColor(10, 10, 10);
    EXPECT_EQ(ink, 21);
}

} // namespace

namespace {

// The pixels of a picture dark enough to be text, as a mask.
QImage darkMask(const QImage& img, int width)
{
    // One bit per column up to width; columns past the image's own width stay 0, so masks of the
    // same width compare even when the images differ in width.
    QImage mask(width, img.height(), QImage::Format_Mono);
    // A Format_Mono image starts uninitialized, so it is cleared before any bit is set.
    mask.fill(0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < width && x < img.width(); ++x)
            if (QColor(img.pixel(x, y)).lightness() < 100)
                mask.setPixel(x, y, 1);
    return mask;
}

} // namespace

// The toolbox of the window at the default size shows every category
// title whole.
void Toolbox::expectTitlesWhole()
{
    // The default window size; the dock's width is later held to half of it.
    m_window->resize(1280, 800);
    ASSERT_TRUE(kro::test::waitLaidOut(*m_window));
    // A floating dock is not laid out beside the plot, so the check below would say nothing about
    // the docked layout.
    ASSERT_FALSE(m_window->toolsetsDock()->isFloating());
    const QList<QAbstractButton*> titles =
        m_window->toolbox()->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton"));
    ASSERT_EQ(titles.size(), m_window->toolbox()->count());
    // Setting KRO_PICTURES to a folder saves a screenshot of the window there for inspection.
    const QString out = qEnvironmentVariable("KRO_PICTURES");
    if (!out.isEmpty())
        m_window->grab().save(out + "/toolbox-window.png");
    for (QAbstractButton* title : titles) {
        SCOPED_TRACE(title->text().toStdString());
        // Every title in turn is the current (bold) one and one of the others.
        for (bool current : {true, false}) {
            const int index = titles.indexOf(title);
            // For the non-current pass the next page, wrapping to 0 after the last, is made
            // current instead.
            m_window->toolbox()->setCurrentIndex(current ? index : (index + 1) % titles.size());
            QApplication::processEvents();
            // The title is grabbed at its shown size, then at a 2000-pixel width where no text can
            // be cut, and its geometry is restored.
            const QRect shown = title->geometry();
            const QImage asShown = title->grab().toImage();
            title->setGeometry(QRect(shown.topLeft(), QSize(2000, shown.height())));
            const QImage wide = title->grab().toImage();
            title->setGeometry(shown);
            // Away from the right edge, where the button draws its frame.
            const int edge = shown.width() - 6;
            // The same dark pixels at the shown size and at 2000 wide mean the shown button clips
            // none of the text.
            EXPECT_TRUE(darkMask(asShown, edge) == darkMask(wide, edge)) << "a cut title";
            // Columns from edge to 2000 - 6 of the wide grab must hold no dark pixels; e.g. a
            // 200-pixel title gives edge 194 and checks 1800 columns. Text there would mean the
            // title is wider than its button.
            const QImage beyond = darkMask(wide.copy(edge, 0, 2000 - 6 - edge, wide.height()), 2000 - 6 - edge);
            QImage none(beyond.size(), QImage::Format_Mono);
            none.fill(0);
            EXPECT_TRUE(beyond == none) << "the whole title runs past the button";
        }
    }
    // The toolbox dock takes at most half the window's width, 640 pixels.
    EXPECT_LE(m_window->toolsetsDock()->width(), 1280 / 2);
}

// In the window of the default size the docked toolbox shows every category
// title whole: each title button, painted as it is, shows the same text
// pixels as painted far wider, where nothing can be cut. So at a first start
// and at a start after a window that ended before its first pass (a script
// that quits at once), whose layout the start takes up.
TEST_F(Toolbox, TheDockedToolboxShowsEveryCategoryTitleWhole)
{
    // Two starts: one with no stored dock layout, one after a window that was built and destroyed
    // without an event loop pass.
    for (const bool afterAQuickEnd : {false, true}) {
        SCOPED_TRACE(afterAQuickEnd ? "after a window that ended before its first pass" : "at a first start");
        // The window is destroyed first, then the dock layout file removed, so each pass starts
        // with no stored layout.
        m_window.reset();
        QFile::remove(KROGui::dockFilePath());
        if (afterAQuickEnd) {
            // This window is built and destroyed at the end of the block before any event loop
            // pass, like a script that quits at once.
            const KROGui quick(QStringList{QStringLiteral("kro")});
        }
        m_window = std::make_unique<KROGui>(QStringList{QStringLiteral("kro")});
        // The next window starts with whatever layout the quick one left and must still show every
        // title whole.
        expectTitlesWhole();
    }
}
