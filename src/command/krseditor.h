#pragma once
// The script editor: a top-level window with one tab per script (".krs",
// one command per line). Comment lines (starting with "-->") show in dark
// green; Comment Line and Uncomment Line switch the selected lines; F5 runs
// the current tab's script through the main window's script queue.
//
// The text is edited as plain text, so every character of a script (blanks,
// "<", ">", "&", quotes) survives loading, editing, saving and running.
// Scripts are read as UTF-8 (Latin-1 when they are not valid UTF-8) and
// written as UTF-8 with LF line ends. A save that fails is reported and the
// tab keeps its text and its unsaved mark. A save over a file that changed on
// disk since the tab read or wrote it (another window, another program) asks
// first: replace it, reload it into the tab, or write nothing.
#include "command/scriptlines.h"
#include "core/keptscripts.h"

#include <QHash>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>

#include <optional>

#include "platform/textpaste.h"

class QAction;
class RecentFilesMenu;
class TabWidgetEx;

// Whether a line starts with the comment marker (blanks, "-->").
bool isCommentLine(const QString& line);

// Colours comment lines dark green.
class KRSHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit KRSHighlighter(QTextDocument* document);
    static QColor commentColour() { return QColor(0, 96, 0); }

protected:
    void highlightBlock(const QString& text) override;
};

// One tab: the script as plain text.
class KRSEdit : public kro::TextPaste<QPlainTextEdit> {
    Q_OBJECT

public:
    enum CommentMode { Comment = 0, Uncomment = 1 };

    explicit KRSEdit(QWidget* parent = nullptr);

    // Comments (prefix "--> ", whatever marker the line had) or uncomments
    // (removes the leading markers) every line the selection touches, or
    // the cursor's line. The rest of each line stays as it is.
    void commentSelection(int mode);

Q_SIGNALS:
    // A paste or drop was refused, and why.
    void pasteRefused(const QString& why);

protected:
    // ">" completing "-->" at the start of a line makes it a comment line;
    // Backspace right after the blank of "--> " makes it a normal line.
    void keyPressEvent(QKeyEvent* event) override;
    // A paste or drop that would make a line longer than the editor takes
    // (KRSEditor::kMaxLineLength) is refused and the text stays as it was.
    bool takesPaste(const QString& text) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Why text put in at the cursor (over its selection) is refused, or null.
    QString pasteRefusal(const QTextCursor& at, const QString& text) const;
};

class KRSEditor : public QMainWindow {
    Q_OBJECT

public:
    // A null file opens one empty tab ("new 1"); any other path loads it.
    explicit KRSEditor(const QString& file = QString());
    ~KRSEditor() override;

    TabWidgetEx* tabWidget() const { return m_tabs; }
    KRSEdit* currentEdit() const;
    KRSEdit* edit(int index) const;
    // A tab's file (null for none), whether it has unsaved changes and
    // whether it was created empty and never saved.
    QString pathOf(KRSEdit* tab) const;
    bool isModified(KRSEdit* tab) const;
    bool isUntitled(KRSEdit* tab) const;
    // The tab holding that file, or null.
    KRSEdit* tabOf(const QString& path) const;
    RecentFilesMenu* recentMenu() const { return m_recent; }
    QAction* action(const QString& objectOrText) const;

    // Before the program ends: asks about every tab with unsaved changes,
    // as closing it does. False when the user asked for a save that did not
    // happen (Save As cancelled, a write that failed): that tab is shown and
    // the program is to stay.
    bool askToSaveAll();
    // Before an end that cannot wait for answers: the text of every tab
    // with unsaved changes goes to a file of its own, recorded for the next
    // start; nothing is asked then or when the editor goes.
    void keepAllUnsaved(kro::AbruptEnd why);

    // Scripts larger than this are not opened (bytes).
    static constexpr qint64 kMaxScriptBytes = 32 * 1024 * 1024;
    // Nor scripts with a line longer than this (characters): the editor
    // lays a line out whole, at a cost that grows faster than its length (a
    // line of this length takes some 50 ms a keystroke, one of a megabyte
    // a minute to open). A script is a file of command lines.
    static constexpr qsizetype kMaxLineLength = 32768;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

public Q_SLOTS:
    // Loads a script into a tab (the current one when it is empty).
    void loadFileContents(const QString& path);
    void loadFileContents();

private Q_SLOTS:
    void on_closeTab();
    void on_commentAdd();
    void on_commentDelete();
    void on_copy();
    void on_cut();
    void on_new();
    void on_openFile();
    void on_paste();
    void on_redo();
    void on_run();
    // Save As for an untitled tab, else a save to its file; false when
    // nothing was saved.
    bool on_saveFile();
    bool on_saveFileAs();
    void on_textChanged();
    void on_undo();

Q_SIGNALS:
    // The current tab's script lines, last line first.
    void run(const QStringList& lastFirst);
    // A file was written through Save As.
    void newFileSaved(const QString& path);

private:
    struct TabState {
        QString path{};
        bool modified = false;
        bool untitled = false;
        // Its text is held for an end that cannot wait (it has changes).
        bool held = false;
        // A hash of the file's bytes as the tab last read or wrote them;
        // empty while the tab has no file of its own.
        QByteArray onDisk{};
        // A hash of other bytes found in the file since: a change already
        // reloaded, asked about or said.
        QByteArray seen{};
        // Its file was found deleted or moved away (and that was said).
        bool gone = false;
    };
    // A tab's file as one look read it: its bytes and their hash.
    struct DiskBytes {
        QByteArray bytes;
        QByteArray hash;
    };
    enum class DiskChange { Replace, Reload, Cancel };
    void buildMenus();
    KRSEdit* addTab(const QString& label);
    void setLabel(KRSEdit* tab, const QString& label);
    QString startFolder(KRSEdit* tab) const;
    // Writes the tab to a file; reports a failure; true when written, with
    // the hash of what was written in *onDisk.
    bool saveTo(KRSEdit* tab, const QString& path, QByteArray* onDisk);
    // The tab's file when it now holds other bytes than the tab last read
    // or wrote; none when it holds the same, cannot be read (a file that is
    // gone holds nothing to lose) or the tab has no file.
    std::optional<DiskBytes> changedOnDisk(KRSEdit* tab) const;
    // Whether the file the tab read or wrote is no longer there.
    bool fileGone(KRSEdit* tab) const;
    // A tab or the window shown again: a file changed on disk is read again
    // into a tab without unsaved changes (and that is said), asked about
    // as a save asks in one with them; a file deleted or moved away is
    // said and its text becomes unsaved. Each change once.
    void lookAtDisk(KRSEdit* tab);
    // Writes the tab to its file and takes that as what the disk holds.
    bool writeTab(KRSEdit* tab, const QString& path);
    void markModified(KRSEdit* tab);
    // Asks what a save is to do with a file changed on disk.
    DiskChange askAboutDiskChange(KRSEdit* tab);
    // Replaces the tab's text with its file, as one edit that Undo takes
    // back: the bytes just read (read), else the file as it is now; false
    // (and said) when the file cannot be read.
    bool reloadFromDisk(KRSEdit* tab, const DiskBytes* read = nullptr);
    // Why a script read from path is not opened (a line too long), or null.
    QString refusal(const QString& path, const QString& text) const;
    // Asks whether to save a modified tab and saves on Yes; false when the
    // user said Yes and nothing could be saved.
    bool askToSave(KRSEdit* tab);
    void bringBack();
    // Writes the text of a tab whose save failed as the editor goes to a
    // file of its own, and tells the user where.
    void keepUnsavedText(KRSEdit* tab);
    // The tab's name without the unsaved mark.
    QString labelOf(KRSEdit* tab) const;
    // Hands the text of a tab with unsaved changes to the keeping of an end
    // that cannot wait (kro::holdUnsavedScript), as it is now; a tab
    // without changes is dropped from it.
    void holdUnsavedText(KRSEdit* tab);
    void holdUnsavedTexts();
    // A change of a tab's document, as the document reports it, handed to
    // the text held for the tab.
    void followChange(KRSEdit* tab, int position, int removed, int added);
    void reportError(const QString& text);
    template <typename F>
    void onCurrentTab(F&& f);

    TabWidgetEx* m_tabs;
    RecentFilesMenu* m_recent = nullptr;
    QHash<KRSEdit*, TabState> m_state;
    bool m_askedAtExit = false;
    // A flow that asks or switches tabs itself (a save, a close, the end)
    // is under way: no look at the disk comes between.
    bool m_asking = false;
};
