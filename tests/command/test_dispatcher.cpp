// The dispatcher: every command pattern, in the dispatcher's order, with
// the signal and arguments it prepares or the message it prints.
#include "command/commandedit.h"
#include "core/exceptions.h"
#include "core/messages.h"
#include "core/settings.h"
#include "platform/platform.h"

#include "console_probe.h"
#include "support/files.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using kro::test::ConsoleProbe;

namespace {

// What every command says of a number no double holds.
#define BEYOND(word) word " is beyond the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size)"

// One table row: a command line and the outcome expected for it, both as UTF-8 C strings that
// EveryPatternInOrder turns into QStrings. expectOutcome reads the second field in one of three
// ways, so its first character decides how the row is checked.
struct Case {
    // The exact text submitted, with its case, inner blanks and non-ASCII letters kept as written.
    // It may be empty or all whitespace, which is how the fallback rows check that a blank line
    // does nothing.
    const char* line;
    // The call prepared, written as ConsoleProbe describes it; or, after a
    // '!', the message printed instead (and no call). Empty: neither.
    const char* expected;
};

// Lines in the order of the command patterns they exercise.
const Case kCases[] = {
    // 1 add family: the whole line goes to the plot's arithmetic.
    {"add 5", R"~(addmult("add 5"))~"},
    {"MULTY 2 C1", R"~(addmult("MULTY 2 C1"))~"},
    {"mul 2 all", R"~(addmult("mul 2 all"))~"},
    {"sub 1", R"~(addmult("sub 1"))~"},
    {"mul 2", R"~(addmult("mul 2"))~"},
    {"subx mean(x, Cj)", R"~(addmult("subx mean(x, Cj)"))~"},
    {"divx 1e3 C2", R"~(addmult("divx 1e3 C2"))~"},
    {"ADDX", R"~(!Invalid command usage (ADDX): Missing parameters. Type "help ADDX" for proper syntax.)~"},
    {"addition 5", "!Command not found."},
    // 2 bar: on and off compare exactly.
    {"bar", "bar(8)"},
    {"bar on", "bar(1)"},
    {"bar off", "bar(2)"},
    {"bar ON", R"~(!Invalid command (bar ON) usage: Type "help bar" for proper syntax.)~"},
    // 3 barfloor
    {"barfloor", "barfloor(0,true)"},
    {"barfloor auto", "barfloor(1.7976931348623157e+308,false)"},
    {"barfloor 2.5", "barfloor(2.5,false)"},
    {"barfloor -1e3", "barfloor(-1000,false)"},
    {"barfloor 5.", "barfloor(5,false)"},
    {"barfloor 0.5,", "barfloor(0.5,false)"},
    {"barfloor x", R"~(!Command Info: The command "barfloor x" is not properly formatted.)~"},
    // No text that is not a number or the word becomes 0: the word is
    // written in lower case as "on" and "off" are, and a comma separates
    // arguments, so none starts with one.
    {"barfloor AUTO", "!Invalid command (barfloor AUTO) usage: A bar floor is a number from -1.79769e+308 to "
                      "1.79769e+308, or auto.\nType \"help barfloor\" for proper syntax."},
    {"barfloor 1e309", "!Invalid command (barfloor 1e309) usage: " BEYOND("1e309") ".\nType \"help barfloor\" for "
                       "proper syntax."},
    {"barfloor -1e-400", "!Invalid command (barfloor -1e-400) usage: " BEYOND("-1e-400") ".\nType \"help barfloor\" "
                         "for proper syntax."},
    {"barfloor ,0.5", R"~(!Command Info: The command "barfloor ,0.5" is not properly formatted.)~"},
    {"barfloor , 0.5", R"~(!Command Info: The command "barfloor , 0.5" is not properly formatted.)~"},
    {"barfloor 5abc", R"~(!Command Info: The command "barfloor 5abc" is not properly formatted.)~"},
    // A number has a digit before its point, as everywhere else.
    {"barfloor .5", R"~(!Command Info: The command "barfloor .5" is not properly formatted.)~"},
    {"barfloor 0x10", R"~(!Command Info: The command "barfloor 0x10" is not properly formatted.)~"},
    {"barfloor -", R"~(!Command Info: The command "barfloor -" is not properly formatted.)~"},
    {"barf 2", "!Command not found."},
    // 4, 5 cache and retrieve
    {"cache", "cache(1)"},
    {"cache now", "cache(1)"},
    {"cacher", "cache(2)"},
    {"CacheRetrieve", "cache(2)"},
    // 6 cd
    {"cd", "cd(null)"},
    {"cd /tmp/my data", R"~(cd("/tmp/my data"))~"},
    // 7, 8, 9 clear, closeall, closetab
    {"clear", "clearplot()"},
    {"clear all", "clearplot()"},
    {"closeall", "closeall()"},
    {"close", "closetab(null)"},
    {"closetab Thermal", R"~(closetab("Thermal"))~"},
    {"close Thermal 2", R"~(closetab("Thermal 2"))~"},
    // 10 copy
    {"copy C1 Results", R"~(copycurves("C1 Results"))~"},
    {"copy", R"~(!Invalid command usage (copy): Missing parameters. Type "help copy" for proper syntax.)~"},
    // 11 crop
    {"crop 1 2", "crop([1,2],{1,ALL})"},
    {"Crop 1 2 3 4 C2", "crop([1,2,3,4],{1,1})"},
    {"crop   1  2", "crop([1,2],{1,ALL})"},
    {"crop 1,2 C1,C3", "crop([1,2],{2,0,2})"},
    {"crop -1.5 2e3 all", "crop([-1.5,2000],{1,ALL})"},
    {"crop 1,2,3,4,C2", "crop([1,2,3,4],{1,1})"},
    // A limit no double holds is refused, as every command refuses one:
    // never cropped to as an infinite one.
    {"crop 1e400 20", "!Invalid command (crop 1e400 20) usage: " BEYOND("1e400") ".\nType \"help crop\" for proper "
                      "syntax."},
    {"crop -1e999 0 1 2 C1", "!Invalid command (crop -1e999 0 1 2 C1) usage: " BEYOND("-1e999") ".\nType \"help "
                             "crop\" for proper syntax."},
    {"crop 0 1 1e-400 2", "!Invalid command (crop 0 1 1e-400 2) usage: " BEYOND("1e-400") ".\nType \"help crop\" "
                          "for proper syntax."},
    // One comma between two arguments: an empty field is none.
    {"crop 1,,2", R"~(!Command Info: The command "crop 1,,2" is not properly formatted.)~"},
    {"crop 1 2 C1,,C2", R"~(!Command Info: The command "crop 1 2 C1,,C2" is not properly formatted.)~"},
    {"crop 1", R"~(!Command Info: The command "crop 1" is not properly formatted.)~"},
    {"crop 1 2 3", R"~(!Command Info: The command "crop 1 2 3" is not properly formatted.)~"},
    {"crop 1 2 junk", R"~(!Command Info: The command "crop 1 2 junk" is not properly formatted.)~"},
    // One number written with a point is one number, never two.
    {"crop 0.5", R"~(!Command Info: The command "crop 0.5" is not properly formatted.)~"},
    {"crop -1.5e5", R"~(!Command Info: The command "crop -1.5e5" is not properly formatted.)~"},
    {"crop ,0.5", R"~(!Command Info: The command "crop ,0.5" is not properly formatted.)~"},
    {"crop 0.5 C1", R"~(!Command Info: The command "crop 0.5 C1" is not properly formatted.)~"},
    {"crop 1.0 all", R"~(!Command Info: The command "crop 1.0 all" is not properly formatted.)~"},
    {"crop 0.5 0.7 0.9", R"~(!Command Info: The command "crop 0.5 0.7 0.9" is not properly formatted.)~"},
    {"crop 1-2", R"~(!Command Info: The command "crop 1-2" is not properly formatted.)~"},
    {"crop 0.5 0.7", "crop([0.5,0.7],{1,ALL})"},
    {"crop 3. 4.e1", "crop([3,40],{1,ALL})"},
    // 12 csum, with the id-list forms
    {"csum", "csum({1,ALL})"},
    {"csum C2 C3", "csum({2,1,2})"},
    {"csum c3", "csum({1,2})"},
    {"csum C3 C1 C3", "csum({3,2,0,2})"},
    {"csum C1 all", "csum({1,ALL})"},
    {"csum C0", "csum({1,-1})"},
    {"csum C1C2", R"~(!Command Info: The command "csum C1C2" is not properly formatted.)~"},
    // 13 debug needs its word
    {"debug on", "debug(true)"},
    {"debug ENABLE", "debug(true)"},
    {"Debug Off", "debug(false)"},
    {"debug disable", "debug(false)"},
    {"debug", "!Command not found."},
    // 14 diff
    {"diff", "differentiate({1,ALL})"},
    {"diff3 C2", "ndiff(3,{1,1})"},
    {"diff0", "!Invalid command (diff0) usage: Difference order of 0 is not valid.\n"
              "Type \"help diff\" for proper syntax."},
    {"diff99999999999", "!Invalid command (diff99999999999) usage: Difference order of 99999999999 is not valid.\n"
                        "Type \"help diff\" for proper syntax."},
    {"diff 2", R"~(!Command Info: The command "diff 2" is not properly formatted.)~"},
    // 15 dmark
    {"dmark M1 M2", "adddmarker(1,2)"},
    {"dmarker M5 M2", "adddmarker(5,2)"},
    {"dmark M1", R"~(!Invalid command usage (dmark M1): Dmarker must be followed by two valid marker identifiers. Type "help dmarker" for proper syntax.)~"},
    {"dmark M1 M2 M3", R"~(!Invalid command usage (dmark M1 M2 M3): Dmarker must be followed by two valid marker identifiers. Type "help dmarker" for proper syntax.)~"},
    {"dmark C1 C2", R"~(!Command Info: The command "dmark C1 C2" is not properly formatted.)~"},
    // 16, 17, 18 exec, exit, expr
    {"exec gedit \"my notes.txt\"", R"~(exec("gedit "my notes.txt""))~"},
    {"execute", R"~(!Invalid command usage (execute): Missing parameters. Type "help exec" for proper syntax.)~"},
    {"exit", "exit()"},
    {"exit now", "exit()"},
    {"expr C1*2+sin(C2)", R"~(expr("C1*2+sin(C2)"))~"},
    {"expr", R"~(!Invalid command usage (expr): Missing parameters. Type "help expr" for proper syntax.)~"},
    // 19 kro, before the script name
    {"kro -f data.txt -x 1 -y 2", R"~(kroplot("kro -f data.txt -x 1 -y 2"))~"},
    {"KRO -f a.krs", R"~(kroplot("KRO -f a.krs"))~"},
    {"kro", R"~(!Invalid command usage (kro): Missing parameters. Type "help kro" for proper syntax.)~"},
    // 20 a script name anywhere before a blank: taken before every later command
    {"run.krs 1 2", R"~(kroscript("run.krs 1 2"))~"},
    {"RUN.KRS", R"~(kroscript("RUN.KRS"))~"},
    {"title results.krs", R"~(kroscript("title results.krs"))~"},
    {"help run.krs", R"~(kroscript("help run.krs"))~"},
    {"title results.krsx", R"~(title("results.krsx"))~"},
    // A quoted name (the start-up command quotes arguments holding blanks)
    {"\"my script.krs\" \"two words\" ", R"~(kroscript(""my script.krs" "two words""))~"},
    {"\"/data/My Scripts/run.KRS\"", R"~(kroscript(""/data/My Scripts/run.KRS""))~"},
    // 21 footnote
    {"footnote", "footnote(null)"},
    {"footnote Measured at 20 /degC", R"~(footnote("Measured at 20 /degC"))~"},
    // 22 statistic calls, before the mean command
    {"max(C1)", R"~(function("Max",'y',false,{1,0}))~"},
    {"mean(x Cj)", R"~(function("Mean",'x',true,{1,ALL}))~"},
    {"max(y all)", R"~(function("Max",'y',false,{1,ALL}))~"},
    {"max(x C1 ALL)", R"~(function("Max",'x',false,{1,ALL}))~"},
    {"median(C1)", R"~(function("Median",'y',false,{1,0}))~"},
    {"minview()", R"~(function("Minview",'y',false,{1,ALL}))~"},
    {"MAX(x, C1 C3) trailing words", R"~(function("MAX",'x',false,{2,0,2}))~"},
    {"kurtosis(y C2)", R"~(function("Kurtosis",'y',false,{1,1}))~"},
    {"maxview(x)", R"~(function("Maxview",'x',false,{1,ALL}))~"},
    {"min(C1)", R"~(function("Min",'y',false,{1,0}))~"},
    {"rms(C1)", R"~(function("Rms",'y',false,{1,0}))~"},
    {"stdev(C2)", R"~(function("Stdev",'y',false,{1,1}))~"},
    {"Sum(C1 C4)", R"~(function("Sum",'y',false,{2,0,3}))~"},
    {"var(Cj)", R"~(function("Var",'y',true,{1,ALL}))~"},
    {"mean(Cj C1)", "!Invalid function usage (mean(Cj C1)): You cannot mix Cn with curve IDs.\n"
                    "Type \"help function\" for more information."},
    // The message names the whole line, also the text after the call.
    {"mean(Cj C1) now", "!Invalid function usage (mean(Cj C1) now): You cannot mix Cn with curve IDs.\n"
                        "Type \"help function\" for more information."},
    {"max(Cn)", R"~(!Command Info: The command "max(Cn)" is not properly formatted.)~"},
    // 23 gran family
    {"gran", "gran(0,0,18)"},
    {"gran 5", "gran(5,0,33)"},
    {"gran 5 auto", "gran(5,-1,9)"},
    {"granx auto", "gran(-1,0,33)"},
    {"granh 2", "gran(0,2,12)"},
    {"grany", "gran(0,0,20)"},
    {"granv 1 2", R"~(!Command Info: The command "granv 1 2" is not properly formatted.)~"},
    {"granh 0.25", "gran(0,0.25,12)"},
    {"gran 0.5,0.75", "gran(0.5,0.75,9)"},
    {"gran ,0.5", R"~(!Command Info: The command "gran ,0.5" is not properly formatted.)~"},
    {"granv ,0.5", R"~(!Command Info: The command "granv ,0.5" is not properly formatted.)~"},
    {"gran +", R"~(!Command Info: The command "gran +" is not properly formatted.)~"},
    {"gran AUTO", "!Invalid command (gran AUTO) usage: A granularity is a number from 0 (which asks for it) to "
                  "1.79769e+308, or auto.\nType \"help gran\" for proper syntax."},
    // Automatic spacing is the word, and a spacing is finite.
    {"granh -1", "!Invalid command (granh -1) usage: A granularity is a number from 0 (which asks for it) to "
                 "1.79769e+308, or auto.\nType \"help gran\" for proper syntax."},
    // A spacing no double holds is refused: one that rounds to 0 would ask
    // for the spacing, and a script would wait for ever.
    {"granh 1e309", "!Invalid command (granh 1e309) usage: " BEYOND("1e309") ".\nType \"help gran\" for proper "
                    "syntax."},
    {"gran 1e-400", "!Invalid command (gran 1e-400) usage: " BEYOND("1e-400") ".\nType \"help gran\" for proper "
                    "syntax."},
    {"gran 1 1e-400", "!Invalid command (gran 1 1e-400) usage: " BEYOND("1e-400") ".\nType \"help gran\" for proper "
                      "syntax."},
    {"granh 1e-400", "!Invalid command (granh 1e-400) usage: " BEYOND("1e-400") ".\nType \"help gran\" for proper "
                     "syntax."},
    {"granv 1e-400", "!Invalid command (granv 1e-400) usage: " BEYOND("1e-400") ".\nType \"help gran\" for proper "
                     "syntax."},
    {"gran 1 ,2", "gran(1,2,9)"},
    {"gran 1,,2", R"~(!Command Info: The command "gran 1,,2" is not properly formatted.)~"},
    {"gran 1 -2", "!Invalid command (gran 1 -2) usage: A granularity is a number from 0 (which asks for it) to "
                  "1.79769e+308, or auto.\nType \"help gran\" for proper syntax."},
    // 24 grid family
    {"grid on", "grid(3,true)"},
    {"grid vertical off", "grid(1,false)"},
    {"GRID Horiz ON", "grid(2,true)"},
    {"gridh on", "grid(2,true)"},
    {"gridv horizontal on", "grid(1,true)"},
    {"grid", "!Invalid function usage (grid).\nType \"help grid\" for more information."},
    {"grid sideways on", "!Invalid function usage (grid sideways on).\nType \"help grid\" for more information."},
    // 25 help (its texts are tested with the help table)
    {"help mult", "!No help available - command is invalid."},
    {"help add C1", "!No help available - command is invalid."},
    // 26 history (its lists are tested with the history)
    {"history foo", R"~(!Command Info: The command "history foo" is not properly formatted.)~"},
    // 27 hmark: numbers, as vmark takes them
    {"hmark 1.5, 2.5", R"~(addhmarker("1.5, 2.5"))~"},
    {"hmarker -1e3 5. 2", R"~(addhmarker("-1e3 5. 2"))~"},
    {"hmark .5", R"~(!Command Info: The command "hmark .5" is not properly formatted.)~"},
    {"hmark abc", R"~(!Command Info: The command "hmark abc" is not properly formatted.)~"},
    {"hmarker 1.5, 2;3", R"~(!Command Info: The command "hmarker 1.5, 2;3" is not properly formatted.)~"},
    {"hmark 5abc", R"~(!Command Info: The command "hmark 5abc" is not properly formatted.)~"},
    {"hmark 0x10", R"~(!Command Info: The command "hmark 0x10" is not properly formatted.)~"},
    {"hmark -", R"~(!Command Info: The command "hmark -" is not properly formatted.)~"},
    {"hmark +", R"~(!Command Info: The command "hmark +" is not properly formatted.)~"},
    {"hmark 0.5 C1", R"~(!Command Info: The command "hmark 0.5 C1" is not properly formatted.)~"},
    {"hmark 0.5 all", R"~(!Command Info: The command "hmark 0.5 all" is not properly formatted.)~"},
    {"hmark ,0.5", R"~(!Command Info: The command "hmark ,0.5" is not properly formatted.)~"},
    {"hmark 1,,2", R"~(!Command Info: The command "hmark 1,,2" is not properly formatted.)~"},
    {"hmark 1, 1e-400", "!Invalid command (hmark 1, 1e-400) usage: " BEYOND("1e-400") ".\nType \"help hmarker\" "
                        "for proper syntax."},
    {"hmark", R"~(!Invalid command usage (hmark): Missing parameters. Type "help hmarker" for proper syntax.)~"},
    // 28 layout
    {"layout", "layout(null)"},
    {"layout quad", R"~(layout("quad"))~"},
    {"layout STACKED", R"~(layout("STACKED"))~"},
    {"layout stacked quad", R"~(!Command Info: The command "layout stacked quad" is not properly formatted.)~"},
    // 29 legend
    {R"~(legend "First run" Run2)~", R"~(legend(["First run","Run2"]))~"},
    {"legend Tëmp µs", R"~(legend(["Tëmp","µs"]))~"},
    {"legend", R"~(!Invalid command usage (legend): Missing parameters. Type "help legend" for proper syntax.)~"},
    // 30 legendpos
    {"legendpos Top", R"~(legendpos("top"))~"},
    {"legenddock off", R"~(legendpos("off"))~"},
    {"legendposition right", R"~(legendpos("right"))~"},
    {"legendpos middle", R"~(!Invalid command usage (legendpos middle): Type "help legendpos" for proper syntax.)~"},
    {"legendpos", R"~(!Invalid command usage (legendpos): Type "help legendpos" for proper syntax.)~"},
    // 31 line
    {"lines off C2", "lines({1,1},2)"},
    {"lines C2", "lines({1,1},8)"},
    {"lines ON", "lines({1,ALL},8)"},
    {"line on", "lines({1,ALL},1)"},
    {"lines maybe", R"~(!Command Info: The command "lines maybe" is not properly formatted.)~"},
    // 32 linewidth
    {"linew", "linewidth(-1)"},
    {"linew 0", "linewidth(0)"},
    {"linewidth 3", "linewidth(3)"},
    {"linew 80", "linewidth(80)"},
    {"linew -1", "!Invalid command (linew -1) usage: Linewidth must be followed by a valid integer\n"
                 "between 0 and 80 inclusive. Type \"help linewidth\" for proper syntax."},
    {"linew 81", "!Invalid command (linew 81) usage: Linewidth must be followed by a valid integer\n"
                 "between 0 and 80 inclusive. Type \"help linewidth\" for proper syntax."},
    {"linew 2147483647", "!Invalid command (linew 2147483647) usage: Linewidth must be followed by a valid integer\n"
                         "between 0 and 80 inclusive. Type \"help linewidth\" for proper syntax."},
    {"linew x", R"~(!Command Info: The command "linew x" is not properly formatted.)~"},
    {"linew ,5", R"~(!Command Info: The command "linew ,5" is not properly formatted.)~"},
    // 33 link
    {"link 192.168.0.10 5025 Counter", R"~(link("192.168.0.10",5025,"Counter"))~"},
    {"link 10.0.0.1 23 Frequency Counter", R"~(link("10.0.0.1",23,"Frequency Counter"))~"},
    {"link 5025 Counter", R"~(!Command Info: The command "link 5025 Counter" is not properly formatted.)~"},
    // One comma between the port and the label: never port 1 with ",2 lk".
    {"link 127.0.0.1 1,,2 lk", R"~(!Command Info: The command "link 127.0.0.1 1,,2 lk" is not properly formatted.)~"},
    {"link 127.0.0.1 1, lk", R"~(link("127.0.0.1",1,"lk"))~"},
    {"link 10.0.0.1 70000 Box", R"~(!Invalid command (link 10.0.0.1 70000 Box) usage: The port must be a number from 1 to 65535. Type "help link" for proper syntax.)~"},
    // 34 loaddevices
    {"loaddevices my devices.json", R"~(loaddevices("my devices.json"))~"},
    {"loaddevices devices.txt", R"~(!Command Info: The command "loaddevices devices.txt" is not properly formatted.)~"},
    // 35 ls
    {"ls", R"~(ls("",false))~"},
    {"ls -l", R"~(ls("",true))~"},
    {"ls -l *.dat", R"~(ls("*.dat",true))~"},
    {"ls *.krs", R"~(kroscript("ls *.krs"))~"},
    {"dir C:\\data", R"~(ls("C:\data",false))~"},
    {"ls -la", R"~(!Invalid command (ls -la) usage: argument -la is unrecognized. Did you mean "-l"?)~"},
    {"lsblk", "!Command not found."},
    // 36, 37 mean and meanaggr
    {"mean", "mean({1,ALL})"},
    {"mean C1", "mean({1,0})"},
    {"meanaggr C1 C2", "meanaggr({2,0,1})"},
    // 38, 39 move, newtab
    {"move C2 Results:Q2", R"~(movecurves("C2 Results:Q2"))~"},
    {"move", R"~(!Invalid command usage (move): Missing parameters. Type "help move" for proper syntax.)~"},
    {"newtab", "newtab(null)"},
    {"newtab Thermal", R"~(newtab("Thermal"))~"},
    // 40 norm
    {"norm", "norm(-1,1,{1,ALL})"},
    {"norm all", "norm(-1,1,{1,ALL})"},
    {"norm 0 1 C3 ALL", "norm(0,1,{1,ALL})"},
    {"norm 0 10 C1", "norm(0,10,{1,0})"},
    {"normalize C2", "norm(-1,1,{1,1})"},
    // The bounds may be separated by a comma, as the grammar allows.
    {"norm 0,10 C1", "norm(0,10,{1,0})"},
    {"norm 0, 10", "norm(0,10,{1,ALL})"},
    {"norm 5", R"~(!Command Info: The command "norm 5" is not properly formatted.)~"},
    {"norm 0.5", R"~(!Command Info: The command "norm 0.5" is not properly formatted.)~"},
    {"norm 0.5 C1", R"~(!Command Info: The command "norm 0.5 C1" is not properly formatted.)~"},
    {"norm -0.5 0.5 C1", "norm(-0.5,0.5,{1,0})"},
    // A bound no double holds is refused, never read as the default bound.
    {"norm 0 1e309", "!Invalid command (norm 0 1e309) usage: " BEYOND("1e309") ".\nType \"help norm\" for proper "
                     "syntax."},
    {"norm -1e309 1e309 C1", "!Invalid command (norm -1e309 1e309 C1) usage: " BEYOND("-1e309") ".\nType \"help "
                             "norm\" for proper syntax."},
    {"norm 0 1e-400", "!Invalid command (norm 0 1e-400) usage: " BEYOND("1e-400") ".\nType \"help norm\" for "
                      "proper syntax."},
    {"norm 1,,2", R"~(!Command Info: The command "norm 1,,2" is not properly formatted.)~"},
    {"norm ,0 10", R"~(!Command Info: The command "norm ,0 10" is not properly formatted.)~"},
    {"norm 0 10 C1,C2", "norm(0,10,{2,0,1})"},
    {"norm 0 inf", R"~(!Command Info: The command "norm 0 inf" is not properly formatted.)~"},
    // 41 pntrad
    {"pntrad 100", "pntrad(100)"},
    {"pntrad", "pntrad(-1)"},
    {"pntrad 0", "!Invalid command (pntrad 0) usage: Pntrad must be followed by a valid integer\n"
                 "between 1 and 100 inclusive. Type \"help pntrad\" for proper syntax."},
    {"pntrad 101", "!Invalid command (pntrad 101) usage: Pntrad must be followed by a valid integer\n"
                   "between 1 and 100 inclusive. Type \"help pntrad\" for proper syntax."},
    {"pntrad ,5", R"~(!Command Info: The command "pntrad ,5" is not properly formatted.)~"},
    // 42 pnts
    {"pnts on", "pnts({1,ALL},1)"},
    {"pnts on all", "pnts({1,ALL},1)"},
    {"points off C1", "pnts({1,0},2)"},
    {"pnt", "pnts({1,ALL},8)"},
    // 43 poly
    {"poly3 detrend C1", R"~(poly(3,"detrend",{1,0}))~"},
    {"poly3", R"~(poly(3,"overlay",{1,ALL}))~"},
    {"poly1 replace all", R"~(poly(1,"replace",{1,ALL}))~"},
    {"poly2 MODEL", R"~(poly(2,"model",{1,ALL}))~"},
    {"poly1 replace C1 C2", R"~(poly(1,"replace",{2,0,1}))~"},
    {"poly99999999999", R"~(poly(2147483647,"overlay",{1,ALL}))~"},
    {"poly0", "!Invalid command (poly0) usage: Polynomial order must be larger than 0.\n"
              "Type \"help poly\" for proper syntax."},
    {"poly", R"~(!Invalid use of command "poly". Try "help poly" for proper usage.)~"},
    // 44 pwd
    {"pwd", "pwd()"},
    // 45, 46 remove: markers first, then curves
    {"remove M3", "removeMarkers({1,3})"},
    {"remove m3", "removeMarkers({1,3})"},
    {"remove M1 M4", "removeMarkers({2,1,4})"},
    {"remove all", "removeCurves({1,ALL})"},
    // "all" in any case, also after ids, in every list.
    {"remove ALL", "removeCurves({1,ALL})"},
    {"remove C2 All", "removeCurves({1,ALL})"},
    {"remove C1 C3", "removeCurves({2,0,2})"},
    {"remove", R"~(!Invalid command usage (remove): Remove must be followed by one or more curve or marker identifiers. Type "help remove" for proper syntax.)~"},
    // 47 rescale
    {"rescale", "rescale()"},
    // 48, 49 rotl and rotr
    {"rotl 100", "rotl(100,{1,ALL})"},
    {"rotl 100 all", "rotl(100,{1,ALL})"},
    {"rotl 100 C1 C3", "rotl(100,{2,0,2})"},
    {"rotr 5 C2", "rotr(5,{1,1})"},
    {"rotl100", R"~(!Command Info: The command "rotl100" is not properly formatted.)~"},
    {"rotl 0", "!Invalid command (rotl 0) usage: Rotation points must be greater than 0.\n"
               "Type \"help rotl\" for proper syntax."},
    {"rotr 0", "!Invalid command (rotr 0) usage: Rotation points must be greater than 0.\n"
               "Type \"help rotr\" for proper syntax."},
    {"rotl", R"~(!Invalid use of command "rotl". Try "help rotl" for proper usage.)~"},
    {"rotr 4294967297", "!Invalid command (rotr 4294967297) usage: Rotation points must be at most 2147483647.\n"
                        "Type \"help rotr\" for proper syntax."},
    {"rotl 2147483647", "rotl(2147483647,{1,ALL})"},
    // 50 sink (its states are tested with the log)
    {"sink", "!Command log file has not been set."},
    // 51 smooth
    {"smooth 5 C1 overlay", "smooth(5,{1,0},false)"},
    {"smooth 5", "smooth(5,{1,ALL},true)"},
    {"smooth 2", R"~(!Invalid command usage (smooth 2): Type "help smooth" for proper syntax.)~"},
    {"smooth", R"~(!Invalid command usage (smooth): Missing parameters. Type "help smooth" for proper syntax.)~"},
    // 52 sort
    {"sort", "sort({1,ALL})"},
    // 53 span family
    {"spanx 0 10", "span((0,10),true)"},
    {"range auto", "span((-1,-1),false)"},
    {"domain 1e-3,2e-3", "span((0.001,0.002),true)"},
    {"domain 10 0", "!Invalid command (domain 10 0) usage: Spanx must be followed by a list of two valid values,\n"
                    "with value1 < value2. Type \"help spanx\" for help."},
    {"spany", "!Invalid command (spany) usage: Spany must be followed by a list of two valid values,\n"
              "with value1 < value2. Type \"help spany\" for help."},
    // Bounds no double holds would make a view without end, or one that
    // is not the one asked for.
    {"spanx -1e309 1e309", "!Error (spanx): The range -1e309 to 1e309 must be two finite numbers: " BEYOND("-1e309")
                           ". The view was not changed."},
    {"range 0 1e309", "!Error (range): The range 0 to 1e309 must be two finite numbers: " BEYOND("1e309")
                      ". The view was not changed."},
    {"domain 1e-400 1", "!Error (domain): The range 1e-400 to 1 must be two finite numbers: " BEYOND("1e-400")
                        ". The view was not changed."},
    {"spanx 5. 6", "span((5,6),true)"},
    {"spanx 0.5, 5", "span((0.5,5),true)"},
    {"spany AUTO", "span((-1,-1),false)"},
    {"spanx auto,", "span((-1,-1),true)"},
    {"spanx 0 1,", "span((0,1),true)"},
    // Whatever is not two numbers gets the words of the span commands, at
    // every way in.
    {"spanx .5 1", "!Invalid command (spanx .5 1) usage: Spanx must be followed by a list of two valid values,\n"
                   "with value1 < value2. Type \"help spanx\" for help."},
    {"spanx ,0 1", "!Invalid command (spanx ,0 1) usage: Spanx must be followed by a list of two valid values,\n"
                   "with value1 < value2. Type \"help spanx\" for help."},
    {"spanx 1,,2", "!Invalid command (spanx 1,,2) usage: Spanx must be followed by a list of two valid values,\n"
                   "with value1 < value2. Type \"help spanx\" for help."},
    {"spany 1 2 3", "!Invalid command (spany 1 2 3) usage: Spany must be followed by a list of two valid values,\n"
                    "with value1 < value2. Type \"help spany\" for help."},
    // 54, 55 stats, tablabel
    {"stats", "stats()"},
    {"tablbl Thermal", R"~(tablabel("Thermal"))~"},
    {"tablabel", R"~(!Invalid command usage (tablabel): Missing parameters. Type "help tablabel" for proper syntax.)~"},
    // 56 title: every pattern is anchored, so later words never select a command
    {"TITLE Results", R"~(title("Results"))~"},
    {"title my gridh on", R"~(title("my gridh on"))~"},
    {"title gran 5", R"~(title("gran 5"))~"},
    {"title Ω in µs", R"~(title("Ω in µs"))~"},
    {"title", "title(null)"},
    // 57, 58 undo, unwrap
    {"undo", "undo()"},
    {"unwrap -pi C1", "unwrap(-3.14159265358979,{1,0})"},
    {"unwrap 2pi", "unwrap(6.28318530717958,{1,ALL})"},
    {"unwrap C1", "unwrap(0,{1,0})"},
    {"unwrap 360 C2", "unwrap(360,{1,1})"},
    // A comma may end the phase, as the grammar allows.
    {"unwrap 1.5,C1", "unwrap(1.5,{1,0})"},
    {"unwrap 2pi,C2", "unwrap(6.28318530717958,{1,1})"},
    {"unwrap .5pi C1", "unwrap(1.570796326794895,{1,0})"},
    {"unwrap -2*pi", "unwrap(-6.28318530717958,{1,ALL})"},
    // The factor is the whole number before "pi".
    {"unwrap 2.5pi", "unwrap(7.853981633974475,{1,ALL})"},
    {"unwrap 12pi", "unwrap(37.69911184307748,{1,ALL})"},
    {"unwrap 12.5pi C1", "unwrap(39.26990816987237,{1,0})"},
    {"unwrap 1e308pi", "!Invalid command (unwrap 1e308pi) usage: The rollover size is a number from -1.79769e+308 "
                       "to 1.79769e+308 or a multiple of pi.\nType \"help unwrap\" for proper syntax."},
    // A size or factor no double holds is refused: one that rounds to 0
    // would ask for the rollover, and a script would wait for ever.
    {"unwrap 1e999pi", "!Invalid command (unwrap 1e999pi) usage: " BEYOND("1e999pi") ".\nType \"help unwrap\" for "
                       "proper syntax."},
    {"unwrap 1e-400", "!Invalid command (unwrap 1e-400) usage: " BEYOND("1e-400") ".\nType \"help unwrap\" for "
                      "proper syntax."},
    {"unwrap 1e-400pi C1", "!Invalid command (unwrap 1e-400pi C1) usage: " BEYOND("1e-400pi") ".\nType \"help "
                           "unwrap\" for proper syntax."},
    {"unwrap 5. C1", "unwrap(5,{1,0})"},
    {"unwrap .5 C1", R"~(!Command Info: The command "unwrap .5 C1" is not properly formatted.)~"},
    // A leading comma is no phase: the line is refused, never read as no
    // phase (which asks for one, and a script would wait for ever).
    {"unwrap ,0.5", R"~(!Command Info: The command "unwrap ,0.5" is not properly formatted.)~"},
    {"unwrap ,0.5 C1", R"~(!Command Info: The command "unwrap ,0.5 C1" is not properly formatted.)~"},
    {"unwrap 5abc", R"~(!Command Info: The command "unwrap 5abc" is not properly formatted.)~"},
    {"unwrap 1e309", "!Invalid command (unwrap 1e309) usage: " BEYOND("1e309") ".\nType \"help unwrap\" for proper "
                     "syntax."},
    // 59 usingtab
    {"using Thermal", R"~(usingtab("Thermal"))~"},
    {"usingtab", R"~(!Invalid command usage (usingtab): Missing parameters. Type "help usingtab" for proper syntax.)~"},
    // 60 vmark
    {"mark 1.5, 2.5", R"~(addvmarker("1.5, 2.5"))~"},
    {"vmarker 10", R"~(addvmarker("10"))~"},
    {"mark abc", R"~(!Command Info: The command "mark abc" is not properly formatted.)~"},
    {"vmark ,0.5", R"~(!Command Info: The command "vmark ,0.5" is not properly formatted.)~"},
    {"vmark 1,,2", R"~(!Command Info: The command "vmark 1,,2" is not properly formatted.)~"},
    {"mark 1e400", "!Invalid command (mark 1e400) usage: " BEYOND("1e400") ".\nType \"help vmarker\" for proper "
                   "syntax."},
    {"vmarker", R"~(!Invalid command usage (vmarker): Missing parameters. Type "help vmarker" for proper syntax.)~"},
    // 61 verbose
    {"v", "verbosestate(8)"},
    {"verbose on", "verbosestate(1)"},
    {"verbose yes", R"~(!Invalid command (verbose yes) usage: Type "help verbose" for proper syntax.)~"},
    // 62 version
    {"ver", "!Version BETA\nBuild date: N/A"},
    {"version 2", "!Version BETA\nBuild date: N/A"},
    // 63, 64 axis labels
    {"xlabel Time (MJD)", R"~(xlabel("Time (MJD)"))~"},
    {"xlbl", "xlabel(null)"},
    {"ylbl /sigma_y", R"~(ylabel("/sigma_y"))~"},
    // Fallbacks
    {"", ""},
    {"   \t ", ""},
    {"3+4", "!3+4 = 7"},
    {"  1/3 ", "!1/3 = 0.333333333333333"},
    {"2pi", "!2pi = 6.28318530717958"},
    {"sqrt(2)*", "!Command not found."},
    // A number is read as Python reads it, below the smallest normal double
    // too; one no double holds is refused as every command refuses it.
    {"0.000000001e-300", "!0.000000001e-300 = 1e-309"},
    {"4.9e-324", "!4.9e-324 = 4.94065645841247e-324"},
    {"1e999", "!Error: " BEYOND("1e999") "."},
    {"2*1e-400", "!Error: " BEYOND("1e-400") "."},
    // A number followed by more text is refused, not read as its first part.
    {"3 4", R"~(!Error: Text after the end of the expression: it stops after "3" and "4" is left over.)~"},
    {"2+3)", R"~(!Error: Unmatched ")": the expression stops after "2+3" and ")" is left over.)~"},
    {"foo bar", "!Command not found."},
    {"tïtle Ünïcode", "!Command not found."},
};

// gtest builds a fresh fixture for each TEST_F, so every test starts with its own console and
// probe. Process-wide state such as the debug flag, the current directory and program settings
// outlives the fixture, so the tests that change it set it back themselves.
class Dispatcher : public ::testing::Test {
protected:
    // Members are initialised in declaration order, not in the order of this list. The console is
    // declared first, so it exists before the probe is bound to it; swapping the two declarations
    // would hand the probe an unbuilt console.
    Dispatcher() : console(QStringLiteral("KRO test console\n")), probe(console)
    {
        // The kind is set once, before any test body runs, so every line in every test is
        // dispatched by a console of this one kind.
        console.setConsoleKind(CommandEdit::CommandConsole);
    }
    // The widget under test: lines reach it through probe.run, dispatch, command or typed keys,
    // and its signals are connected to directly in several tests.
    CommandEdit console;
    // Bound to the console for the fixture's whole life. Each run call yields the calls prepared,
    // the executed count and the printed text for just that line, so results never mix across
    // lines.
    ConsoleProbe probe;
};

} // namespace

// Runs a line and checks the call it prepares or, after a '!', the message
// it prints instead; an empty expectation means neither.
static void expectOutcome(ConsoleProbe& probe, const QString& line, const QString& expected)
{
    // Result bundles three things for this one line: calls, a list of the prepared calls written
    // as text; executed, a count compared with 0 or 1; and printed, the console's message.
    const ConsoleProbe::Result r = probe.run(line);
    // A '!' marks a refusal. The line must prepare no call, count as not executed, and print
    // exactly the text after the marker. For example, "!Command not found." expects the printed
    // text "Command not found.".
    if (expected.startsWith(QLatin1Char('!'))) {
        // On failure, the unexpected calls are joined into one line in the gtest message, so the
        // call that slipped through can be seen.
        EXPECT_TRUE(r.calls.isEmpty()) << r.calls.join(' ').toStdString();
        // A refused line is not counted as executed, even when a message was printed for it.
        EXPECT_EQ(r.executed, 0);
        // mid(1) drops only the marker. The comparison is exact, so extra text, a missing trailing
        // period or a different line break all fail.
        EXPECT_EQ(r.printed.toStdString(), expected.mid(1).toStdString());
    } else if (expected.isEmpty()) {
        // An empty expectation is for blank or whitespace-only lines: nothing is prepared, nothing
        // is counted and nothing is printed, not even "Command not found.".
        EXPECT_TRUE(r.calls.isEmpty()) << r.calls.join(' ').toStdString();
        EXPECT_EQ(r.executed, 0);
        // Checked as an empty std::string, so even a lone newline printed for a blank line fails
        // the case.
        EXPECT_EQ(r.printed.toStdString(), "");
    } else {
        // ASSERT rather than EXPECT, because ASSERT returns from this function on failure. The
        // first() call below is then never reached with an empty list. The message shows both the
        // calls and the printed text, which explains a refusal when a call was expected.
        ASSERT_EQ(r.calls.size(), 1) << r.calls.join(' ').toStdString() << " / " << r.printed.toStdString();
        // The whole description must match, including the quotes around string arguments and the
        // id-list forms such as {1,ALL} or {2,0,2}.
        EXPECT_EQ(r.calls.first().toStdString(), expected.toStdString());
        // An accepted line counts as executed exactly once.
        EXPECT_EQ(r.executed, 1);
        // An accepted line prints nothing: a message here would mean the command also complained.
        EXPECT_EQ(r.printed.toStdString(), "");
    }
}

// Every row runs through the same console and probe, one after another in table order. A refused
// row that follows an accepted one therefore also shows that the refusal prepares nothing, since
// expectOutcome requires an empty call list.
TEST_F(Dispatcher, EveryPatternInOrder)
{
    for (const Case& c : kCases) {
        // Tags any failure with the row's line, because this one test covers several hundred rows.
        SCOPED_TRACE(c.line);
        // fromUtf8 keeps rows such as "legend Tëmp µs" and "title Ω in µs" intact. The expected
        // call text must decode the same way for the comparison to hold.
        expectOutcome(probe, QString::fromUtf8(c.line), QString::fromUtf8(c.expected));
    }
}

// Numbers of thousands of digits are read in one pass by every command that
// takes numbers (crop searched its line for them with a pattern that
// backtracked for minutes over a long one).
TEST_F(Dispatcher, NumbersOfManyDigitsAreReadAtOnce)
{
    // "1" followed by 2999 zeros is 10^2999, a 3000-digit number far above the largest double
    // (about 1.8e308). The second string is 10^99999, with 100000 digits.
    const QString digits3000 = QStringLiteral("1") + QString(2999, QLatin1Char('0'));
    const QString digits100000 = QStringLiteral("1") + QString(99999, QLatin1Char('0'));
    // Builds at run time the same message the BEYOND macro builds from literals, since these words
    // are QStrings that the macro cannot join. The topic is the help name, which is not always the
    // typed name: "mark" lines refer to "vmarker" and "hmark" lines to "hmarker".
    const auto beyond = [](const QString& line, const QString& word, const char* topic) {
        return "!Invalid command (" + line + ") usage: " + word +
               " is beyond the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in size).\nType \"help " +
               topic + "\" for proper syntax.";
    };
    // Each line is kept in a named variable because the refusal message quotes the whole line, so
    // the same string is both run and embedded in the expectation. In crop3 both limits are too
    // large, and the expected message names the first one, "-" plus the digits.
    const QString crop1 = "crop 1 " + digits3000, crop2 = "crop 1 " + digits100000 + " C1",
                  crop3 = "crop -" + digits100000 + " 0 1 " + digits100000 + " all", norm = "norm 0 " + digits100000,
                  mark = "mark " + digits100000, hmark = "hmark 1 " + digits100000,
                  barfloor = "barfloor " + digits100000;
    // A local struct of QStrings, because these expectations are built at run time. Two rows show
    // that number size is not the only check. "crop <huge> junk" gets the formatting message, not
    // the too-large one. "crop 1 0.<digits>" is accepted as 0.1, because the long fraction is
    // 0.1000…0.
    const struct {
        // The submitted line, up to about 100000 characters long.
        QString line;
        // The expected outcome, in the same '!'/empty/call form that expectOutcome reads.
        QString expected;
    } cases[] = {
        {crop1, beyond(crop1, digits3000, "crop")},
        {crop2, beyond(crop2, digits100000, "crop")},
        {crop3, beyond(crop3, "-" + digits100000, "crop")},
        {"crop " + digits100000 + " junk",
         "!Command Info: The command \"crop " + digits100000 + " junk\" is not properly formatted."},
        {"crop 1 0." + digits100000 + " C1", "crop([1,0.1],{1,0})"},
        {norm, beyond(norm, digits100000, "norm")},
        {"spanx 0 " + digits100000, "!Error (spanx): The range 0 to " + digits100000 +
                                        " must be two finite numbers: " + digits100000 +
                                        " is beyond the doubles (a number is 0 or from 4.94066e-324 to 1.79769e+308 in "
                                        "size). The view was not changed."},
        {mark, beyond(mark, digits100000, "vmarker")},
        {hmark, beyond(hmark, digits100000, "hmarker")},
        {barfloor, beyond(barfloor, digits100000, "barfloor")},
    };
    // Every row shares the fixture's console, as in the table test.
    for (const auto& c : cases) {
        // Only the first 40 characters go into the trace, so a failure does not print a
        // 100000-character line.
        SCOPED_TRACE(c.line.left(40).toStdString());
        // The same checker as the table rows, so a refusal here must also prepare no call and
        // count nothing.
        expectOutcome(probe, c.line, c.expected);
    }
}

// kro::isDebugMode() is a process-wide flag, not a member of the console. The test checks that
// "debug on" has set it by the time the debug signal is delivered. It ends by turning debug off,
// so later tests do not inherit the flag.
TEST_F(Dispatcher, DebugCommandSetsTheProcessFlagBeforeItsSignal)
{
    // Stays false unless the slot sees both on and the flag already set.
    bool seen = false;
    // Both parts must hold. If the signal were emitted before the flag was set, isDebugMode()
    // would still be false inside the slot and seen would stay false.
    QObject::connect(&console, &CommandEdit::debug, [&](bool on) { seen = on && kro::isDebugMode(); });
    // Sent through command rather than the probe, so the signal reaches this slot directly.
    console.command(QStringLiteral("debug on"), false);
    // Proves the flag was already set when the slot ran, not merely at some point afterwards.
    EXPECT_TRUE(seen);
    console.command(QStringLiteral("debug off"), false);
    // "debug off" must clear the same process-wide flag.
    EXPECT_FALSE(kro::isDebugMode());
}

// dispatch returns whether the line was accepted. The test prepares a title, then lets two lines
// fail, and checks that the next accepted line delivers only its own call.
TEST_F(Dispatcher, FailedLineLeavesThePreparedCallAlone)
{
    // Prepares title("First") as the pending call.
    ASSERT_TRUE(console.dispatch(QStringLiteral("title First")));
    // Refused because it has one limit; the title already prepared must not be delivered in its
    // place.
    EXPECT_FALSE(console.dispatch(QStringLiteral("crop 1")));
    // An unknown command fails the same way and must not deliver the earlier call either.
    EXPECT_FALSE(console.dispatch(QStringLiteral("no such command")));
    // The next successful line runs its own call, never the one before.
    const ConsoleProbe::Result r = probe.run(QStringLiteral("title Second"));
    // Exactly one call, the new title. A stale title("First") in the list would fail this
    // comparison.
    EXPECT_EQ(r.calls, QStringList{QStringLiteral(R"~(title("Second"))~")});
}

// The title slot submits another line while its own delivery is still in progress. Both titles
// must arrive, and cmdExecuted must fire once for each line, even though the nested line replaces
// the prepared call before the outer delivery has finished.
TEST_F(Dispatcher, ReceiverThatSubmitsAnotherLineKeepsItsOwnCallAlive)
{
    // A slot that lets further lines run (a script pump, a modal prompt)
    // replaces the prepared call while it is itself being delivered.
    QStringList titles;
    // Connected directly, so the nested command runs inside this slot, before the outer delivery
    // returns.
    QObject::connect(&console, &CommandEdit::title, [&](const QString& t) {
        titles << t;
        // Only "outer" submits a line, so the nested "inner" title does not submit again and the
        // recursion stops after one level.
        if (t == QLatin1String("outer"))
            console.command(QStringLiteral("title inner"), false);
    });
    // Counts cmdExecuted signals across both lines, the nested one included.
    int executed = 0;
    QObject::connect(&console, &CommandEdit::cmdExecuted, [&] { ++executed; });
    console.command(QStringLiteral("title outer"), false);
    // "outer" is recorded before the nested line is submitted, so the order is fixed: outer, then
    // inner.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
    // Two, not one: the outer line is still counted as executed after the inner line ran during
    // its delivery.
    EXPECT_EQ(executed, 2);
}

// Whatever a command's receiver throws is said on the console as an error,
// typed or submitted, and the console answers the next line.
TEST_F(Dispatcher, WhatAReceiverThrowsIsSaidAndTheNextLineRuns)
{
    // The slot throws a different kind of exception depending on the title text. The table below
    // gives the console text each kind must produce: a kroexception with or without its own
    // "Error:" prefix, a std exception, a non-exception type and bad_alloc.
    QObject::connect(&console, &CommandEdit::title, [](const QString& t) {
        if (t == QLatin1String("own"))
            throw kroexception("Error: Crop limits vector size is not 2 or 4.");
        if (t == QLatin1String("bare"))
            throw kroexception("the limits are gone");
        if (t == QLatin1String("std"))
            throw std::out_of_range("map::at");
        if (t == QLatin1String("alien"))
            throw 42;
        if (t == QLatin1String("memory"))
            throw std::bad_alloc();
    });
    // Pairs each title that triggers a throw with the exact text the console must print for it.
    const struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"title own", "Error: Crop limits vector size is not 2 or 4."},
        {"title bare", "Error: the limits are gone"},
        {"title std", "Error: map::at"},
        {"title alien", "Error: The command failed for a reason it did not name."},
        {"title memory", "Error: There is not enough memory to carry out the command."},
    };
    // Each case is followed by a clean line, so a console left broken by one throw fails at once,
    // under that case's trace.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Run through the probe, the submitted path; the typed path is checked after the loop.
        const ConsoleProbe::Result thrown = probe.run(QString::fromUtf8(c.line));
        // The message printed must be exactly this text and nothing more.
        EXPECT_EQ(thrown.printed.toStdString(), c.printed);
        // The line still counts as executed once, even though its receiver threw.
        EXPECT_EQ(thrown.executed, 1);
        // The next line must dispatch normally: one call, and no leftover error printed with it.
        const ConsoleProbe::Result next = probe.run(QStringLiteral("title next"));
        EXPECT_EQ(next.calls, QStringList{QStringLiteral(R"~(title("next"))~")});
        // Compared with an empty QString, so even a repeated error message fails here.
        EXPECT_EQ(next.printed, QString());
    }

    // A typed line meets the same guard.
    const QString before = console.toPlainText();
    // keyClicks types the characters into the widget and Return submits them. This exercises the
    // keyboard path instead of probe.run.
    QTest::keyClicks(&console, QStringLiteral("title alien"));
    QTest::keyClick(&console, Qt::Key_Return);
    // contains rather than equality, because the typed path also adds the echoed line and whatever
    // else the console writes to its text.
    EXPECT_TRUE(console.toPlainText().mid(before.size()).contains(
        QStringLiteral("Error: The command failed for a reason it did not name.")));
    // After the typed failure, a submitted line must still produce its own call.
    const ConsoleProbe::Result next = probe.run(QStringLiteral("title typed after"));
    EXPECT_EQ(next.calls, QStringList{QStringLiteral(R"~(title("typed after"))~")});
}

// A first word that is no command can name a script: a .krs file in the current directory or in
// the folder stored under "scriptspath". The setting and the current directory are process-wide,
// so the test restores both at its end.
TEST_F(Dispatcher, ScriptNamedByTheFirstWord)
{
    // One directory stands for the current directory and the other for the scripts folder, so the
    // two lookup places stay apart.
    QTemporaryDir work;
    QTemporaryDir scripts;
    // ASSERT returns before anything process-wide has been changed, so there is nothing to undo
    // when it fails.
    ASSERT_TRUE(work.isValid() && scripts.isValid());
    // Found through the current directory, once it is set below.
    kro::test::writeFile(work.filePath(QStringLiteral("local.krs")));
    // Found only through the scripts folder setting.
    kro::test::writeFile(scripts.filePath(QStringLiteral("calibrate.krs")));
    // A directory whose name ends in .krs, to check that a name alone is not enough.
    QDir(work.path()).mkdir(QStringLiteral("folder.krs"));
    // Stored in program settings, which outlive this fixture; removed on the last line.
    writeSetting(QStringLiteral("scriptspath"), scripts.path());
    // Saved so the working directory can be restored for later tests. The EXPECT checks in between
    // never return early, so the restore always runs.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());

    // The name gains ".krs" and the run of blanks between the arguments is reduced to one:
    // "calibrate 5   6" becomes "calibrate.krs 5 6".
    EXPECT_EQ(probe.run(QStringLiteral("calibrate 5   6")).calls,
              QStringList{QStringLiteral(R"~(kroscript("calibrate.krs 5 6"))~")});
    // The same lookup through the current directory, with no arguments.
    EXPECT_EQ(probe.run(QStringLiteral("local")).calls, QStringList{QStringLiteral(R"~(kroscript("local.krs"))~")});
    // A folder is no script; neither is a name found nowhere.
    EXPECT_EQ(probe.run(QStringLiteral("folder x")).printed, QStringLiteral("Command not found."));
    // A name that differs from the file only in case is expected not to be found.
    EXPECT_EQ(probe.run(QStringLiteral("Calibrate")).printed, QStringLiteral("Command not found."));

    // Restored only after every lookup above has run, because the lookups depend on it.
    QDir::setCurrent(previous);
    // Removes the key written above, so later tests do not find scripts in a deleted temporary
    // directory.
    kro::platform::openProgramSettings()->remove(QStringLiteral("scriptspath"));
}

TEST_F(Dispatcher, LongLinesAndBinaryNoiseNeitherCrashNorRunAnything)
{
    // 100000 characters: long lines must still be handled in full and not cut short.
    const QString longTitle = QString(100000, QLatin1Char('x'));
    // Run through the probe like the table rows.
    ConsoleProbe::Result r = probe.run(QStringLiteral("title ") + longTitle);
    // ASSERT, so that first() below is never called on an empty list.
    ASSERT_EQ(r.calls.size(), 1);
    // The call text is the title plus 9 characters: title(" is 7 and the closing ") is 2. 100000 +
    // 9 therefore shows that no character of the title was dropped.
    EXPECT_EQ(r.calls.first().size(), qsizetype(100000 + 9));

    // A long run of digits in a grammar with nested repetitions.
    r = probe.run(QStringLiteral("crop 1 ") + QString(50000, QLatin1Char('7')) + QStringLiteral(" x"));
    // The trailing " x" makes the line malformed, so nothing is prepared.
    EXPECT_TRUE(r.calls.isEmpty());
    // Only the start of the message is checked, because the message quotes the whole 50000-digit
    // line.
    EXPECT_TRUE(r.printed.startsWith(QStringLiteral("Command Info: The command \"crop 1 7777")));

    // One 100000-letter word that is no command.
    r = probe.run(QString(100000, QLatin1Char('z')));
    EXPECT_TRUE(r.calls.isEmpty());
    // The plain not-found message, with no part of the long word in it.
    EXPECT_EQ(r.printed, QStringLiteral("Command not found."));

    // Built from 599 UTF-16 code units, each (i*37 % 0x4FF) + 1, so every value lies from 1 to
    // 0x4FF and none is 0. For example, i = 1 gives 38 and i = 35 gives 1295 % 1279 + 1 = 17.
    QString noise;
    for (int i = 1; i < 600; ++i)
        noise += QChar(char16_t(i * 37 % 0x4FF + 1));
    // Dispatched as one line; the test only requires that it returns.
    r = probe.run(noise);
    // Nothing may be prepared. The printed text is left unchecked, since any message is acceptable
    // for this input.
    EXPECT_TRUE(r.calls.isEmpty());
}
