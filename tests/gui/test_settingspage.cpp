// The default-settings page: its rows, what they show, what they save, and
// the settings taking effect in the main window and in the program.
#include "command/commandedit.h"
#include "core/messages.h"
#include "core/appfolders.h"
#include "core/settings.h"
#include "gui/krogui.h"
#include "gui/krosettingsgui.h"
#include "platform/labeledwidget.h"
#include "plot/actionlabel.h"
#include "plot/plotter.h"
#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/layouts.h"
#include "support/program.h"
#include "support/prompts.h"
#include "support/qtprinters.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QScrollBar>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using P = KROSettingsParam;

// Fixture for tests of the page alone: each test starts from an empty settings store, and the page
// is given a bare QWidget in place of the main window, so the page's "Current Value" buttons read
// what this widget holds.
class SettingsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before every test so no value saved by an earlier test reaches the page; a page
        // made after this shows the store's defaults.
        kro::test::clearSettingsStore();
        // 900 x 700 is inside the 2560 x 1440 bound, so only CurrentAndStoredValues, which resizes
        // the window past it, sees the size brought down.
        m_mainWindow.resize(900, 700);
    }
    // Each call makes a new page with no parent, tied to m_mainWindow; a page made after saves
    // shows what the store then holds, which is how EveryRowSavesItsValueAndAFreshPageShowsIt
    // checks the saves.
    std::unique_ptr<KROSettingsGUI> makePage() { return std::make_unique<KROSettingsGUI>(nullptr, &m_mainWindow); }
    static QString stored(const QString& key)
    {
        // The settings are closed before a new store object is opened, so the value read is the
        // one saved, not one a still-open store kept; the store object is a temporary and goes at
        // the end of the statement.
        closeSettings();
        return kro::platform::openProgramSettings()->value(key).toString();
    }
    // The file the store writes, used to put a folder or a file-size limit in its way.
    static QString configFile() { return kro::platform::openProgramSettings()->fileName(); }

    QWidget m_mainWindow;
};

// Checks each group box, its title and its rows in the order the table gives, and that every row
// has its caption, its three buttons and an unchecked indicator.
TEST_F(SettingsPage, GroupsAndRowsInTheirOrder)
{
    // Seven groups; the row counts 7, 5, 2, 6, 10, 4 and 2 add up to 36, the same count
    // RowsKeepTheirHeightAndShowTheirCaptionsWhole expects.
    const struct {
        const char* title;
        std::vector<std::pair<P, const char*>> rows;
    } groups[] = {
        {"System Settings",
         {{P::WORKSPACEPATH, "Workspace Path"}, {P::SCRIPTSPATH, "KroScript Path"}, {P::SIZE, "Program Size"},
          {P::DATAFILEVIEWER, "Data file editor"}, {P::HISTORY, "Command history"}, {P::VERBOSE, "Verbose mode"},
          {P::QUICKSTART, "Quickstart Guide"}}},
        {"Image Settings",
         {{P::IMGPATH, "Images Path"}, {P::IMGTYPE, "Type"}, {P::IMGBORDER, "Border Color"}, {P::IMGQUAL, "Quality"},
          {P::IMGTIMESTAMP, "Timestamp"}}},
        {"Data Save Settings", {{P::OPATH, "Data Path"}, {P::OFS, "Field Separator"}}},
        {"Plotter Motif",
         {{P::BORDERCOLOR, "Border Color"}, {P::BACKGROUNDCOLOR, "Background Color"},
          {P::BACKGROUNDIMAGE, "Background Image"}, {P::BACKGROUNDIMAGESTYLE, "Backgnd Image Style"},
          {P::GRIDLINECOLOR, "Gridline Color"}, {P::PNTRAD, "Point Radius"}}},
        {"Labels and Font Sizes",
         {{P::TITLE, "Title"}, {P::USESHORTTITLES, "Use Short Titles"}, {P::XLBL, "X-Axis Label"},
          {P::YLBL, "Y-Axis Label"}, {P::TITLEFONTSIZE, "Title Font Size"}, {P::XAXISFONTSIZE, "X-Axis Label Font Size"},
          {P::YAXISFONTSIZE, "Y-Axis Label Font Size"}, {P::TICKFONTFAMILY, "Tick Font Family"},
          {P::TICKFONTSIZE, "Tick Font Size"}, {P::TICKFONTCOLOR, "Tick Font Color"}}},
        {"Date/Time Formatting",
         {{P::DATEFORMAT, "Date Format"}, {P::TIMEFORMAT, "Time Format"}, {P::DATETIMEFORMAT, "Datetime Format"},
          {P::AUTOCONVERTMJDLIVE, "Auto MJD->Datetime"}}},
        {"Allan Deviations", {{P::ADEVSTATISTIC, "Statistic"}, {P::ADEVINTERVAL, "AF Interval"}}},
    };
    auto page = makePage();
    // The page must have exactly as many groups as the table, or the loop below would index past
    // one of them.
    ASSERT_EQ(page->groups().size(), std::size(groups));
    std::size_t rows = 0;
    for (std::size_t g = 0; g < std::size(groups); ++g) {
        QGroupBox* box = page->groups()[g];
        EXPECT_EQ(box->title(), QString::fromUtf8(groups[g].title));
        // Only rows placed straight in the box are counted, so widgets nested inside a row are not
        // taken for rows; rows are then matched by index, which checks their order as well.
        QList<LabeledWidget*> shown = box->findChildren<LabeledWidget*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(shown.size(), qsizetype(groups[g].rows.size())) << groups[g].title;
        for (std::size_t r = 0; r < groups[g].rows.size(); ++r) {
            const auto [param, caption] = groups[g].rows[r];
            LabeledWidget* row = page->row(param);
            ASSERT_EQ(row, shown[qsizetype(r)]) << caption;
            EXPECT_EQ(row->caption()->text(), QString::fromUtf8(caption));
            // The captions share one width, that of the widest.
            EXPECT_EQ(row->caption()->maximumWidth(), page->row(P::XAXISFONTSIZE)->caption()->maximumWidth());
            // A caption's width bound is never below what its text asks for, so no caption is cut
            // short.
            EXPECT_GE(row->caption()->maximumWidth(), row->caption()->sizeHint().width());
            SettingsButtons* b = page->buttons(param);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->storedButton()->text(), QStringLiteral("Stored Value"));
            EXPECT_EQ(b->currentButton()->text(), QStringLiteral("Current Value"));
            EXPECT_EQ(b->applyButton()->text(), QStringLiteral("Apply && Save"));
            EXPECT_FALSE(page->indicator(param)->isChecked());
            ++rows;
        }
    }
    // The rows found in the groups number as many as the page's parameters, so no parameter has a
    // row outside the seven groups.
    EXPECT_EQ(rows, page->params().size());
}

// A page wide enough shows each row's buttons on its value's line, a narrow
// one below it; widened again, the rows are back on one line with their
// options in the columns they were given.
TEST_F(SettingsPage, NarrowPagesPutTheButtonsBelowTheValues)
{
    // The same page is resized three times, so the test also sees that a wrapped layout goes back
    // to one line.
    auto page = makePage();
    // True when the button bar's top edge, in the row's coordinates, lies above the caption's
    // bottom edge: the bar shares the caption's line; in a wrapped row it starts below it.
    const auto sameLine = [&](P p) {
        const QWidget* caption = page->row(p)->caption();
        const QWidget* bar = page->buttons(p);
        const QWidget* row = page->row(p);
        return bar->mapTo(row, QPoint(0, 0)).y() < caption->mapTo(row, QPoint(0, caption->height())).y();
    };
    // Counts the options lying at the first option's height, that is, how many options the first
    // line of the row holds.
    const auto columns = [&](P p) {
        const QList<QAbstractButton*> options = static_cast<LabeledButtonOpts*>(page->row(p))->group()->buttons();
        int n = 0;
        for (const QAbstractButton* b : options)
            n += b->y() == options.front()->y();
        return n;
    };
    // 2400 wide, then 700, then 2400 again: wide, narrow, wide.
    for (const int width : {2400, 700, 2400}) {
        SCOPED_TRACE(width);
        page->resize(width, 600);
        page->show();
        // Five rounds of events let the layout requests that showing and resizing post be handled
        // before anything is measured.
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
        // 1000 only splits the two widths used here; it is not the width at which the page wraps
        // its rows.
        const bool wide = width > 1000;
        EXPECT_EQ(page->rowsWrapped(), !wide);
        // At either width the page never needs a horizontal scroll bar: narrow rows wrap instead
        // of growing.
        EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
        for (const P p : page->params())
            EXPECT_EQ(sameLine(p), wide) << page->row(p)->caption()->text().toStdString();
        if (wide) {
            // The Allan statistic row keeps three options per line and the MJD row two, both on
            // one line once the page is wide again.
            EXPECT_EQ(columns(P::ADEVSTATISTIC), 3);
            EXPECT_EQ(columns(P::AUTOCONVERTMJDLIVE), 2);
        }
    }
}

// One row changed on the page and what the store holds after "Apply && Save".
struct Change {
    // The parameter whose row is changed.
    P param;
    // Puts the new value into the row as a user would leave it, before "Apply && Save" is clicked.
    std::function<void(LabeledWidget&)> set;
    // Every store key the save must write with its text; the program size writes two keys, width
    // and height.
    std::vector<std::pair<const char*, QString>> storedAfter;
};

// The stored texts show how the rows turn values into settings: Allan interval option 2 is stored
// as 4, option n standing for 2 to the n (as AllanIntervalIsAPowerOfTwo shows); the statistic
// 0b101010 is stored as 42; colours are stored as decimal numbers, 0x123456 as 1193046, 0x0000FF
// as 255, 0x00FF00 as 65280, 0xABCDEF as 11259375. The list is built anew on each call, so its
// size is the same each time.
std::vector<Change> everyRowChanged()
{
    // Each helper captures its value and returns a setter, so the table can name the change
    // without naming the row's widget type.
    auto text = [](const char* t) { return [t](LabeledWidget& w) { w.setText(QString::fromUtf8(t)); }; };
    auto number = [](int n) { return [n](LabeledWidget& w) { w.setValue(n); }; };
    auto flag = [](bool on) { return [on](LabeledWidget& w) { w.select(on); }; };
    auto colour = [](quint32 c) { return [c](LabeledWidget& w) { w.setColor(c); }; };
    // The order matters where one row depends on another, as the comment on USESHORTTITLES says.
    return {
        {P::ADEVINTERVAL, number(2), {{"adevinterval", "4"}}},
        {P::ADEVSTATISTIC, number(0b101010), {{"adevstatistic", "42"}}},
        {P::AUTOCONVERTMJDLIVE, flag(false), {{"autoconvertmjdlive", "false"}}},
        {P::BACKGROUNDCOLOR, colour(0x123456), {{"backgroundcolor", "1193046"}}},
        {P::BACKGROUNDIMAGE, text("/tmp/bg.png"), {{"backgroundimage", "/tmp/bg.png"}}},
        {P::BACKGROUNDIMAGESTYLE, flag(true), {{"backgroundimagestyle", "true"}}},
        {P::BORDERCOLOR, colour(0x0000FF), {{"bordercolor", "255"}}},
        {P::DATAFILEVIEWER, text("gedit --new-window"), {{"datafileviewer", "gedit --new-window"}}},
        {P::DATEFORMAT, text("%d.%m.%Y"), {{"dateformat", "%d.%m.%Y"}}},
        {P::DATETIMEFORMAT, text("%Y%m%dT%H%M%S"), {{"datetimeformat", "%Y%m%dT%H%M%S"}}},
        {P::GRIDLINECOLOR, colour(0x00FF00), {{"gridlinecolor", "65280"}}},
        {P::HISTORY, number(77), {{"history", "77"}}},
        {P::IMGBORDER, flag(true), {{"imgborder", "true"}}},
        {P::IMGPATH, text("/tmp/kro images"), {{"imgpath", "/tmp/kro images"}}},
        {P::IMGTIMESTAMP, text("%Y%m%d%H%M%S"), {{"imgtimestamp", "%Y%m%d%H%M%S"}}},
        {P::IMGTYPE, text("bmp"), {{"imgtype", "bmp"}}},
        {P::IMGQUAL, number(2), {{"imgqual", "2"}}},
        {P::OFS, text("semicolon"), {{"ofs", "semicolon"}}},
        {P::OPATH, text("/tmp/out"), {{"opath", "/tmp/out"}}},
        {P::PNTRAD, number(9), {{"pntrad", "9"}}},
        {P::QUICKSTART, flag(false), {{"quickstart", "false"}}},
        {P::SCRIPTSPATH, text("/tmp/scripts"), {{"scriptspath", "/tmp/scripts"}}},
        {P::SIZE, [](LabeledWidget& w) { w.setDimensions(1280, 900); }, {{"width", "1280"}, {"height", "900"}}},
        {P::TICKFONTSIZE, number(13), {{"tickfontsize", "13"}}},
        {P::TICKFONTCOLOR, colour(0xABCDEF), {{"tickfontcolor", "11259375"}}},
        {P::TIMEFORMAT, text("%H.%M.%S"), {{"timeformat", "%H.%M.%S"}}},
        // Before the title changes: "Use Short Titles" is for the default title only.
        {P::USESHORTTITLES, flag(true), {{"useshorttitles", "true"}}},
        {P::TITLE, text("Clock comparison"), {{"title", "Clock comparison"}}},
        {P::TITLEFONTSIZE, number(21), {{"titlefontsize", "21"}}},
        {P::VERBOSE, flag(true), {{"verbose", "true"}}},
        {P::WORKSPACEPATH, text("/tmp"), {{"workspacepath", "/tmp"}}},
        {P::XAXISFONTSIZE, number(15), {{"xaxisfontsize", "15"}}},
        {P::XLBL, text("MJD"), {{"xlbl", "MJD"}}},
        {P::YAXISFONTSIZE, number(16), {{"yaxisfontsize", "16"}}},
        {P::YLBL, text("ADEV"), {{"ylbl", "ADEV"}}},
    };
}

// Changes every row (the tick font family to another family of the
// system), saves each and returns the values the rows then read.
std::map<int, LabeledValue> changeAndSaveEveryRow(KROSettingsGUI& page)
{
    std::map<int, LabeledValue> values;
    // Counts the page's saved signals, one per row saved.
    QSignalSpy saved(&page, &KROSettingsGUI::saved);
    for (const Change& c : everyRowChanged()) {
        LabeledWidget* row = page.row(c.param);
        c.set(*row);
        // Each row is saved right after it is changed, so each save carries that row's new value.
        page.buttons(c.param)->applyButton()->click();
        // The value is read back from the row after the save, so any change the row makes while
        // saving is part of what a fresh page must show.
        values[int(c.param)] = row->value();
    }
    auto* family = static_cast<LabeledComboBox*>(page.row(P::TICKFONTFAMILY));
    // Picks the last family when the first is selected, else the first, so the new family differs
    // from the current one as long as the list holds more than one.
    const int other = family->combo()->currentIndex() == 0 ? family->combo()->count() - 1 : 0;
    family->setText(family->combo()->itemText(other));
    page.buttons(P::TICKFONTFAMILY)->applyButton()->click();
    values[int(P::TICKFONTFAMILY)] = family->value();
    // 35 rows from the table plus the tick font family: 36 saved signals.
    EXPECT_EQ(saved.count(), int(everyRowChanged().size()) + 1);
    return values;
}

// Every row of the page shows the values it read when they were saved.
void expectRowsShow(const KROSettingsGUI& page, const std::map<int, LabeledValue>& values)
{
    // The map key is the parameter's number, turned back into a parameter to find the row.
    for (const auto& [number, v] : values) {
        SCOPED_TRACE(number);
        const LabeledValue now = page.row(P(number))->value();
        EXPECT_EQ(now.text, v.text);
        EXPECT_EQ(now.number, v.number);
        EXPECT_EQ(now.flag, v.flag);
        // Colours are compared by their value field alone.
        EXPECT_EQ(now.colour.value, v.colour.value);
        EXPECT_EQ(now.width, v.width);
        EXPECT_EQ(now.height, v.height);
    }
}

TEST_F(SettingsPage, EveryRowSavesItsValueAndAFreshPageShowsIt)
{
    std::map<int, LabeledValue> values;
    {
        auto page = makePage();
        values = changeAndSaveEveryRow(*page);
        for (const Change& c : everyRowChanged())
            for (const auto& [key, text] : c.storedAfter)
                EXPECT_EQ(stored(QString::fromLatin1(key)), text) << key;
        // After "Apply && Save" on every row, every indicator shows the row as saved.
        for (P p : page->params())
            EXPECT_TRUE(page->indicator(p)->isChecked()) << int(p);
    }
    // A new page reading the store must show exactly the values the old rows read after saving.
    auto fresh = makePage();
    expectRowsShow(*fresh, values);
}

// showValue puts a stored interval into the row without saving it: 1 shows option 0, 2 option 1, 3
// also option 1 (the power of two below it), 4 option 2 and 8 option 3; 0 and -5 leave option 3,
// the one 8 chose, selected.
TEST_F(SettingsPage, AllanIntervalIsAPowerOfTwo)
{
    auto page = makePage();
    LabeledWidget* row = page->row(P::ADEVINTERVAL);
    PlotOptions o;
    const struct {
        int stored;
        int option;  // shown; -1 none
    } cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {8, 3}, {0, 3}, {-5, 3}};  // 0 and below keep the choice
    for (const auto& c : cases) {
        o.adevinterval = c.stored;
        // The page's own display of a plot-options record, without touching the store.
        page->showValue(P::ADEVINTERVAL, o);
        EXPECT_EQ(row->value().number, c.option) << c.stored;
    }
    // No option on stores 0.
    writeSetting(QStringLiteral("adevinterval"), QVariant(0));
    auto blank = makePage();
    ASSERT_EQ(blank->row(P::ADEVINTERVAL)->value().number, -1);
    blank->on_apply(P::ADEVINTERVAL);
    EXPECT_EQ(stored(QStringLiteral("adevinterval")), QStringLiteral("0"));
}

TEST_F(SettingsPage, CurrentAndStoredValues)
{
    auto page = makePage();
    // Program size: the main window's, within 2560 x 1440.
    m_mainWindow.resize(3000, 1000);
    page->buttons(P::SIZE)->currentButton()->click();
    EXPECT_EQ(page->row(P::SIZE)->value().width, 2560);
    EXPECT_EQ(page->row(P::SIZE)->value().height, 1000);
    // The formats always show the store, whatever the records hold.
    writeSetting(QStringLiteral("timeformat"), QStringLiteral("%H-%M"));
    // m_current is the page's record of the values in use; "Current Value" on the title row shows
    // its title, "Now".
    page->m_current.title = QStringLiteral("Now");
    page->buttons(P::TIMEFORMAT)->currentButton()->click();
    EXPECT_EQ(page->row(P::TIMEFORMAT)->value().text, QStringLiteral("%H-%M"));
    page->buttons(P::TITLE)->currentButton()->click();
    EXPECT_EQ(page->row(P::TITLE)->value().text, QStringLiteral("Now"));
    // "Stored Value" shows the title from the page's stored record, m_stored.
    page->buttons(P::TITLE)->storedButton()->click();
    EXPECT_EQ(page->row(P::TITLE)->value().text, page->m_stored.title);
    // A path is shown as stored and saved back unchanged.
    page->m_stored.opath = QStringLiteral("/data/out dir/x");
    // Calling the slot directly does what clicking "Stored Value" on that row does.
    page->on_stored(P::OPATH);
    EXPECT_EQ(page->row(P::OPATH)->value().text, QStringLiteral("/data/out dir/x"));
    // The path, blank included, comes back from the store character for character.
    page->on_apply(P::OPATH);
    EXPECT_EQ(stored(QStringLiteral("opath")), QStringLiteral("/data/out dir/x"));
}

// Use Short Titles is enabled only while the title reads exactly "Default Title": one character
// less disables it, restoring the text enables it again, so the state follows every edit.
TEST_F(SettingsPage, ShortTitlesOnlyForTheDefaultTitle)
{
    auto page = makePage();
    auto* title = static_cast<LabeledEdit*>(page->row(P::TITLE));
    LabeledWidget* shortTitles = page->row(P::USESHORTTITLES);
    title->edit()->setText(QStringLiteral("Default Title"));
    EXPECT_TRUE(shortTitles->isEnabled());
    title->edit()->setText(QStringLiteral("Default Titl"));
    EXPECT_FALSE(shortTitles->isEnabled());
    title->edit()->setText(QStringLiteral("Default Title"));
    EXPECT_TRUE(shortTitles->isEnabled());
}

// Numbers that name no row, among them -1 and 99: the three slots must neither save nor emit nor
// create a row for them.
TEST_F(SettingsPage, NumbersWithoutASettingDoNothing)
{
    auto page = makePage();
    QSignalSpy saved(page.get(), &KROSettingsGUI::saved);
    // The settings are closed first, so the keys listed are those the file holds, and the same
    // listing afterwards shows nothing was written.
    closeSettings();
    const QStringList keysBefore = kro::platform::openProgramSettings()->allKeys();
    for (int n : {3, 11, 12, 14, 21, 22, 23, 26, 28, 32, 33, 34, 43, 47, 50, 99, -1}) {
        page->on_apply(P(n));
        page->on_current(P(n));
        page->on_stored(P(n));
        EXPECT_EQ(page->row(P(n)), nullptr) << n;
    }
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(kro::platform::openProgramSettings()->allKeys(), keysBefore);
}

// The indicator is checked only while the row shows the value just saved: typing clears it and
// leaves the store at the saved "Time".
TEST_F(SettingsPage, IndicatorFollowsSavesAndChanges)
{
    auto page = makePage();
    auto* row = static_cast<LabeledEdit*>(page->row(P::XLBL));
    AcceptedCheck* done = page->indicator(P::XLBL);
    row->edit()->setText(QStringLiteral("Time"));
    page->buttons(P::XLBL)->applyButton()->click();
    EXPECT_TRUE(done->isChecked());
    row->edit()->setText(QStringLiteral("Time [s]"));  // typing
    EXPECT_FALSE(done->isChecked());
    EXPECT_EQ(stored(QStringLiteral("xlbl")), QStringLiteral("Time"));
    // Each round saves again, then loads another value with "Current Value" or "Stored Value";
    // either one clears the indicator.
    for (QPushButton* other : {page->buttons(P::XLBL)->currentButton(), page->buttons(P::XLBL)->storedButton()}) {
        page->buttons(P::XLBL)->applyButton()->click();
        EXPECT_TRUE(done->isChecked());
        other->click();
        EXPECT_FALSE(done->isChecked());
    }
}

// A setting the store cannot take is said with the system's reason, as the
// console says it; the page keeps the edit and shows it unsaved.
TEST_F(SettingsPage, AStoreThatCannotBeWrittenIsReportedWithItsReason)
{
    // Two ways to make the store fail, each with the system's reason text the message must end
    // with.
    const struct {
        const char* what;
        // True: a folder stands where the settings file goes; false: a file-size limit too small
        // for the save.
        bool folder;  // a folder in the settings file's place, else a file-size limit
        const char* reason;
    } cases[] = {
        {"a folder in its place", true, "Is a directory"},
        {"a file-size limit", false, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = makePage();
        QSignalSpy saved(page.get(), &KROSettingsGUI::saved);
        // The settings are closed before the file is replaced by a folder or limited.
        closeSettings();
        const QString file = configFile();
        std::unique_ptr<kro::test::FileSizeLimit> limit;
        if (c.folder) {
            // The file is removed and a folder of the same name made in its place.
            QFile::remove(file);
            ASSERT_TRUE(QDir().mkpath(file));
        } else {
            // The limit is the file's present size plus 8 bytes, too small for a 200-character
            // label.
            limit = std::make_unique<kro::test::FileSizeLimit>(QFileInfo(file).size() + 8);
        }
        // 200 characters, so the save cannot fit within the limit's 8 spare bytes.
        static_cast<LabeledEdit*>(page->row(P::YLBL))->edit()->setText(QString(200, QLatin1Char('p')));
        {
            // The prompts exist only inside this block; the one message is answered with Ok.
            kro::test::ScriptedPrompts prompts;
            prompts->answerMessage(QMessageBox::Ok);
            page->buttons(P::YLBL)->applyButton()->click();
            // Exactly one message: the failure is reported once.
            ASSERT_EQ(prompts->asked().size(), 1u);
            EXPECT_EQ(prompts->asked()[0].text,
                      QStringLiteral("The setting \"Y-Axis Label\" could not be saved to %1 (%2).")
                          .arg(file, QLatin1String(c.reason)));
        }
        // The limit object is destroyed before the checks and before the next case opens the
        // store.
        limit.reset();
        EXPECT_FALSE(page->indicator(P::YLBL)->isChecked());
        // A save that failed emits no saved signal.
        EXPECT_EQ(saved.count(), 0);
        // The edit stays on the page.
        EXPECT_EQ(page->row(P::YLBL)->value().text, QString(200, QLatin1Char('p')));
        // Removes the folder of the first case; for the second the name is a file, which rmdir
        // does not remove, and clearSettingsStore resets the store for the next case.
        QDir().rmdir(file);
        kro::test::clearSettingsStore();
    }
}

// A Workspace Path the program cannot work in is not saved: the page says
// why, the row stays unsaved, and the stored value stays.
TEST_F(SettingsPage, AWorkspacePathThatIsNoFolderIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const QString file = kro::test::writeFile(dir.filePath(QStringLiteral("plain.txt")), "a file\n");
    // Each case: the text typed into the row, the path the message names and the reason; an empty
    // reason means the path is saved.
    const struct {
        const char* what;
        QString typed;
        // The path as the message names it: quotes taken off and "~" turned into the home folder.
        QString folder;      // as said
        const char* reason;  // empty: saved
    } cases[] = {
        {"a folder that does not exist", dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("missing")),
         "No such file or directory"},
        {"a file", file, file, "Not a directory"},
        {"in quotes, below a file", "\"" + file + "/x\"", file + "/x", "Not a directory"},
        {"a folder missing in the home folder", QStringLiteral("~/missing"), QDir::homePath() + "/missing",
         "No such file or directory"},
        {"a folder", dir.path(), dir.path(), ""},
        {"nothing (the folder the program starts in)", QString(), QString(), ""},
        // "~" is the home folder, as a shell reads it; the setting keeps it so.
        {"the home folder", QStringLiteral("~"), QString(), ""},
        {"a folder in the home folder", QStringLiteral("~/work"), QString(), ""},
    };
    // Makes ~/work so that the "a folder in the home folder" case names one that exists.
    ASSERT_TRUE(QDir(QDir::homePath()).mkpath(QStringLiteral("work")));
    // A stored value each refused case must leave in place.
    writeSetting(QStringLiteral("workspacepath"), QStringLiteral("/tmp"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = makePage();
        page->row(P::WORKSPACEPATH)->setText(c.typed);
        kro::test::ScriptedPrompts prompts;
        // An Ok is queued only for cases that expect a message; a non-empty reason marks them.
        if (*c.reason)
            prompts->answerMessage(QMessageBox::Ok);
        // One click per case on a fresh page, each case starting from the stored "/tmp" or from
        // what the last accepted case saved.
        page->buttons(P::WORKSPACEPATH)->applyButton()->click();
        if (*c.reason) {
            ASSERT_EQ(prompts->asked().size(), 1u);
            EXPECT_EQ(prompts->asked()[0].text,
                      QStringLiteral("The Workspace Path %1 was not saved: the program cannot work there (%2).")
                          .arg(c.folder, QLatin1String(c.reason)));
            EXPECT_FALSE(page->indicator(P::WORKSPACEPATH)->isChecked());
            EXPECT_EQ(stored(QStringLiteral("workspacepath")), QStringLiteral("/tmp"));
        } else {
            EXPECT_TRUE(page->indicator(P::WORKSPACEPATH)->isChecked());
            // A path that is saved is stored as typed: "~" and "~/work" stay unexpanded, and
            // nothing stays empty.
            EXPECT_EQ(stored(QStringLiteral("workspacepath")), c.typed);
        }
    }
}

// Scrolling the page with the wheel scrolls it: a spin box or a list under
// the pointer changes only once it has the focus.
TEST_F(SettingsPage, TheWheelChangesOnlyTheBoxThatHasTheFocus)
{
    // The page is shown and made the active window so focus can move among its widgets.
    auto page = makePage();
    page->resize(700, 300);
    page->show();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // The spin box inside the history row, found as a child of the row.
    auto* history = page->row(P::HISTORY)->findChild<QSpinBox*>();
    auto* family = static_cast<LabeledComboBox*>(page->row(P::TICKFONTFAMILY))->combo();
    ASSERT_TRUE(history && family);
    // 30, so one notch downward on a focused box would make it 29.
    page->row(P::HISTORY)->setValue(30);
    // A turn of the wheel as the window system delivers it (a spontaneous
    // event, as the toolkit's own test functions deliver keys and clicks):
    // the toolkit gives the focus to a widget under the pointer whose focus
    // policy takes the wheel.
    const auto wheel = [](QWidget* w) {
        // One notch toward the user (angle delta 0, -120) at the widget's centre, no buttons or
        // modifiers, not inverted.
        QWheelEvent down(QPointF(w->width() / 2, w->height() / 2), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&down);
        // Sent through the application's notify rather than straight to the widget, so the
        // toolkit's handling of a delivered wheel event, focus included, takes place.
        QApplication::instance()->notify(w, &down);
    };
    const QString font = family->currentText();
    // Each round tries one of the two boxes; both start unfocused.
    for (QWidget* box : {static_cast<QWidget*>(history), static_cast<QWidget*>(family)}) {
        SCOPED_TRACE(box->metaObject()->className());
        // The focus goes to the Workspace Path's line edit before each turn, so the box under the
        // pointer does not hold it.
        page->row(P::WORKSPACEPATH)->findChild<QLineEdit*>()->setFocus();
        ASSERT_FALSE(box->hasFocus());
        const int scrolled = page->verticalScrollBar()->value();
        wheel(box);
        // Neither box's value may change while it lacks the focus.
        EXPECT_EQ(history->value(), 30);
        EXPECT_EQ(family->currentText(), font);
        EXPECT_GT(page->verticalScrollBar()->value(), scrolled) << "the page scrolls";
        EXPECT_FALSE(box->hasFocus()) << "the wheel gives no focus";
    }
    // With the focus, the same notch lowers the spin box from 30 to 29 and the page does not
    // scroll.
    history->setFocus();
    ASSERT_TRUE(history->hasFocus());
    const int scrolled = page->verticalScrollBar()->value();
    wheel(history);
    EXPECT_EQ(history->value(), 29);
    EXPECT_EQ(page->verticalScrollBar()->value(), scrolled);
}

// ------------------------------------------------------------ in the main window

class SettingsInMainWindow : public ::testing::Test {
protected:
    // Each main window starts on an empty store with quickstart stored off; the verbose mode is
    // process-wide, so its state is kept here and put back after the test.
    void SetUp() override
    {
        kro::test::clearSettingsStore();
        writeSetting(QStringLiteral("quickstart"), QVariant(false));
        m_verbose = kro::isVerbose();
    }
    // Puts back the verbose mode the test found.
    void TearDown() override { kro::setVerbose(m_verbose); }
    bool m_verbose = false;
};

TEST_F(SettingsInMainWindow, SavedSettingsTakeEffectAtOnce)
{
    kro::setVerbose(false);
    // The main window built with the argument list of a plain start.
    KROGui w(QStringList{QStringLiteral("kro")});
    KROSettingsGUI* page = w.settingsPage();
    // The settings page is the central stack's page at index 1.
    ASSERT_EQ(w.centralStack()->widget(1), page);

    page->row(P::VERBOSE)->select(true);
    page->on_apply(P::VERBOSE);
    EXPECT_TRUE(kro::isVerbose());
    EXPECT_TRUE(w.console()->toPlainText().contains(QStringLiteral("Verbose mode enabled.")));
    // Saving verbose mode runs it as the console command "verbose on", the last entry of its
    // history.
    EXPECT_EQ(w.console()->history().entries().back(), QStringLiteral("verbose on"));

    page->row(P::HISTORY)->setValue(12);
    page->on_apply(P::HISTORY);
    // A stored history of 12 gives both consoles a limit of 13, one more;
    // StoredVerboseAndHistoryTakeEffectAtStart sees the same with 5 and 40 giving 6 and 41.
    EXPECT_EQ(w.console()->history().limit(), 13);
    EXPECT_EQ(w.debugConsole()->history().limit(), 13);

    page->row(P::TICKFONTSIZE)->setValue(17);
    page->on_apply(P::TICKFONTSIZE);
    EXPECT_EQ(w.activePlotter()->tickFont().pointSize(), 17);
    // The page's stored record follows.
    EXPECT_EQ(page->m_stored.tickfontsize, 17);
    EXPECT_EQ(page->m_stored.history, 12);
}

// A stored Workspace Path the program cannot work in (a folder gone since)
// is said at the start with the folder and the reason.
TEST_F(SettingsInMainWindow, AStartSaysWhyItCannotWorkInTheWorkspacePath)
{
    // The process's working folder is put back at the end, since a start with a Workspace Path
    // tries to change it.
    const QString saved = QDir::currentPath();
    QTemporaryDir dir;
    // A path inside the temporary folder that is never made.
    const QString missing = dir.filePath(QStringLiteral("gone"));
    writeSetting(QStringLiteral("workspacepath"), missing);
    {
        KROGui w(QStringList{QStringLiteral("kro")});
        EXPECT_TRUE(w.console()->toPlainText().contains(
            QStringLiteral("Error: Working directory could not be changed to %1 (No such file or directory).")
                .arg(missing)))
            << w.console()->toPlainText().toStdString();
    }
    QDir::setCurrent(saved);
}

// The title and axis-label rows hold plain text: "Current Value" shows the
// text the plot shows, never the label's markup, and Apply && Save stores
// that text; a whole document an earlier version stored shows as its text,
// on the page and in the plot.
TEST_F(SettingsInMainWindow, TitleAndAxisLabelsArePlainTextOnThePage)
{
    // A rich-text document whose plain text is "Stored & old", the &amp; entity being an
    // ampersand.
    const QString oldDocument = QStringLiteral(
        "<qt text=\"#000000\"><head><meta name=\"qrichtext\" content=\"1\" /></head>"
        "<body style=\"font-size:10pt;\"><p>Stored &amp; old</p></body></qt>");
    // All three label keys hold the same document.
    for (const char* key : {"title", "xlbl", "ylbl"})
        writeSetting(QString::fromLatin1(key), oldDocument);
    KROGui w(QStringList{QStringLiteral("kro")});
    KROSettingsGUI* page = w.settingsPage();
    for (const P param : {P::TITLE, P::XLBL, P::YLBL}) {
        page->buttons(param)->storedButton()->click();
        EXPECT_EQ(page->row(param)->value().text, QStringLiteral("Stored & old")) << int(param);
    }
    Plotter* plot = w.activePlotter();
    EXPECT_EQ(plot->title(), QStringLiteral("Stored & old"));
    EXPECT_EQ(plot->xLabel(), QStringLiteral("Stored & old"));
    EXPECT_EQ(plot->yLabel(), QStringLiteral("Stored & old"));
    writeSetting(QStringLiteral("title"), QStringLiteral("Default Title"));
    writeSetting(QStringLiteral("ylbl"), QStringLiteral("Default Y-Axis"));
    // Refreshes the page's stored record from the store just written.
    loadPlotOptions(page->m_stored);
    // "/alpha" becomes the Greek letter and the tags are dropped, so the plot's title reads "Power
    // & α bold", the text the row must show and save.
    w.console()->command(QStringLiteral("title Power & /alpha <b>bold</b>"), false);
    w.console()->command(QStringLiteral("ylabel Volts"), false);
    // The page's record of current values is taken from the window after the commands.
    page->m_current = w.currentPlotOptions();
    struct Row {
        P param;
        QString key, shown;
    };
    const Row rows[] = {{P::TITLE, QStringLiteral("title"), QString::fromUtf8("Power & \u03b1 bold")},
                        {P::YLBL, QStringLiteral("ylbl"), QStringLiteral("Volts")}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key.toStdString());
        page->buttons(r.param)->currentButton()->click();
        EXPECT_EQ(page->row(r.param)->value().text, r.shown);
        page->on_apply(r.param);
        // The settings are closed so the value read back is the one saved.
        closeSettings();
        EXPECT_EQ(kro::platform::openProgramSettings()->value(r.key).toString(), r.shown);
    }
    // The x label was neither changed nor saved, so it still shows the old document's text.
    page->buttons(P::XLBL)->storedButton()->click();
    EXPECT_EQ(page->row(P::XLBL)->value().text, QStringLiteral("Stored & old"));
    // A label that merely holds a tag is the user's own and stays as written.
    writeSetting(QStringLiteral("xlbl"), QStringLiteral("<b>x</b> (s)"));
    // The stored record is reloaded so "Stored Value" sees the new label.
    loadPlotOptions(page->m_stored);
    page->buttons(P::XLBL)->storedButton()->click();
    EXPECT_EQ(page->row(P::XLBL)->value().text, QStringLiteral("<b>x</b> (s)"));
}

// Verbose is set opposite to the stored value before each start, so only the start can make it
// match.
TEST_F(SettingsInMainWindow, StoredVerboseAndHistoryTakeEffectAtStart)
{
    for (bool on : {true, false}) {
        writeSetting(QStringLiteral("verbose"), QVariant(on));
        writeSetting(QStringLiteral("history"), QVariant(on ? 5 : 40));
        kro::setVerbose(!on);
        KROGui w(QStringList{QStringLiteral("kro")});
        EXPECT_EQ(kro::isVerbose(), on);
        // 5 gives a limit of 6 and 40 one of 41.
        EXPECT_EQ(w.console()->history().limit(), on ? 6 : 41);
    }
}

// A size typed beyond the largest the row takes shows as typed, becomes the
// largest when the edit ends, with a message naming both; what is saved is
// what the next start opens with (inside the screen it has).
TEST_F(SettingsInMainWindow, ATooLargeProgramSizeIsBroughtDownWithAWordAndOpensTheNextStart)
{
    // Too high a height is brought down to 1440, too wide a width to 2560, and 700 x 500 stays as
    // typed with no message.
    const struct {
        const char* width;
        const char* height;
        int storedWidth, storedHeight;
        // The one message expected, or none when empty.
        QString word; // empty: no message
    } cases[] = {
        {"640", "99999", 640, 1440,
         "Program Size: the height 99999 is above the largest, 1440; 1440 is used."},
        {"99999", "480", 2560, 480, "Program Size: the width 99999 is above the largest, 2560; 2560 is used."},
        {"700", "500", 700, 500, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width + std::string(" x ") + c.height);
        {
            KROGui w(QStringList{QStringLiteral("kro")});
            auto* size = qobject_cast<LabeledDimensions*>(w.settingsPage()->row(P::SIZE));
            ASSERT_NE(size, nullptr);
            kro::test::ScriptedPrompts prompts;
            // An Ok is queued only when a message is expected.
            if (!c.word.isEmpty())
                prompts->answerMessage(QMessageBox::Ok);
            // Typed as a user does: the width's edit ends with Enter, the
            // height's is still open when "Apply & Save" is pressed.
            size->widthBox()->selectAll();
            // The box is selected first, so the typed digits replace what it held.
            QTest::keyClicks(size->widthBox(), QString::fromLatin1(c.width));
            EXPECT_EQ(size->widthBox()->text(), QString::fromLatin1(c.width)) << "every digit typed shows";
            QTest::keyClick(size->widthBox(), Qt::Key_Return);
            size->heightBox()->selectAll();
            QTest::keyClicks(size->heightBox(), QString::fromLatin1(c.height));
            EXPECT_EQ(size->heightBox()->text(), QString::fromLatin1(c.height));
            w.settingsPage()->buttons(P::SIZE)->applyButton()->click();
            // Lets queued events be handled before the boxes and prompts are checked.
            QApplication::processEvents();
            EXPECT_EQ(size->widthBox()->value(), c.storedWidth);
            EXPECT_EQ(size->heightBox()->value(), c.storedHeight);
            QStringList words;
            for (const auto& asked : prompts->asked())
                words << asked.text;
            // Exactly the expected message, or none at all.
            EXPECT_EQ(words, c.word.isEmpty() ? QStringList() : QStringList{c.word});
        }
        // After the window is gone, the settings are closed and a new store object reads the file.
        closeSettings();
        auto store = kro::platform::openProgramSettings();
        EXPECT_EQ(store->value("width").toInt(), c.storedWidth);
        EXPECT_EQ(store->value("height").toInt(), c.storedHeight);
        // The store object is released and the settings closed before the next start reads them.
        store.reset();
        closeSettings();

        KROGui next(QStringList{QStringLiteral("kro")});
        // The next start opens at the stored size, bounded by the primary screen's available area.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(next.width(), std::min(c.storedWidth, screen.width()));
        EXPECT_EQ(next.height(), std::min(c.storedHeight, screen.height()));
    }
}

// The real program, started twice on one settings file after the page
// saved every row: neither run loses a saved value, a fresh page shows them
// all, and the program applies the stored verbose mode and history length.
TEST_F(SettingsInMainWindow, EverySettingSurvivesTwoRunsOfTheProgram)
{
    // This test runs the program's executable; without it the test is skipped.
    if (kro::test::programPath().isEmpty())
        GTEST_SKIP() << "kro is not built next to the tests";
    QWidget mainWindow;
    std::map<int, LabeledValue> values;
    {
        // The page gets a bare widget as its main window and goes out of scope before the runs.
        KROSettingsGUI page(nullptr, &mainWindow);
        values = changeAndSaveEveryRow(page);
    }
    // Stored next to the page's values; KRO_VERSION_TEXT is joined to the literal at compile time.
    writeSetting(QStringLiteral("eula"), QStringLiteral("Version (Linux): " KRO_VERSION_TEXT));
    closeSettings();

    // The home folder the program is started with, also the folder the script changes to.
    const QString home = kro::test::homeDir();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The script logs the console: with verbose mode on, a change of the
    // working folder is reported there.
    const QString log = work.filePath(QStringLiteral("console.log"));
    // The script writes the console to the log, changes to the home folder and ends the program.
    kro::test::writeFile(work.filePath(QStringLiteral("run.krs")),
                         QStringLiteral("sink %1\ncd %2\nexit\n").arg(log, home).toUtf8());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The log is removed before each run, so the check reads only that run's output.
        QFile::remove(log);
        QProcess p;
        kro::test::startProgram(p, home, {work.filePath(QStringLiteral("run.krs"))});
        // Up to 30 seconds per run; the program's error output is shown on failure.
        ASSERT_TRUE(p.waitForFinished(30000)) << p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Both runs must report the change, so the second still finds verbose mode stored after
        // the first.
        EXPECT_TRUE(kro::test::readFile(log).contains("Working directory set to")) << kro::test::readFile(log).data();
    }
    // Closed so the fresh page reads what the two runs left in the store.
    closeSettings();
    KROSettingsGUI fresh(nullptr, &mainWindow);
    expectRowsShow(fresh, values);
}

} // namespace

// At the size the program opens in, every row of the page keeps its natural
// height and shows its caption and buttons whole; the page scrolls instead.
TEST_F(SettingsInMainWindow, RowsKeepTheirHeightAndShowTheirCaptionsWhole)
{
    KROGui w(QStringList{QStringLiteral("kro")});
    // The size the program opens in.
    w.resize(1330, 975);
    // Shows the settings page, so it is laid out at that size.
    w.centralStack()->setCurrentIndex(1);
    KROSettingsGUI* page = w.settingsPage();
    ASSERT_TRUE(kro::test::waitLaidOut(w));
    // When KRO_PICTURES names a folder, a picture of the page is saved there.
    if (const QString out = qEnvironmentVariable("KRO_PICTURES"); !out.isEmpty())
        page->grab().save(out + "/settings-page.png");
    int rows = 0;
    // Parameter numbers 0 to 49 are tried; numbers with no row are passed over.
    for (int number = 0; number < 50; ++number) {
        LabeledWidget* r = page->row(static_cast<P>(number));
        if (!r)
            continue;
        ++rows;
        const QString caption = r->caption()->text();
        // A row never gets less height than it asks for; the page scrolls instead.
        EXPECT_GE(r->height(), r->sizeHint().height()) << caption.toStdString();
        EXPECT_GE(r->caption()->width(), r->caption()->sizeHint().width()) << caption.toStdString();
        SettingsButtons* bar = page->buttons(static_cast<P>(number));
        ASSERT_NE(bar, nullptr);
        for (QPushButton* b : {bar->storedButton(), bar->currentButton(), bar->applyButton()})
            EXPECT_GE(b->width(), b->sizeHint().width()) << caption.toStdString() << ": " << b->text().toStdString();
        // Nothing of the row lies beyond what the page can scroll to.
        const QPoint right = r->mapTo(page->widget(), QPoint(r->width(), 0));
        // The edge lies within the viewport plus the farthest the page can scroll sideways.
        EXPECT_LE(right.x(), page->viewport()->width() + page->horizontalScrollBar()->maximum())
            << caption.toStdString();
    }
    // 36 rows, as the groups in GroupsAndRowsInTheirOrder add up to.
    EXPECT_EQ(rows, 36);
}
