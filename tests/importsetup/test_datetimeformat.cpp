// Date and time formats of the import setup: which formats are valid, how
// a time is written with one, and the format tab that checks every change
// and shows the present moment as an example.
#include "importsetup/datetimeformattab.h"
#include "import/datetimereader.h"

#include "core/exceptions.h"
#include "core/settings.h"
#include "help/helpgui.h"
#include "platform/labeledwidget.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "support/qtprinters.h"
#include "support/test_env.h"

using kro::import::formatDateTime;
using kro::import::isValidDateTimeFormat;

// Each case pairs a format with the answer isValidDateTimeFormat must give. A text with no % at
// all is valid, the empty one included. A lone % at the end, a doubled %% and any letter or digit
// outside the listed flags make the whole format invalid. The format is streamed with a failure,
// so the report names the case that broke.
TEST(DateTimeFormat, ValidFormatsUseOnlyTheOfferedFlags)
{
    struct Case {
        const char* format;
        bool valid;
    } cases[] = {
        {"%Y-%m-%d", true},
        {"%a %A %b %B %d %j %m %U %W %w %y %Y %H %M %S %s %p %P %F %z %Z", true},
        {"", true},
        {"no flags at all", true},
        {"%Y-%m-%d%", false},   // a lone % at the end
        {"%%", false},
        {"100%% sure", false},
        {"%Y-%q", false},       // a letter outside the list
        {"%e", false},
        {"%1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidDateTimeFormat(c.format), c.valid) << c.format;
}

// Each case runs one fixed time text through formatDateTime and compares the whole output. For
// example, "%j" on 2021-08-01 gives "213": January to July of 2021 hold 31+28+31+30+31+30+31 = 212
// days, and August 1 is the next. "%s" gives the seconds with six fraction digits, so 15.250 is
// written "15.250000". Text outside the flags is copied as it stands.
TEST(DateTimeFormat, TimesAreWrittenWithTheFormat)
{
    struct Case {
        const char* format;
        const char* time;
        const char* text;
    } cases[] = {
        {"%Y-%m-%d", "2021-08-01 12:30:00", "2021-08-01"},
        {"%H:%M:%S", "2021-08-01 12:30:05", "12:30:05"},
        {"%a %b %d, %Y", "2021-08-01 12:30:00", "Sun Aug 01, 2021"},
        {"%A %B %d", "2005-02-28 00:00:00", "Monday February 28"},
        {"%j", "2021-08-01 00:00:00", "213"},
        {"%y%m%d_%H%M%S", "2005-04-01 13:14:15", "050401_131415"},
        {"%H:%M:%s", "2005-04-01 13:14:15.250", "13:14:15.250000"},
        {"fixed text", "2021-08-01 12:30:00", "fixed text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDateTime(QString::fromLatin1(c.format), c.time), QString::fromLatin1(c.text)) << c.format;
}

// The first block checks both the exception type and its exact message, which quotes the whole
// format. FAIL() is reached only if no exception leaves formatDateTime.
TEST(DateTimeFormat, BadFormatsAndTimesRaise)
{
    try {
        formatDateTime(QStringLiteral("%Y-%q"), "2021-08-01 12:30:00");
        FAIL() << "an invalid format must raise";
    } catch (const kroexception& e) {
        EXPECT_STREQ(e.what(), "Date/time format specifier (\"%Y-%q\") is not valid.");
    }
    // A time text that cannot be read raises as well; here any exception type is accepted.
    EXPECT_ANY_THROW(formatDateTime(QStringLiteral("%Y"), "not a time"));
}

// An empty time string stands for the present local time. The clock is read just before and just
// after the call, so a minute boundary crossed during the call still matches one of the two texts.
TEST(DateTimeFormat, AnEmptyTimeIsThePresentLocalTime)
{
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    const QString text = formatDateTime(QStringLiteral("%Y-%m-%d %H:%M"), std::string());
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    EXPECT_TRUE(text == before || text == after) << text.toStdString();
}

namespace {

// The settings store is cleared before and after each test. A format written by one test, such as
// the "dateformat" below, therefore never becomes the stored format another tab opens with.
class FormatTab : public ::testing::Test {
protected:
    void SetUp() override { kro::test::clearSettingsStore(); }
    void TearDown() override { kro::test::clearSettingsStore(); }
};

// Only the year is taken, as the prefix a date or datetime example must start with.
QString today() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy")); }

} // namespace

// For each kind the tab must open with its stored format, that kind's number of presets, a valid
// state, an example, a "(using: " label and the title. Any kind other than date and time gets the
// datetime format and its five presets.
TEST_F(FormatTab, OpensWithTheStoredFormatOfItsKindAndItsPresets)
{
    struct Case {
        const char* kind;
        QString stored;
        int presets;
    } cases[] = {
        {"date", QStringLiteral("%Y-%m-%d"), 7},
        {"time", QStringLiteral("%H:%M:%S%F"), 3},
        {"datetime", QStringLiteral("%Y-%m-%d %H:%M:%S%F"), 5},  // not among the presets, shown all the same
        {"anything else", QStringLiteral("%Y-%m-%d %H:%M:%S%F"), 5},
    };
    for (const Case& c : cases) {
        DateTimeFormatTab tab(nullptr, QString::fromLatin1(c.kind));
        EXPECT_EQ(tab.format(), c.stored) << c.kind;
        EXPECT_EQ(tab.formatBox()->combo()->count(), c.presets) << c.kind;
        EXPECT_TRUE(tab.isValid());
        // The example shows the present moment in the format.
        EXPECT_EQ(tab.example()->label()->text().size(), formatDateTime(c.stored, std::string()).size()) << c.kind;
        if (QString::fromLatin1(c.kind) != QLatin1String("time")) {
            EXPECT_TRUE(tab.example()->label()->text().startsWith(today())) << c.kind;
        }
        EXPECT_TRUE(tab.usingLabel()->text().startsWith(QStringLiteral("(using: ")));
        EXPECT_EQ(tab.title(), QStringLiteral("Field Definition"));
    }

    // A value written under "dateformat" replaces the default "%Y-%m-%d" for the next date tab
    // that is built.
    writeSetting(QStringLiteral("dateformat"), QStringLiteral("%d.%m.%Y"));
    DateTimeFormatTab stored(nullptr, QStringLiteral("date"));
    EXPECT_EQ(stored.format(), QStringLiteral("%d.%m.%Y"));
}

TEST_F(FormatTab, EveryKeystrokeIsCheckedAndOnlyValidFormatsAreAnnounced)
{
    DateTimeFormatTab tab(nullptr, QStringLiteral("date"));
    QSignalSpy verified(&tab, &DateTimeFormatTab::formatVerified);
    QSignalSpy changed(&tab, &DateTimeFormatTab::formatChanged);
    QLineEdit* edit = tab.formatBox()->combo()->lineEdit();
    // Clearing the edit itself emits signals, so both spies are emptied after it and count only
    // the typed keys.
    edit->clear();
    verified.clear();
    changed.clear();
    QTest::keyClicks(edit, QStringLiteral("%Y-%"));
    // "%", "%Y", "%Y-", "%Y-%": four checks, the first and the last fail.
    ASSERT_EQ(verified.size(), 4);
    EXPECT_FALSE(verified[0][0].toBool());
    EXPECT_TRUE(verified[1][0].toBool());
    EXPECT_TRUE(verified[2][0].toBool());
    EXPECT_FALSE(verified[3][0].toBool());
    // Only the valid checks, "%Y" and "%Y-", emit formatChanged.
    EXPECT_EQ(changed.size(), 2);
    EXPECT_FALSE(tab.isValid());
    // After a failed check the example shows "Format error" in red, not the last valid example.
    EXPECT_EQ(tab.example()->label()->text(), QStringLiteral("Format error"));
    EXPECT_TRUE(tab.example()->label()->styleSheet().contains(QLatin1String("red")));

    // Typing "m" completes "%Y-%m". The check passes, the example follows, and the third
    // formatChanged carries a pointer to the tab that changed.
    QTest::keyClicks(edit, QStringLiteral("m"));
    EXPECT_TRUE(tab.isValid());
    EXPECT_EQ(tab.example()->label()->text(), formatDateTime(QStringLiteral("%Y-%m"), std::string()));
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(changed.last()[0].value<const DateTimeFormatTab*>(), &tab);
}

// With false as its second argument, setFormat acts like an edit and emits formatChanged; with
// true it updates the format and the example without it, though formatVerified still reports the
// check. Only the text before "(" is kept, so "%H-%M (24 h)" becomes "%H-%M".
TEST_F(FormatTab, SetFormatAsAnEditOrSilently)
{
    DateTimeFormatTab tab(nullptr, QStringLiteral("time"));
    QSignalSpy verified(&tab, &DateTimeFormatTab::formatVerified);
    QSignalSpy changed(&tab, &DateTimeFormatTab::formatChanged);
    tab.setFormat(QStringLiteral("%H-%M (24 h)"), false);
    EXPECT_EQ(tab.format(), QStringLiteral("%H-%M"));  // the text before "(" counts
    EXPECT_EQ(changed.size(), 1);

    tab.setFormat(QStringLiteral("mixed"), true);
    EXPECT_EQ(tab.format(), QStringLiteral("mixed"));
    // "mixed" holds no %, so it is valid and its example is the text itself.
    EXPECT_EQ(tab.example()->label()->text(), QStringLiteral("mixed"));
    EXPECT_EQ(changed.size(), 1) << "a silent setting announces no new format";
    EXPECT_TRUE(verified.last()[0].toBool());

    // A silent invalid format still turns the tab invalid and shows the error; only the
    // announcement is held back.
    tab.setFormat(QStringLiteral("%Q"), true);
    EXPECT_FALSE(tab.isValid());
    EXPECT_EQ(tab.example()->label()->text(), QStringLiteral("Format error"));
    EXPECT_EQ(changed.size(), 1);
}

// The help button is drawn flat and underlined. A click opens a HelpGui top-level window. The test
// finds it among the application's top-level widgets and deletes it at the end, so it does not
// stay open into later tests.
TEST_F(FormatTab, MoreSpecifiersOpensTheFormatHelpPage)
{
    DateTimeFormatTab tab(nullptr, QStringLiteral("date"));
    tab.show();
    EXPECT_TRUE(tab.helpButton()->isFlat());
    EXPECT_TRUE(tab.helpButton()->font().underline());
    tab.helpButton()->click();
    HelpGui* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<HelpGui*>(w))
            help = h;
    ASSERT_TRUE(help);
    EXPECT_EQ(help->windowTitle(), QStringLiteral("KRO - Datetime Format Specifiers"));
    EXPECT_TRUE(help->textView()->toPlainText().contains(QStringLiteral("Date/Time Format Specifiers")));
    delete help;
}
