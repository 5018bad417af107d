// The console side of CommandEdit: prompt, keys, printing, copy and paste,
// file-name completion, history and log. The dispatcher is in
// commanddispatch.cpp.
#include "command/commandedit.h"
#include "core/exceptions.h"
#include "core/filenames.h"
#include "core/fileutils.h"
#include "core/messages.h"
#include "core/ownfiles.h"
#include "core/settings.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {
const QString kPrompt = QStringLiteral("> ");
constexpr int kPromptLength = 2;

// The console wraps its lines at its width, at blanks (and after "-" or
// "/"). A row of a drawn table ("+----+", "| a | b |") stays whole on its
// line, which then scrolls: its blanks are no-break spaces and a word
// joiner stands between each two of its characters, where a "|", a "-" or
// a blank would otherwise end the line. Copying takes both out again.
constexpr QChar kJoiner(0x2060);

bool isTableRow(QStringView line)
{
    const QStringView t = line.trimmed();
    if (t.size() < 2)
        return false;
    return (t.front() == QLatin1Char('|') && t.back() == QLatin1Char('|')) ||
           (t.front() == QLatin1Char('+') && t.back() == QLatin1Char('+') && t[1] == QLatin1Char('-'));
}

// The indent before the row stays as it is (no line ends in the blanks that
// begin it).
QString keptWhole(QStringView line)
{
    QString out;
    out.reserve(2 * line.size());
    qsizetype i = 0;
    while (i < line.size() && line[i] == QLatin1Char(' '))
        out += line[i++];
    for (bool first = true; i < line.size(); ++i, first = false) {
        if (!first)
            out += kJoiner;
        out += line[i] == QLatin1Char(' ') ? QChar(QChar::Nbsp) : line[i];
    }
    return out;
}

// The lines of a text, each table row kept whole.
QString withTableRowsWhole(const QString& text)
{
    if (!text.contains(QLatin1Char('|')) && !text.contains(QLatin1Char('+')))
        return text;
    QString out;
    out.reserve(text.size());
    bool first = true;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        if (isTableRow(line))
            out += keptWhole(line);
        else
            out += line;
    }
    return out;
}

// Text as it was given: without the joiners, with plain blanks.
QString asGiven(QString text)
{
    text.remove(kJoiner);
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    return text;
}

// The names of the files and folders of a folder, in path order; none when
// it is no folder or cannot be listed.
QStringList entryNames(const QString& directory)
{
    QStringList names;
    if (!QFileInfo(directory).isDir())
        return names;
    try {
        for (const SCUtilities::FileInfo& entry :
             SCUtilities::listDirectory(directory.toStdString(), SCUtilities::LIST_FILES | SCUtilities::LIST_DIRECTORIES))
            names << QString::fromStdString(entry.name);
    } catch (const SCUtilities::scexception&) {
        names.clear();
    }
    return names;
}

// A scroll bar that repaints on a change of its range or value only when
// that changes what it shows. Each echoed line grows the console's range by
// one and moves the value to the end, while the slider, held at its least
// length, moves by a pixel only every few lines; painting the bar in the
// style costs more than the rest of the echo. The steps of one edit (the
// range grows, then the value follows) are held and weighed together.
class ConsoleScrollBar : public QScrollBar {
public:
    explicit ConsoleScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

    void hold() { ++m_held; }
    void release()
    {
        if (--m_held == 0 && m_changed) {
            m_changed = false;
            if (!lookShown())
                update();
        }
    }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change != SliderOrientationChange) {
            if (m_held > 0) {
                m_changed = true;
                return;
            }
            if (lookShown())
                return;
        }
        QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent* event) override
    {
        // What the whole bar shows after this paint; a part painted over a
        // different look leaves the bar mixed, so nothing is known.
        const Look now = look();
        if ((QRegion(rect()) - event->region()).isEmpty())
            m_shown = now;
        else if (m_shown && !(*m_shown == now))
            m_shown.reset();
        QScrollBar::paintEvent(event);
    }

private:
    // Everything the style draws the bar from: its option with the range
    // and value replaced by the places of its parts, and whether the value
    // stands at an end (a style may grey the arrow there).
    struct Look {
        QRect rect;
        QStyle::State state;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qint64 palette = 0;
        QStyle::SubControls subControls;
        QStyle::SubControls activeSubControls;
        bool upsideDown = false;
        bool empty = false;
        bool atMinimum = false;
        bool atMaximum = false;
        QRect parts[6];
        const QStyle* style = nullptr;
        bool transient = false;

        bool operator==(const Look& o) const
        {
            return rect == o.rect && state == o.state && direction == o.direction && palette == o.palette &&
                   subControls == o.subControls && activeSubControls == o.activeSubControls &&
                   upsideDown == o.upsideDown && empty == o.empty && atMinimum == o.atMinimum &&
                   atMaximum == o.atMaximum && std::equal(parts, parts + 6, o.parts) && style == o.style &&
                   !transient && !o.transient;
        }
    };

    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        QStyle* s = style();
        Look l;
        l.rect = option.rect;
        l.state = option.state;
        l.direction = option.direction;
        l.palette = option.palette.cacheKey();
        l.subControls = option.subControls;
        l.activeSubControls = option.activeSubControls;
        l.upsideDown = option.upsideDown;
        l.empty = option.minimum == option.maximum;
        l.atMinimum = option.sliderPosition <= option.minimum;
        l.atMaximum = option.sliderPosition >= option.maximum;
        const QStyle::SubControl parts[6] = {QStyle::SC_ScrollBarSlider,  QStyle::SC_ScrollBarGroove,
                                             QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
                                             QStyle::SC_ScrollBarAddPage, QStyle::SC_ScrollBarSubPage};
        for (int i = 0; i < 6; ++i)
            l.parts[i] = s->subControlRect(QStyle::CC_ScrollBar, &option, parts[i], this);
        l.style = s;
        // A bar that fades in and out paints differently over time.
        l.transient = s->styleHint(QStyle::SH_ScrollBar_Transient, &option, this) != 0;
        return l;
    }

    bool lookShown() const { return m_shown && look() == *m_shown; }

    std::optional<Look> m_shown;
    int m_held = 0;
    bool m_changed = false;
};

// Holds both scroll bars of a console for the span of one edit.
class ScrollBarsHeld {
public:
    explicit ScrollBarsHeld(const QPlainTextEdit* edit)
        : m_bars{dynamic_cast<ConsoleScrollBar*>(edit->verticalScrollBar()),
                 dynamic_cast<ConsoleScrollBar*>(edit->horizontalScrollBar())}
    {
        for (ConsoleScrollBar* bar : m_bars)
            if (bar)
                bar->hold();
    }
    ~ScrollBarsHeld()
    {
        for (ConsoleScrollBar* bar : m_bars)
            if (bar)
                bar->release();
    }
    ScrollBarsHeld(const ScrollBarsHeld&) = delete;
    ScrollBarsHeld& operator=(const ScrollBarsHeld&) = delete;

private:
    ConsoleScrollBar* m_bars[2];
};
} // namespace

CommandEdit::CommandEdit(const QString& banner, QWidget* parent)
    : QPlainTextEdit(parent), m_history(readSettingInt(QStringLiteral("history"), 30) + 1)
{
    // Replies wrap at the window's width; a word longer than the line (and
    // a table row) scrolls instead of being cut.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);
    setUndoRedoEnabled(false);
    setVerticalScrollBar(new ConsoleScrollBar(Qt::Vertical));
    setHorizontalScrollBar(new ConsoleScrollBar(Qt::Horizontal));
    // Each echoed line moves the scroll bar. Its container fills its own
    // background, so that repaints the bar alone rather than the frame, the
    // dock and the window behind it.
    verticalScrollBar()->parentWidget()->setAutoFillBackground(true);
    horizontalScrollBar()->parentWidget()->setAutoFillBackground(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    setFont(font);

    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    if (!banner.isEmpty()) {
        c.insertText(banner);
        if (!banner.endsWith(QLatin1Char('\n')))
            c.insertText(QStringLiteral("\n"));
    }
    c.insertText(kPrompt);
    setTextCursor(c);
    recordPromptPosition();
    m_firstInputBlock = m_promptBlock;
}

CommandEdit::~CommandEdit()
{
    // Written as the console goes: the log is left to say why it failed.
    if (m_kind == PlainConsole)
        return;
    QString why;
    const QString path = historyFilePath();
    if (!path.isEmpty() && m_historyStandsThere.isEmpty() && m_historyProblem.isEmpty() && !m_history.save(path, &why))
        std::fprintf(stderr, "kro: the command history could not be saved to %s (%s)\n", qPrintable(path),
                     qPrintable(why));
}

void CommandEdit::setConsoleKind(int kind)
{
    m_kind = kind;
    switch (kind) {
    case CommandConsole:
        m_log.setLabel(QStringLiteral("Command log "));
        break;
    case DebugConsole:
        m_log.setLabel(QStringLiteral("Debug log "));
        break;
    default:
        m_log.setLabel(QString());
        break;
    }
    if (kind == PlainConsole)
        return;
    const QString path = historyFilePath();
    // A history linked to a device (/dev/null) is written into as asked,
    // silently; a FIFO, a folder, a socket or a disk is no file of commands.
    struct stat st {};
    m_historyStandsThere.clear();
    if (kro::statPath(path, st) && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode))
        m_historyStandsThere = kro::notRegularFileKind(path);
    // One that cannot be read is not written either (its commands would be
    // lost), nor one that reaches no file or may not be written.
    m_historyProblem.clear();
    bool readable = true;
    if (!path.isEmpty() && m_historyStandsThere.isEmpty()) {
        const kro::OwnFileUse use = kro::ownFileUse(path);
        m_historyProblem = use.problem();
        readable = use.readable;
    }
    if (!path.isEmpty() && m_historyStandsThere.isEmpty() && readable)
        m_history.load(path, &m_historyLeftOut);
}

QString CommandEdit::historyNotice() const
{
    if (!m_historyStandsThere.isEmpty())
        return tr("Warning: The history file\n%1\nis %2, not a file of commands. It is left as it is; the commands "
                  "of this session are kept only until it ends.")
            .arg(historyFilePath(), m_historyStandsThere);
    if (!m_historyProblem.isEmpty())
        return tr("Warning: The history file\n%1\n%2. It is left as it is; the commands of this session are kept "
                  "only until it ends.")
            .arg(historyFilePath(), m_historyProblem);
    if (m_historyLeftOut <= 0)
        return QString();
    // The path goes on a line of its own, whole (to be copied).
    return tr("Warning: The history file\n%1\nholds more than the history keeps (its last %2 commands, none longer "
              "than %3 characters):\nits first %4 were left out.")
        .arg(historyFilePath())
        // (The list keeps one line more than the setting "history" says.)
        .arg(m_history.limit() - 1)
        .arg(kMaxCommandLength)
        .arg(kro::counted(m_historyLeftOut, "byte", "bytes"));
}

QString CommandEdit::historyFilePath() const
{
    QString name = m_log.label();
    name.remove(QStringLiteral(" log"));
    name = name.trimmed().toLower();
    if (name.isEmpty())
        return QString();
    return kro::appFilePath(name + QStringLiteral(".hist"));
}

void CommandEdit::addHistory(const QString& line) { m_history.add(line); }

// ---------------------------------------------------------------------------
// Positions

QTextCursor CommandEdit::cursorAt(int block, int index) const
{
    QTextBlock b = document()->findBlockByNumber(block);
    if (!b.isValid())
        b = document()->lastBlock();
    QTextCursor c(b);
    c.setPosition(b.position() + std::clamp(index, 0, b.length() - 1));
    return c;
}

void CommandEdit::recordPromptPosition()
{
    const QTextCursor c = textCursor();
    m_promptBlock = c.blockNumber();
    m_promptIndex = c.positionInBlock();
}

void CommandEdit::scrollToLeft()
{
    horizontalScrollBar()->setValue(0);
    ensureCursorVisible();
    horizontalScrollBar()->setValue(0);
}

bool CommandEdit::cursorOnPromptLine() const { return textCursor().blockNumber() == m_promptBlock; }

// ---------------------------------------------------------------------------
// Output and submission

void CommandEdit::transcript(const QString& text)
{
    if (text.isEmpty())
        return;
    QString out = text;
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    out.replace(QLatin1Char('\n'), QStringLiteral("\n  "));

    insertAboveTypedLine(withTableRowsWhole(out));
    logCommand(out);
}

void CommandEdit::insertAboveTypedLine(const QString& line)
{
    writeEcho();
    insertLineAbovePrompt(line);
}

void CommandEdit::writeEcho()
{
    if (!m_echo)
        return;
    const QString line = std::move(*m_echo);
    m_echo.reset();
    insertLineAbovePrompt(line);
}

void CommandEdit::insertLineAbovePrompt(const QString& line)
{
    // One edit for the line and the new prompt: one layout of the document,
    // one change of the scroll bars.
    const ScrollBarsHeld held(this);
    if (line.size() > 1 && line[1] == kJoiner) {
        // A table row after the prompt: the line must not end at the
        // prompt's blank.
        QTextCursor blank = cursorAt(m_promptBlock, kPromptLength - 1);
        blank.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        blank.insertText(QString(QChar(QChar::Nbsp)));
    }
    QTextCursor c = cursorAt(m_promptBlock, kPromptLength);
    c.insertText(line + QLatin1Char('\n') + kPrompt);
    // The edit's own cursor, at the start of an empty input, moved along
    // with the text put before it; scrollToLeft shows it.
    const QTextCursor own = textCursor();
    if (own.position() != c.position() || own.hasSelection())
        setTextCursor(c);
    recordPromptPosition();
    scrollToLeft();
}

void CommandEdit::command(const QString& text, bool addToHistory)
{
    submit(text, addToHistory, [&] { return dispatch(text); });
}

void CommandEdit::submit(const QString& text, bool addToHistory, const std::function<bool()>& prepareCall)
{
    // The command is carried out before its echo is laid out: an expression
    // over long curves has its threads at work meanwhile. Whatever reaches
    // the console first writes the echo before it, and so does an event
    // loop the command runs (a dialog it opens), so the console reads as
    // always.
    writeEcho();
    if (refusedAsTooLong(text))
        return;
    m_echo = text;
    QMetaObject::invokeMethod(this, &CommandEdit::writeEcho, Qt::QueuedConnection);
    if (addToHistory)
        m_history.add(text);
    logCommand(text);
    if (prepareCall())
        runPendingCall();
    writeEcho();
}

void CommandEdit::on_returnPressed()
{
    writeEcho();
    QString line;
    {
        const ScrollBarsHeld held(this);
        // The prompt line split at its end: the line typed is the previous
        // block, the cursor stands at the start of the new one.
        line = inputLine();
        markFoldedStart();
        QTextCursor c = cursorAt(m_promptBlock, 0);
        c.movePosition(QTextCursor::EndOfBlock);
        c.insertText(QStringLiteral("\n"));
        setTextCursor(c);
        if (line.size() <= kMaxCommandLength) {
            m_history.add(line);
            logCommand(line);
        }
        c = textCursor();
        c.insertText(kPrompt);
        setTextCursor(c);
        recordPromptPosition();
        scrollToLeft();
    }
    if (refusedAsTooLong(line))
        return;
    if (dispatch(line))
        runPendingCall();
}

bool CommandEdit::refusedAsTooLong(const QString& line)
{
    if (line.size() <= kMaxCommandLength)
        return false;
    // Its start tells which line it was; the rest would cost a layout.
    transcript(tr("Error: The command \"%1...\" is %2 characters long, and a command is at most %3: it was not "
                  "carried out.")
                   .arg(line.left(40).simplified(), QString::number(line.size()),
                        QString::number(kMaxCommandLength)));
    return true;
}

bool CommandEdit::inputTakes(qsizetype added)
{
    const QTextCursor c = textCursor();
    const qsizetype selected = (c.blockNumber() == m_promptBlock ? c.selectionEnd() - c.selectionStart() : 0) +
                               (selectionTakesHead() ? m_inputHead.size() : 0);
    const qsizetype length =
        m_inputHead.size() + document()->findBlockByNumber(m_promptBlock).length() - 1 - kPromptLength;
    if (length - selected + added <= kMaxCommandLength)
        return true;
    transcript(tr("Error: The input line would be %1 characters long, and a command is at most %2: nothing was "
                  "added to it.")
                   .arg(length - selected + added)
                   .arg(kMaxCommandLength));
    return false;
}

QString CommandEdit::inputLine() const
{
    return m_inputHead + document()->findBlockByNumber(m_promptBlock).text().mid(kPromptLength);
}

void CommandEdit::dropInputHead()
{
    m_inputHead.clear();
    m_inputHeadSaid = false;
}

void CommandEdit::markFoldedStart()
{
    // The typed line leaves the input: its folded start goes, and the line
    // shows that it had one.
    if (m_inputHead.isEmpty())
        return;
    cursorAt(m_promptBlock, kPromptLength).insertText(QStringLiteral("\u2026"));
    dropInputHead();
}

bool CommandEdit::selectionTakesHead() const
{
    const QTextCursor c = textCursor();
    return !m_inputHead.isEmpty() && c.hasSelection() &&
           c.selectionStart() == cursorAt(m_promptBlock, kPromptLength).position();
}

void CommandEdit::sayInputFolded()
{
    if (m_inputHeadSaid || m_inputHead.isEmpty())
        return;
    m_inputHeadSaid = true;
    // The note goes above the prompt; the cursor stays where it was.
    const QTextCursor own = textCursor();
    const int end = document()->characterCount();
    const int position = end - own.position(), anchor = end - own.anchor();
    transcript(tr("Note: The typed line is longer than %1 characters: its start is kept out of view (Home goes to "
                  "the first character shown), and the whole line is the command.")
                   .arg(2 * kShownInput));
    QTextCursor back(document());
    const int now = document()->characterCount();
    back.setPosition(now - anchor);
    back.setPosition(now - position, QTextCursor::KeepAnchor);
    setTextCursor(back);
    recordPromptPosition();
}

void CommandEdit::keepInputShort()
{
    const QTextBlock block = document()->findBlockByNumber(m_promptBlock);
    const int shown = block.length() - 1 - kPromptLength;
    const int inputStart = block.position() + kPromptLength;
    const QTextCursor own = textCursor();
    if (shown > 2 * kShownInput) {
        // The cursor and its selection stay in view: only what stands
        // before both goes.
        int fold = shown - kShownInput;
        for (const int at : {own.anchor(), own.position()})
            if (at >= block.position())
                fold = std::min(fold, std::max(0, at - inputStart));
        if (fold == 0)
            return;
        QTextCursor c(document());
        c.setPosition(inputStart);
        c.setPosition(inputStart + fold, QTextCursor::KeepAnchor);
        m_inputHead += c.selectedText();
        c.removeSelectedText();
        m_promptIndex = std::max(kPromptLength, m_promptIndex - fold);
        sayInputFolded();
    } else if (!m_inputHead.isEmpty() && shown < kShownInput / 2) {
        const int back = int(std::min<qsizetype>(m_inputHead.size(), kShownInput - shown));
        QTextCursor c(document());
        c.setPosition(inputStart);
        c.insertText(m_inputHead.right(back));
        m_inputHead.chop(back);
        m_promptIndex += back;
        if (m_inputHead.isEmpty())
            m_inputHeadSaid = false;
    }
}

void CommandEdit::setInputLine(const QString& text, qsizetype cursor)
{
    const qsizetype head = text.size() > 2 * kShownInput ? std::clamp<qsizetype>(text.size() - kShownInput, 0, cursor) : 0;
    m_inputHead = text.left(head);
    if (head == 0)
        m_inputHeadSaid = false;
    QTextCursor c = cursorAt(m_promptBlock, kPromptLength);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(text.mid(head));
    setTextCursor(cursorAt(m_promptBlock, kPromptLength + int(cursor - head)));
    recordPromptPosition();
    sayInputFolded();
}

void CommandEdit::insertBreak()
{
    writeEcho();
    const ScrollBarsHeld held(this);
    markFoldedStart();
    QTextCursor c = cursorAt(m_promptBlock, 0);
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertText(QStringLiteral("\n") + kPrompt);
    setTextCursor(c);
    recordPromptPosition();
    scrollToLeft();
}

void CommandEdit::clear()
{
    writeEcho();
    QPlainTextEdit::clear();
    dropInputHead();
    QTextCursor c(document());
    c.insertText(kPrompt);
    setTextCursor(c);
    m_promptBlock = 0;
    m_promptIndex = kPromptLength;
    m_firstInputBlock = 0;
    endCompletion();
}

// ---------------------------------------------------------------------------
// Log

void CommandEdit::logCommand(const QString& text)
{
    const QString error = m_log.write(text);
    if (!error.isNull())
        transcript(error);
}

void CommandEdit::setLogFile(const QString& name) { transcript(m_log.setFile(name)); }

void CommandEdit::enableLogFile(bool on)
{
    transcript(m_log.enable(on));
    if (!on)
        m_log.disable();
}

void CommandEdit::reportLogState() { transcript(m_log.stateReport()); }

// ---------------------------------------------------------------------------
// Keys

void CommandEdit::restrictSelectionToInput()
{
    QTextCursor c = textCursor();
    if (!c.hasSelection())
        return;
    const QTextBlock endBlock = document()->findBlock(c.selectionEnd());
    if (endBlock.blockNumber() < m_promptBlock) {
        c.clearSelection();
        setTextCursor(c);
        return;
    }
    // A selection starting in the output or in the prompt itself starts at
    // the input instead: deleting or typing over the prompt would leave a
    // line without its "> ".
    const int inputStart = cursorAt(m_promptBlock, kPromptLength).position();
    if (c.selectionStart() < inputStart) {
        const int end = c.selectionEnd();
        c.setPosition(inputStart);
        if (end > inputStart)
            c.setPosition(end, QTextCursor::KeepAnchor);
        setTextCursor(c);
    }
}

void CommandEdit::keyPressEvent(QKeyEvent* event)
{
    writeEcho();
    const int key = event->key();
    if (key != Qt::Key_Tab)
        endCompletion();

    // The clipboard and undo keys: copy and cut never change the console,
    // paste follows the paste rules, undo undoes on the plot.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        restrictSelectionToInput();
        paste();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        Q_EMIT undo();
        return;
    }
    if (event->matches(QKeySequence::Redo))
        return;

    const bool modifierOnly = key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
                              || key == Qt::Key_Meta || key == Qt::Key_AltGr;
    if (!modifierOnly && !event->matches(QKeySequence::SelectAll))
        restrictSelectionToInput();

    QTextCursor c = textCursor();
    const bool onPrompt = cursorOnPromptLine();
    const int index = c.positionInBlock();

    // Deleting keys are known by what they do, not only by their key: the
    // X11 bindings also delete with Ctrl+D (a character) and Ctrl+K (to the
    // end of the line). None may touch printed output or the prompt.
    const bool deletesForward = key == Qt::Key_Delete || event->matches(QKeySequence::Delete)
                                || event->matches(QKeySequence::DeleteEndOfWord)
                                || event->matches(QKeySequence::DeleteEndOfLine);
    if (event->matches(QKeySequence::DeleteCompleteLine))
        return;  // the whole line would take the prompt with it
    if (deletesForward && key != Qt::Key_Delete) {
        if (onPrompt && (index >= kPromptLength || c.hasSelection())) {
            if (selectionTakesHead())
                dropInputHead();
            QPlainTextEdit::keyPressEvent(event);
            keepInputShort();
        }
        return;
    }

    switch (key) {
    case Qt::Key_Tab:
        if (onPrompt)
            completeFileName();
        return;
    case Qt::Key_Backtab:
        // Tab completes file names; Shift+Tab leaves the console.
        QWidget::focusNextPrevChild(false);
        return;
    case Qt::Key_Backspace:
        if (!onPrompt || (index <= kPromptLength && !c.hasSelection()))
            return;
        if (selectionTakesHead())
            dropInputHead();
        if (event->matches(QKeySequence::DeleteStartOfWord) && !c.hasSelection()) {
            // A word back, but never into the prompt (blanks after "> "
            // would otherwise take the prompt with them).
            c.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor);
            const int inputStart = cursorAt(m_promptBlock, kPromptLength).position();
            if (c.position() < inputStart)
                c.setPosition(inputStart, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            setTextCursor(c);
            keepInputShort();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (!onPrompt || (index < kPromptLength && !c.hasSelection()))
            return;
        if (selectionTakesHead())
            dropInputHead();
        break;
    case Qt::Key_Left:
        if (index <= kPromptLength)
            return;
        break;
    case Qt::Key_Right:
        if (c.atBlockEnd())
            return;
        break;
    case Qt::Key_Home:
        if (onPrompt && !(event->modifiers() & Qt::ControlModifier)) {
            c.setPosition(cursorAt(m_promptBlock, kPromptLength).position(),
                          (event->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            setTextCursor(c);
            return;
        }
        break;
    case Qt::Key_End:
        // The end of the typed line, not of the row it wraps onto.
        if (onPrompt && !(event->modifiers() & Qt::ControlModifier)) {
            c.movePosition(QTextCursor::EndOfBlock,
                           (event->modifiers() & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            setTextCursor(c);
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        on_returnPressed();
        return;
    case Qt::Key_Up:
        if (!m_history.isEmpty())
            recallHistory(true);
        return;
    case Qt::Key_Down:
        if (!m_history.isEmpty())
            recallHistory(false);
        return;
    default:
        if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
            moveToInput();
            if (!inputTakes(event->text().size()))
                return;
            if (selectionTakesHead())
                dropInputHead();
        }
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
    keepInputShort();
}

void CommandEdit::moveToInput()
{
    // Typing always goes to the prompt line, never into the output or into
    // the prompt itself.
    if (!cursorOnPromptLine())
        setTextCursor(cursorAt(m_promptBlock, m_promptIndex));
    else if (textCursor().positionInBlock() < kPromptLength)
        setTextCursor(cursorAt(m_promptBlock, kPromptLength));
}

void CommandEdit::inputMethodEvent(QInputMethodEvent* event)
{
    writeEcho();
    // Text composed by an input method (dead keys, compose) arrives here
    // instead of as a key press: it goes to the input line all the same.
    if (!event->commitString().isEmpty() || !event->preeditString().isEmpty()) {
        restrictSelectionToInput();
        moveToInput();
        if (!inputTakes(event->commitString().size())) {
            event->ignore();
            return;
        }
        if (!event->commitString().isEmpty() && selectionTakesHead())
            dropInputHead();
    }
    QPlainTextEdit::inputMethodEvent(event);
    keepInputShort();
}

void CommandEdit::resetPromptLine()
{
    writeEcho();
    dropInputHead();
    QTextCursor c = cursorAt(m_promptBlock, 0);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(kPrompt);
    setTextCursor(c);
    recordPromptPosition();
}

void CommandEdit::recallHistory(bool previous)
{
    resetPromptLine();
    const QString entry = previous ? m_history.recallPrevious() : m_history.recallNext();
    setInputLine(entry, entry.size());
}

// ---------------------------------------------------------------------------
// File-name completion

void CommandEdit::endCompletion() { m_completion = Completion{}; }

void CommandEdit::completeFileName()
{
    if (textCursor().positionInBlock() < kPromptLength)
        return;
    // Where the cursor stands in the typed line, its folded start included.
    const int cursorIndex = int(m_inputHead.size()) + textCursor().positionInBlock() - kPromptLength;

    if (!m_completion.active) {
        const QString input = inputLine();
        if (cursorIndex > 0 && input.at(cursorIndex - 1).isSpace()) {
            endCompletion();
            return;
        }
        if (cursorIndex == 0)
            return;
        const QString before = input.left(cursorIndex);
        // Inside an open double quote the word starts after that quote;
        // otherwise (no quote, or every quote closed) after the last blank.
        const bool inQuote = before.count(QLatin1Char('"')) % 2 == 1;
        const int start = int(inQuote ? before.lastIndexOf(QLatin1Char('"')) : before.lastIndexOf(QLatin1Char(' ')));
        m_completion.active = true;
        m_completion.stem = input;
        while (!m_completion.stem.isEmpty() && m_completion.stem.back().isSpace())
            m_completion.stem.chop(1);
        m_completion.wordStart = start;
        m_completion.wordEnd = int(before.size());
        m_completion.word = before.mid(start + 1);
        m_completion.counter = 0;
    }

    const QString& word = m_completion.word;
    const int slash = int(word.lastIndexOf(QLatin1Char('/')));
    const QString directoryPart = slash >= 0 ? word.left(slash + 1) : QString();
    // A word that ends with a separator names no entry: only dot names match.
    const QString last = slash >= 0 ? word.mid(slash + 1) : word;
    const QString prefix = (slash >= 0 && last.isEmpty()) ? QStringLiteral(".") : last;

    const QStringList names = entryNames(directoryPart.isEmpty() ? QStringLiteral(".") : directoryPart);
    const int n = int(names.size());
    for (int tried = 0; tried < n; ++tried) {
        const QString& name = names.at(m_completion.counter % n);
        ++m_completion.counter;
        if (!name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString completed = directoryPart + name;
        QString working = m_completion.stem;
        working.replace(m_completion.wordStart + 1, m_completion.wordEnd - m_completion.wordStart - 1, completed);
        const int wordEnd = m_completion.wordStart + 1 + int(completed.size());
        setInputLine(working, wordEnd);
        return;
    }
}

// ---------------------------------------------------------------------------
// Copy and paste

QString CommandEdit::selectionWithoutPrompts() const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection())
        return QString();
    const QTextDocument* doc = document();
    QTextBlock startBlock = doc->findBlock(c.selectionStart());
    const QTextBlock endBlock = doc->findBlock(c.selectionEnd());
    if (endBlock.blockNumber() < m_firstInputBlock)
        return asGiven(c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    int startIndex = c.selectionStart() - startBlock.position();
    if (startBlock.blockNumber() < m_firstInputBlock) {
        startBlock = doc->findBlockByNumber(m_firstInputBlock);
        startIndex = kPromptLength;
    }
    const int endIndex = c.selectionEnd() - endBlock.position();
    // A selection from the start of the typed line takes its folded start.
    const bool withHead = endBlock.blockNumber() == m_promptBlock && !m_inputHead.isEmpty();
    if (startBlock == endBlock) {
        const int from = std::max(startIndex, kPromptLength);
        return (withHead && from == kPromptLength && endIndex > from ? m_inputHead : QString()) +
               asGiven(startBlock.text().mid(from, std::max(endIndex - from, 0)));
    }

    QString out;
    for (QTextBlock b = startBlock; b.isValid() && b != endBlock; b = b.next())
        out += asGiven(b.text().mid(kPromptLength)).simplified() + QLatin1Char('\n');
    const QString last =
        ((withHead ? m_inputHead : QString()) + asGiven(endBlock.text().left(endIndex).mid(kPromptLength)))
            .simplified();
    if (!last.isEmpty())
        out += last;
    if (endIndex == endBlock.length() - 1)
        out += QLatin1Char('\n');
    return out;
}

void CommandEdit::copy()
{
    if (!textCursor().hasSelection()) {
        insertBreak();
        return;
    }
    QApplication::clipboard()->setText(selectionWithoutPrompts());
}

void CommandEdit::cut() { copy(); }

QMimeData* CommandEdit::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(selectionWithoutPrompts());
    return data;
}

void CommandEdit::paste() { pasteText(QApplication::clipboard()->text()); }

bool CommandEdit::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

void CommandEdit::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText())
        pasteText(source->text());
}

void CommandEdit::dropEvent(QDropEvent* event)
{
    // Text dragged within the console is copied, never moved: printed output
    // and the prompt stay as they are.
    if (event->source() == this || event->source() == viewport())
        event->setDropAction(Qt::CopyAction);
    QPlainTextEdit::dropEvent(event);
}

void CommandEdit::pasteText(const QString& text)
{
    writeEcho();
    // Every line break (CR LF, CR or LF) ends a piece and stays on it.
    static const QRegularExpression afterBreak(QStringLiteral("(?<=\n)"));
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList pieces = lines.split(afterBreak, Qt::SkipEmptyParts);
    // All or nothing: every line a command, the last one's text within what
    // the input line takes.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].endsWith(QLatin1Char('\n'))) {
            restrictSelectionToInput();
            if (!inputTakes(pieces[i].size()))
                return;
        } else if (pieces[i].size() - 1 > kMaxCommandLength) {
            transcript(tr("Error: Line %1 of the text pasted is %2 characters long, and a command is at most %3: "
                          "nothing was pasted.")
                           .arg(i + 1)
                           .arg(pieces[i].size() - 1)
                           .arg(kMaxCommandLength));
            return;
        }
    }

    bool emitted = false;
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        QString piece = *it;
        if (piece.endsWith(QLatin1Char('\n'))) {
            piece.remove(QLatin1Char('\n'));
            Q_EMIT scriptItem(piece);
            emitted = true;
        } else {
            // Text replaces a selection only on the input line (the menu's
            // Paste and drops come here without the key handler's check).
            restrictSelectionToInput();
            QTextCursor c = textCursor();
            if (c.blockNumber() != m_promptBlock)
                c = cursorAt(m_promptBlock, m_promptIndex);
            else if (c.positionInBlock() < kPromptLength && !c.hasSelection())
                c = cursorAt(m_promptBlock, kPromptLength);
            if (piece.size() > 2 * kShownInput) {
                // A long piece goes in with the typed line's start folded at
                // once: the document never holds the whole of it.
                const int inputStart = cursorAt(m_promptBlock, kPromptLength).position();
                const QString shown = document()->findBlockByNumber(m_promptBlock).text().mid(kPromptLength);
                const int from = c.selectionStart() - inputStart, to = c.selectionEnd() - inputStart;
                const QString head = c.hasSelection() && from == 0 ? QString() : m_inputHead;
                setInputLine(head + shown.left(from) + piece + shown.mid(to), head.size() + from + piece.size());
            } else {
                if (c.hasSelection() && c.selectionStart() == cursorAt(m_promptBlock, kPromptLength).position())
                    dropInputHead();
                c.insertText(piece);
                setTextCursor(c);
                keepInputShort();
            }
        }
    }
    if (emitted)
        Q_EMIT scriptReady();
}

void CommandEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"));
    copyAction->setEnabled(textCursor().hasSelection());
    QAction* pasteAction = menu.addAction(tr("&Paste"));
    pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
    menu.addSeparator();
    QAction* clearAction = menu.addAction(tr("C&lear"));
    QAction* selectAllAction = menu.addAction(tr("Select &All"));
    QAction* chosen = kro::prompter().execMenu(&menu, event->globalPos());
    if (chosen == copyAction)
        copy();
    else if (chosen == pasteAction)
        paste();
    else if (chosen == clearAction)
        clear();
    else if (chosen == selectAllAction)
        selectAll();
}
