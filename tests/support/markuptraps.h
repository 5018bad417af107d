#pragma once
// Markup that names a pipe, for tests of every place that shows text: the
// pipe notes whether anything opened it, and a reader that opens it gets
// end-of-file at once, so a fault shows as a recorded opening, never as a
// wait or a growing read.
#include <QString>
#include <QStringList>
#include <QTextDocument>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace kro::test {

// A named pipe in a temporary folder of its own.
class PipeTrap {
public:
    explicit PipeTrap(const QString& name = QStringLiteral("trap.png"));
    ~PipeTrap();
    PipeTrap(const PipeTrap&) = delete;
    PipeTrap& operator=(const PipeTrap&) = delete;

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    // How often something opened the pipe to read it.
    int openings() const { return m_openings.load(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::atomic<int> m_openings{0};
    std::atomic<bool> m_closing{false};
    std::thread m_writer;
};

struct HostileMarkup {
    const char* name;
    QString text;
};

// Markup texts that name the trap in every spelling the toolkit reads: a
// second attribute, capitals, no quotes, single quotes, an attribute over
// several lines, blanks after '<', entities, table and cell backgrounds,
// style sheets, "file:" addresses (plain and percent-encoded), a name
// relative to the current folder (run those in the trap's folder) and, for
// a trap named "*.png", its name without the suffix.
std::vector<HostileMarkup> hostileMarkups(const PipeTrap& trap);

// Runs with the current folder set to a folder, then puts the old one back.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& folder);
    ~CurrentFolder();

private:
    QString m_old;
};

// Puts a recording rule in front of the program's resource rule for its
// lifetime: every name the toolkit asks the rule for is noted, and a name
// of a device, a pipe, a folder or a /proc file fails the test.
class RecordingResourceRule {
public:
    RecordingResourceRule();
    ~RecordingResourceRule();
    QStringList asked() const;

private:
    QTextDocument::ResourceProvider m_previous;
    std::shared_ptr<QStringList> m_asked;
};

// What the next modal dialog showed: its text label's format and text,
// noted after a paint by a timer that then closes the dialog (rejected).
// Call right before the call that opens the dialog.
struct ShownDialog {
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    bool seen = false;
};
void noteAndCloseNextDialog(ShownDialog& shown, int tries = 300);

} // namespace kro::test
