/*
 * Runs the free helpers of the directory-entry header against tables of inputs and expected
 * results. The helpers cover name escaping, how control characters are shown, root-path detection,
 * file kind by extension, filter-text parsing, sorting and column texts. Each row goes through one
 * helper, and its input is streamed into the failure message so a failing row names itself.
 * entry() builds the entries used by the sorting tests, and names() flattens a sorted vector so a
 * whole order can be compared in one assertion. The collation test changes the process-wide
 * default locale and puts it back before asserting.
 */
#include <gtest/gtest.h>

#include "base/direntry.h"

#include <QLocale>

namespace {

TEST(DirEntryRules, NamesAreEscapedByteByByte)
{
    struct Case {
        const char* name;  // UTF-8
        const char* escaped;
    };
    // Each UTF-8 byte of a non-ASCII letter is escaped on its own; "#" and
    // "%" are escaped; blanks and other ASCII stay.
    for (const Case& c : {Case{"plain.txt", "plain.txt"}, Case{"a#b", "a%23b"}, Case{"100%", "100%25"},
                          Case{"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"}, Case{"\xE6\x97\xA5.dat", "%E6%97%A5.dat"},
                          Case{"with blank?", "with blank?"}, Case{"%23", "%2523"}}) {
        // Every escaped form is pure ASCII, so fromLatin1 builds the expected text. The last row
        // shows that an already escaped "%23" is escaped again, its "%" becoming "%25", so
        // escaping twice does not give the same result as escaping once.
        EXPECT_EQ(escapeFileName(QString::fromUtf8(c.name)), QString::fromLatin1(c.escaped)) << c.name;
    }
    // A null input and an empty input both give a null result, so a caller can test isNull()
    // without telling the two apart.
    EXPECT_TRUE(escapeFileName(QString()).isNull());
    EXPECT_TRUE(escapeFileName(QStringLiteral("")).isNull());
}

TEST(DirEntryRules, ControlCharactersOfANameShowAsTheirPictures)
{
    struct Case {
        QString name;
        QString shown;
    };
    // The rows are QStrings rather than char pointers so the expected texts can be built with
    // fromUtf8. The last row shows that a name already holding a picture character is left as it
    // is.
    const Case cases[] = {
        {QStringLiteral("plain name.dat"), QStringLiteral("plain name.dat")},
        {QStringLiteral("cr\rname.dat"), QString::fromUtf8("cr\xE2\x90\x8Dname.dat")},
        {QStringLiteral("lf\ntab\t"), QString::fromUtf8("lf\xE2\x90\x8Atab\xE2\x90\x89")},
        {QStringLiteral("del\x7f"), QString::fromUtf8("del\xE2\x90\xA1")},
        {QString::fromUtf8("caf\xC3\xA9 \xE2\x90\x8D"), QString::fromUtf8("caf\xC3\xA9 \xE2\x90\x8D")},
    };
    // The name is percent-encoded in the failure message so a control character in a failing row
    // prints as readable text.
    for (const Case& c : cases)
        EXPECT_EQ(shownName(c.name), c.shown) << qPrintable(c.name.toUtf8().toPercentEncoding());
}

TEST(DirEntryRules, RootPaths)
{
    struct Case {
        const char* path;
        bool root;
    };
    // Roots are "/", a drive letter with its slash, and a "//server" or "//server/share" path with
    // or without a trailing slash. Anything below the share is not a root, and neither is the
    // empty path. A trailing slash alone does not make "/tmp/" a root.
    for (const Case& c : {Case{"/", true}, Case{"/tmp", false}, Case{"/tmp/", false}, Case{"C:/", true},
                          Case{"C:/data", false}, Case{"//server", true}, Case{"//server/share", true},
                          Case{"//server/share/", true}, Case{"//server/share/dir", false},
                          Case{"//server/share/dir/", false}, Case{"", false}}) {
        EXPECT_EQ(isRootPath(QString::fromLatin1(c.path)), c.root) << c.path;
    }
}

TEST(DirEntryRules, FileKindsFollowTheLastExtensionInAnyCase)
{
    struct Case {
        const char* name;
        FileKind kind;
    };
    // Only the text after the last dot counts, compared without regard to case. "a.b.krs" is a
    // script, while "krs" (no dot) and "krs.txt" are not. "jpg" is an image extension but "jpeg"
    // is not, and a trailing dot leaves an empty extension.
    for (const Case& c : {Case{"run.krs", FileKind::Script}, Case{"RUN.KRS", FileKind::Script},
                          Case{"a.b.krs", FileKind::Script}, Case{"photo.PNG", FileKind::Image},
                          Case{"x.jpg", FileKind::Image}, Case{"x.bmp", FileKind::Image}, Case{"x.Gif", FileKind::Image},
                          Case{"x.jpeg", FileKind::Other}, Case{"krs", FileKind::Other}, Case{"krs.txt", FileKind::Other},
                          Case{"data.csv", FileKind::Other}, Case{"noextension", FileKind::Other},
                          Case{"ends.", FileKind::Other}}) {
        EXPECT_EQ(fileKindOf(QString::fromLatin1(c.name)), c.kind) << c.name;
    }
}

TEST(DirEntryRules, FilterTextsGiveTheirPatterns)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* description;
    };
    // A parenthesised group that ends the text and holds only pattern characters becomes the
    // pattern. The text before it, including its trailing blank, becomes the description.
    // Otherwise both the pattern and the description are the whole text.
    for (const Case& c : {Case{"All Files (*.*)", "*.*", "All Files "}, Case{"*.txt", "*.txt", "*.txt"},
                          Case{"Data Files (*.txt *.csv *.dat)", "*.txt *.csv *.dat", "Data Files "},
                          Case{"Logs (log?.[01]*)", "log?.[01]*", "Logs "},
                          // "-" is not among the pattern's characters.
                          Case{"Logs (log[0-9])", "Logs (log[0-9])", "Logs (log[0-9])"},
                          // Characters outside the pattern set: the whole text is the pattern.
                          Case{"Odd (a$b)", "Odd (a$b)", "Odd (a$b)"},
                          // The parentheses must close the text.
                          Case{"Text (*.txt) files", "Text (*.txt) files", "Text (*.txt) files"}}) {
        EXPECT_EQ(filterPattern(QString::fromLatin1(c.text)), QString::fromLatin1(c.pattern)) << c.text;
        EXPECT_EQ(filterDescription(QString::fromLatin1(c.text)), QString::fromLatin1(c.description)) << c.text;
    }
    // Blanks and semicolons both separate patterns, and an empty filter becomes the single pattern
    // "*".
    EXPECT_EQ(nameFilterList("*.txt *.csv;*.dat"), QStringList({"*.txt", "*.csv", "*.dat"}));
    EXPECT_EQ(nameFilterList(""), QStringList({"*"}));
}

// Exactly one of isDir and isFile is set. timeValid is forced true so that sorting by time
// compares the given times.
DirEntry entry(const char* name, bool dir, qint64 size = 0, qint64 time = 0)
{
    DirEntry e;
    e.name = QString::fromUtf8(name);
    e.isDir = dir;
    e.isFile = !dir;
    e.size = size;
    e.lastModified = time;
    e.timeValid = true;
    return e;
}

QStringList names(const std::vector<DirEntry>& entries)
{
    QStringList n;
    for (const DirEntry& e : entries)
        n << e.name;
    return n;
}

TEST(DirEntryRules, SortingPutsDirectoriesAndDotDotFirst)
{
    // ".." arrives fourth, and "same.txt" ties "c.txt" in both size (20) and time (200). The cases
    // therefore show both how ".." is lifted to the top and that entries with equal keys keep
    // their order.
    const std::vector<DirEntry> listing = {entry("b.txt", false, 10, 300), entry("beta", true, 0, 50),
                                           entry("A.txt", false, 30, 100), entry("..", true),
                                           entry("c.txt", false, 20, 200), entry("Alpha", true, 0, 60),
                                           entry("same.txt", false, 20, 200)};
    struct Case {
        DirSortKey key;
        bool ascending;
        QStringList order;
    };
    // By size ascending, both folders have size 0 and keep their arrival order (beta, Alpha), and
    // the files run 10, 20, 20, 30 with c.txt before same.txt. By size descending the files run
    // 30, 20, 20, 10, and the tie keeps c.txt first instead of being reversed.
    for (const Case& c :
         {Case{DirSortKey::Name, true, {"..", "Alpha", "beta", "A.txt", "b.txt", "c.txt", "same.txt"}},
          Case{DirSortKey::Size, true, {"..", "beta", "Alpha", "b.txt", "c.txt", "same.txt", "A.txt"}},
          Case{DirSortKey::Time, true, {"..", "beta", "Alpha", "A.txt", "c.txt", "same.txt", "b.txt"}},
          // Unsorted keeps the arrival order within directories and files.
          Case{DirSortKey::Unsorted, true, {"..", "beta", "Alpha", "b.txt", "A.txt", "c.txt", "same.txt"}},
          // Descending reverses each group; ".." and the folders stay on top,
          // entries equal in the key keep their order.
          Case{DirSortKey::Name, false, {"..", "beta", "Alpha", "same.txt", "c.txt", "b.txt", "A.txt"}},
          Case{DirSortKey::Size, false, {"..", "beta", "Alpha", "A.txt", "c.txt", "same.txt", "b.txt"}},
          Case{DirSortKey::Time, false, {"..", "Alpha", "beta", "b.txt", "c.txt", "same.txt", "A.txt"}},
          Case{DirSortKey::Unsorted, false, {"..", "beta", "Alpha", "b.txt", "A.txt", "c.txt", "same.txt"}}}) {
        // Each case sorts a fresh copy, so every key starts from the same arrival order.
        std::vector<DirEntry> sorted = listing;
        sortDirEntries(sorted, c.key, c.ascending);
        EXPECT_EQ(names(sorted), c.order) << static_cast<int>(c.key) << " ascending " << c.ascending;
    }
}

TEST(DirEntryRules, NamesCompareInTheUsersLanguage)
{
    // Copies the current default locale so it can be restored once the sort is done.
    const QLocale saved;
    // German collation puts accented letters with their base letter.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The escaped bytes and "clair" are two adjacent literals because a hex escape would otherwise
    // swallow the following "c", which is itself a hex digit.
    std::vector<DirEntry> files = {entry("zebra", false), entry("\xC3\xA9" "clair", false), entry("Eagle", false),
                                   entry("apple", false)};
    sortDirEntries(files, DirSortKey::Name);
    QLocale::setDefault(saved);
    // In a byte comparison, "Eagle" would come before "apple" and the name starting with a
    // multi-byte letter would come after "zebra". This order is possible only through locale
    // collation.
    EXPECT_EQ(names(files), QStringList({"apple", "Eagle", QString::fromUtf8("\xC3\xA9" "clair"), "zebra"}));
}

TEST(DirEntryRules, ColumnTexts)
{
    // The ten texts are distinct markers, so each assertion shows which slot typeText and
    // attributesText picked: four access texts, then three link kinds, then three plain kinds.
    const DirDisplayTexts t{"RW", "RO", "WO", "None", "LinkFile", "LinkDir", "LinkSpecial", "File", "Dir", "Special"};
    struct Case {
        bool isFile, isDir, isLink, readable, writable;
        const char* type;
        const char* attributes;
    };
    // The type depends on isSymLink together with the file and folder flags; with neither flag set
    // the special kinds are chosen. The attributes depend only on readable and writable.
    for (const Case& c : {Case{true, false, false, true, true, "File", "RW"},
                          Case{true, false, true, true, false, "LinkFile", "RO"},
                          Case{false, true, false, false, true, "Dir", "WO"},
                          Case{false, true, true, false, false, "LinkDir", "None"},
                          Case{false, false, true, false, false, "LinkSpecial", "None"},
                          Case{false, false, false, true, true, "Special", "RW"}}) {
        DirEntry e;
        e.isFile = c.isFile;
        e.isDir = c.isDir;
        e.isSymLink = c.isLink;
        e.readable = c.readable;
        e.writable = c.writable;
        EXPECT_EQ(typeText(e, t), c.type);
        EXPECT_EQ(attributesText(e, t), c.attributes);
    }
}

} // namespace
