#pragma once
// Start-up of the program: the version texts, the relative time stamps of
// the command line and the first command built from the arguments.
#include "core/plotoptions.h"

#include <QString>
#include <QStringList>

namespace kro {

// "Version (Linux): " and the program's version; stored as the settings
// "version" and, once the agreement is accepted, "eula".
QString versionString();
// "Build date: " followed by the build's date and time and a line break.
QString buildDateString();

// An argument that is "now-" (in any letter case) followed by a number, as
// a command line reads numbers ("now-1.5"), becomes the current MJD minus
// that many days, with 6 decimals, when the count is not negative and the
// date has a calendar text (years 1 to 9999). Every other argument stays
// as written ("Snow-depth know-how", "now-abc", "now--3", "now-1e308"), and
// so does one that names an existing file.
QString expandNowArgument(const QString& argument, double nowMjd);
// The same for every argument after the program path (index 0 is kept).
void expandNowArguments(QStringList& arguments, double nowMjd);

// The first command of a run, built from the process arguments (the program
// path first).
struct StartupCommand {
    QString text;          // "kro " and the arguments, or the script call, as the console shows it
    QStringList words;     // the command's words ("kro" or the script first), each whole
    bool valid = false;    // the arguments parse as data sources, or call a script
    bool scriptCall = false;
    QString workingDir;    // absolute folder of the first existing data file or of the script
    PlotOptions options;   // the plot options of the arguments (settings first)
    QString error;         // why arguments that are given do not form a command
    // Submitted when there are arguments and they are valid.
    bool submits() const { return valid && !text.isEmpty(); }
};
StartupCommand buildStartupCommand(const QStringList& arguments);

// True when the process arguments (the program path first) link a host
// program to the standard streams ("-linked" or "-piped" among them, as the
// plot-option parser finds them): standard output is then the host's.
bool startsHostLink(const QStringList& arguments);

} // namespace kro
