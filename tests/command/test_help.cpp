// The help table and the help command.
#include "command/commandedit.h"
#include "command/commandhelp.h"
#include "core/specialsymbols.h"

#include "console_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const std::vector<CommandHelp>& table()
{
    static const std::vector<CommandHelp> t = buildCommandHelp();
    return t;
}

QString textOf(const char* word)
{
    const CommandHelp* e = findCommandHelp(table(), word);
    return e ? e->text : QString();
}

class HelpCommand : public ::testing::Test {
protected:
    HelpCommand() : console(""), probe(console) {}
    CommandEdit console;
    kro::test::ConsoleProbe probe;
};

} // namespace

TEST(CommandHelpTable, HasTheSeventyFourEntriesInOrder)
{
    ASSERT_EQ(table().size(), 74u);
    const char* firstNames[] = {"Add", "Addx", "Div", "Divx", "Mul", "Mulx", "Sub", "Subx", "\\", "Bar"};
    for (size_t i = 0; i < std::size(firstNames); ++i)
        EXPECT_EQ(table()[i].name, firstNames[i]);
    EXPECT_EQ(table().back().name, "Ylbl");
    EXPECT_EQ(table()[12].name, "Cacher");
    EXPECT_EQ(table()[12].alias, "cacheretrieve");
}

TEST(CommandHelpTable, NamesAndAliasesAreUniqueAndTextsFollowTheLayout)
{
    QSet<QString> words;
    const QStringList labels{"Format  : ", "Purpose : ", "Options : ", "Example : ", "Notes   : ", QString(10, ' ')};
    for (const CommandHelp& e : table()) {
        SCOPED_TRACE(e.name);
        for (const std::string& w : {e.name, e.alias}) {
            if (w.empty())
                continue;
            const QString lower = QString::fromStdString(w).toLower();
            EXPECT_FALSE(words.contains(lower)) << w;
            words.insert(lower);
        }
        EXPECT_TRUE(e.text.startsWith("Format  : "));
        if (e.name == "/")
            continue;  // its symbol rows are a table of their own
        for (const QString& line : e.text.split('\n')) {
            bool labelled = false;
            for (const QString& l : labels)
                labelled = labelled || line.startsWith(l) || line == "        : " || line.startsWith("        : ");
            EXPECT_TRUE(labelled) << line.toStdString();
        }
    }
}

TEST(CommandHelpTable, SharedBodiesAreShared)
{
    const QString add = textOf("add");
    EXPECT_TRUE(add.startsWith("Format  : Add(y) <{value|function}> [{Cj|all}]\nPurpose : This command is part of the "
                               "arithmetic method group:"));
    EXPECT_EQ(textOf("ADDY"), add);
    const QString body = add.mid(add.indexOf('\n'));
    for (const char* w : {"addx", "div", "divx", "mul", "mulx", "sub", "subx"})
        EXPECT_EQ(textOf(w).mid(textOf(w).indexOf('\n')), body) << w;
    EXPECT_TRUE(textOf("addx").startsWith("Format  : Addx <{value|function}> [{Cj|all}]\n"));
    EXPECT_TRUE(textOf("suby").startsWith("Format  : Sub(y) <{value|function}> [{Cj|all}]\n"));
    EXPECT_EQ(textOf("granh"), textOf("gran"));
    EXPECT_EQ(textOf("granv"), textOf("gran"));
    EXPECT_EQ(textOf("gridv"), textOf("grid"));
    EXPECT_EQ(textOf("gridh"), textOf("grid"));
}

TEST(CommandHelpTable, LookupIsExactAndIgnoresCase)
{
    EXPECT_EQ(findCommandHelp(table(), "cacheretrieve")->name, "Cacher");
    EXPECT_EQ(findCommandHelp(table(), "LINEW")->name, "Linewidth");
    EXPECT_EQ(findCommandHelp(table(), "legendposition")->name, "Legendpos");
    for (const char* w : {"mult", "add C1", "lin", "", "xlabel", "Ω"})
        EXPECT_EQ(findCommandHelp(table(), w), nullptr) << w;
}

TEST(CommandHelpTable, FixedTextsStandAsWritten)
{
    EXPECT_EQ(textOf("\\"), "Format  : \\n\nPurpose : \\ is used as \\n in labeling to indicate a new line");
    EXPECT_TRUE(textOf("stats").startsWith("Format  : Stats\nPurpose : Displays a data statistics table.\n"));
    EXPECT_TRUE(textOf("function").startsWith("Format  : <function>([{x|y*}], [{Cj|all|\"Cj\"}])\nOptions : Ok, we know"));
    EXPECT_TRUE(textOf("help").contains(
        "For example: \"help legendpos\" will show \"Legendpos <{off|top|bottom|left|right}>\""));
    EXPECT_TRUE(textOf("legendpos").startsWith("Format  : Legendpos <{off|top|bottom|left|right}>\n"));
    EXPECT_TRUE(textOf("cd").contains(QStringLiteral("Toolsets→System→Default Settings")));
    // The bar floor is a coordinate of the y axis: a power of ten on a log axis.
    EXPECT_TRUE(textOf("barfloor").contains("the power of ten on a logarithmic one (10^value)"));
    EXPECT_TRUE(textOf("barfloor").contains("(\"barfloor 400\": 10^400) is refused"));
}

// "-o" works on every plot command: its help entry names it.
TEST(CommandHelpTable, TheKroEntryListsTheOutputFile)
{
    const QStringList lines = textOf("kro").split('\n');
    EXPECT_EQ(lines.filter(QRegularExpression("^ {10}-o file +- ")).size(), 1) << textOf("kro").toStdString();
}

// Every option of the plot commands the README and the example scripts
// show is named in "help kro"; "-jpg" says which image type it writes and
// "-pntlbl" what its column gives.
TEST(CommandHelpTable, TheKroEntryNamesTheOptionsTheReadmeAndTheExamplesUse)
{
    const QString root = QDir::cleanPath(QStringLiteral(KRO_TEST_DATA_DIR "/../../.."));
    QStringList commands;
    QFile readme(root + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(readme.readAll()).split('\n'))
        if (line.trimmed().startsWith("kro -"))
            commands << line.trimmed().section('#', 0, 0);
    for (const QFileInfo& script : QDir(root + "/examples").entryInfoList({"*.krs"}, QDir::Files)) {
        QFile f(script.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Lines ending in "..." go on in the next one.
        const QString text = QString::fromUtf8(f.readAll()).replace(QRegularExpression("\\.\\.\\.\\s*\n"), " ");
        for (const QString& line : text.split('\n'))
            if (line.startsWith("kro "))
                commands << line;
    }
    ASSERT_GE(commands.size(), 4) << "README.md and examples/*.krs were read";
    const QString help = textOf("kro");
    QSet<QString> options;
    static const QRegularExpression option("(?<=\\s)-[a-z][a-z0-9]*(?=\\s|$)");
    for (const QString& command : commands)
        for (const QRegularExpressionMatch& m : option.globalMatch(command))
            options.insert(m.captured());
    EXPECT_TRUE(options.contains("-jpg"));
    for (const QString& o : options)
        EXPECT_TRUE(help.contains(QRegularExpression("(^|[\\s,])" + QRegularExpression::escape(o) + "[\\s,]")))
            << o.toStdString();

    // The option lines say what they do.
    struct Line {
        const char* option;
        const char* says;
    };
    const Line lines[] = {{"-jpg", "png"}, {"-jpg", "Default Settings"}, {"-pntlbl n", "label"}};
    for (const Line& l : lines) {
        const qsizetype at = help.indexOf(QRegularExpression(QString("\n {10}%1 +- ").arg(l.option)));
        ASSERT_GE(at, 0) << l.option;
        // Its text, continuation lines included, up to the next option.
        const QString entry = help.mid(at + 1).section(QRegularExpression("\n {10}-|\nExample"), 0, 0);
        EXPECT_TRUE(entry.contains(l.says)) << entry.toStdString();
    }
}

// The bar floor's examples for a logarithmic axis of negative values read
// as the rule they follow, and no line ends in a bracket it did not open.
TEST(CommandHelpTable, TheBarFloorExamplesOfANegativeLogAxisFollowTheirRule)
{
    const QString help = textOf("barfloor");
    EXPECT_TRUE(help.contains("value v stands for y = -(10^-v)")) << help.toStdString();
    EXPECT_TRUE(help.contains("\"barfloor -2\" lets the bars rise from y = -(10^2) = -100"));
    EXPECT_TRUE(help.contains("\"barfloor 2\" from y = -(10^-2) = -0.01"));
    for (const CommandHelp& e : table()) {
        int depth = 0;
        for (const QChar c : e.text) {
            depth += c == '(' ? 1 : c == ')' ? -1 : 0;
            EXPECT_GE(depth, 0) << e.name << ": a \")\" no \"(\" opened";
            if (depth < 0)
                break;
        }
    }
}

TEST(CommandHelpTable, ListShowsSortedNamesInRowsOfSix)
{
    const QStringList lines = commandHelpList(table()).split('\n');
    // Title, rule, 13 rows, rule, two closing lines, and the final line feed.
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[0], "Available Commands");
    EXPECT_EQ(lines[1], QString(72, '-'));
    EXPECT_EQ(lines[2], "/           Add         Addx        Bar         Barfloor    Cache       ");
    EXPECT_EQ(lines[14], "Ylbl        \\           ");
    EXPECT_EQ(lines[15], QString(72, '-'));
    EXPECT_EQ(lines[16], "Type: help <command> for specified command details.");
    EXPECT_EQ(lines[17], "Ctrl+0 takes the keyboard to the Command Window from anywhere in the main window.");
    EXPECT_FALSE(lines.join(' ').contains("cacheretrieve"));
}

TEST(CommandHelpTable, SymbolListingFourToALine)
{
    const std::vector<HelpSymbol> symbols{
        {"ALPHA", QChar(0x391)}, {"pi", QChar(0x3C0)}, {"integral", QChar(0x222B)}, {"OHMS", QChar(0x3A9)},
        {"mu", QChar(0x3BC)}};
    EXPECT_EQ(symbolHelpText(symbols),
              "Format  : /symbol\n"
              "Purpose : / is used in KRO labeling to indicate a special character.\n"
              "          The following symbols are available...\n" +
                  QString(68, '-') + "\n" +
                  QStringLiteral("/ALPHA    - Α  /pi       - π  /integral - ∫  /OHMS     - Ω  \n/mu       - μ  "));
    // The table's own listing: every symbol of the program's table.
    const QString listing = textOf("/");
    for (const SpecialSymbol& s : specialSymbols())
        EXPECT_TRUE(listing.contains("/" + s.name + " ")) << s.name.toStdString();
}

TEST_F(HelpCommand, PrintsTheListOrOneEntry)
{
    const QString list = commandHelpList(console.helpTable());
    for (const char* line : {"help", "HELP", "help    "})
        EXPECT_EQ(probe.run(line).printed + "\n", list) << line;
    for (const char* line : {"help ADD", "help addy", "help Addy"})
        EXPECT_EQ(probe.run(line).printed, textOf("add")) << line;
    EXPECT_EQ(probe.run("help cacheretrieve").printed, textOf("cacher"));
    EXPECT_EQ(probe.run("help /").printed, textOf("/"));
    EXPECT_EQ(probe.run("help \\").printed, textOf("\\"));
    EXPECT_EQ(probe.run("help function").printed, textOf("function"));
    EXPECT_EQ(probe.run("help add C1").printed, "No help available - command is invalid.");
    EXPECT_TRUE(probe.run("help linewidth").calls.isEmpty());
}

TEST_F(HelpCommand, EveryDocumentedCommandIsKnownToTheDispatcher)
{
    // Typed alone, a documented word either runs, prints its own usage, or is
    // named as misused: never "Command not found.".
    for (const CommandHelp& e : console.helpTable()) {
        if (e.name == "\\" || e.name == "/" || e.name == "Function")
            continue;
        for (const std::string& w : {e.name, e.alias}) {
            if (w.empty())
                continue;
            EXPECT_NE(probe.run(QString::fromStdString(w)).printed, "Command not found.") << w;
        }
    }
}

namespace {

// The command lines a help text gives as examples: on each line of its
// "Example" item, the first double-quoted text (which may itself hold
// quoted words, as in "legend "First run" Run2").
QStringList exampleCommands(const QString& text)
{
    QStringList commands;
    bool inExamples = false;
    for (const QString& line : text.split('\n')) {
        if (line.startsWith("Example : "))
            inExamples = true;
        else if (!line.startsWith(QString(10, ' ')) && !line.startsWith("        : "))
            inExamples = false;
        if (!inExamples)
            continue;
        const qsizetype open = line.indexOf('"');
        if (open < 0)
            continue;
        int quotes = 0;
        for (qsizetype i = open + 1; i < line.size(); ++i) {
            if (line[i] != '"')
                continue;
            const bool closes = i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == ',';
            if (closes && quotes % 2 == 0) {
                commands << line.mid(open + 1, i - open - 1);
                break;
            }
            ++quotes;
        }
    }
    return commands;
}

} // namespace

TEST_F(HelpCommand, EveryExampleRunsTheCommandItShows)
{
    // An example a user copies from the help must reach its command: no
    // "not found", no usage message, and no script call hidden in a pattern.
    // The examples run in a folder of their own ("sink session.log" writes).
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString savedCwd = QDir::currentPath();
    QDir::setCurrent(folder.path());
    int examples = 0;
    for (const CommandHelp& e : console.helpTable()) {
        for (const QString& line : exampleCommands(e.text)) {
            SCOPED_TRACE(e.name + ": " + line.toStdString());
            ++examples;
            const kro::test::ConsoleProbe::Result r = probe.run(line);
            for (const char* refusal : {"Command not found.", "not properly formatted", "Invalid use of command",
                                        "Invalid command", "Missing parameters", "Invalid function usage"})
                EXPECT_FALSE(r.printed.contains(refusal)) << r.printed.toStdString();
            for (const QString& call : r.calls)
                EXPECT_FALSE(call.startsWith("kroscript")) << call.toStdString();
        }
    }
    QDir::setCurrent(savedCwd);
    EXPECT_GT(examples, 100);  // the parser found the examples
}
