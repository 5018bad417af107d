/*
 * The KroScript editor window: a tab per script, each a KRSEdit with comment highlighting, comment
 * toggling and a cap on line length for loads, pastes and drops. KRSEditor keeps a TabState per
 * tab in m_state (path, modified, untitled, the SHA-256 of the bytes last read or written, the
 * hash of a disk change already asked about, whether the text is held and whether the file
 * vanished). Loading decodes UTF-8 or else Latin-1, and saving writes UTF-8; both record the hash
 * that lookAtDisk compares on show, on activation and on a tab change. While a tab is modified its
 * text is mirrored through kro's unsaved-script calls, whole at first and then change by change,
 * so an abrupt end can keep it. m_asking is set around every dialog so that disk checks do not
 * start inside one.
 */
#include "command/krseditor.h"

#include "core/filenames.h"
#include "core/ownfiles.h"
#include "core/savefile.h"
#include "core/settings.h"
#include "platform/embeddedimages.h"
#include "platform/prompter.h"
#include "platform/recentfilesmenu.h"
#include "platform/tabwidgetex.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Files never hold it: fileCharacter and plainText turn it into a plain space, and the comment
// patterns accept it as a blank.
const QChar kNoBreakSpace(0x00A0);

// The comment markers at the start of a line and the one blank after each:
// the blanks before them are the line's own (group 1).
const QRegularExpression& leadingMarkers()
{
    // Tabs are not blanks here, unlike isCommentLine. Example: "  -->--> x" matches "  -->--> ",
    // and group 1 is "  ".
    static const QRegularExpression re(QStringLiteral("\\A([ \\x{A0}]*)(?:-->[ \\x{A0}]?)+"));
    return re;
}

// The window title and the caption of every dialog the editor shows.
const QString kEditorCaption = QStringLiteral("KroScript Editor");

// A character of the editor as a file holds it.
QChar fileCharacter(QChar c)
{
    // characterAt() gives U+2029 at each block boundary, and a file holds a line feed there.
    return c == kNoBreakSpace ? QLatin1Char(' ') : c == QChar::ParagraphSeparator ? QLatin1Char('\n') : c;
}

// A tab's script as a file holds it.
QString plainText(const QPlainTextEdit* tab)
{
    QString text = tab->toPlainText();
    // The same mapping as fileCharacter, so the held copy, the saved bytes and their hash agree.
    text.replace(kNoBreakSpace, QLatin1Char(' '));
    return text;
}

// The exact bytes a save writes and hashes.
QByteArray fileText(const QPlainTextEdit* tab) { return plainText(tab).toUtf8(); }

// A file change is noticed by comparing this hash, so no copy of the file's bytes is kept per tab.
QByteArray hashOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// A script file as the editor reads it.
struct ScriptRead {
    // False when the path is empty or no regular file could be opened there; bytes and text are
    // then empty.
    bool read = false;
    QByteArray bytes;
    QString text;        // with LF line ends
    bool latin1 = false; // not UTF-8: read as Latin-1
};

// A script file's bytes, not yet decoded (a look at the disk compares only
// their hash).
ScriptRead readScriptBytes(const QString& path)
{
    ScriptRead r;
    QFile file;
    // (A FIFO put at the name would make a plain opening wait.)
    if (path.isEmpty() || kro::openRegularFile(file, path) != kro::RegularFileOpen::Opened)
        return r;
    // The whole file, undecoded; the size cap is checked by loadFileContents before it reads.
    r.bytes = file.readAll();
    r.read = true;
    return r;
}

// Decodes the bytes read into the text the editor shows.
void decodeScript(ScriptRead& r)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // hasError() after decoding every byte tells whether the file is valid UTF-8.
    r.text = utf8.decode(r.bytes);
    r.latin1 = utf8.hasError();
    if (r.latin1)
        r.text = QString::fromLatin1(r.bytes);
    // Only CR LF pairs become LF; a lone CR stays. Example: "a\r\nb" becomes "a\nb".
    r.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

ScriptRead readScript(const QString& path)
{
    // A file that was not read keeps empty text, which refusal() lets through.
    ScriptRead r = readScriptBytes(path);
    if (r.read)
        decodeScript(r);
    return r;
}

// Whether a character of inserted text ends a line: the editor starts a new
// line at each of these (CR LF being one).
bool endsLine(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
           || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// The longest line of a text: its number (from 1) and length. The text's
// first line follows `before` characters of a line, its last one is
// followed by `after` (a text put into the middle of a line).
std::pair<qsizetype, qsizetype> longestLine(const QString& text, qsizetype before = 0, qsizetype after = 0)
{
    // Lines are numbered from 1; with no text the result is {1, before + after}.
    std::pair<qsizetype, qsizetype> longest{1, 0};
    qsizetype number = 1;
    // The first line counts the characters already left of the insertion point.
    qsizetype length = before;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!endsLine(c)) {
            ++length;
            continue;
        }
        // CR LF ends one line, not two. Example: "ab\r\ncd" has two lines of 2, and the result is
        // {1, 2}, since a tie keeps the earlier line (strict >).
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        if (length > longest.second)
            longest = {number, length};
        ++number;
        length = 0;
    }
    // Only the last line is joined to the characters right of the insertion. Example: "xy\nz" with
    // before 3 and after 4 gives lines of 5 and 5, so {1, 5}.
    length += after;
    if (length > longest.second)
        longest = {number, length};
    return longest;
}

} // namespace

// Used both for colouring and for toggling comments; blanks before "-->" may include tabs.
bool isCommentLine(const QString& line)
{
    static const QRegularExpression re(QStringLiteral("\\A[ \\t\\x{A0}]*-->"));
    return re.match(line).hasMatch();
}

// ------------------------------------------------------------ KRSHighlighter

KRSHighlighter::KRSHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void KRSHighlighter::highlightBlock(const QString& text)
{
    // The whole block takes the comment format; other lines get none.
    if (isCommentLine(text))
        setFormat(0, int(text.size()), commentColour());
}

// ------------------------------------------------------------ KRSEdit

KRSEdit::KRSEdit(QWidget* parent) : kro::TextPaste<QPlainTextEdit>(parent)
{
    QFont mono(QStringLiteral("monospace"));
    // The TypeWriter hint lets a fixed-pitch face stand in when no "monospace" family exists.
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    // Created with the document as its parent, it lives as long as the document.
    new KRSHighlighter(document());
}

QString KRSEdit::pasteRefusal(const QTextCursor& at, const QString& text) const
{
    // The blocks where the replaced selection starts and ends: their text outside the selection
    // joins the pasted text's first and last lines.
    const QTextBlock first = document()->findBlock(at.selectionStart());
    const QTextBlock last = document()->findBlock(at.selectionEnd());
    // after = characters from the selection end to its block's end (a block's length counts one
    // separator, hence the minus 1). Example: block "abcdef" at 0, selection 2 to 4: before is 2
    // ("ab") and after is 2 ("ef").
    const auto [line, length] = longestLine(text, at.selectionStart() - first.position(),
                                            last.position() + last.length() - 1 - at.selectionEnd());
    if (length <= KRSEditor::kMaxLineLength)
        return QString();
    // blockNumber counts from 0 and line from 1, so the reported number is the script's line from
    // 1.
    return tr("The text is not pasted: line %1 of the script would hold %2 characters, more than the editor takes "
              "in one line (%3). A script holds one command per line.")
        .arg(first.blockNumber() + line)
        .arg(length)
        .arg(KRSEditor::kMaxLineLength);
}

bool KRSEdit::takesPaste(const QString& text)
{
    // A refusal is emitted as pasteRefused, which the editor shows as a warning (addTab), and
    // false tells the caller not to insert.
    const QString why = pasteRefusal(textCursor(), text);
    if (why.isNull())
        return true;
    Q_EMIT pasteRefused(why);
    return false;
}

void KRSEdit::dropEvent(QDropEvent* event)
{
    // Text moved within the editor leaves its place before it is put in:
    // a drop that would be refused is refused before anything moves.
    const QMimeData* data = event->mimeData();
    if (data && data->hasText()) {
        // A cursor at the drop point has no selection, so the check measures the line around that
        // point.
        const QString why = pasteRefusal(cursorForPosition(event->position().toPoint()), data->text());
        if (!why.isNull()) {
            // Ignored, the drop is not taken and the dragged text stays where it was.
            event->ignore();
            // Said once the drag is over: no dialog inside its event loop.
            QMetaObject::invokeMethod(this, [this, why] { Q_EMIT pasteRefused(why); }, Qt::QueuedConnection);
            return;
        }
    }
    // Only text that fits, or a drop without text, reaches the base class.
    kro::TextPaste<QPlainTextEdit>::dropEvent(event);
}

void KRSEdit::commentSelection(int mode)
{
    const QTextCursor selection = textCursor();
    const int first = document()->findBlock(selection.selectionStart()).blockNumber();
    // A selection that ends at the start of a block still takes that block in.
    const int last = document()->findBlock(selection.selectionEnd()).blockNumber();
    QTextCursor edit(document());
    // One edit block: Undo takes back all the lines together, and the user's own cursor and
    // selection are left alone.
    edit.beginEditBlock();
    for (int number = first; number <= last; ++number) {
        const QTextBlock block = document()->findBlockByNumber(number);
        const QString text = block.text();
        const QRegularExpressionMatch marker = leadingMarkers().match(text);
        // The replaced span and its replacement; the line's own leading
        // blanks stay either way.
        int length = 0;
        QString replacement;
        // Uncomment keeps only group 1. Example: "  -->--> x" becomes "  x"; a line without
        // markers at its start is skipped.
        if (mode == Uncomment) {
            if (!marker.hasMatch())
                continue;
            length = int(marker.capturedLength());
            replacement = marker.captured(1);
        } else if (!isCommentLine(text)) {
            // Inserted at the block's very start, before any blanks. Example: "  x" becomes "-->
            // x".
            replacement = QStringLiteral("--> ");
        } else {
            // Already a comment: its markers become one "--> ".
            length = int(marker.capturedLength());
            replacement = marker.captured(1) + QStringLiteral("--> ");
            // Example: "  -->-->x" becomes "  --> x"; a line already in that form is skipped, so
            // it makes no needless undo step.
            if (text.left(length) == replacement)
                continue;
        }
        edit.setPosition(block.position());
        // A span of length 0 makes the insertText below a plain insertion.
        edit.setPosition(block.position() + length, QTextCursor::KeepAnchor);
        edit.insertText(replacement);
    }
    edit.endEditBlock();
}

void KRSEdit::keyPressEvent(QKeyEvent* event)
{
    // The key is handled first, so the check below sees the line as it now reads.
    QPlainTextEdit::keyPressEvent(event);
    const QTextBlock block = textCursor().block();
    if (!isCommentLine(block.text()))
        return;
    if (event->text() == QLatin1String(">")) {
        // Typing the ">" of "-->" turns the line into a comment, normalised to one "--> ".
        // Example: "--" plus ">" becomes "--> ".
        commentSelection(Comment);
    } else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        // Right after deleting the blank of "--> " the line turns normal.
        const int column = textCursor().position() - block.position();
        // Example: Backspace in "--> x" at column 4 leaves "-->x" with the cursor at 3, so the
        // marker goes and "x" remains; any other deletion on a comment line re-normalises its
        // markers.
        commentSelection(column == 3 && block.text().startsWith(QLatin1String("-->")) ? Uncomment : Comment);
    }
}

// ------------------------------------------------------------ KRSEditor

KRSEditor::KRSEditor(const QString& file)
{
    setWindowTitle(kEditorCaption);
    setMinimumWidth(800);
    // Closing the editor does not by itself end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_tabs = new TabWidgetEx(this, 0);
    m_tabs->tabBarEx()->m_fillColor = Qt::white;
    setCentralWidget(m_tabs);
    connect(m_tabs, &TabWidgetEx::newClicked, this, &KRSEditor::on_new);
    connect(m_tabs, &TabWidgetEx::closeClicked, this, &KRSEditor::on_closeTab);
    // A tab coming to the front is checked against its file on disk.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { lookAtDisk(currentEdit()); });
    buildMenus();
    // With no file given the editor opens one untitled tab; a load that is refused opens one too
    // when there are no tabs.
    if (file.isNull())
        on_new();
    else
        loadFileContents(file);
}

KRSEditor::~KRSEditor()
{
    // Held for the whole destructor, so lookAtDisk starts no question while the save questions are
    // open.
    const QScopedValueRollback<bool> asking(m_asking, true);
    // Skipped entirely once askToSaveAll or keepAllUnsaved has dealt with the tabs.
    for (int i = 0; !m_askedAtExit && i < m_tabs->count(); ++i) {
        KRSEdit* tab = edit(i);
        if (!isModified(tab))
            continue;
        bringBack();
        m_tabs->setCurrentWidget(tab);
        // The editor goes whatever the answers: a save that fails gets one
        // more chance under another name, then the text goes to a file of
        // its own.
        if (!askToSave(tab) && isModified(tab) && !on_saveFileAs())
            keepUnsavedText(tab);
    }
    // Every tab's text is saved, kept or declined by now, so no held copy is wanted.
    for (int i = 0; i < m_tabs->count(); ++i)
        kro::dropUnsavedScript(edit(i));
    // The tabs go after this editor's own state.
    disconnect(m_tabs, nullptr, this, nullptr);
}

// Returns false at the first tab whose save was asked for but did not happen, leaving later tabs
// unasked; an answer of No counts as dealt with.
bool KRSEditor::askToSaveAll()
{
    const QScopedValueRollback<bool> asking(m_asking, true);
    for (int i = 0; i < m_tabs->count(); ++i) {
        KRSEdit* tab = edit(i);
        if (!isModified(tab))
            continue;
        bringBack();
        m_tabs->setCurrentWidget(tab);
        if (!askToSave(tab))
            return false;
    }
    // The destructor then asks nothing more.
    m_askedAtExit = true;
    return true;
}

void KRSEditor::keepAllUnsaved(kro::AbruptEnd why)
{
    // Every modified tab's whole text is held, and the held copies of unmodified tabs are dropped,
    // before kro keeps them with the reason why.
    holdUnsavedTexts();
    m_askedAtExit = true;
    kro::keepHeldScripts(why);
}

QString KRSEditor::labelOf(KRSEdit* tab) const
{
    // The '*' that markModified appends is not part of the name.
    QString label = m_tabs->tabText(m_tabs->indexOf(tab));
    if (label.endsWith(QLatin1Char('*')))
        label.chop(1);
    return label;
}

void KRSEditor::holdUnsavedTexts()
{
    for (int i = 0; i < m_tabs->count(); ++i)
        holdUnsavedText(edit(i));
}

void KRSEditor::holdUnsavedText(KRSEdit* tab)
{
    // held follows modified: a modified tab's whole text is handed over, and an unmodified tab's
    // held copy is dropped. The [] inserts a default state for a tab not yet known.
    TabState& state = m_state[tab];
    state.held = state.modified;
    if (state.held)
        kro::holdUnsavedScript(tab, labelOf(tab), plainText(tab), kro::keptScriptFolders());
    else
        kro::dropUnsavedScript(tab);
}

void KRSEditor::followChange(KRSEdit* tab, int position, int removed, int added)
{
    // Unheld tabs are not tracked; markModified holds the whole text at the first change.
    if (!m_state.value(tab).held)
        return;
    // The document counts a paragraph separator past the end of its text.
    const QTextDocument* document = tab->document();
    const int length = document->characterCount() - 1;
    // The counts can reach over the final separator. Example: for text "abc" length is 3; a report
    // of position 0, 4 removed and 4 added becomes 3 removed (clamp(3-4+4-0, 0, 4)) and 3 added.
    removed = std::clamp(length - added + removed - position, 0, removed);
    added = std::clamp(length - position, 0, added);
    QString text(added, Qt::Uninitialized);
    // The new characters are read back from the document through fileCharacter, so the held copy
    // reads as the file would.
    for (int i = 0; i < added; ++i)
        text[i] = fileCharacter(document->characterAt(position + i));
    // A change that does not fit what is held: the text is held whole again.
    if (kro::patchUnsavedScript(tab, position, removed, text) != length)
        holdUnsavedText(tab);
}

void KRSEditor::bringBack()
{
    // A minimised or hidden editor is shown and raised, so the question that follows appears over
    // the script it concerns.
    if (isMinimized())
        showNormal();
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void KRSEditor::keepUnsavedText(KRSEdit* tab)
{
    const kro::KeptScript kept = kro::keepScriptText(labelOf(tab), fileText(tab), kro::keptScriptFolders());
    // An empty path means the text could not be kept, and kept.error says why.
    if (kept.path.isEmpty())
        reportError(
            tr("The script %1 was not saved and its text could not be kept (%2).").arg(kept.label, kept.error));
    else
        kro::prompter().information(
            this, kEditorCaption, tr("The script %1 was not saved. Its text was kept in %2.").arg(kept.label, kept.path));
}

void KRSEditor::buildMenus()
{
    auto make = [this](const QString& text, const char* shortcut, const char* icon, const char* name,
                       auto slot) {
        // Each action is owned by the editor; a shortcut, icon or object name is set only when
        // given, and the object name lets action() find it.
        auto* a = new QAction(text, this);
        if (shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        if (icon)
            a->setIcon(embeddedIcon(QString::fromLatin1(icon)));
        if (name)
            a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    // The File menu is the recent-scripts menu: five items, the list, Exit.
    m_recent = new RecentFilesMenu(this, 5, 1, kro::appFilePath(QStringLiteral("kroscript.ini")));
    m_recent->setTitle(tr("&File"));
    QAction* open = make(tr("&Open"), "Ctrl+O", "load.png", nullptr, &KRSEditor::on_openFile);
    QAction* save = make(tr("&Save"), "Ctrl+S", "save.png", nullptr, &KRSEditor::on_saveFile);
    m_recent->addAction(make(tr("&New"), "Ctrl+N", nullptr, nullptr, &KRSEditor::on_new));
    m_recent->addAction(open);
    m_recent->addAction(save);
    m_recent->addAction(make(tr("Save &As..."), nullptr, nullptr, nullptr, &KRSEditor::on_saveFileAs));
    m_recent->addAction(make(tr("&Close Script"), "Ctrl+K", nullptr, nullptr, &KRSEditor::on_closeTab));
    // Exit only hides the window; the editor and its tabs stay.
    m_recent->addAction(make(tr("&Exit"), nullptr, nullptr, nullptr, &QWidget::hide));
    menuBar()->addMenu(m_recent);
    // A script picked from the recent list is loaded like one that was opened.
    connect(m_recent, &RecentFilesMenu::fileclicked, this, qOverload<const QString&>(&KRSEditor::loadFileContents));
    connect(m_recent, &RecentFilesMenu::fileerror, this, &KRSEditor::reportError);
    m_recent->addFile(QString());
    QToolBar* fileBar = addToolBar(tr("File Actions"));
    fileBar->addAction(open);
    fileBar->addAction(save);

    QMenu* editMenu = menuBar()->addMenu(tr("&Edit"));
    QToolBar* editBar = addToolBar(tr("Edit Actions"));
    QAction* undo = make(tr("&Undo"), "Ctrl+Z", "editundo.xpm", "editUndo", &KRSEditor::on_undo);
    QAction* redo = make(tr("&Redo"), "Ctrl+Y", "editredo.xpm", "editRedo", &KRSEditor::on_redo);
    editMenu->addAction(undo);
    editMenu->addAction(redo);
    editMenu->addSeparator();
    // The same actions serve menu and toolbar, so each shortcut is bound once.
    for (QAction* a : {undo, redo})
        editBar->addAction(a);
    for (QAction* a : {make(tr("&Copy"), "Ctrl+C", "editcopy.xpm", "editCopy", &KRSEditor::on_copy),
                       make(tr("Cu&t"), "Ctrl+X", "editcut.xpm", "editCut", &KRSEditor::on_cut),
                       make(tr("&Paste"), "Ctrl+V", "editpaste.xpm", "editPaste", &KRSEditor::on_paste)}) {
        editMenu->addAction(a);
        editBar->addAction(a);
    }

    QMenu* commentMenu = menuBar()->addMenu(tr("C&omment"));
    QToolBar* commentBar = addToolBar(tr("Comment Actions"));
    for (QAction* a :
         {make(tr("&Comment Line"), "Ctrl+R", "comment_add.png", "commentAdd", &KRSEditor::on_commentAdd),
          make(tr("&Uncomment Line"), "Ctrl+T", "comment_delete.png", "commentDelete", &KRSEditor::on_commentDelete)}) {
        commentMenu->addAction(a);
        commentBar->addAction(a);
    }

    QMenu* runMenu = menuBar()->addMenu(tr("&Run"));
    QAction* runAction = make(tr("&Run"), "F5", "run.png", nullptr, &KRSEditor::on_run);
    runMenu->addAction(runAction);
    addToolBar(tr("Run"))->addAction(runAction);
}

QAction* KRSEditor::action(const QString& objectOrText) const
{
    // Actions that stand for a menu are skipped; text matches include any '&', as in "&Run". The
    // first match in findChildren order wins.
    for (QAction* a : findChildren<QAction*>())
        if (!a->menu() && (a->objectName() == objectOrText || a->text() == objectOrText))
            return a;
    return nullptr;
}

KRSEdit* KRSEditor::currentEdit() const { return qobject_cast<KRSEdit*>(m_tabs->currentWidget()); }

KRSEdit* KRSEditor::edit(int index) const { return qobject_cast<KRSEdit*>(m_tabs->widget(index)); }

QString KRSEditor::pathOf(KRSEdit* tab) const { return m_state.value(tab).path; }
bool KRSEditor::isModified(KRSEdit* tab) const { return m_state.value(tab).modified; }
bool KRSEditor::isUntitled(KRSEdit* tab) const { return m_state.value(tab).untitled; }

KRSEdit* KRSEditor::tabOf(const QString& path) const
{
    // Paths are compared as files, through QFileInfo, not as strings; untitled tabs have no path
    // and never match.
    for (auto it = m_state.begin(); it != m_state.end(); ++it)
        if (!it->path.isEmpty() && QFileInfo(it->path) == QFileInfo(path))
            return it.key();
    return nullptr;
}

KRSEdit* KRSEditor::addTab(const QString& label)
{
    auto* tab = new KRSEdit(m_tabs);
    m_tabs->addTab(tab, label);
    connect(tab, &KRSEdit::pasteRefused, this, &KRSEditor::reportError);
    // Every change reaches followChange; textChanged is connected by the callers, after any text
    // they load, so a load does not mark a tab modified.
    connect(tab->document(), &QTextDocument::contentsChange, this,
            [this, tab](int position, int removed, int added) { followChange(tab, position, removed, added); });
    return tab;
}

void KRSEditor::setLabel(KRSEdit* tab, const QString& label)
{
    const int index = m_tabs->indexOf(tab);
    if (index >= 0)
        m_tabs->setTabText(index, label);
}

QString KRSEditor::startFolder(KRSEdit* tab) const
{
    const QString path = pathOf(tab);
    // A file dialog starts at the tab's own file, or in the scripts folder for an untitled tab.
    return path.isEmpty() ? getScriptsPath() : path;
}

void KRSEditor::reportError(const QString& text) { kro::prompter().warning(this, kEditorCaption, text); }

void KRSEditor::on_new()
{
    // Matches "new N" with or without the trailing '*'.
    static const QRegularExpression numbered(QStringLiteral("\\Anew (\\d+)\\*?\\z"));
    int highest = 0;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QRegularExpressionMatch m = numbered.match(m_tabs->tabText(i));
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    }
    // One above the highest number present, gaps not refilled. Example: tabs "new 1*", "new 3" and
    // "a.krs" give "new 4".
    KRSEdit* tab = addTab(tr("new %1").arg(highest + 1));
    m_tabs->setCurrentWidget(tab);
    tab->setFocus();
    m_state[tab] = TabState{.untitled = true};
    connect(tab, &QPlainTextEdit::textChanged, this, &KRSEditor::on_textChanged);
}

void KRSEditor::loadFileContents() { loadFileContents(QString()); }

void KRSEditor::loadFileContents(const QString& path)
{
    // No disk check starts while this load reports an error.
    const QScopedValueRollback<bool> asking(m_asking, true);
    const QFileInfo info(path);
    // Checked before reading, so an oversized file is never read. Example: 12,582,912 bytes is
    // reported as 12.0 MB.
    if (info.isFile() && info.size() > kMaxScriptBytes) {
        reportError(tr("%1 is not opened: a script of %2 MB is larger than the editor takes (%3 MB).")
                        .arg(path)
                        .arg(double(info.size()) / (1024 * 1024), 0, 'f', 1)
                        .arg(kMaxScriptBytes / (1024 * 1024)));
        if (m_tabs->count() == 0)
            on_new();
        return;
    }
    const ScriptRead script = readScript(path);
    // A line longer than kMaxLineLength refuses the whole file; the editor is never left without a
    // tab.
    if (const QString why = refusal(path, script.text); !why.isNull()) {
        reportError(why);
        if (m_tabs->count() == 0)
            on_new();
        return;
    }
    KRSEdit* tab = currentEdit();
    if (tab && tab->document()->isEmpty()) {
        // setPlainText below would otherwise mark the reused tab modified; the connection is made
        // again at the end.
        disconnect(tab, &QPlainTextEdit::textChanged, this, &KRSEditor::on_textChanged);
        // An emptied tab takes the file: no unsaved text of it is left to keep.
        m_state[tab].modified = false;
        holdUnsavedText(tab);
        setLabel(tab, info.fileName());
    } else {
        tab = addTab(info.fileName());
    }
    // An unreadable file opens a tab that shows the error, with no path or hash recorded.
    if (!script.read) {
        tab->setPlainText(tr("Error. Could not read file %1").arg(path));
    } else {
        if (script.latin1)
            statusBar()->showMessage(
                tr("%1 is not UTF-8 text: it was read as Latin-1 and will be saved as UTF-8.").arg(info.fileName()));
        tab->setPlainText(script.text);
        // The state is replaced whole: not modified, not held, and the hash is of the raw bytes,
        // before decoding, as later looks at the disk compute it.
        m_state[tab] = TabState{.path = path, .onDisk = hashOf(script.bytes)};
    }
    m_tabs->setCurrentWidget(tab);
    tab->setFocus();
    // UniqueConnection: a reused tab connected before is not connected twice.
    connect(tab, &QPlainTextEdit::textChanged, this, &KRSEditor::on_textChanged, Qt::UniqueConnection);
}

QString KRSEditor::refusal(const QString& path, const QString& text) const
{
    const auto [line, length] = longestLine(text);
    // Null when every line fits.
    if (length <= kMaxLineLength)
        return QString();
    return tr("%1 is not opened: its line %2 holds %3 characters, more than the editor takes in one line (%4). "
              "A script holds one command per line.")
        .arg(path)
        .arg(line)
        .arg(length)
        .arg(kMaxLineLength);
}

void KRSEditor::on_textChanged()
{
    // Without a sending tab (a direct call) the current tab is taken.
    auto* tab = qobject_cast<KRSEdit*>(sender());
    if (!tab)
        tab = currentEdit();
    if (!tab)
        return;
    markModified(tab);
}

void KRSEditor::markModified(KRSEdit* tab)
{
    const int index = m_tabs->indexOf(tab);
    // The '*' is added only once.
    if (index >= 0 && !m_tabs->tabText(index).endsWith(QLatin1Char('*')))
        m_tabs->setTabText(index, m_tabs->tabText(index) + QLatin1Char('*'));
    m_state[tab].modified = true;
    // Every change is handed over at once (followChange), so an end through
    // exit() (a lost display) keeps the last keystroke too; the first whole.
    if (!m_state[tab].held)
        holdUnsavedText(tab);
}

bool KRSEditor::saveTo(KRSEdit* tab, const QString& path, QByteArray* onDisk)
{
    const QByteArray bytes = fileText(tab);
    QString why;
    if (!kro::writeFileReplacing(path, bytes, &why)) {
        reportError(tr("The script was not saved: %1 cannot be written (%2).\nIts text stays in the editor.")
                        .arg(path, why));
        return false;
    }
    *onDisk = hashOf(bytes);
    return true;
}

std::optional<KRSEditor::DiskBytes> KRSEditor::changedOnDisk(KRSEdit* tab) const
{
    // No hash means the tab was never read or saved, so there is nothing to compare.
    const TabState state = m_state.value(tab);
    if (state.onDisk.isEmpty())
        return std::nullopt;
    ScriptRead now = readScriptBytes(state.path);
    if (!now.read)
        return std::nullopt;
    // Hashed as loadFileContents and saveTo hash: the file's bytes as they are.
    QByteArray hash = hashOf(now.bytes);
    if (hash == state.onDisk)
        return std::nullopt;
    // The bytes are handed back so that a reload need not read the file a second time.
    return DiskBytes{std::move(now.bytes), std::move(hash)};
}

bool KRSEditor::fileGone(KRSEdit* tab) const
{
    const TabState state = m_state.value(tab);
    // Only a tab that was read or saved from a file can have lost it.
    return !state.onDisk.isEmpty() && !QFileInfo::exists(state.path);
}

void KRSEditor::lookAtDisk(KRSEdit* tab)
{
    // Nothing is asked while another question is open, while the window is hidden, or for a tab
    // without a file.
    if (!tab || m_asking || !isVisible() || m_state.value(tab).onDisk.isEmpty())
        return;
    const QScopedValueRollback<bool> asking(m_asking, true);
    const QString path = pathOf(tab);
    if (fileGone(tab)) {
        TabState& state = m_state[tab];
        // Said once per disappearance; the flag is cleared when the file is there again or is
        // written.
        if (state.gone)
            return;
        // Its text is now the only copy: unsaved, kept as any unsaved text.
        state.gone = true;
        // Marked modified, the text is held, and on_saveFile sends it to Save As (fileGone).
        markModified(tab);
        statusBar()->showMessage(
            tr("%1 is no longer on disk (deleted, moved or renamed). The editor keeps its text; Save asks where to "
               "write it.")
                .arg(path));
        return;
    }
    m_state[tab].gone = false;
    const std::optional<DiskBytes> now = changedOnDisk(tab);
    // seen holds the hash of a change already asked about, so the same change is not asked about
    // again; a newer one is.
    if (!now || now->hash == m_state.value(tab).seen)
        return;
    m_state[tab].seen = now->hash;
    if (!isModified(tab)) {
        // An unmodified tab reloads silently from the bytes already read.
        if (reloadFromDisk(tab, &*now))
            statusBar()->showMessage(tr("%1 was changed on disk and was read again (Undo brings back the text "
                                        "the editor had).")
                                         .arg(path));
        return;
    }
    switch (askAboutDiskChange(tab)) {
    case DiskChange::Replace:
        // Written at once through writeTab, not on_saveFile, which would ask about the same change
        // again.
        writeTab(tab, path);
        break;
    case DiskChange::Reload:
        reloadFromDisk(tab);
        break;
    case DiskChange::Cancel:
        break;
    }
}

void KRSEditor::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    lookAtDisk(currentEdit());
}

void KRSEditor::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Coming back to the editor from another window checks the current tab.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        lookAtDisk(currentEdit());
}

KRSEditor::DiskChange KRSEditor::askAboutDiskChange(KRSEdit* tab)
{
    bringBack();
    m_tabs->setCurrentWidget(tab);
    QMessageBox box(QMessageBox::Warning, kEditorCaption,
                    tr("%1 was changed on disk since the editor read or saved it.\n\n"
                       "Replace it with the editor's text (the change on disk is lost), reload it into the editor "
                       "(Undo brings the editor's text back), or cancel (nothing is written)?")
                        .arg(pathOf(tab)),
                    QMessageBox::NoButton, this);
    // Plain text, so a path is shown as it is.
    box.setTextFormat(Qt::PlainText);
    QPushButton* replace = box.addButton(tr("Replace"), QMessageBox::DestructiveRole);
    QPushButton* reload = box.addButton(tr("Reload"), QMessageBox::ResetRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Enter and Escape both cancel, so neither writes nor reloads anything.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    kro::prompter().execDialog(&box);
    if (box.clickedButton() == replace)
        return DiskChange::Replace;
    if (box.clickedButton() == reload)
        return DiskChange::Reload;
    return DiskChange::Cancel;
}

bool KRSEditor::reloadFromDisk(KRSEdit* tab, const DiskBytes* read)
{
    const QString path = pathOf(tab);
    ScriptRead script;
    if (read) {
        script.read = true;
        script.bytes = read->bytes;
        // Bytes handed over by changedOnDisk are decoded without reading the file again.
        decodeScript(script);
    } else {
        script = readScript(path);
    }
    if (!script.read) {
        reportError(tr("%1 could not be read again. The editor keeps its text.").arg(path));
        return false;
    }
    // A reloaded file with too long a line is refused just as a load is, and the editor's text
    // stays.
    if (const QString why = refusal(path, script.text); !why.isNull()) {
        reportError(why);
        return false;
    }
    // One edit: Undo brings the editor's text back.
    QTextCursor all(tab->document());
    all.select(QTextCursor::Document);
    // Replacing through a cursor, unlike setPlainText, keeps the undo history. This emits
    // textChanged, which marks the tab modified; the lines below then undo that mark, the '*' and
    // the held copy.
    all.insertText(script.text);
    TabState& state = m_state[tab];
    state.modified = false;
    state.onDisk = read ? read->hash : hashOf(script.bytes);
    state.seen.clear();
    setLabel(tab, QFileInfo(path).fileName());
    holdUnsavedText(tab);
    return true;
}

bool KRSEditor::on_saveFile()
{
    KRSEdit* tab = currentEdit();
    if (!tab)
        return false;
    // Untitled tabs and tabs whose file is gone go to Save As, so no file is made where the user
    // did not choose.
    if (isUntitled(tab))
        return on_saveFileAs();
    const QScopedValueRollback<bool> asking(m_asking, true);
    // A file deleted or moved away is not made again unasked.
    if (fileGone(tab))
        return on_saveFileAs();
    const QString path = pathOf(tab).isEmpty() ? getScriptsPath() : pathOf(tab);
    // Nothing is written before the user has answered.
    if (const std::optional<DiskBytes> now = changedOnDisk(tab)) {
        // Recorded before asking, so lookAtDisk does not ask about this change again.
        m_state[tab].seen = now->hash;
        switch (askAboutDiskChange(tab)) {
        case DiskChange::Replace:
            break;
        case DiskChange::Reload:
            // After a reload nothing is written, and the save reports false.
            reloadFromDisk(tab);
            return false;
        case DiskChange::Cancel:
            return false;
        }
    }
    return writeTab(tab, path);
}

bool KRSEditor::writeTab(KRSEdit* tab, const QString& path)
{
    QByteArray onDisk;
    if (!saveTo(tab, path, &onDisk))
        return false;
    // The label loses its '*'; with modified false, holdUnsavedText drops the held copy.
    setLabel(tab, QFileInfo(path).fileName());
    TabState& state = m_state[tab];
    state.modified = false;
    state.untitled = false;
    state.gone = false;
    state.onDisk = onDisk;
    state.seen.clear();
    holdUnsavedText(tab);
    return true;
}

bool KRSEditor::on_saveFileAs()
{
    KRSEdit* tab = currentEdit();
    if (!tab)
        return false;
    const QScopedValueRollback<bool> asking(m_asking, true);
    QString name = kro::prompter().getSaveFileName(this, tr("Save As"), startFolder(tab), tr("KroScript (*.krs)"));
    if (name.isEmpty())
        return false;
    // Any case counts. Example: "a.KRS" stays as it is, and "a" becomes "a.krs".
    if (!name.toLower().endsWith(QLatin1String(".krs")))
        name += QLatin1String(".krs");
    // The tab takes the new name only once the file is written.
    QByteArray onDisk;
    if (!saveTo(tab, name, &onDisk))
        return false;
    // The state is replaced whole: titled, unmodified, not gone and no change seen, with the hash
    // of the bytes written.
    m_state[tab] = TabState{.path = name, .onDisk = onDisk};
    kro::dropUnsavedScript(tab);
    setLabel(tab, QFileInfo(name).fileName());
    // Listeners get the new file's name.
    Q_EMIT newFileSaved(name);
    return true;
}

void KRSEditor::on_openFile()
{
    const QString path =
        kro::prompter().getOpenFileName(this, tr("Open"), startFolder(currentEdit()), tr("KroScript (*.krs)"));
    if (path.isEmpty())
        return;
    loadFileContents(path);
    m_recent->addFile(path);
}

bool KRSEditor::askToSave(KRSEdit* tab)
{
    // An untitled tab is named by its label, another by its path.
    const QString name = isUntitled(tab) ? labelOf(tab) : pathOf(tab);
    const auto answer = kro::prompter().question(this, kEditorCaption, tr("Save changes to %1?").arg(name),
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Returns true for No, or for a save that succeeded; false when the save failed or was
    // cancelled, or after a reload.
    if (answer != QMessageBox::Yes)
        return true;
    // on_saveFile works on the current tab.
    m_tabs->setCurrentWidget(tab);
    return on_saveFile();
}

void KRSEditor::on_closeTab()
{
    KRSEdit* tab = currentEdit();
    if (!tab)
        return;
    const QScopedValueRollback<bool> asking(m_asking, true);
    // A tab whose save was asked for but failed stays open.
    if (isModified(tab) && !askToSave(tab))
        return;
    // The tab's state and held copy go before the widget, and an empty editor gets a new untitled
    // tab.
    m_state.remove(tab);
    kro::dropUnsavedScript(tab);
    m_tabs->removeTab(m_tabs->indexOf(tab));
    delete tab;
    if (m_tabs->count() == 0)
        on_new();
    if (KRSEdit* next = currentEdit())
        next->setFocus();
}

template <typename F>
void KRSEditor::onCurrentTab(F&& f)
{
    // Nothing happens when no tab is current.
    if (KRSEdit* tab = currentEdit())
        f(tab);
}

void KRSEditor::on_commentAdd() { onCurrentTab([](KRSEdit* t) { t->commentSelection(KRSEdit::Comment); }); }
void KRSEditor::on_commentDelete() { onCurrentTab([](KRSEdit* t) { t->commentSelection(KRSEdit::Uncomment); }); }
void KRSEditor::on_copy() { onCurrentTab([](KRSEdit* t) { t->copy(); }); }
void KRSEditor::on_cut() { onCurrentTab([](KRSEdit* t) { t->cut(); }); }
void KRSEditor::on_paste() { onCurrentTab([](KRSEdit* t) { t->paste(); }); }
void KRSEditor::on_undo() { onCurrentTab([](KRSEdit* t) { t->undo(); }); }
void KRSEditor::on_redo() { onCurrentTab([](KRSEdit* t) { t->redo(); }); }
// The editor's text is run as it stands, unsaved edits included.
void KRSEditor::on_run() { onCurrentTab([this](KRSEdit* t) { Q_EMIT run(scriptRunLines(t->toPlainText())); }); }
