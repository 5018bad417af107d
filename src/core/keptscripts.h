#pragma once
// The text of a script the user has not saved, kept in a file of its own
// when the program ends without the user's answer: "<name>.unsaved-
// <yyyyMMdd-hhmmss>.krs" in the first of the given folders that takes it
// (the application folder, then the temporary folder, then the home
// folder).
//
// The script editor holds the text of every unsaved script here as plain
// data. An end from outside (SIGTERM, SIGHUP, SIGINT) writes them from the
// event loop; an end through exit() (the toolkit's, when the connection to
// the display breaks) writes them from exit(), with the C library alone:
// the toolkit may be broken or half gone then. Each text so kept is
// recorded beside it, and a text no folder took is recorded with the
// reasons in the first folder that takes the record: the next start says
// where each text is, or what was lost and why.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace kro {

// Why the program ended without asking about unsaved scripts.
enum class AbruptEnd { Terminated, HungUp, Interrupted, DisplayLost };

struct KeptScript {
    QString label;  // the tab's name: "new 1", "run.krs"
    QString path;   // where the text went; empty when nowhere
    QString error;  // why not, in the system's words: one reason, or
                    // "<folder>: <reason>" for each folder when they differ
};

// Where kept texts go: the application folder, the temporary folder, the
// home folder (each once).
QStringList keptScriptFolders();

// Writes one script's text now, to the first of folders that takes it.
KeptScript keepScriptText(const QString& label, const QByteArray& text, const QStringList& folders);

// Holds the text of an unsaved script (owner names it, e.g. its tab), or
// replaces what was held for it; drop forgets it (saved, closed).
void holdUnsavedScript(const void* owner, const QString& label, const QString& text, const QStringList& folders);
void dropUnsavedScript(const void* owner);
// A change of the text held for owner, as an editor reports it: removed
// characters at position replaced by added, without a copy of the whole
// text. Returns the text's length after it, or -1 when nothing is held for
// owner or the change does not fit the text (hold it whole again then).
qsizetype patchUnsavedScript(const void* owner, qsizetype position, qsizetype removed, QStringView added);
bool holdsUnsavedScripts();

// Writes every held text, records each for the next start and forgets them.
std::vector<KeptScript> keepHeldScripts(AbruptEnd why);

// While on, exit() writes the held texts as after a lost display. The
// program turns it on once its window stands; a normal end turns it off.
void keepHeldScriptsAtExit(bool on);

// What earlier runs kept as they ended, from the records in the folders,
// oldest first; the records are removed.
struct KeptRecord {
    AbruptEnd why;
    QString label;
    QString path;   // empty when the text could not be kept
    QString error;  // why not, as KeptScript::error
};
// A record holding more than a start reads (kMaxKeptRecords lines, at
// most kMaxKeptRecordBytes): the rest is not read, and the record is kept
// aside (see keepFileAside) rather than removed.
inline constexpr std::size_t kMaxKeptRecords = 100;
inline constexpr qint64 kMaxKeptRecordBytes = qint64(4) << 20;
struct KeptRecordsLeftOut {
    QString record;  // the record's path
    qint64 bytes;    // not read
    QString keptAs;  // where the record is now
    QString error;   // why it could not be renamed (keptAs is its name while taken)
};
std::vector<KeptRecord> takeKeptScriptRecords(const QStringList& folders,
                                              std::vector<KeptRecordsLeftOut>* leftOut = nullptr);

// The record's name in a folder (one per user: the temporary folder is shared).
QString keptScriptsRecordName();

} // namespace kro
