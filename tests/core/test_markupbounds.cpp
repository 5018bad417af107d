// The bounds on markup handed to the toolkit's rich text: hostile nesting,
// tag counts, lengths and image sources are found; ordinary label documents
// pass unchanged.
#include "core/markupbounds.h"
#include "core/textresources.h"
#include "support/markuptraps.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

namespace {

QString repeated(const char* piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += QLatin1String(piece);
    return text;
}

} // namespace

TEST(MarkupBounds, OrdinaryTextsPassUnchanged)
{
    const QString designer = QStringLiteral(
        "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\np, li { white-space: "
        "pre-wrap; }\n</style></head><body style=\" font-family:'Times'; font-size:18pt;\">\n<p style=\" "
        "margin-top:0px;\"><span style=\" color:#ff0000;\">Flux</span> density<sup>2</sup></p></body></html>");
    const QString texts[] = {
        QString(),
        "Plain title",
        "a < b and c > d",
        "x<sub>1</sub> &amp; y<br />z",
        designer,
        // Unclosed cells and rows close at the next cell or row.
        "<table><tr><td>1<td>2<td>3<tr><td>4<td>5</table>" + repeated("<p>line", 40),
        repeated("<b>", 30) + "deep but allowed",
        repeated("<table><tr><td>", 4) + "four tables deep",
        repeated("<i>x</i>", 200),
    };
    for (const QString& text : texts) {
        EXPECT_TRUE(kro::richTextProblem(text).isEmpty()) << text.toStdString();
        QString problem = "stale";
        EXPECT_EQ(kro::boundedRichText(text, &problem), text);
        EXPECT_TRUE(problem.isEmpty());
    }
}

TEST(MarkupBounds, TextsRightAtTheBoundsPassAndOneStepBeyondDoNot)
{
    const QString deep = "The markup is nested more than 32 levels deep";
    const QString tooLong = "The text shows more than 10000 characters";
    struct Case {
        const char* name;
        QString text;
        QString problem; // the start of the reason; empty: passes unchanged
    };
    const Case cases[] = {
        {"32 levels", repeated("<b>", 32) + "x", ""},
        {"32 levels twice", repeated("<i>", 31) + "<b>x</b><u>y</u>", ""},
        {"33 levels", repeated("<b>", 33) + "x", deep},
        {"10000 shown", repeated("y", 10000), ""},
        {"10000 shown between tags", "<b>" + repeated("y", 9999) + "</b>z", ""},
        {"10000 shown, entities once", repeated("&lt;", 5000) + "<i>" + repeated("y", 5000) + "</i>", ""},
        {"10001 shown", repeated("y", 10001), tooLong},
        {"10001 shown before a tag", repeated("y", 10001) + "<b>x</b>", tooLong},
        // An unclosed cell ends at the next cell of its row: a long row is
        // one level deeper than its table, whatever the kind of cell.
        {"40 td cells", "<table><tr>" + repeated("<td>x", 40) + "</table>", ""},
        {"40 th cells", "<table><tr>" + repeated("<th>x", 40) + "</table>", ""},
        {"40 mixed cells", "<table><tr>" + repeated("<td>x<th>y", 20) + "</table>", ""},
        {"rows of unclosed cells", "<table>" + repeated(("<tr>" + repeated("<td>x", 20)).toLatin1().constData(), 3) +
                                       "</table>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString problem = kro::richTextProblem(c.text);
        if (c.problem.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            EXPECT_EQ(kro::boundedRichText(c.text), c.text);
        } else {
            EXPECT_TRUE(problem.startsWith(c.problem)) << problem.toStdString();
        }
    }
}

TEST(MarkupBounds, HostileTextsAreShownWithoutTheirMarkup)
{
    struct Case {
        QString text;
        const char* problem; // the start of the reason
        QString shown;
    };
    const Case cases[] = {
        {repeated("<table><tr><td>", 3000) + "cell", "The markup nests tables more than 4 deep", "cell"},
        {repeated("<table><tr><td>", 600) + "cell", "The markup nests tables more than 4 deep", "cell"},
        {repeated("<b>", 100000) + "bold", "The text is 300004 characters long (at most 65536)", "bold"},
        {repeated("<b>", 33) + "bold", "The markup is nested more than 32 levels deep", "bold"},
        {repeated("<sup><i>", 1000), "The markup is nested more than 32 levels deep", ""},
        {repeated("<table><tr><td>x</td></tr></table>", 33), "The markup holds more than 32 tables",
         repeated("x", 33)},
        {repeated("<i>x</i>", 401), "The markup holds more than 400 tags", repeated("x", 401)},
        {"<style>p { color: red }</style>" + repeated("<br>", 401) + "end<!-- note -->",
         "The markup holds more than 400 tags", "end"},
    };
    for (const Case& c : cases) {
        QString problem;
        const QString shown = kro::boundedRichText(c.text, &problem);
        EXPECT_TRUE(problem.startsWith(QLatin1String(c.problem))) << problem.toStdString();
        EXPECT_TRUE(problem.endsWith("; the text is shown without its markup")) << problem.toStdString();
        EXPECT_EQ(shown, c.shown) << c.problem;
    }
    // A long plain text is cut to the bound; entities count as one character.
    QString problem;
    EXPECT_EQ(kro::boundedRichText(repeated("y", 20000), &problem).size(), kro::kMaxRichTextLength);
    EXPECT_TRUE(problem.startsWith("The text shows more than 10000 characters")) << problem.toStdString();
    EXPECT_TRUE(kro::richTextProblem(repeated("&lt;&amp;", 4000) + "<b>x</b>").isEmpty());
}

TEST(MarkupBounds, ImagesMustBeRegularFilesHoweverTheMarkupNamesThem)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("dot.png");
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not really a picture");
    file.close();
    const QString large = dir.filePath("large.png");
    QFile big(large);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.close();
    ASSERT_TRUE(QFile::resize(large, kro::kMaxTextResourceBytes + 1));

    const QString fine[] = {
        "<img src=\"" + picture + "\" width=\"16\">",
        "<IMG SRC=" + picture + ">",
        "<img src=\"file://" + picture + "\">",
        "<img src=\":/images/logo.png\">",
        "<img src=\"" + dir.filePath("missing.png") + "\">",
        "<img src=\"https://127.0.0.1/x.png\">",
        // The toolkit reads the last of two sources, and only a file.
        "<img src=\"/dev/zero\" src=\"" + picture + "\">",
        // Single quotes keep entities as written: a relative name.
        "<img src='&#47;dev&#47;zero'>",
        "<p>a &lt;img src=\"/dev/zero\"&gt; written out</p>",
        "<!-- <img src=\"/dev/zero\"> --><b>comment</b>",
    };
    for (const QString& text : fine)
        EXPECT_TRUE(kro::richTextProblem(text).isEmpty()) << text.toStdString() << " -> "
                                                          << kro::richTextProblem(text).toStdString();

    // A device, a pipe, a folder or a /proc file would be read without end.
    kro::test::PipeTrap trap;
    // On a screen of higher density the toolkit shows "name@2x.png" when
    // there is one.
    kro::test::PipeTrap denser("shown@2x.png");
    const QString shown = denser.folder() + "/shown.png";
    ASSERT_TRUE(QFile::copy(picture, shown));
    // ...and "name@4x.png" on the densest screens.
    kro::test::PipeTrap densest("shown@4x.png");
    const QString shownAt4 = densest.folder() + "/shown.png";
    ASSERT_TRUE(QFile::copy(picture, shownAt4));
    struct Case {
        const char* name;
        QString text;
        const char* kind;
    };
    std::vector<Case> hostile = {
        {"device", "<img src=\"/dev/zero\">", "a device"},
        {"second source a device", "<img src=\"x\" src=\"/dev/zero\">", "a device"},
        {"folder", "<img src=\"" + dir.path() + "\">", "a folder"},
        {"proc file", "<img src=\"/proc/self/environ\">", "a file of the system's"},
        {"large file", "<img src=\"" + large + "\">", "a file larger than 16 MiB"},
        {"@2x variant a pipe", "<img src=\"" + shown + "\">", "a pipe"},
        {"@4x variant a pipe", "<img src=\"" + shownAt4 + "\">", "a pipe"},
        {"query after a device", "<img src=\"/dev/zero?x=1\">", "a device"},
    };
    for (const kro::test::HostileMarkup& m : kro::test::hostileMarkups(trap))
        hostile.push_back({m.name, m.text, "a pipe"});
    kro::test::CurrentFolder inTrapFolder(trap.folder());
    for (const Case& c : hostile) {
        SCOPED_TRACE(c.name);
        const QString problem = kro::richTextProblem(c.text);
        EXPECT_TRUE(problem.startsWith("The markup names ")) << c.text.toStdString() << " -> " << problem.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String(c.kind))) << problem.toStdString();
        QString why;
        EXPECT_FALSE(kro::boundedRichText(c.text, &why).contains('<'));
        EXPECT_TRUE(why.endsWith("; the text is shown without its markup"));
    }
    // Checking reads nothing.
    EXPECT_EQ(trap.openings(), 0);
    EXPECT_EQ(denser.openings(), 0);
    EXPECT_EQ(densest.openings(), 0);
}

// What Python's html.unescape gives, except that a reference to no
// character (0, a surrogate) stays as written instead of becoming U+FFFD.
TEST(MarkupBounds, EntitiesReadAsTheirCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {"R&amp;D a&lt;b&gt; &quot;q&quot; &apos;", "R&D a<b> \"q\" '"},
        {"&#38;&#x26;&#X3C;&#233;&#x1F600;", QString::fromUtf8("&&<\xC3\xA9\xF0\x9F\x98\x80")},
        {"T & i; x", "T & i; x"},
        {"&amp;amp;", "&amp;"},
        {"a&nbsp;b", QString::fromUtf8("a\xC2\xA0" "b")},
        {"&unknown; &#0; &#xD800; &#;", "&unknown; &#0; &#xD800; &#;"},
    };
    for (const auto& [markup, text] : cases)
        EXPECT_EQ(kro::textOfEntities(markup), text) << markup.toStdString();
    // A name put into markup reads back as written.
    for (const QString name : {"T & i", "<b>x</b> &amp; \"y\"", "plain"})
        EXPECT_EQ(kro::textOfEntities(kro::nameInMarkup(name)), name);
}

// The text a run of markup shows is what the toolkit's own document shows
// for it: tags, comments, style sheets and titles left out, entities read.
TEST(MarkupBounds, TheShownTextIsWhatTheToolkitShows)
{
    const QString cases[] = {
        "R&amp;D <b>bold</b>",
        "<i>&lt;i&gt;</i> a < b",
        "x<sub>2</sub> <span style=\"color:red\">red</span>",
        "<!-- a note -->kept<style>p { color: red }</style>",
        "<title>T</title>Body &amp; more",
        "T & i",
        "plain",
    };
    for (const QString& markup : cases) {
        QTextDocument toolkit;
        toolkit.setHtml(markup);
        EXPECT_EQ(kro::shownText(markup), toolkit.toPlainText()) << markup.toStdString();
    }
}

TEST(MarkupBounds, OutsideTextIsEscapedWhereTheToolkitWouldReadMarkup)
{
    struct Case {
        QString text;
        bool escaped;
    };
    const Case cases[] = {
        {"Plain reason: 404 Not Found", false},
        {"a < b, c > d", false},
        {"404 <img src=\"x\" src=\"/dev/zero\">", true},
        {"<b>bold</b> name.dat", true},
        {"line one\n<i>line two</i>", false}, // the toolkit looks at the first line only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString shown = kro::plainTextShown(c.text);
        if (!c.escaped) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        EXPECT_FALSE(shown.contains("<img")) << shown.toStdString();
        EXPECT_FALSE(shown.contains("<b>")) << shown.toStdString();
        QTextDocument doc;
        doc.setHtml(shown);
        EXPECT_EQ(doc.toPlainText(), c.text);
    }
    EXPECT_TRUE(kro::isWrittenAsMarkup("<qt>Delete &quot;x&quot;?</qt>"));
    EXPECT_FALSE(kro::isWrittenAsMarkup("<b>Error</b>: name.dat"));
    EXPECT_FALSE(kro::isWrittenAsMarkup(" <qt>late</qt>"));
    EXPECT_FALSE(kro::isWrittenAsMarkup("<html><body>from a server</body></html>"));
}
