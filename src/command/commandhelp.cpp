/*
 * Holds the help texts of the command window's commands and turns them into a searchable table and
 * a printed list of command names. entries() pairs each command name and optional alias with its
 * help text. Some texts share a common body, some have the menu arrow filled in, and the
 * special-symbol help arrives as a finished argument. buildCommandHelp() moves those records into
 * CommandHelp values in the same order; its overload without arguments first collects the symbols
 * from specialSymbols(). programCommandHelp() builds that table once and hands out the same
 * instance afterwards. findCommandHelp() looks up a typed word by name or alias, and
 * commandHelpList() sorts the names into rows of six and adds the command-window key hint.
 */
#include "command/commandhelp.h"
#include "core/specialsymbols.h"
#include "core/stringutils.h"

#include <algorithm>

namespace {

// The body shared by the eight arithmetic entries, after their format line.
const char* const kArithmeticBody =
    R"~(Purpose : This command is part of the arithmetic method group:
            addx, addy, subx, suby, mulx, muly, divx, divy
          These commands provide convenient and computationally efficient methods
          for scaling plotted data.
Options : value    - a constant numerical value OR
          function - a curve function. Type "help function" for available functions.
          Cj       - An optional curve list (eg C1 C2 C3...).
          all      - every curve (as no list)
Example : "Mult 1e9" multiply all curves by 1e9 (default y values).
          "Subx 53000 C3" subtracts 53000 from x on curve 3.
          "Subx mean(x)" removes the aggregate x-axis mean from all curves.
          "Subx mean(x, Cj)" removes each curve's x-axis mean from its own x-axis.
          "Div stdev(C5) C5" divides curve 5 by its standard deviation.
Notes   : addy, suby, muly, and divy are synonymous with add, sub, mul, and div,
          respectively.)~";

// Builds the full help text of one arithmetic command: the format line with the command word put
// into %1, then the shared body. For "Add(y)" the text starts with "Format  : Add(y)
// <{value|function}> [{Cj|all}]" and a line break, so the body's "Purpose :" line begins on the
// next line without a separator of its own.
QString arithmetic(const char* command)
{
    // The byte string is wrapped as Latin-1 text for arg(), and the body is appended unchanged, so
    // the arithmetic entries differ only in this first line; a change to the body shows up in all
    // of them at once.
    return QStringLiteral("Format  : %1 <{value|function}> [{Cj|all}]\n").arg(QLatin1String(command))
           + QLatin1String(kArithmeticBody);
}

// The Gran and Granh entries both use this text, and Gran is also reached through its alias granv,
// so "help gran", "help granv" and "help granh" print the same text. The raw-string delimiter )~"
// lets the text hold quotes and parentheses without escapes.
const char* const kGranText =
    R"~(Format  : Gran [{value|auto}] [{value|auto}]
          Granv [{value|auto}]
          Granh [{value|auto}]
Purpose : Sets or shows the tick granularity of the current plot: the spacing of the
          ticks (and grid lines) along an axis.
Options : value - the spacing between two ticks, in axis units
          auto  - the spacing follows the 1-2-5 rule for the range shown
          "gran" sets the vertical lines (x axis) with its first value and the horizontal
          lines (y axis) with its second; "granv" (or "granx") sets the x axis only and
          "granh" (or "grany") the y axis only.
          Without a value the granularity in use is shown.
Example : "gran" shows the granularity of both axes.
          "gran 5 auto" puts an x tick every 5 units and makes the y ticks automatic.
          "granh 0.1" puts a y tick every 0.1 units.
Notes   : The word auto must be written in lower case. "granv" and "granh" take one
          value only.)~";

// The Grid, Gridh and Gridv entries all use this text, so help on any of the three words prints
// the same lines.
const char* const kGridText =
    R"~(Format  : Grid [{horizontal|vertical}] <{on|off}>
          Gridh <{on|off}>
          Gridv <{on|off}>
Purpose : Switches the grid lines of the current plot on or off.
Options : horizontal - the horizontal grid lines (at the y ticks); "horiz" is accepted
          vertical   - the vertical grid lines (at the x ticks); "vert" is accepted
          on|off     - show or hide the lines
          Without a direction "grid" switches both sets of lines. "gridh" always
          switches the horizontal and "gridv" the vertical lines.
Example : "grid on" shows all grid lines.
          "grid vertical off" hides the vertical lines and keeps the horizontal ones.
          "gridh on" shows the horizontal lines.)~";

// The arrow of menu paths such as Toolsets→System→Default Settings.
const QString kArrow = QString(QChar(0x2192));

// One row of the literal help table before it becomes a CommandHelp. The two pointers refer to
// string literals, which live for the whole program; the text is a QString built each time
// entries() runs.
struct Entry {
    // The word shown in the command list and matched, in any case, by matches().
    const char* name;
    // A second word that finds the same text. It is "" when the entry has none, and matches() then
    // treats it as no alias rather than as a word to compare.
    const char* alias;
    // The full help text, already broken into lines. buildCommandHelp() moves it out, so it should
    // not be read again after the conversion.
    QString text;
};

// Returns every help record, building all texts anew on each call. symbolText becomes the text of
// the "/" entry. Entries that name the settings menu fill their %n placeholders with kArrow: Cd
// and History need two arrows, and Kro needs four because it names the menu twice. QString::arg
// with several arguments replaces only % followed by digits, so the date-format fields %Y, %m, %d
// and the like in the Kro text pass through untouched.
std::vector<Entry> entries(const QString& symbolText)
{
    // findCommandHelp() searches in the order of this list, so if a word ever matched two entries,
    // the earlier one would win; the printed command list sorts the names itself and does not
    // depend on this order. The name "\\" is a single backslash, and inside the raw strings "\n"
    // stays a backslash followed by n, which is what the user is meant to type.
    return {
        {"Add", "Addy", arithmetic("Add(y)")},
        {"Addx", "", arithmetic("Addx")},
        {"Div", "Divy", arithmetic("Div(y)")},
        {"Divx", "", arithmetic("Divx")},
        {"Mul", "Muly", arithmetic("Mul(y)")},
        {"Mulx", "", arithmetic("Mulx")},
        {"Sub", "Suby", arithmetic("Sub(y)")},
        {"Subx", "", arithmetic("Subx")},
        {"\\", "", QStringLiteral(R"~(Format  : \n
Purpose : \ is used as \n in labeling to indicate a new line)~")},
        {"Bar", "", QStringLiteral(R"~(Format  : Bar [{on|off}]
Purpose : Switches the bar style of the current plot: every point is drawn as a bar
          that rises from the bar floor (see "help barfloor").
Options : on  - draw the curves as bars
          off - draw the curves as lines and points again
          Without an option the bar style is toggled.
Example : "bar" toggles the bar style.
          "bar on" draws the curves of the current plot as bars.
Notes   : The words on and off must be written in lower case.)~")},
        {"Barfloor", "", QStringLiteral(R"~(Format  : Barfloor [{value|auto}]
Purpose : Sets the level from which the bars of a bar plot rise, or shows the level in use.
Options : value - where every bar starts, as a coordinate of the y axis: the y value on a
                  linear axis, the power of ten on a logarithmic one (10^value)
          auto  - the bar floor is chosen so that every bar shows: 0 on a linear axis,
                  the decade below the lowest bar on a logarithmic one
          Without an option the bar floor in use is shown.
Example : "barfloor 0" lets the bars rise from y = 0 on a linear axis,
          and from y = 10^0 = 1 on a logarithmic one.
          "barfloor 2" on a logarithmic y axis lets the bars rise from y = 10^2 = 100.
          On a logarithmic y axis of negative values, value v stands for y = -(10^-v):
          there "barfloor -2" lets the bars rise from y = -(10^2) = -100, and
          "barfloor 2" from y = -(10^-2) = -0.01.
          "barfloor auto" makes the bar floor automatic again.
Notes   : The word auto must be written in lower case.
          On a logarithmic y axis a floor whose power of ten is beyond the doubles
          ("barfloor 400": 10^400) is refused. A floor beyond the data widens the view
          to it, as far as the doubles reach.)~")},
        {"Cache", "", QStringLiteral(R"~(Format  : Cache
Purpose : Stores a copy of the curves of the current plot in the plot's user data cache,
          from which "cacher" restores them later.
Example : "cache" keeps the curves before trying filters or fits on them.
Notes   : The plot keeps one user cache; a new "cache" replaces its contents.
          Text after the command word is ignored.)~")},
        {"Cacher", "cacheretrieve", QStringLiteral(R"~(Format  : Cacher
          Cacheretrieve
Purpose : Replaces the curves of the current plot by the copy held in its user data cache
          (see "help cache") and rescales the plot.
Example : "cacher" brings back the curves cached with "cache".
Notes   : The cache keeps its contents, so it can be retrieved again.
          Text after the command word is ignored.)~")},
        {"Cd", "", QStringLiteral(R"~(Format  : Cd [path]
Purpose : Changes the working directory, against which relative file names of commands
          and scripts are resolved.
Options : path - the new working directory, absolute or relative to the current one
          Without a path the workspace path is used (Toolsets%1System%2Default Settings),
          or the current directory when no workspace path has been set.
Example : "cd ~/KRO/data" makes that folder the working directory.
          "cd .." moves one folder up.
Notes   : "pwd" shows the working directory; "ls" lists it.)~")
                       .arg(kArrow, kArrow)},
        {"Clear", "", QStringLiteral(R"~(Format  : Clear
Purpose : Removes every curve from the current plot (from every plot of the tab in
          sync mode).
Example : "clear" empties the plot before new data are plotted.
Notes   : A live plot only loses its points. Text after the command word is ignored.)~")},
        {"Closeall", "", QStringLiteral(R"~(Format  : Closeall
Purpose : Closes every plot tab and opens one fresh, empty tab.
Example : "closeall" starts over with a single empty tab.
Notes   : Text after the command word is ignored.)~")},
        {"Closetab", "close", QStringLiteral(R"~(Format  : Closetab [label]
          Close [label]
Purpose : Closes the plot tab with the given label, or the current tab.
Options : label - the label of the tab to close, as shown on the tab
Example : "close" closes the current tab.
          "closetab Thermal" closes the tab labelled Thermal.
Notes   : The last remaining tab is never closed.)~")},
        {"Copy", "", QStringLiteral(R"~(Format  : Copy <source> [source ...] <destination>
Purpose : Copies curves to another plot tab or quadrant. The curves stay where they are.
Options : source      - a curve, written [tab:][Qn:]Cn; without a tab the current tab,
                        without a quadrant the active plot
          destination - a tab label, optionally followed by a quadrant: tab[:Qn]
Example : "copy C1 C2 Results" copies curves 1 and 2 of the active plot to the tab Results.
Example : "copy Thermal:Q2:C1 Results:Q3" copies curve 1 of the second plot of the tab
          Thermal to the third plot of the tab Results.
Notes   : Quadrants are numbered down the left column first: Q1 top left, Q2 bottom left,
          Q3 top right, Q4 bottom right. "move" moves curves instead of copying them.
          The current plot stays current (a destination in another tab becomes the active
          plot of that tab), so "move C2 Results:Q2" and then "move C3 Results:Q3" move
          two curves of the same plot.)~")},
        {"Crop", "", QStringLiteral(R"~(Format  : Crop <xmin> <xmax> [ymin ymax] [{Cj|all*}]
Purpose : Keeps only the points inside the given limits and removes all others.
Options : xmin xmax - the x range to keep
          ymin ymax - the y range to keep as well (optional)
          Cj        - the curves to crop (eg C1 C2); all curves when none are given
          all       - every curve
Example : "crop 10 20" keeps the points with x from 10 to 20 on every curve.
          "crop 0 100 -5 5 C2" keeps the points of curve 2 inside both ranges.
          "crop 0 0 -5 5" keeps the points with y from -5 to 5, whatever their x.
          "crop 0 10 3 3" keeps the points with x from 0 to 10, whatever their y.
Notes   : The values may be separated by blanks or commas. Two equal x limits before y
          limits leave x free; else two equal y limits leave y free ("crop 5 5" alone
          is refused). A point whose x or y is not a number lies in no range: a limit
          of that axis leaves it out (the command says how many). A crop that would
          keep no point of any of the curves changes nothing; a curve left without
          points is removed (and named). "undo" brings the points back.)~")},
        {"Csum", "cumulativesum", QStringLiteral(R"~(Format  : Csum [Cj]
Purpose : Replaces the y values of the curves by their cumulative sum.
Options : Cj  - the curves to sum (eg C1 C3); all curves when none are given
          all - every curve
Example : "csum" sums every curve of the current plot.
          "csum C2" sums curve 2 only.)~")},
        {"Diff", "", QStringLiteral(R"~(Format  : Diff [Cj]
          Diff<n> [Cj]
Purpose : Without an order, replaces each curve by its numerical derivative (central
          differences, dy/dx); points at an x met before, or without a number, give no
          slope and are left out (the command says how many). With an order n, replaces
          it by its n-th order difference, the differences of differences taken n times
          as numpy.diff(y, n) takes them; the curve then loses its last n points.
Options : n   - the order of the difference, written directly after the word (diff2)
          Cj  - the curves to difference (eg C1 C2); all curves when none are given
          all - every curve
Example : "diff" differentiates every curve.
          "diff3 C2" takes the third-order difference of curve 2.
Notes   : The order must be larger than 0 and must not be separated from the word:
          "diff 2" is not valid.)~")},
        {"Dmark", "dmarker", QStringLiteral(R"~(Format  : Dmark <Mi> <Mj>
          Dmarker <Mi> <Mj>
Purpose : Adds a delta marker between two markers of the current plot, showing their
          distance.
Options : Mi Mj - exactly two marker identifiers (eg M1 M3)
Example : "dmark M1 M2" shows the distance from marker 1 to marker 2.
Notes   : Markers are created with "vmarker" and "hmarker".)~")},
        {"Exec", "execute", QStringLiteral(R"~(Format  : Exec <program> [arguments]
          Execute <program> [arguments]
Purpose : Starts an external program without waiting for it to end.
Options : program   - the program to start
          arguments - its arguments; write an argument with blanks in double quotes
Example : "exec gedit notes.txt" opens notes.txt in a text editor.
          "exec logger mean(C1)" passes the mean of curve 1 as an argument.
Notes   : Curve functions in the text are replaced by their values first (see
          "help function"); the per-curve form "Cj" is not allowed here.)~")},
        {"Exit", "", QStringLiteral(R"~(Format  : Exit
Purpose : Closes the main window and ends KRO.
Example : "exit" as the last line of a script ends the program when the script is done.
Notes   : Text after the command word is ignored.)~")},
        {"Kro", "", QStringLiteral(R"~(Format  : Kro <-f file [file ...]> [options]
          Kro <{-linked|-piped}> [options]
Purpose : Plots data from text files (or from a program's pipe) in the current plot.
Options : -f files      - the data files; wildcards (*) are allowed
          -x n          - the x column (columns count from 1; 0 numbers the points)
          -y n [n ...]  - the y columns, one curve each; repeat -y for each further file
          -d n, -t n, -dt n  - date, time or date-time column(s) that give x as an MJD
          -dformat f, -tformat f, -dtformat f - their formats (eg %Y-%m-%d), of the fields
                          %Y year, %y year of two digits, %m month, %d day, %b month name
                          (Aug), %B month name (August), %j day of the year, %H hour,
                          %M minute, %S second, %F fraction of a second, %z UTC offset;
                          any other character of a format passes over one of the text
          -k n          - a key column: every distinct key becomes its own curve
          -pntlbl n     - a column of point labels: each point is labelled with its text
          -header [n]   - the n-th line holds the column titles (default 1)
          -skip n       - the lines to pass over after the header row (or the file's start),
                          every line counted: a drawn table's rules and frames too (its
                          columns stay those of its rule)
          -get n        - the data rows to read, 0 for all (rules, frames, comments and
                          blank lines not counted)
          -regex r      - read only the lines that match r as a whole
          -add, -sub, -mult, -div v [v ...] - scale the y columns; -addx ... -divx v for x
          -limitxmin v ... -limitymax v  - keep only the points inside these limits
          -append       - add the curves to those already plotted
          -merge        - put the same column of every file into one curve
          -title t, -xlbl t, -ylbl t, -legend t [t ...] - titles, labels, legend texts
          -domain a b, -range a b - fix the x and y ranges
          -vmarker v [v ...], -hmarker v [v ...] - vertical and horizontal markers
          -bar, -pnts, -noline, -logx, -logy - plot styles
          -linked, -piped - read the data rows from the standard input
          -o file       - write the plotted curves to a data file once they are loaded
          -jpg          - save an image of the plot once it is loaded, into the image folder
                          and of the image type of Toolsets%1System%2Default Settings (png
                          unless changed there, whatever the option's name says)
Example : "kro -f mydata.dat -x 1 -y 3 4 -mult 10" plots columns 3 and 4 against column 1,
          multiplied by 10.
          "kro -f mydata.dat -x 1 -y 2 -jpg" plots column 2 and saves an image of the plot.
          "kro -f "run 1.txt" -d 1 -t 2 -y 3 -dformat %d.%m.%Y" plots column 3 against
          the date and time read from columns 1 and 2.
Notes   : Write a file name with blanks in double quotes. The options not given take
          their values from Toolsets%3System%4Default Settings.)~")
                        .arg(kArrow, kArrow, kArrow, kArrow)},
        {"Expr", "expression", QStringLiteral(R"~(Format  : Expr <expression>
          Expression <expression>
Purpose : Builds a new curve from an expression over the curves of the current plot.
Options : expression - arithmetic with numbers, curves (C1, C2 ...), the operators
                       + - * / ^, parentheses, functions such as sin, cos, exp, log,
                       sqrt and abs, and the constant pi
Example : "expr C1*2+sin(C2)" adds the curve C1*2+sin(C2).
          "expr (C1-C2)/C2" adds the relative difference of curves 1 and 2.
Notes   : Curves on the very same x are taken point by point, in their order. Others are
          brought onto the x of the one with the most points in their common range, by
          linear interpolation in x order (as numpy.interp). Where a curve holds an x
          more than once, the curves are always aligned so: the curve aligned onto keeps
          each of its points and the others give their last point at that x, as
          numpy.interp does (the command says so). A point whose x is not a number is
          left out, over one curve as over several (the command says how many).)~")},
        {"Footnote", "", QStringLiteral(R"~(Format  : Footnote [text]
Purpose : Sets the footnote of the current plot, the small text below the plot area.
Options : text - the new footnote; without text the footnote is removed
Example : "footnote Measured on 2021-08-01" sets the footnote.
Notes   : Special symbols such as /alpha may be used (see "help /").)~")},
        {"/", "", symbolText},
        {"Function", "", QStringLiteral(R"~(Format  : <function>([{x|y*}], [{Cj|all|"Cj"}])
Options : Ok, we know the format above looks confusing, but it is really pretty simple...
          <function> is replaced with one of these:
           * max, min, minview, maxview, mean, median, rms, stdev, sum, var, or kurtosis
          This list will grow in future releases.
          Then, in parentheses, the first argument [{x|y*}] is optional and is either x or y (default).
          The second argument [{Cj|"Cj"}], also optional, is either a list of curves for the function
          to operate on, or is literally "Cj" (without the quotation marks).
          If you provide a list of curves (eg. C1 C4 C5) the function will operate on the aggregate of
          these curves (each once, however often it is named; a curve the plot lacks is named and left
          out, as in every list). "all" takes every curve. If you pass "Cj" instead, the function will
          operate on every available curve independently.
Example : "max(x)"           - returns the maximum x-axis value considering all curves in the plot
          "max(x, Cj)"       - returns a list of maximum x-axis values, one for each individual curve in the plot
          "min()"            - returns the minimum (y-axis) value considering all curves in the plot
          "stdev(C2)"        - returns the standard deviation (y-axis) of curve 2
          "var(Cj)"          - returns a list of the (y-axis) variances, one for each individual curve in the plot
          "sum(C1 C4)"       - returns the aggregate sum of C1 and C4 (ie. the sum of all values in C1 and C4)
          "median(x, C5 C6)" - returns the median x-axis values for the aggregate of curves C5 and C6
Notes   : Functions can be used directly in the command window to view the returned outputs, or they can
          be embedded in arithmetic commands: "sub mean(Cj)" removes individual means from each curve.
          max, min and median leave out values that are no number (NaN), as numpy's nanmax, nanmin
          and nanmedian do; mean, rms, stdev, sum, var and kurtosis take every value, so they give nan
          over curves holding one. Infinite values count everywhere. Over curves without points,
          max and min give 0.)~")},
        {"Gran", "granv", QLatin1String(kGranText)},
        {"Granh", "", QLatin1String(kGranText)},
        {"Grid", "", QLatin1String(kGridText)},
        {"Gridh", "", QLatin1String(kGridText)},
        {"Gridv", "", QLatin1String(kGridText)},
        {"Help", "", QStringLiteral(R"~(Format  : Help [command]
Purpose : Displays a list of the commands available to KRO, or usage information for
          a specific command.
Example : "Help" prints a list of available commands to the command window.
          "Help linewidth" prints usage information regarding the command "linewidth".
Notes   : The following formatting is used in command help:
             ()  - Implied syntax. Example: add(y) means the command "add" is an abbreviated form of "addy".
             <>  - Mandatory parameters
             []  - Optional parameters
             {}  - Enumerated list of parameters
            <{}> - Mandatory enumeration
            [{}] - Optional enumeration
              *  - An asterisk is used to indicate a default selection in an optional enumeration.
              |  - Used to separate enumerated items where only 1 option may be chosen (ie. OR)
              &  - Used to separate enumerated items where more than 1 option may be chosen (ie. AND)
          For example: "help legendpos" will show "Legendpos <{off|top|bottom|left|right}>"
                       which means the command "Legendpos" must be followed by one of the items
                       in the list (i.e. off, top, bottom, left, or right)
          Numbers have a digit before their point (0.5, -2, 3e-4, 5.); two are separated
          by blanks or by one comma ("1,,2" leaves a value out and is refused). A number
          no double holds (1e400, 1e-400) is refused, never read as infinite or as 0.
          A curve list (C1 C2 ...) that names a curve the plot does not hold acts on the
          curves it holds and names the others in a warning ("C5 does not exist and was
          left out"); one that names none of its curves changes nothing. A list is a
          set: a curve named twice is acted on once. The word all, in any case and
          also after curve ids, names every curve. A command that changes no value
          ("mul 1", "sort" of a sorted curve) keeps the undo of the change before.)~")},
        {"History", "hist", QStringLiteral(R"~(Format  : History [clear]
          Hist [clear]
Purpose : Lists the commands entered in this window, numbered from the oldest, or clears
          the list.
Options : clear - empties the history
Example : "history" lists the commands entered so far.
          "history clear" forgets them.
Notes   : The Up and Down keys recall earlier commands. The history is kept between
          sessions; its length is set in Toolsets%1System%2Default Settings.)~")
                                .arg(kArrow, kArrow)},
        {"Hmarker", "hmark", QStringLiteral(R"~(Format  : Hmarker <value> [value ...]
          Hmark <value> [value ...]
Purpose : Adds horizontal markers to the current plot at the given y values.
Options : value - a y value; several values are separated by blanks or commas
Example : "hmarker 0" draws a horizontal marker at y = 0.
          "hmark 1.5, 2.5" draws two markers.
Notes   : "dmark" measures between two markers; "remove Mn" removes one.)~")},
        {"Layout", "", QStringLiteral(R"~(Format  : Layout [{stacked|quad}]
Purpose : Arranges the plots of the current tab, or shows the arrangement in use.
Options : stacked - the plots are stacked one above the other
          quad    - the plots are arranged in two columns
          Without an option the layout in use is shown.
Example : "layout quad" puts four plots in a two-by-two grid.)~")},
        {"Legend", "", QStringLiteral(R"~(Format  : Legend <entry> [entry ...]
Purpose : Sets the legend texts of the curves of the current plot, in curve order.
Options : entry - the legend text of the next curve; write a text with blanks in
                  double quotes
Example : "legend Run1 Run2" names curve 1 Run1 and curve 2 Run2.
          "legend "First run" Run2" names curve 1 First run.
Notes   : Special symbols such as /alpha may be used (see "help /").)~")},
        {"Legendpos", "Legendposition", QStringLiteral(R"~(Format  : Legendpos <{off|top|bottom|left|right}>
          Legendposition <{off|top|bottom|left|right}>
Purpose : Places the legend of the current plot on one side of the plot, or hides it.
Options : off    - hide the legend
          top, bottom, left, right - the side of the plot that shows the legend
Example : "legendpos bottom" shows the legend below the plot.
Notes   : "legenddock" is accepted as well.)~")},
        {"Line", "", QStringLiteral(R"~(Format  : Line [{on|off}] [{Cj|all}]
          Lines [{on|off}] [{Cj|all}]
Purpose : Shows or hides the lines that join the points of curves.
Options : on  - show the lines
          off - hide the lines
          Cj  - the curves (eg C1 C2); all curves when none are given
          Without on or off the lines are toggled.
Example : "lines off" hides the lines of every curve.
          "line on C2" shows the line of curve 2.
Notes   : The words on and off must be written in lower case. "pnts" shows the points.)~")},
        {"Linewidth", "linew", QStringLiteral(R"~(Format  : Linewidth [width]
          Linew [width]
Purpose : Sets the width of the curve lines of the current plot, or shows the width in use.
Options : width - the line width in pixels, from 0 to 80
Example : "linewidth 2" draws the curves with lines two pixels wide.
          "linew" shows the line width.)~")},
        {"Link", "", QStringLiteral(R"~(Format  : Link <address> <port> <label>
Purpose : Opens a TCP link to an instrument and adds it to the instrument panel; the data
          it sends can be plotted live.
Options : address - the instrument's IPv4 address (eg 192.168.0.10)
          port    - its TCP port
          label   - the name of the link; the rest of the line
Example : "link 192.168.0.10 5025 Counter" connects to port 5025 and names the link Counter.
Notes   : A link whose label is already connected is not opened twice.)~")},
        {"LoadDevices", "", QStringLiteral(R"~(Format  : LoadDevices <file.json>
Purpose : Loads a device-configuration file into the instrument panel, replacing the
          instruments shown there.
Options : file.json - the device-configuration file; its name must end in .json and may
                      contain blanks
Example : "loaddevices devices.json" loads the instruments saved in devices.json.)~")},
        {"Ls", "", QStringLiteral(R"~(Format  : Ls [-l] [path]
          Dir [-l] [path]
Purpose : Lists the files and folders of the working directory, of another folder, or
          those that match a pattern.
Options : -l   - long listing: permissions, size and time of the last change
          path - a folder, a file or a pattern with wildcards (eg *.dat)
Example : "ls" lists the working directory.
          "ls -l *.dat" lists the data files of the working directory with their details.
Notes   : A line ending in a name with ".krs" runs that script, so "ls *.krs" is taken as
          a script call; "ls *.krs*" lists the scripts.)~")},
        {"Mean", "", QStringLiteral(R"~(Format  : Mean [Cj]
Purpose : Removes the mean from each curve: every y value minus that curve's own mean.
Options : Cj  - the curves (eg C1 C2); all curves when none are given
          all - every curve
Example : "mean" removes the mean of every curve.
          "mean C3" removes the mean of curve 3.
Notes   : The mean removed is the exact mean of the values, each result rounded once
          (1e15 + 0.125, 1e15 + 0.25 become -0.0625 and 0.0625). A curve holding a value
          that is no number (nan) or infinite has no finite mean: it is left as it is,
          and named. "mean(C1)" with parentheses is the curve function that shows the
          mean (see "help function"). "meanaggr" removes one common mean.)~")},
        {"Meanaggr", "", QStringLiteral(R"~(Format  : Meanaggr [Cj]
Purpose : Removes one common mean: the mean of the y values of every curve of the plot
          taken together (listed or not) is subtracted from each listed curve.
Options : Cj  - the curves (eg C1 C2); all curves when none are given
          all - every curve
Example : "meanaggr C1 C2" subtracts the common mean of all curves from curves 1 and 2.
Notes   : The mean removed is exact, as with "mean". When a curve of the plot holds a
          value that is no number (nan) or infinite, there is no finite common mean and
          no curve changes.)~")},
        {"Move", "", QStringLiteral(R"~(Format  : Move <source> [source ...] <destination>
Purpose : Moves curves to another plot tab or quadrant: they are removed where they were.
Options : source      - a curve, written [tab:][Qn:]Cn
          destination - a tab label, optionally followed by a quadrant: tab[:Qn]
Example : "move C2 Results:Q2" moves curve 2 of the active plot to the second plot of
          the tab Results.
Notes   : See "help copy" for the notation.)~")},
        {"Newtab", "", QStringLiteral(R"~(Format  : Newtab [label]
Purpose : Opens a new plot tab and makes it the current tab.
Options : label - the label of the new tab; labels must be unique
Example : "newtab Thermal" opens a tab labelled Thermal.)~")},
        {"Norm", "", QStringLiteral(R"~(Format  : Norm(alize) [<a> <b>] [{Cj|all}]
Purpose : Scales the y values of the curves linearly into the range from a to b.
Options : a b     - the new range (default -1 1)
          Cj      - the curves (eg C1 C2); all curves when none are given
Example : "norm" scales every curve into the range -1 to 1.
          "norm 0 10 C1" scales curve 1 into the range 0 to 10.
Notes   : Equal bounds (a range of no width, "norm 2 2") scale into -1 to 1, with a
          warning.)~")},
        {"Pntrad", "", QStringLiteral(R"~(Format  : Pntrad [radius]
Purpose : Sets the radius of the points of the current plot, or shows the radius in use.
Options : radius - the point radius in pixels, from 1 to 100
Example : "pntrad 3" draws points with a radius of 3 pixels.
Notes   : The points are only drawn where they are switched on (see "help pnts").
Notes   : "pntrad" alone shows the radius in use.)~")},
        {"Pnts", "", QStringLiteral(R"~(Format  : Pnts [{on|off}] [{Cj|all}]
          Pnt, Point, Points [{on|off}] [{Cj|all}]
Purpose : Shows or hides the points of curves.
Options : on  - show the points
          off - hide the points
          Cj  - the curves (eg C1 C2); all curves when none are given
          Without on or off the points are toggled.
Example : "pnts on" shows the points of every curve.
          "points off C1" hides the points of curve 1.
Notes   : The words on and off must be written in lower case. "pntrad" sets their size.)~")},
        {"Poly", "", QStringLiteral(R"~(Format  : Poly<n> [{model|overlay*|replace|detrend}] [{Cj|all}]
Purpose : Fits a polynomial of order n to curves by least squares and reports the fitted
          equation of each curve.
Options : n       - the order, written directly after the word (poly2), larger than 0
          model   - only report the equation; the curves stay as they are
          overlay - add the fit as a new curve drawn over the data (default)
          replace - replace the curve's y values by the fitted values
          detrend - subtract the fitted values from the curve
          Cj      - the curves (eg C1 C2); all curves when none are given
Example : "poly1 detrend" removes a linear trend from every curve.
          "poly3 model C2" reports the cubic that fits curve 2.
Notes   : Far from x = 0, where the powers of x lose digits of the fit, the equation is
          also given about x0, the mean of the x values, written with every digit of the
          value the fit was taken about. A form whose coefficients lie
          beyond the doubles is not printed; the fit is drawn, replaced or removed all
          the same. Points whose x or y is not a finite number are left out of the fit
          (the command says how many); replace and detrend leave them as they are.)~")},
        {"Pwd", "", QStringLiteral(R"~(Format  : Pwd
Purpose : Shows the working directory.
Example : "pwd" prints the working directory in the command window.
Notes   : "cd" changes it.)~")},
        {"Remove", "", QStringLiteral(R"~(Format  : Remove <{Cj|Mj|all}>
Purpose : Removes curves or markers from the current plot.
Options : Cj  - the curves to remove (eg C1 C3)
          Mj  - the markers to remove (eg M1 M2)
          all - every curve
Example : "remove C2" removes curve 2.
          "remove M1 M3" removes markers 1 and 3.
          "remove all" removes every curve.)~")},
        {"Rescale", "", QStringLiteral(R"~(Format  : Rescale
Purpose : Recomputes the ranges of the current plot from its data and shows its first,
          unzoomed view again. A range fixed with "spanx" or "spany" stays as it was:
          "spanx auto" and "spany auto" let it follow the data again.
Example : "rescale" after a zoom shows the whole plot again.
          After "spanx 5 15", "rescale" still shows x from 5 to 15; "spanx auto" shows
          the whole x range of the data.
Notes   : Text after the command word is ignored.)~")},
        {"Rotl", "", QStringLiteral(R"~(Format  : Rotl <n> [Cj|all*]
Purpose : Rotates the y values of curves n points to the left: the first n values move to
          the end.
Options : n   - the number of points, larger than 0
          Cj  - the curves (eg C1 C2); all curves when none are given
          all - every curve
Example : "rotl 1000" rotates every curve by 1000 points.
          "rotl 10 C1 C3" rotates curves 1 and 3.
Notes   : The count must be separated from the word by a blank. "rotr" rotates to the right.)~")},
        {"Rotr", "", QStringLiteral(R"~(Format  : Rotr <n> [Cj|all*]
Purpose : Rotates the y values of curves n points to the right: the last n values move to
          the start.
Options : n   - the number of points, larger than 0
          Cj  - the curves (eg C1 C2); all curves when none are given
          all - every curve
Example : "rotr 1000" rotates every curve by 1000 points.
Notes   : The count must be separated from the word by a blank. "rotl" rotates to the left.)~")},
        {"Sink", "", QStringLiteral(R"~(Format  : Sink [{file|on|enable|off|disable}]
Options : file           - the log file; it is created, or appended to when it exists
          on, enable     - resume logging to the log file set before
          off, disable   - stop logging
          Without an option the state of the log file is shown.
Purpose : Copies everything typed in and printed by this window into a log file, each
          entry stamped with the date and time.
Example : "sink session.log" starts a log in session.log.
          "sink off" stops logging; "sink on" resumes it.
Notes   : The log lasts until KRO ends; set it again after the next start. A file named
          without its folder is taken in the working folder of that moment, and the log
          stays there when the working folder changes.)~")},
        {"Smooth", "", QStringLiteral(R"~(Format  : Smooth <n> [{Cj|all*}] [{overlay|replace*}]
Purpose : Smooths curves with a moving average over n points.
Options : n       - the number of points averaged, larger than 2
          Cj      - the curves (eg C1 C2); all curves when none are given
          all     - every curve
          overlay - add the smoothed curve and keep the original
          replace - replace the curve by its smoothed form (default)
Example : "smooth 5" smooths every curve over 5 points.
          "smooth 11 C1 overlay" adds a smoothed copy of curve 1.)~")},
        {"Sort", "", QStringLiteral(R"~(Format  : Sort [{Cj|all*}]
Purpose : Sorts the points of curves by their x values.
Options : Cj  - the curves (eg C1 C2); all curves when none are given
          all - every curve
Example : "sort" sorts every curve of the current plot.)~")},
        {"Spanx", "domain", QStringLiteral(R"~(Format  : Spanx <{value1 value2|auto}>
          Domain <{value1 value2|auto}>
Purpose : Fixes the x range shown by the current plot, or makes it automatic again.
Options : value1 value2 - the smallest and the largest x shown, value1 < value2
          auto          - the x range follows the data
Example : "spanx 0 10" shows x from 0 to 10.
          "domain auto" shows the whole x range of the data.
Notes   : A fixed range stays through "rescale"; "spanx auto" undoes it.)~")},
        {"Spany", "range", QStringLiteral(R"~(Format  : Spany <{value1 value2|auto}>
          Range <{value1 value2|auto}>
Purpose : Fixes the y range shown by the current plot, or makes it automatic again.
Options : value1 value2 - the smallest and the largest y shown, value1 < value2
          auto          - the y range follows the data
Example : "spany -1 1" shows y from -1 to 1.
          "range auto" shows the whole y range of the data.
Notes   : A fixed range stays through "rescale"; "spany auto" undoes it.)~")},
        {"Stats", "", QStringLiteral(R"~(Format  : Stats
Purpose : Displays a data statistics table.
Notes   : Min, Max, Pk-Pk and Median leave out y values that are no number (NaN); Mean and
          Stdev take every value, so a curve holding NaN shows nan there. Infinite values
          count in every cell but Rate and Drift (Stdev then gives nan). Rate and Drift fit
          the points whose x and y are finite, as poly1 and poly2 do. A note under the
          table names the curves that hold such values and the points the fits left out.)~")},
        {"Tablabel", "", QStringLiteral(R"~(Format  : Tablabel <label>
          Tablbl <label>
Purpose : Renames the current plot tab.
Options : label - the new label; labels must be unique
Example : "tablabel Thermal" labels the current tab Thermal.)~")},
        {"Title", "", QStringLiteral(R"~(Format  : Title [text]
Purpose : Sets the title of the current plot.
Options : text - the title; \n starts a new line. When the text names a label template
                 in the label template folder, the template is used.
Example : "title Frequency stability" sets the title.
          "title Run 1\nAugust" sets a title of two lines.
Notes   : Special symbols such as /alpha may be used (see "help /").)~")},
        {"Undo", "", QStringLiteral(R"~(Format  : Undo
Purpose : Undoes the last change of the data of the current plot (of every plot of the tab
          in sync mode).
Example : "undo" after "crop 10 20" brings back the cropped points.
Notes   : One step can be undone. Text after the command word is ignored.)~")},
        {"Unwrap", "", QStringLiteral(R"~(Format  : Unwrap [phase] [Cj]
Purpose : Unwraps curves whose values roll over (phases, counters): from every jump of at
          least half the rollover size on, the rollover size is added or subtracted, so
          the curve continues smoothly.
Options : phase - the rollover size, a number (eg 360) or a multiple of pi: pi, -pi, 2pi,
                  2*pi, .5pi, 12.5pi (the whole number before pi). Without it the size is
                  recognised from the data (pi or 2pi) or asked for.
          Cj    - the curves (eg C1 C2); all curves when none are given
          all   - every curve
Example : "unwrap 2pi" unwraps phases given in radians.
          "unwrap 360 C2" unwraps curve 2, given in degrees.
Notes   : Values that are no number or infinite make no jump: they stay as they are, and
          the next finite value continues from the last finite one (the command says how
          many were passed over). The points are taken in the order they are stored.)~")},
        {"Usingtab", "using", QStringLiteral(R"~(Format  : Usingtab <label>
          Using <label>
Purpose : Makes the plot tab with the given label the current tab; a tab with that label
          is opened when there is none.
Options : label - the label of the tab
Example : "using Thermal" continues in the tab Thermal.)~")},
        {"Vmarker", "marker", QStringLiteral(R"~(Format  : Vmarker <value> [value ...]
          Marker, Vmark, Mark <value> [value ...]
Purpose : Adds vertical markers to the current plot at the given x values.
Options : value - an x value; several values are separated by blanks or commas
Example : "vmarker 10" draws a vertical marker at x = 10.
          "mark 1.5, 2.5" draws two markers.
Notes   : "dmark" measures between two markers; "remove Mn" removes one.)~")},
        {"Verbose", "v", QStringLiteral(R"~(Format  : Verbose [{on|off}]
          V [{on|off}]
Purpose : Switches verbose mode: informational messages and warnings are shown in the
          command window as well.
Options : on  - show them
          off - show errors only
          Without an option verbose mode is toggled.
Example : "v" toggles verbose mode.
Notes   : The words on and off must be written in lower case.)~")},
        {"Version", "ver", QStringLiteral(R"~(Format  : Version
          Ver
Purpose : Shows the version and the build date of KRO.
Example : "ver" prints the version.)~")},
        {"Xlbl", "", QStringLiteral(R"~(Format  : Xlbl [text]
          Xlabel [text]
Purpose : Sets the x-axis label of the current plot.
Options : text - the label; \n starts a new line
Example : "xlbl Time (MJD)" labels the x axis.
Notes   : Special symbols such as /alpha may be used (see "help /").)~")},
        {"Ylbl", "", QStringLiteral(R"~(Format  : Ylbl [text]
          Ylabel [text]
Purpose : Sets the y-axis label of the current plot.
Options : text - the label; \n starts a new line
Example : "ylbl /sigma_y(/tau)" labels the y axis.
Notes   : Special symbols such as /alpha may be used (see "help /").)~")},
    };
}

} // namespace

// Compares without regard to case: the typed word and the entry's name, then its alias, are
// lowered before comparing. So "ADDY", "addy" and "AddY" all find the Add entry through its alias
// "Addy", and "ADD" finds it through its name.
bool CommandHelp::matches(const std::string& word) const
{
    // Lowered once and reused for both comparisons, so a word that misses the name costs no second
    // conversion of itself.
    const std::string w = SCUtilities::toLower(word);
    // The name is tried first; a hit here returns without looking at the alias.
    if (w == SCUtilities::toLower(name))
        return true;
    // The emptiness test comes first and short-circuits, so an entry without an alias is never
    // matched through its blank alias, even by an empty word.
    return !alias.empty() && w == SCUtilities::toLower(alias);
}

// Builds the symbol help from the given list first, because entries() needs it as the "/" text,
// then converts each record into a CommandHelp in the same order. An empty symbol list still
// yields every entry; the "/" entry then holds only the header and rule of the symbol help.
std::vector<CommandHelp> buildCommandHelp(const std::vector<HelpSymbol>& symbols)
{
    // Filled in the order of entries(), which is the search order of findCommandHelp().
    std::vector<CommandHelp> table;
    // The range-for keeps the returned temporary vector alive for the whole loop. Each text is
    // moved rather than copied because its record is dropped as soon as the loop ends.
    for (Entry& e : entries(symbolHelpText(symbols)))
        table.push_back(CommandHelp{e.name, e.alias, std::move(e.text)});
    return table;
}

// Builds the table from the program's own special symbols. Each symbol's name and character are
// copied in the order specialSymbols() gives them, which is also the order in which the symbol
// help lists them, four to a line.
std::vector<CommandHelp> buildCommandHelp()
{
    // Only the name and the character are carried over; this is all symbolHelpText() reads from a
    // symbol.
    std::vector<HelpSymbol> symbols;
    for (const SpecialSymbol& s : specialSymbols())
        symbols.push_back(HelpSymbol{s.name, s.character});
    // Hands the collected symbols to the overload above, so both paths produce identical tables
    // for identical symbols.
    return buildCommandHelp(symbols);
}

// Returns the program's single help table. It is built on the first call only, and every caller
// gets a reference to that same instance for the rest of the program. A table with other symbols
// comes from buildCommandHelp(symbols) instead.
const std::vector<CommandHelp>& programCommandHelp()
{
    // A function-local static: C++11 and later make its initialisation happen once, even with
    // concurrent first callers. The symbol list and all texts are therefore fixed at the first
    // call.
    static const std::vector<CommandHelp> table = buildCommandHelp();
    return table;
}

// Scans the table linearly in order and returns a pointer to the first entry whose name or alias
// matches, or nullptr when none does, for instance for an empty or unknown word. The pointer
// refers into the given table and is valid only while that vector lives and is not reallocated.
const CommandHelp* findCommandHelp(const std::vector<CommandHelp>& table, const std::string& word)
{
    // Every entry is tried, even after the name of a later entry would have matched; the first hit
    // in table order decides.
    for (const CommandHelp& entry : table)
        if (entry.matches(word))
            return &entry;
    return nullptr;
}

// Formats the names of all entries as the "help" overview: a title, a rule, the sorted names in
// equal columns six to a row, a closing rule, a hint on "help <command>", and the command-window
// key line. Aliases are not listed, so a command reachable only through its alias shows its main
// name here.
QString commandHelpList(const std::vector<CommandHelp>& table)
{
    std::vector<std::string> names;
    // Reserved to the table size, since each entry adds exactly one name.
    names.reserve(table.size());
    for (const CommandHelp& entry : table)
        names.push_back(entry.name);
    // std::sort on std::string orders byte by byte, so case matters and symbol names land where
    // their first byte falls. "/" sorts before every name that starts with a capital letter and
    // "\\" after them, because '/' lies below 'A' and '\\' lies above 'Z'.
    std::sort(names.begin(), names.end());
    // An empty table leaves this at 0, giving columns of width 1 and a rule of six dashes.
    size_t longest = 0;
    for (const std::string& n : names)
        longest = std::max(longest, n.size());
    // Each column is one character wider than the longest name, so neighbouring names always keep
    // at least one blank between them. In the program's table the longest name is "LoadDevices",
    // 11 characters, which gives columns of 12 and a rule of 72 dashes.
    const int width = int(longest) + 1;
    // The rule is exactly as wide as six columns, the width of a full row.
    const QString rule(6 * width, QLatin1Char('-'));

    // The rule follows the title directly after its line break; the loop below starts the first
    // row on a new line.
    QString text = QStringLiteral("Available Commands\n") + rule;
    // A line break comes before names 0, 6, 12 and so on, so the first row starts below the rule
    // and every row holds six names. With 14 names the rows hold 6, 6 and 2. An empty table gives
    // no rows, only the two rules.
    for (size_t k = 0; k < names.size(); ++k) {
        if (k % 6 == 0)
            text += QLatin1Char('\n');
        // leftJustified pads each name with blanks to the column width. Rows therefore end in
        // trailing blanks, and no name is cut, since the width exceeds every name.
        text += QString::fromStdString(names[k]).leftJustified(width, QLatin1Char(' '));
    }
    // The closing rule goes on its own line after the last row, whether that row is full or not.
    text += QLatin1Char('\n') + rule + QStringLiteral("\nType: help <command> for specified command details.\n");
    // The keyboard hint ends the list, so the overview also says how to reach the command window;
    // a final line break closes the whole text.
    text += commandWindowKeyText() + QLatin1Char('\n');
    return text;
}

// Builds the one-sentence hint that names the key which moves keyboard focus to the command
// window. The same sentence ends the command list.
QString commandWindowKeyText()
{
    // kCommandWindowKey, a byte string read as Latin-1, replaces %1 and is shown as it stands.
    return QStringLiteral("%1 takes the keyboard to the Command Window from anywhere in the main window.")
        .arg(QLatin1String(kCommandWindowKey));
}

// Builds the help text of the "/" entry: a fixed header, a rule of 68 dashes, then each symbol as
// "/name" followed by "- " and its character, four symbols to a line. Names are padded with blanks
// so that the dashes line up. With the symbols "alpha" and "pi", longest is 5, so "/pi " gets
// three extra blanks and both "- " markers fall in column 8.
QString symbolHelpText(const std::vector<HelpSymbol>& symbols)
{
    // The header lines and the rule each end in a line break, so the first symbol starts at the
    // beginning of a fresh line.
    QString text = QStringLiteral("Format  : /symbol\n"
                                  "Purpose : / is used in KRO labeling to indicate a special character.\n"
                                  "          The following symbols are available...\n")
                   + QString(68, QLatin1Char('-')) + QLatin1Char('\n');
    // The longest name, counted in QString units. An empty list leaves it at 0 and the loop below
    // adds nothing, so the text is then only the header and the rule.
    qsizetype longest = 0;
    for (const HelpSymbol& s : symbols)
        longest = std::max(longest, s.name.size());
    // Counts the symbols written so far. Because of the pre-increment in the test, the line break
    // comes after the 4th, 8th, 12th symbol and so on.
    int column = 0;
    for (const HelpSymbol& s : symbols) {
        // The blank after the name keeps even the longest name one character away from its "- "
        // marker.
        text += QStringLiteral("/%1 ").arg(s.name);
        // longest is never smaller than any name's size, so the padding count is never negative;
        // the longest names get none.
        text += QString(longest - s.name.size(), QLatin1Char(' '));
        // Two blanks after each character separate it from the next item on the same line.
        text += QStringLiteral("- %1  ").arg(s.character);
        // When the count is not a multiple of four, the last line gets no line break, and the text
        // ends after the last item's two blanks.
        if (++column % 4 == 0)
            text += QLatin1Char('\n');
    }
    return text;
}
