#pragma once
// Kinds of user messages and the process-wide verbose flag.
#include <QObject>
#include <QString>

namespace ZEVOVE {
Q_NAMESPACE
enum TYPE {
    INFO = 1,
    WARNING = 2,
    ERROR = 4,
    CRITICAL = 8,
    BUG = 16,
};
Q_ENUM_NS(TYPE)
} // namespace ZEVOVE

namespace kro {

// "Info (verbose): ", "Warning (verbose): ", "Error: ", "Critical: ",
// "Bug: "; an empty text for any other value.
QString messagePrefix(ZEVOVE::TYPE type);
QString messagePrefix(int type);

// What a command that ran out of memory says: "Error: There is not enough
// memory to carry out the command."
QString notEnoughMemoryText();

// A number and the word that goes with it: "1 row", "2 rows", "0 rows".
QString counted(long long n, const char* one, const char* many);

// Verbose mode (setting "verbose"): one flag for the whole process, read and
// written safely from any thread. Loader threads copy it when they start.
bool isVerbose();
void setVerbose(bool on);

// Debug mode (the debug command): one flag for the whole process, cleared
// at start; the plot tabs report their diagnostics of live text while it is set.
bool isDebugMode();
void setDebugMode(bool on);

// True when a message of this kind is shown now: INFO and WARNING only in
// verbose mode, every other kind always.
bool isMessageShown(ZEVOVE::TYPE type);

// Standard output carries a host program's replies (a link with "-linked"
// or "-piped" answers there): one flag for the whole process, set when such
// a link starts. The program's own words of progress then go to standard
// error, so the host reads nothing but its replies.
bool isStandardOutputForHost();
void setStandardOutputForHost(bool on);
// Writes a word of progress ("\nProgram started") to standard output
// (buffered, as any other text there), or to standard error while standard
// output is a host's. Safe from any thread.
void printProgressWord(const char* text);

} // namespace kro
