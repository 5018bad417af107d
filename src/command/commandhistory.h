#pragma once
// The list of lines submitted in one console: recalled with Up and Down,
// kept across runs in a history file of its own, which every window of the
// program adds its own new lines to as it ends.
#include <QString>
#include <QStringList>

#include <vector>

// The longest command a console takes (characters), from its input line or
// a script. A longer line is no command: it is not carried out and enters no
// history.
inline constexpr qsizetype kMaxCommandLength = qsizetype(1) << 20;

class CommandHistory {
public:
    // limit: the most entries the list keeps (the setting "history" plus one).
    explicit CommandHistory(int limit = 31) : m_limit(limit) {}

    // Takes effect at the next addition of a new line.
    void setLimit(int limit) { m_limit = limit; }
    int limit() const { return m_limit; }

    // Adds a line (trimmed; blank lines and lines longer than
    // kMaxCommandLength are ignored). A line equal to the
    // oldest entry moves that entry to the newest end; a line equal to the
    // newest entry is not added again.
    void add(const QString& line);
    // Empties the list and sets the recall position to 0. A save then
    // replaces the file's lines with the lines added since.
    void clear();
    // Removes the newest entry when it equals the (trimmed) line; returns
    // whether it did. The recall position goes past the newest entry.
    bool removeLastIf(const QString& line);

    const QStringList& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    int size() const { return int(m_entries.size()); }
    int cursor() const { return m_cursor; }

    // Up: one entry back, from the oldest to the newest. Down: one entry
    // forward, past the newest to the oldest. Null text with an empty list.
    QString recallPrevious();
    QString recallNext();

    // Loads the file's lines through add(); a missing or unreadable file
    // leaves the list as it is. Both LF and CR LF line ends are read. The
    // lines loaded are the file's, not this list's own. Only the file's
    // last limit() lines are read, and none before a line longer than any
    // command: *leftOut, the bytes before them that were not read.
    bool load(const QString& path, qint64* leftOut = nullptr);
    // Adds the entries this list added itself (since it was loaded or
    // cleared), oldest first, to the file as it stands now (another window
    // may have written it since), as add() does, and writes it whole, one
    // line each: the lines of other windows stay. Holds the file's lock
    // (QLockFile, "<path>.lock") while it reads and writes it, so windows
    // ending together each add their lines. A list that added nothing
    // leaves the file as it was, and so does a failed write. Returns false
    // (and *error, the system's reason) when the file could not be written.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    QStringList m_entries;
    // Per entry: added by this list, not loaded.
    std::vector<bool> m_own;
    bool m_cleared = false;
    int m_limit;
    int m_cursor = 0;
};
