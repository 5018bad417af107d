// The settings store: defaults, computed defaults, the shared object's
// open/close protocol, writing, and stored values that do not convert.
#include "core/settings.h"

#include "core/settingranges.h"

#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/filesizelimit.h"
#include "support/files.h"
#include "support/test_env.h"

namespace {

// Writes the raw value straight into the platform's settings object without going through
// writeSetting, so a test can plant values of any type and texts that writeSetting would not
// produce.
void store(const char* key, const QVariant& value) { kro::platform::openProgramSettings()->setValue(key, value); }

class SettingsStore : public ::testing::Test {
protected:
    // clearSettingsStore runs before and after every test, so each test begins from the state it
    // leaves, as the all-defaults test below requires.
    void SetUp() override { kro::test::clearSettingsStore(); }
    void TearDown() override { kro::test::clearSettingsStore(); }
};

} // namespace

TEST_F(SettingsStore, EmptyStoreGivesEveryDefault)
{
    // Several expected defaults are built from this directory; for example, the background
    // template path is app + "background_images/".
    const QString app = QString::fromStdString(commonDataDirectory());
    const QString kro = QDir::homePath() + "/KRO/";
    // Each row pairs a getter with its expected default, and the name is streamed into any failure
    // message so the failing row can be told apart.
    const struct {
        const char* name;
        std::function<QString()> get;
        QString expected;
    } cases[] = {
        {"apppath", [] { return getAppPath(); }, app},
        {"backgroundimage", [] { return getBackgroundImage(); }, ""},
        {"backgroundtemplatepath", [] { return getBackgroundTemplatePath(); }, app + "background_images/"},
        {"builddate", [] { return getBuildDate(); }, "Build date: N/A"},
        {"datafileviewer", [] { return getDataFileViewer(); }, ""},
        {"dateformat", [] { return getDateFormat(); }, "%Y-%m-%d"},
        {"datetimeformat", [] { return getDateTimeFormat(); }, "%Y-%m-%d %H:%M:%S%F"},
        {"footnote", [] { return getFootnote(); }, "KRO - Version BETA"},
        {"imgpath", [] { return getImgPath(); }, kro + "images"},
        {"imgtype", [] { return getImgType(); }, "png"},
        {"labeltemplatepath", [] { return getLabelTemplatePath(); }, app + "templates/"},
        {"ofs", [] { return getOfs(); }, "comma"},
        {"opath", [] { return getOpath(); }, kro + "data"},
        {"scriptspath", [] { return getScriptsPath(); }, kro + "scripts"},
        {"tickfontfamily", [] { return getTickFontFamily(); }, "Times"},
        {"timeformat", [] { return getTimeFormat(); }, "%H:%M:%S%F"},
        {"title", [] { return getTitle(); }, "Default Title"},
        {"version", [] { return getVersion(); }, "Version BETA"},
        {"xlbl", [] { return getXlbl(); }, "Default X-Axis"},
        {"ylbl", [] { return getYlbl(); }, "Default Y-Axis"},
    };
    // Besides the value, each getter must return a non-null QString (so an empty default like
    // backgroundimage is empty, not null) and must have closed the shared object after reading.
    for (const auto& c : cases) {
        const QString value = c.get();
        EXPECT_EQ(value, c.expected) << c.name;
        EXPECT_FALSE(value.isNull()) << c.name;
        EXPECT_EQ(sharedSettings(), nullptr) << c.name << " left the shared object open";
    }
    // Of the getters checked here, only eula gives a null QString on an empty store.
    EXPECT_TRUE(getEula().isNull());
    EXPECT_EQ(getBackgroundImageStyle(), CENTERED);
    // commonDataDirectory returns a path ending in "/KRO/" that exists on disk.
    EXPECT_TRUE(app.endsWith("/KRO/"));
    EXPECT_TRUE(QDir(app).exists());
}

TEST_F(SettingsStore, FootnoteDefaultCarriesTheStoredVersion)
{
    // The footnote default is computed as "KRO - " followed by the stored version, so "Version 2.5
    // (build 7)" gives "KRO - Version 2.5 (build 7)".
    writeSetting("version", std::string("Version 2.5 (build 7)"));
    EXPECT_EQ(getFootnote(), "KRO - Version 2.5 (build 7)");
    // Once footnote itself is stored, it is returned in place of the computed text.
    writeSetting("footnote", "my own footnote");
    EXPECT_EQ(getFootnote(), "my own footnote");
}

TEST_F(SettingsStore, TemplatePathsJoinApppathWithOneSeparator)
{
    // Both template paths are derived from apppath with exactly one "/" between: "/srv/kro" and
    // "/srv/kro/" both give "/srv/kro/templates/". The third row adds multi-byte UTF-8 characters,
    // a space and parentheses, which must pass through the join unchanged.
    const struct {
        const char* apppath;
        const char* labels;
        const char* backgrounds;
    } cases[] = {
        {"/srv/kro", "/srv/kro/templates/", "/srv/kro/background_images/"},
        {"/srv/kro/", "/srv/kro/templates/", "/srv/kro/background_images/"},
        {"/srv/d\xc3\xa4t\xc3\xa4 (1)/", "/srv/d\xc3\xa4t\xc3\xa4 (1)/templates/",
         "/srv/d\xc3\xa4t\xc3\xa4 (1)/background_images/"},
    };
    for (const auto& c : cases) {
        writeSetting("apppath", std::string(c.apppath));
        EXPECT_EQ(getAppPath(), QString::fromUtf8(c.apppath));
        EXPECT_EQ(getLabelTemplatePath(), QString::fromUtf8(c.labels)) << c.apppath;
        EXPECT_EQ(getBackgroundTemplatePath(), QString::fromUtf8(c.backgrounds)) << c.apppath;
    }
    // A stored labeltemplatepath replaces the derived one and is returned exactly as stored, with
    // no trailing slash added.
    writeSetting("labeltemplatepath", "/x/labels");
    EXPECT_EQ(getLabelTemplatePath(), "/x/labels");
}

TEST_F(SettingsStore, CommonDataDirectoryKeepsNonAsciiNames)
{
    // XDG_DATA_HOME is restored before any check runs, so the results are captured first and the
    // environment is back as it was whatever the outcome.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The folder name holds multi-byte UTF-8 characters and a space.
    const QString folder = kro::test::homeDir() + QString::fromUtf8("/d\xc3\xa4ta \xe2\x82\xac");
    qputenv("XDG_DATA_HOME", folder.toUtf8());
    const std::string dir = commonDataDirectory();
    const QString app = getAppPath();
    qputenv("XDG_DATA_HOME", saved);

    // commonDataDirectory appends "/KRO/" to XDG_DATA_HOME; its std::string must equal the UTF-8
    // form of that QString path.
    EXPECT_EQ(dir, (folder + "/KRO/").toStdString());
    EXPECT_EQ(app, folder + "/KRO/");
    EXPECT_TRUE(QDir(folder + "/KRO").exists());
}

TEST_F(SettingsStore, BackgroundImageStyleIsTiledOnlyForAStoredTrue)
{
    const struct {
        QVariant stored;
        BackgroundImageStyle expected;
    } cases[] = {
        {QVariant(), CENTERED},       {QVariant(true), TILED},       {QVariant("true"), TILED},
        {QVariant("false"), CENTERED}, {QVariant(false), CENTERED},  {QVariant("1"), TILED},
        {QVariant("0"), CENTERED},     {QVariant("sideways"), CENTERED},
    };
    for (const auto& c : cases) {
        // Emptying the store for each row keeps an earlier row's value from being read in the row
        // that leaves the key unset (the invalid QVariant).
        kro::test::clearSettingsStore();
        if (c.stored.isValid())
            store("backgroundimagestyle", c.stored);
        EXPECT_EQ(getBackgroundImageStyle(), c.expected) << c.stored.toString().toStdString();
    }
}

TEST_F(SettingsStore, KeepOpenLeavesTheSharedObjectOpenUntilAGetterCloses)
{
    // openSettings creates the shared object. A getter called with true keeps it open, a getter
    // called without an argument closes it, and closeSettings may be called repeatedly.
    EXPECT_EQ(sharedSettings(), nullptr);
    openSettings();
    QSettings* first = sharedSettings();
    openSettings();
    EXPECT_EQ(sharedSettings(), first) << "a second open must reuse the object";

    // getTitle(true) reads through the object already opened and keeps it. The plain getVersion()
    // that follows closes it, even though openSettings opened it.
    getTitle(true);
    EXPECT_EQ(sharedSettings(), first);
    getVersion();
    EXPECT_EQ(sharedSettings(), nullptr);

    getXlbl(true);
    EXPECT_NE(sharedSettings(), nullptr);
    closeSettings();
    closeSettings();  // closing a closed store is harmless
    EXPECT_EQ(sharedSettings(), nullptr);
}

TEST_F(SettingsStore, ASessionKeepsTheStoreOpenAcrossReadsAndReadsWhatIsWrittenMeanwhile)
{
    {
        // Sessions nest: while any session is alive, reads and closeSettings leave the shared
        // object open, and it closes only when the outermost session ends.
        const SettingsSession outer;
        EXPECT_EQ(readSettingInt("pntrad", 5), 5);
        QSettings* held = sharedSettings();
        ASSERT_NE(held, nullptr) << "a read in a session leaves the store open";
        // A key that did not exist when the store was opened.
        EXPECT_TRUE(writeSetting("pntrad", QVariant(9)));
        // A write made while the object is open is seen by the next read through it: pntrad goes
        // from the default 5 to the stored 9.
        EXPECT_EQ(readSettingInt("pntrad", 5), 9);
        EXPECT_TRUE(writeSetting("title", QStringLiteral("Drift")));
        EXPECT_EQ(getTitle(), QStringLiteral("Drift"));
        {
            const SettingsSession inner;
            getXlbl();
            // Inside the inner session closeSettings does not close the object, so the pointer
            // taken at the outer read is still current.
            closeSettings();
            EXPECT_EQ(sharedSettings(), held);
        }
        EXPECT_EQ(sharedSettings(), held) << "only the last session closes the store";
    }
    EXPECT_EQ(sharedSettings(), nullptr);
    // The written 9 outlives the sessions; this read opens the store again and closes it before
    // returning.
    EXPECT_EQ(readSettingInt("pntrad", 5), 9);
    EXPECT_EQ(sharedSettings(), nullptr) << "outside a session a read closes the store again";
}

TEST_F(SettingsStore, WriteSettingRoundTripsWithoutTouchingTheSharedObject)
{
    // The getter keeps the shared object open. writeSetting must leave that same pointer in place,
    // yet the next getTitle still sees the new text.
    getTitle(true);
    QSettings* shared = sharedSettings();
    // The literal is split after the escape because "\xb0C" would otherwise be parsed as a single
    // hex escape. The percent sign and the non-ASCII character must round-trip unchanged.
    EXPECT_TRUE(writeSetting("title", std::string("Temp 100% \xc2\xb0" "C")));
    EXPECT_EQ(sharedSettings(), shared);
    EXPECT_EQ(getTitle(), QString::fromUtf8("Temp 100% \xc2\xb0" "C"));

    EXPECT_TRUE(writeSetting("pntrad", QVariant(9)));
    EXPECT_EQ(readSettingInt("pntrad", 5), 9);
    EXPECT_TRUE(writeSetting("ylbl", QStringLiteral("")));
    EXPECT_EQ(getYlbl(), "") << "a stored empty text is not replaced by the default";
    // An empty key is refused, and writeSetting returns false.
    EXPECT_FALSE(writeSetting("", "value"));
}

// A store the disk cannot take (here a file-size limit cuts its file off)
// keeps what it held; the failure is reported once, and again only after a
// write succeeded in between. The values that could not be written are
// written with the next one that can.
TEST_F(SettingsStore, AStoreThatCannotBeWrittenKeepsItsFileAndIsReportedOnce)
{
    QStringList reports;
    // The callback collects messages. The Unset guard clears it at scope exit, including after an
    // early ASSERT return, so no later code calls a lambda that captures this test's local list.
    setSettingsFailureReport([&](const QString& message) { reports << message; });
    struct Unset {
        ~Unset() { setSettingsFailureReport(nullptr); }
    } unset;
    ASSERT_TRUE(writeSetting("title", QStringLiteral("kept")));
    // The file's bytes after one good write are the baseline that the failed saves must leave
    // untouched.
    const QString file = kro::platform::openProgramSettings()->fileName();
    const QByteArray before = kro::test::readFile(file);
    const QString expected =
        QStringLiteral("Error: The settings could not be saved to %1 (File too large).").arg(file);
    // Each call caps the file size at 100 bytes past the baseline while writing 6000 characters,
    // so the save cannot fit; the limit lives only for that call.
    auto failingWrite = [&](const char* key) {
        kro::test::FileSizeLimit limit(before.size() + 100);
        return writeSetting(key, QString(6000, QLatin1Char('x')));
    };

    // Two failures in a row give a single report.
    EXPECT_FALSE(failingWrite("footnote"));
    EXPECT_FALSE(failingWrite("xlbl"));
    EXPECT_EQ(reports, QStringList{expected});
    EXPECT_EQ(kro::test::readFile(file), before);
    EXPECT_EQ(getTitle(), "kept");

    // A successful write also saves the two values that failed earlier, so footnote and xlbl then
    // read back as 6000 x's. After this success, the next failure is reported again.
    ASSERT_TRUE(writeSetting("title", QStringLiteral("again")));
    EXPECT_EQ(readSettingText("footnote", QString()), QString(6000, QLatin1Char('x')));
    EXPECT_EQ(readSettingText("xlbl", QString()), QString(6000, QLatin1Char('x')));
    EXPECT_FALSE(failingWrite("ylbl"));
    EXPECT_EQ(reports, (QStringList{expected, expected}));
    EXPECT_EQ(getTitle(), "again");
}

TEST_F(SettingsStore, StoredTextsThatDoNotConvertGiveTheDefault)
{
    // Texts that are not numbers or flags fall back to the given default, while "40" and "-1"
    // convert and are returned over the defaults 30 and 0.
    store("pntrad", "five");
    store("barfloor", "high");
    store("pnts", "maybe");
    store("bordercolor", "0xZZ");
    store("history", "40");
    store("slide", "-1");
    EXPECT_EQ(readSettingInt("pntrad", 5), 5);
    EXPECT_EQ(readSettingDouble("barfloor", 2.5), 2.5);
    EXPECT_EQ(readSettingBool("pnts", true), true);
    EXPECT_EQ(readSettingColor("bordercolor", 0xF0F0F0u), 0xF0F0F0u);
    EXPECT_EQ(readSettingInt("history", 30), 40);
    EXPECT_EQ(readSettingInt("slide", 0), -1);
    // Typed reads made outside a session leave the shared object closed.
    EXPECT_EQ(sharedSettings(), nullptr);
}

// A flag, as a hand or another program may write it, reads as it says
// whatever the default; a text that says neither gives the default.
TEST_F(SettingsStore, AStoredFlagReadsInEachOfItsWords)
{
    const struct {
        const char* stored;
        std::optional<bool> read;  // none: the default
    } cases[] = {
        {"true", true},   {"TRUE", true},   {" yes ", true}, {"Yes", true},    {"on", true},     {"1", true},
        {"2.5", true},    {"-1", true},     {"false", false}, {"No", false},    {"off", false},   {"0", false},
        {"0.0", false},   {"maybe", std::nullopt}, {"", std::nullopt}, {"nan", std::nullopt}, {"y", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store("pnts", QString::fromLatin1(c.stored));
        // Each row is read with both fallbacks, showing that a recognised word does not depend on
        // the default.
        for (const bool fallback : {false, true})
            EXPECT_EQ(readSettingBool("pnts", fallback), c.read.value_or(fallback));
        // storedFlag applies the same conversion directly and returns nullopt where
        // readSettingBool would use its fallback.
        EXPECT_EQ(storedFlag(QVariant(QString::fromLatin1(c.stored))), c.read);
    }
}

// The numbers and flags that cannot be used are named once, in one notice
// naming the file: each key with its value (short, on one line), what it
// must be and the default used instead. Usable values and texts are not named.
TEST_F(SettingsStore, TheStoresUnusableNumbersAreNamedInOneNotice)
{
    const auto settings = kro::platform::openProgramSettings();
    // Turning QSettings fallbacks off limits the check to the program's own file, without
    // system-wide locations.
    settings->setFallbacksEnabled(false);
    // An empty store gives an empty notice.
    EXPECT_TRUE(unusableSettingsNotice(*settings).isEmpty());
    store("history", "2147483647");
    store("imgqual", "-2147483648");
    store("pntrad", "7");
    store("adevinterval", "3");
    store("barfloor", "nan");
    store("gridlinecolor", "4294967296");
    store("verbose", "maybe");
    // title is text, so a number-like string there is not named; pntrad=7 is within range and is
    // also absent from the notice.
    store("title", "2147483647");
    store("linewidth", QString("9").repeated(60));
    // The line break in "1\n2" is shown as a space so each entry stays on one line; linewidth's 60
    // nines are cut to 40 followed by "...".
    store("smooth", "1\n2");
    settings->sync();
    // Entries appear in key order, each with its allowed range and the default used instead.
    EXPECT_EQ(unusableSettingsNotice(*settings),
              "Warning: Settings in\n" + settings->fileName() +
                  "\nthat the program cannot use were ignored:\n"
                  "adevinterval=3 (must be 0, 1, 2, 4 or 8; the default 1 is used)\n"
                  "barfloor=nan (must be a finite number; the default 1.7976931348623157e+308 is used)\n"
                  "gridlinecolor=4294967296 (must be a colour number from -2147483648 to 4294967295; the default "
                  "12632256 is used)\n"
                  "history=2147483647 (must be a whole number from 1 to 1000; the default 30 is used)\n"
                  "imgqual=-2147483648 (must be a whole number from 0 to 2; the default 0 is used)\n"
                  "linewidth=" + QString("9").repeated(40) +
                  "... (must be a whole number from -1 to 80; the default -1 is used)\n"
                  "smooth=1 2 (must be a whole number from 0 to 2147483647; the default 0 is used)\n"
                  "verbose=maybe (must be true or false; the default false is used)");
    // Reads agree with the notice: history's 2147483647 is out of range and gives 30, while
    // pntrad's 7 is used.
    EXPECT_EQ(readSettingInt("history", 30), 30);
    EXPECT_EQ(readSettingInt("pntrad", 5), 7);
}

// The stores' files are found without opening them. Where a FIFO (whose
// opening would wait for ever), a device or a link to one stands there,
// the program's settings are kept for the run alone: they are read and
// written as always, and the thing at the path is neither opened nor
// replaced. A folder there reads as no settings (a write fails, and says
// so) and stays.
TEST_F(SettingsStore, AStoreWhoseFileIsNoRegularFileLastsTheRunAndLeavesItAlone)
{
    // The path is computed without opening the file and must match the file name QSettings reports
    // for the opened object; the same holds for the regex builder's store.
    const QString path = kro::platform::programSettingsPath();
    EXPECT_EQ(path, kro::platform::openProgramSettings()->fileName());
    EXPECT_EQ(kro::platform::regexBuilderSettingsPath(), kro::platform::openRegexBuilderSettings()->fileName());
    const QString saved = path + ".saved";
    const bool existed = QFile::exists(path);
    // An existing settings file is moved aside so each standing can take its path, and it is put
    // back at the end; if the rename fails, the test stops before anything is placed there.
    ASSERT_TRUE(!existed || QFile::rename(path, saved));
    QTemporaryDir aside;
    for (const kro::test::Standing standing : kro::test::kAllStandings) {
        SCOPED_TRACE(kro::test::standingName(standing));
        // makeStanding returns false for standings it cannot create, and those are skipped.
        if (!kro::test::makeStanding(standing, path, aside.path()))
            continue;  // a device, made by root alone
        const QString before = kro::test::standingAt(path);
        EXPECT_EQ(getTitle(), "Default Title");
        // For a folder, the settings object still names the path and reads give defaults. For the
        // others it names another file, so a write lasts for the run.
        if (standing == kro::test::Standing::Folder) {
            EXPECT_EQ(kro::platform::openProgramSettings()->fileName(), path);
        } else {
            EXPECT_NE(kro::platform::openProgramSettings()->fileName(), path);
            EXPECT_TRUE(writeSetting("title", QStringLiteral("For this run")));
            EXPECT_EQ(getTitle(), "For this run");
        }
        // Whatever stands at the path must look the same after the reads and writes.
        EXPECT_EQ(kro::test::standingAt(path), before);
        // The store is cleared and the standing removed so the next one can be made at the same
        // path.
        kro::test::clearSettingsStore();
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
    ASSERT_TRUE(!existed || QFile::rename(saved, path));
    // With the original file back, the settings object names the usual path again.
    EXPECT_EQ(kro::platform::openProgramSettings()->fileName(), path);
}
