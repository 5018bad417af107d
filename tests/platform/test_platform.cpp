// The Linux platform layer: folders, settings stores, numeric locale and
// free memory.
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "support/test_env.h"

using namespace kro::platform;

TEST(PlatformFolders, CommonAppDataFolderIsCreatedAndMatchesAppDataLocation)
{
    // The expected path ends in a slash. Every caller that joins names onto this folder depends on
    // that slash being there.
    const QString folder = commonAppDataFolder();
    EXPECT_EQ(folder, kro::test::homeDir() + "/data/KRO/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Everyone who asks the toolkit for the application's data folder gets the same one.
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/", folder);
}

// Each kind of user folder must come back as a folder under ~/KRO with the matching name, and it
// must already exist on disk once it has been asked for.
TEST(PlatformFolders, UserFoldersLiveUnderHomeKro)
{
    const struct {
        UserFolder which;
        const char* name;
    } cases[] = {{UserFolder::Images, "images"}, {UserFolder::Data, "data"}, {UserFolder::Scripts, "scripts"}};
    for (const auto& c : cases) {
        const QString path = userFolder(c.which);
        EXPECT_EQ(path, QDir::homePath() + "/KRO/" + c.name);
        // The case name is streamed into the failure message, so a failing row of the table can be
        // identified.
        EXPECT_TRUE(QFileInfo(path).isDir()) << c.name;
    }
}

// Both stores must be files of their own in the same config folder, and a value written to one
// must not show up in the other.
TEST(PlatformSettings, StoresAreTheProgramsOwnFilesInTheConfigFolder)
{
    const QString config = kro::test::homeDir() + "/config/KROSoftware/";
    EXPECT_EQ(openProgramSettings()->fileName(), config + "kro.conf");
    EXPECT_EQ(openRegexBuilderSettings()->fileName(), config + "RegExBuilder.conf");

    // The value holds non-ASCII letters, a slash and a comma. It must be read back exactly as
    // written, through a second call to openProgramSettings.
    openProgramSettings()->setValue("platformtest", "é/ü 1,5");
    EXPECT_EQ(openProgramSettings()->value("platformtest").toString(), QString::fromUtf8("é/ü 1,5"));
    EXPECT_FALSE(openRegexBuilderSettings()->contains("platformtest"));
    // Removing the key leaves the program's real settings file without the test's entry.
    openProgramSettings()->remove("platformtest");
}

TEST(PlatformLocale, NumbersFormatWithAPointAfterSetUp)
{
    // The toolkit may have switched LC_NUMERIC to the user's locale; set-up puts "C" back.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        std::setlocale(LC_NUMERIC, "C.UTF-8");
    // Under a German numeric locale, snprintf would print "1,5" here and strtod would stop reading
    // "2.25" at the point. Both checks below therefore pass only if set-up has reset LC_NUMERIC.
    setUpApplication();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
    EXPECT_EQ(QCoreApplication::applicationName(), "KRO");
    EXPECT_TRUE(QCoreApplication::organizationName().isEmpty());
}

// Only the MemAvailable line counts. In the first case MemTotal and MemFree are skipped and 2048
// kB gives 2048 × 1024 = 2097152 bytes. A value with no unit is taken as bytes. A missing line, a
// value that is not a number, or empty text each give -1.
TEST(PlatformMemory, MemAvailableIsParsedInBytes)
{
    const struct {
        const char* text;
        long long bytes;
    } cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:         100 kB\nMemAvailable:    2048 kB\n", 2048LL * 1024},
        {"MemAvailable: 7\n", 7},
        {"MemFree: 100 kB\n", -1},
        {"MemAvailable: lots kB\n", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(availableMemoryFromMeminfo(QByteArray(c.text)), c.bytes) << c.text;
    // This reads the live system's figure, which must be positive.
    EXPECT_GT(availableMemoryBytes(), 0);
}

// A slash at the end of the folder and a slash at the start of the name are merged into one. An
// empty folder gives the name unchanged, with no slash in front of it.
TEST(PlatformPaths, JoinPutsExactlyOneSeparator)
{
    const struct {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/a/b", "c", "/a/b/c"}, {"/a/b/", "c", "/a/b/c"}, {"/a/b/", "/c", "/a/b/c"},
        {"/a/b", "/c", "/a/b/c"}, {"", "c", "c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinPath(c.folder, c.name), QString(c.joined)) << c.folder << " + " << c.name;
}

// Only a "~" standing alone or followed by "/" is replaced. "~other" is not looked up as another
// user, a tilde later in the path is left alone, and empty text stays empty.
TEST(PlatformPaths, LeadingTildeIsTheHomeFolder)
{
    const QString home = QDir::homePath();
    const struct {
        const char* typed;
        QString expanded;
    } cases[] = {
        {"~", home}, {"~/", home + "/"}, {"~/KRO/data", home + "/KRO/data"}, {"~other/x", "~other/x"},
        {"a/~/b", "a/~/b"}, {"/abs/path", "/abs/path"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandHome(c.typed), c.expanded) << c.typed;
}

// The hugetlb setting and the three heap settings are appended after whatever tunables are already
// set. If the user has set any one heap setting, only hugetlb is added. An empty result is
// expected when the text already names glibc.malloc.hugetlb, whatever its value.
TEST(HugePages, TunablesGainTheSettingOnlyWhereNoneIsMade)
{
    // The heap grows in steps of 8 MiB; blocks below 32 MiB come from the
    // heap, which is trimmed above 64 MiB.
    const QByteArray heap =
        "glibc.malloc.top_pad=8388608:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864";
    const struct {
        QByteArray current, expected;
    } cases[] = {
        {"", "glibc.malloc.hugetlb=1:" + heap},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1:" + heap},
        // Heap settings of the user's own stay as they are.
        {"glibc.malloc.top_pad=65536", "glibc.malloc.top_pad=65536:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.mmap_threshold=1048576", "glibc.malloc.mmap_threshold=1048576:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.trim_threshold=0", "glibc.malloc.trim_threshold=0:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tunablesWithHugePages(c.current), c.expected) << c.current.constData();
}
