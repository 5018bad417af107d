// The plot options record and its loading from the settings store.
#include "core/plotoptions.h"

#include "platform/platform.h"

#include <QDir>
#include <QSettings>
#include <gtest/gtest.h>

#include <limits>

#include "support/test_env.h"

namespace {

// Fixture for the loading tests: the settings store is cleared before and after each test, so no
// key written by one test is read by the next.
class PlotOptionsLoad : public ::testing::Test {
protected:
    void SetUp() override { kro::test::clearSettingsStore(); }
    void TearDown() override { kro::test::clearSettingsStore(); }
};

} // namespace

// A record that has not been loaded yet: fields that loadPlotOptions fills can hold other values
// here, e.g. pntrad is 0 here and 5 after a load from an empty store.
TEST(PlotOptionsRecord, FreshRecordHasDefinedValues)
{
    const PlotOptions o;
    EXPECT_EQ(o.granv, -1);
    EXPECT_EQ(o.granh, -1);
    EXPECT_EQ(o.pntrad, 0);
    EXPECT_EQ(o.domainMin, 0);
    EXPECT_FALSE(o.bar);
    EXPECT_FALSE(o.firstDiff);
    EXPECT_FALSE(o.linked);
    // All four colours start as the same word, which is above 0xFFFFFF; every colour the load
    // tests expect fits in the low 24 bits.
    for (Rgb c : {o.tickfontcolor, o.backgroundcolor, o.bordercolor, o.gridlinecolor})
        EXPECT_EQ(quint32(c), 0x80000000u);
    // isNull separates a QString never assigned from one assigned an empty text, so these checks
    // are stricter than isEmpty.
    EXPECT_TRUE(o.title.isNull());
    EXPECT_TRUE(o.outputFile.isNull());
    EXPECT_TRUE(o.legend.isEmpty());
    EXPECT_TRUE(o.hmarkers.empty());
}

// With no keys stored, every keyed field takes its default, and the three paths are built under
// the home directory's KRO folder.
TEST_F(PlotOptionsLoad, EmptyStoreGivesTheDefaults)
{
    PlotOptions o;
    loadPlotOptions(o);
    const QString kro = QDir::homePath() + "/KRO/";

    EXPECT_EQ(o.adevinterval, 1);
    EXPECT_EQ(o.adevstatistic, 1);
    EXPECT_TRUE(o.autoconvertmjdlive);
    // The bar floor's default is the largest finite double; the literal check pins that exact
    // value.
    EXPECT_EQ(o.barfloor, std::numeric_limits<double>::max());
    EXPECT_EQ(o.barfloor, 1.7976931348623157e308);
    EXPECT_EQ(quint32(o.tickfontcolor), 0x000000u);
    EXPECT_EQ(quint32(o.backgroundcolor), 0xFFFFFFu);
    EXPECT_EQ(quint32(o.bordercolor), 0xF0F0F0u);
    EXPECT_EQ(quint32(o.gridlinecolor), 0xC0C0C0u);
    EXPECT_EQ(o.backgroundimagestyle, CENTERED);
    // The footnote is "KRO - " followed by the stored version text, and "Version BETA" when no
    // version key exists (compare the stored "Version 9" case).
    EXPECT_EQ(o.footnote, "KRO - Version BETA");
    EXPECT_EQ(o.height, 0);
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.history, 30);
    EXPECT_FALSE(o.imgborder);
    EXPECT_EQ(o.imgpath, kro + "images");
    EXPECT_EQ(o.opath, kro + "data");
    EXPECT_EQ(o.scriptspath, kro + "scripts");
    EXPECT_EQ(o.imgtimestamp, "MJD");
    EXPECT_EQ(o.imgtype, "png");
    EXPECT_EQ(o.imgqual, 0);
    EXPECT_EQ(o.legendpos, "bottom");
    EXPECT_EQ(o.linewidth, -1);
    EXPECT_FALSE(o.noline);
    EXPECT_FALSE(o.nooverlay);
    EXPECT_EQ(o.ofs, "comma");
    EXPECT_TRUE(o.pers);
    EXPECT_EQ(o.pntrad, 5);
    EXPECT_FALSE(o.pnts);
    EXPECT_TRUE(o.quickstart);
    EXPECT_EQ(o.slide, -1);
    EXPECT_EQ(o.smooth, 0);
    EXPECT_FALSE(o.sort);
    EXPECT_EQ(o.xaxisfontsize, 14);
    EXPECT_EQ(o.yaxisfontsize, 14);
    EXPECT_EQ(o.titlefontsize, 18);
    EXPECT_EQ(o.tickfontsize, 9);
    EXPECT_EQ(o.tickfontfamily, "Times");
    EXPECT_EQ(o.title, "Default Title");
    EXPECT_EQ(o.xlbl, "Default X-Axis");
    EXPECT_EQ(o.ylbl, "Default Y-Axis");
    EXPECT_FALSE(o.useshorttitles);
    EXPECT_FALSE(o.verbose);
    EXPECT_FALSE(o.xoffset);
    EXPECT_FALSE(o.yoffset);
    // null versus empty texts
    EXPECT_TRUE(o.workspacepath.isNull());
    // Unlike workspacepath, which stays null, backgroundimage and datafileviewer load as empty but
    // non-null strings.
    EXPECT_FALSE(o.backgroundimage.isNull());
    EXPECT_TRUE(o.backgroundimage.isEmpty());
    EXPECT_FALSE(o.datafileviewer.isNull());
    EXPECT_TRUE(o.datafileviewer.isEmpty());
}

TEST_F(PlotOptionsLoad, StoredValuesAreLoadedAndColoursMasked)
{
    // Writes go through a separate settings handle. Resetting it destroys the QSettings object,
    // which writes its changes out before loadPlotOptions reads the store.
    auto s = kro::platform::openProgramSettings();
    s->setValue("title", "Oven 3");
    s->setValue("pntrad", 7);
    // barfloor and verbose are stored as text, so the loader must parse strings and not only typed
    // values.
    s->setValue("barfloor", "-2.5e300");
    s->setValue("verbose", "true");
    // A stored boolean true for the image style loads as TILED.
    s->setValue("backgroundimagestyle", true);
    s->setValue("workspacepath", "/data/run");
    s->setValue("version", "Version 9");
    s->setValue("backgroundcolor", "4279383126");  // 0xFF123456 written unsigned
    s->setValue("gridlinecolor", -15584170);        // 0xFF123456 written signed
    s->setValue("bordercolor", 0x40ABCDEF);         // palette bit
    s.reset();

    PlotOptions o;
    loadPlotOptions(o);
    EXPECT_EQ(o.title, "Oven 3");
    EXPECT_EQ(o.pntrad, 7);
    EXPECT_EQ(o.barfloor, -2.5e300);
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.backgroundimagestyle, TILED);
    EXPECT_EQ(o.workspacepath, "/data/run");
    EXPECT_EQ(o.footnote, "KRO - Version 9");
    // Only the low 24 bits of a colour are kept. The 0xFF high byte and the 0x40 bit are dropped,
    // whether the word was written signed or unsigned.
    EXPECT_EQ(quint32(o.backgroundcolor), 0x123456u);
    EXPECT_EQ(quint32(o.gridlinecolor), 0x123456u);
    EXPECT_EQ(quint32(o.bordercolor), 0xABCDEFu);
}

// Loading leaves these fields alone, so values set before the call survive it, and granh keeps its
// constructed -1.
TEST_F(PlotOptionsLoad, FieldsWithoutAKeyKeepTheirValues)
{
    PlotOptions o;
    o.legend = QStringList{"a", "b"};
    o.expressions = QStringList{"C1*2"};
    o.hmarkers = {1.5};
    o.firstDiff = true;
    o.granv = 0.25;
    o.outputFile = "out.txt";
    o.bar = true;
    o.domainSet = true;
    o.domainMin = -3;
    loadPlotOptions(o);
    EXPECT_EQ(o.legend, QStringList({"a", "b"}));
    EXPECT_EQ(o.expressions, QStringList{"C1*2"});
    EXPECT_EQ(o.hmarkers, std::vector<double>{1.5});
    EXPECT_TRUE(o.firstDiff);
    EXPECT_EQ(o.granv, 0.25);
    EXPECT_EQ(o.granh, -1);
    EXPECT_EQ(o.outputFile, "out.txt");
    EXPECT_TRUE(o.bar);
    EXPECT_TRUE(o.domainSet);
    EXPECT_EQ(o.domainMin, -3);
}

// The shared settings object is closed after a load, both when openSettings had opened it
// beforehand and, on the second call, when it was already closed.
TEST_F(PlotOptionsLoad, SharedObjectIsClosedAfterwardsEvenWhenItWasOpen)
{
    PlotOptions o;
    openSettings();
    loadPlotOptions(o);
    EXPECT_EQ(sharedSettings(), nullptr);
    loadPlotOptions(o);
    EXPECT_EQ(sharedSettings(), nullptr);
}

// Every number of the store has a range (the settings page's, or what the
// commands that set the same value allow): a hand-edited value outside it,
// or one that is no number, loads as the key's default, as far as the
// largest and smallest 32-bit and 64-bit values (2147483647 + 1 was a
// negative history limit, (2 - 2147483647) * 50 an image quality that
// overflowed).
TEST_F(PlotOptionsLoad, NumbersOutsideTheirRangeLoadAsTheirDefault)
{
    // The largest 32-bit int is held as qint64 so that least - 1 and most + 1 below cannot
    // overflow.
    constexpr qint64 kIntMax = 2147483647;
    // One row per key: its name, the int member it fills, the inclusive range it accepts, and the
    // default that a rejected text loads as.
    const struct {
        const char* key;
        int PlotOptions::*field;
        qint64 least, most;
        int fallback;
    } keys[] = {
        {"adevstatistic", &PlotOptions::adevstatistic, 0, 63, 1},
        {"height", &PlotOptions::height, 0, 1440, 0},
        {"history", &PlotOptions::history, 1, 1000, 30},
        {"imgqual", &PlotOptions::imgqual, 0, 2, 0},
        {"linewidth", &PlotOptions::linewidth, -1, 80, -1},
        {"pntrad", &PlotOptions::pntrad, 1, 100, 5},
        {"slide", &PlotOptions::slide, -1, kIntMax, -1},
        {"smooth", &PlotOptions::smooth, 0, kIntMax, 0},
        {"tickfontsize", &PlotOptions::tickfontsize, 4, 100, 9},
        {"titlefontsize", &PlotOptions::titlefontsize, 4, 100, 18},
        {"width", &PlotOptions::width, 0, 2560, 0},
        {"xaxisfontsize", &PlotOptions::xaxisfontsize, 4, 100, 14},
        {"yaxisfontsize", &PlotOptions::yaxisfontsize, 4, 100, 14},
    };
    // Texts that no key accepts: values past the 32-bit and 64-bit limits, words, the empty text,
    // a fraction, an exponent, hex, and two numbers.
    const char* everywhereWrong[] = {"2147483648", "-2147483649", "9223372036854775808", "-99999999999999999999",
                                     "five", "", "1.5", "1e3", "0x10", "5 5"};
    // Each load starts from an empty store holding only this one key, so a rejected text shows up
    // as the fallback rather than as a value left from an earlier iteration.
    auto load = [](const char* key, const QString& stored) {
        kro::test::clearSettingsStore();
        kro::platform::openProgramSettings()->setValue(QString::fromLatin1(key), stored);
        PlotOptions o;
        loadPlotOptions(o);
        return o;
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        // Both ends of the range and its midpoint; for history that is 1, 1000 and 500 (1001 / 2
        // in integer division).
        for (qint64 usable : {k.least, k.most, (k.least + k.most) / 2})
            EXPECT_EQ(load(k.key, QString::number(usable)).*k.field, usable);
        QStringList unusable = {QString::number(k.least - 1), QString::number(k.most + 1), "2147483647",
                                "-2147483648"};
        for (const char* text : everywhereWrong)
            unusable << QString::fromLatin1(text);
        for (const QString& text : unusable) {
            // Only a canonical integer inside the range is skipped. toLongLong gives 0 for "five",
            // "" or "1.5", but the round trip through QString::number fails for these, so they are
            // still checked even for ranges that contain 0.
            if (text.toLongLong() >= k.least && text.toLongLong() <= k.most && text == QString::number(text.toLongLong()))
                continue;  // the key takes it (slide, smooth: 2147483647)
            EXPECT_EQ(load(k.key, text).*k.field, k.fallback) << text.toStdString();
        }
    }

    // One of four intervals, each a flag of its own (0: none chosen).
    for (int usable : {0, 1, 2, 4, 8})
        EXPECT_EQ(load("adevinterval", QString::number(usable)).adevinterval, usable);
    // Any value other than 0, 1, 2, 4 or 8 loads as the default 1; this includes 3, which combines
    // two flags.
    for (const char* text : {"3", "5", "16", "-1", "2147483647", "-2147483648", "none"})
        EXPECT_EQ(load("adevinterval", QString::fromLatin1(text)).adevinterval, 1) << text;

    // Colours: a 32-bit word written signed or unsigned, the colour in its
    // low 24 bits.
    const struct {
        // The text written to the store, and the 24-bit colour it should load as.
        const char* stored;
        quint32 colour;
    } colours[] = {
        {"4294967295", 0xFFFFFFu}, {"-2147483648", 0x000000u}, {"4294967296", 0xC0C0C0u},
        {"-2147483649", 0xC0C0C0u}, {"grey", 0xC0C0C0u},       {"1e9", 0xC0C0C0u},
    };
    // 4294967295 keeps the low bits 0xFFFFFF, and -2147483648 (the word 0x80000000) keeps
    // 0x000000. Words beyond 32 bits, and texts that are not integers, load as the grid line
    // default 0xC0C0C0.
    for (const auto& c : colours)
        EXPECT_EQ(quint32(load("gridlinecolor", QString::fromLatin1(c.stored)).gridlinecolor), c.colour) << c.stored;

    // The bar floor: any finite number.
    const double automatic = std::numeric_limits<double>::max();
    // The most negative finite double is kept as it is. Infinities, nan, the overflowing 1e400 and
    // words load as the default, the largest double.
    const struct {
        const char* stored;
        double floor;
    } floors[] = {
        {"-1.7976931348623157e308", -automatic}, {"0", 0}, {"inf", automatic}, {"-inf", automatic},
        {"nan", automatic}, {"1e400", automatic}, {"low", automatic},
    };
    for (const auto& f : floors)
        EXPECT_EQ(load("barfloor", QString::fromLatin1(f.stored)).barfloor, f.floor) << f.stored;

    // Flags: true or false, yes or no, on or off, or a number.
    EXPECT_FALSE(load("verbose", "maybe").verbose);
    // Unreadable flag text loads as that key's default, which is false for verbose and true for
    // pers. Case is ignored, so "On" counts as true.
    EXPECT_TRUE(load("pers", "maybe").pers);
    EXPECT_TRUE(load("verbose", "On").verbose);
    EXPECT_FALSE(load("pers", "0").pers);
}
