/*
 * A console widget that shows received link text, logs it to a file, can echo it to stdout, and
 * turns key presses into codes for the link. appendLog drops bells and repeated leading line
 * feeds, applies erase-screen and colour codes, and keeps a trimmed copy of recent text in
 * m_shown; a single-shot timer later copies m_shown into the editor, so a burst of input costs one
 * repaint. Logging goes through a FileAppender that startLogFile can replace, and a write failure
 * is reported once until a write succeeds. The context menu adds clearing, copying, a line limit,
 * log-file control and paginated printing.
 */
#include "miscio/logedit.h"

#include "core/savefile.h"
#include "platform/printfile.h"
#include "platform/prompter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

#include <array>
#include <cstdio>

namespace {

// Black, red, green, yellow, blue, magenta, cyan, white.
const std::array<QColor, 8> kAnsiColors{QColor(0, 0, 0),     QColor(255, 0, 0),   QColor(0, 255, 0),
                                        QColor(255, 255, 0), QColor(0, 0, 255),   QColor(255, 0, 255),
                                        QColor(0, 255, 255), QColor(255, 255, 255)};

// The cursor keys as the three bytes of their VT-style sequence, first byte lowest.
constexpr int kKeyLeft = 0x445B1B;
constexpr int kKeyUp = 0x415B1B;
constexpr int kKeyRight = 0x435B1B;
constexpr int kKeyDown = 0x425B1B;

// Flushed at once so a bell or echoed text appears immediately.
void writeStdout(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// The last maxLines lines of a text (a line ends with its line feed; the
// text after the last line feed counts as the end of a line too).
QString lastLines(const QString& text, int maxLines)
{
    // Counts feeds from the end: with maxLines 2 and "a\nb\nc\n", the third feed (index 1) exceeds
    // 2, so "b\nc\n" is returned.
    int feeds = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == QLatin1Char('\n') && ++feeds > maxLines)
            return text.mid(i + 1);
    }
    return text;
}

} // namespace

LogEdit::LogEdit(QWidget* parent, const QString& name)
    : QPlainTextEdit(parent), m_log(std::make_unique<kro::FileAppender>()), m_refresh(new QTimer(this))
{
    setObjectName(name);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
    setFont(font);
    setReadOnly(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Puts the default colours from the member initialisers into the palette.
    setColors(m_textColor, m_backgroundColor);
    // Single-shot: scheduleRefresh starts it only when idle, so appends within REFRESH_MS are
    // drawn together.
    m_refresh->setSingleShot(true);
    connect(m_refresh, &QTimer::timeout, this, &LogEdit::flushDisplay);
}

LogEdit::~LogEdit() = default;

// Clamped to at least one line: 0 or -5 becomes 1.
void LogEdit::setMaxLines(int lines) { m_maxLines = std::max(1, lines); }

void LogEdit::setColors(const QColor& text, const QColor& background)
{
    m_textColor = text;
    m_backgroundColor = background;
    QPalette p = palette();
    // All three colour groups, so the colours hold when the widget loses focus or is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Base, background);
    }
    setPalette(p);
}

// Codes other than erase screen and graphic rendition are ignored.
void LogEdit::applyCodes(const std::vector<Vt100Code>& codes)
{
    for (const Vt100Code& code : codes) {
        if (code.id == Vt100Parser::ERASE_SCREEN) {
            clear();
        } else if (code.id == Vt100Parser::GRAPHIC_RENDITION) {
            // Starts from the current colours, so a code with only a foreground parameter keeps
            // the background; parameters apply in order, e.g. 0;31 gives red on white.
            QColor text = m_textColor;
            QColor background = m_backgroundColor;
            for (const int p : code.params) {
                if (p == 0) {
                    text = Qt::black;
                    background = Qt::white;
                } else if (p >= 30 && p <= 37) {
                    text = kAnsiColors[static_cast<size_t>(p - 30)];
                } else if (p >= 40 && p <= 47) {
                    background = kAnsiColors[static_cast<size_t>(p - 40)];
                }
            }
            setColors(text, background);
        }
    }
}

// One pass: a character directly followed by a backspace is dropped with it unless it is CR or LF,
// e.g. "abc\bd" becomes "abd"; a backspace at the start or after a line break stays.
QString LogEdit::removeBackspaces(const QString& text)
{
    if (!text.contains(QLatin1Char('\b')))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (i + 1 < n && text[i + 1] == QLatin1Char('\b') && c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            ++i; // the character and its backspace go
            continue;
        }
        out += c;
    }
    return out;
}

void LogEdit::appendLog(const QString& received, const std::vector<Vt100Code>& codes)
{
    // Every append forces plain-text mode first, laying the document out again if the format had
    // changed.
    if (m_format != Qt::PlainText)
        setTextFormat(Qt::PlainText);
    // Empty input changes nothing, not even the colours or m_last.
    if (received.isEmpty())
        return;
    applyCodes(codes);

    QString text = received;
    // Bells go to stdout as a byte instead of being shown; input of bells only sets m_last to 7,
    // so the next line feed is not stripped.
    if (text.contains(QLatin1Char('\a'))) {
        writeStdout(QByteArray(1, '\a'));
        text.remove(QLatin1Char('\a'));
        if (text.isEmpty()) {
            m_last = 7;
            return;
        }
    }
    // After a line feed, or when m_last is 0 (start, or a last character above 255), leading feeds
    // are dropped: with m_last '\n', "\n\nok" becomes "ok".
    if (m_last == '\n' || m_last == 0) {
        qsizetype feeds = 0;
        while (feeds < text.size() && text[feeds] == QLatin1Char('\n'))
            ++feeds;
        text.remove(0, feeds);
        if (text.isEmpty())
            return;
    }
    const char16_t lastChar = text.back().unicode();
    // Characters above Latin-1 are stored as 0, which the check above treats like a line feed.
    m_last = lastChar > 255 ? 0 : lastChar;

    // A disabled console neither updates m_shown nor repaints, but the text still reaches the log
    // and stdout.
    if (isEnabled()) {
        // Only the tail can stay: at most MAX_SHOWN_CHARS of the old and new text.
        QString t = text.size() >= MAX_SHOWN_CHARS
                        ? text.right(MAX_SHOWN_CHARS)
                        : m_shown.right(MAX_SHOWN_CHARS - text.size()) + text;
        // Trimmed by characters, then by lines, then backspaces are applied: old "ab" plus new
        // "c\bd" shows "abd".
        m_shown = removeBackspaces(lastLines(t, m_maxLines));
        scheduleRefresh();
    }
    QString logFailure;
    if (!logFileName().isEmpty()) {
        QString why;
        // Text is logged as Latin-1; a success clears m_logFailed so a later failure is reported
        // again, while a failure with m_logFailed already set stays silent.
        if (m_log->append(text.toLatin1(), &why))
            m_logFailed = false;
        else if (!m_logFailed)
            logFailure = kro::whyNotWritable(logFileName(), why);
    }
    if (m_echo)
        writeStdout(text.toLatin1());
    if (!logFailure.isEmpty()) {
        // Said once, on the console, until the log takes text again.
        m_logFailed = true;
        // This re-enters appendLog; m_logFailed is already set, so a failed write of the message
        // itself reports nothing more.
        append(tr("\nError: The log file %1 could not be written (%2).\n").arg(logFileName(), logFailure));
    }
}

// No codes are passed, so the colours stay as they are.
void LogEdit::append(const QString& text) { appendLog(text, {}); }

void LogEdit::scheduleRefresh()
{
    // A running timer is not restarted, so steady input still repaints every REFRESH_MS instead of
    // being postponed.
    if (!m_refresh->isActive())
        m_refresh->start(REFRESH_MS);
}

void LogEdit::flushDisplay()
{
    m_refresh->stop();
    // Replaced only when it differs, avoiding a needless relayout; the view then pins to the
    // newest line.
    if (toPlainText() != m_shown)
        setPlainText(m_shown);
    moveCursor(QTextCursor::End);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Both the kept copy and the editor are cleared, otherwise the next refresh would bring the old
// text back.
void LogEdit::clear()
{
    m_shown.clear();
    QPlainTextEdit::clear();
}

// Copies m_shown, which can be ahead of the editor until the timer fires.
void LogEdit::copyAll() { QApplication::clipboard()->setText(m_shown); }

void LogEdit::setTextFormat(Qt::TextFormat format)
{
    if (format == m_format)
        return;
    m_format = format;
    // Lay the text out again.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void LogEdit::setMaxLinesGUI()
{
    // Limited to 1 to 2000 and starting at the current value; a cancelled prompt leaves the limit
    // unchanged.
    const std::optional<int> lines = kro::prompter().getInt(this, tr("Maximum Visible Lines"), tr("Lines: "),
                                                            m_maxLines, 1, 2000, 1);
    setMaxLines(lines.value_or(m_maxLines));
}

const QString& LogEdit::logFileName() const { return m_log->path(); }

void LogEdit::setLogFileName(const QString& name)
{
    m_log->setPath(name);
    // Cleared so a problem with the new file gets reported.
    m_logFailed = false;
}

// An empty path turns logging off, since appendLog writes only when logFileName() is not empty.
void LogEdit::stopLogFile() { setLogFileName(QString()); }

bool LogEdit::startLogFile(const QString& name)
{
    // Looked at before it is taken: a FIFO that no program reads, or a
    // folder, is refused now and the running log goes on.
    auto log = std::make_unique<kro::FileAppender>(name);
    QString why;
    if (!log->open(&why, true)) {
        // The old appender stays in place, so this message is also written to the running log.
        append(tr("\nError: The log file %1 could not be opened (%2).\n").arg(name, why));
        return false;
    }
    m_log = std::move(log);
    m_logFailed = false;
    return true;
}

void LogEdit::setLogFile()
{
    const QString name = kro::prompter().getSaveFileName(this, QString(), logFileName(), QString());
    if (name.isEmpty())
        return;
    startLogFile(name);
    // The window comes forward again after the file dialog, whether or not the file opened.
    window()->show();
    window()->activateWindow();
}

void LogEdit::resetLogFile()
{
    // Reopens the same path through startLogFile, replacing the appender.
    if (!logFileName().isEmpty())
        startLogFile(logFileName());
}

void LogEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys never reach the editor's own handling, so text changes only through appendLog and
    // clear; e.g. Ctrl+C gives 3.
    int code = 0;
    switch (event->key()) {
    case Qt::Key_Left: code = kKeyLeft; break;
    case Qt::Key_Up: code = kKeyUp; break;
    case Qt::Key_Right: code = kKeyRight; break;
    case Qt::Key_Down: code = kKeyDown; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: code = '\r'; break;
    case Qt::Key_Backspace: code = '\b'; break;
    case Qt::Key_Tab: code = '\t'; break;
    case Qt::Key_Escape: code = 27; break;
    default:
        if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
            code = event->key() - Qt::Key_A + 1; // Control and a letter: 1 to 26
        } else if (!event->text().isEmpty()) {
            const char16_t c = event->text().front().unicode();
            if (c <= 255) // the links send Latin-1
                code = c;
        }
        break;
    }
    // A key with no text, or a character above 255, leaves code 0 and sends nothing.
    if (code != 0)
        Q_EMIT userKey(code);
    event->accept();
}

void LogEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr("Clear screen"), this, &LogEdit::clear);
    menu.addAction(tr("Copy all"), this, &LogEdit::copyAll);
    menu.addSeparator();
    menu.addAction(tr("Set maximum lines (%1)...").arg(m_maxLines), this, &LogEdit::setMaxLinesGUI);
    menu.addAction(tr("Set log file..."), this, &LogEdit::setLogFile);
    QAction* stop = menu.addAction(tr("Stop log file"), this, &LogEdit::stopLogFile);
    QAction* reset = menu.addAction(tr("Reset log file"), this, &LogEdit::resetLogFile);
    // Stop and Reset are offered only while a log file is set.
    stop->setEnabled(!logFileName().isEmpty());
    reset->setEnabled(!logFileName().isEmpty());
    menu.addSeparator();
    menu.addAction(tr("Print..."), this, &LogEdit::filePrint);
    kro::prompter().execMenu(&menu, event->globalPos()); // the chosen action triggers its slot
    event->accept();
}

LogEdit::PrintLayout LogEdit::layoutForPrint(QTextDocument& document, const QString& text, QFont font, QSize page,
                                             QPaintDevice& device)
{
    PrintLayout layout;
    // Two-centimetre margins from the vertical dpi: at 1200 dpi, 1200 * 2 / 2.54 gives 944 device
    // units.
    layout.margin = static_cast<int>(device.logicalDpiY() * 2 / 2.54);
    font.setPointSize(10);
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(font);
    document.setPlainText(text);
    // Five device units and the page number's height stay free below.
    const int numberRoom = 5 + QFontMetrics(font, &device).height();
    layout.body = QRect(layout.margin, layout.margin, page.width() - 2 * layout.margin,
                        page.height() - 2 * layout.margin - numberRoom);
    // The document page equals the body, so each layout page maps onto one printed body rectangle.
    document.setPageSize(layout.body.size());
    document.documentLayout(); // lays it out
    // At least one page, so an empty log still prints a numbered page.
    layout.pageCount = std::max(1, document.pageCount());
    return layout;
}

void LogEdit::paintPrintPage(QPainter& painter, QTextDocument& document, const PrintLayout& layout, int page)
{
    painter.save();
    painter.setClipRect(layout.body);
    // Shifted up by the pages above, so page i's slice lands in the body: with body height 5000,
    // page 2 is drawn from document y 10000 to 15000.
    painter.translate(layout.body.left(), layout.body.top() - page * layout.body.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, page * layout.body.height(), layout.body.width(), layout.body.height());
    // Black text whatever the console colours are.
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.restore();

    painter.save();
    painter.setFont(document.defaultFont());
    const QFontMetrics metrics(document.defaultFont(), painter.device());
    const QString number = QString::number(page + 1);
    // Five units below the body, inside the room layoutForPrint reserved, right-aligned to the
    // body's right edge.
    const int baseline = layout.body.bottom() + 5 + metrics.ascent();
    painter.setPen(Qt::black);
    painter.drawText(layout.body.right() - metrics.horizontalAdvance(number), baseline, number);
    painter.restore();
}

void LogEdit::printText(QPagedPaintDevice& device, const QString& text, const QFont& font)
{
    QTextDocument document;
    QPainter painter(&device);
    // The viewport gives the page size in device units.
    const QRect page = painter.viewport();
    const PrintLayout layout = layoutForPrint(document, text, font, page.size(), device);
    for (int i = 0; i < layout.pageCount; ++i) {
        // A new page only between pages, so no blank page comes first.
        if (i > 0)
            device.newPage();
        paintPrintPage(painter, document, layout, i);
    }
}

void LogEdit::filePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    // Full page puts the origin at the paper edge, so the margins come only from layoutForPrint.
    printer.setFullPage(true);
    if (!kro::prompter().execPrintDialog(&printer, this))
        return;
    // Read after the dialog, where printing to a file may have been chosen.
    const QString file = printer.outputFileName();
    QString why;
    // The printing runs as a callback of printReplacingFile; a false result brings a warning
    // naming the output file and the reason.
    const auto print = [this](QPrinter& p) {
        printText(p, toPlainText(), font());
        return true;
    };
    if (!kro::platform::printReplacingFile(printer, print, &why))
        kro::prompter().warning(this, window()->windowTitle(), kro::platform::printFailureText(file, why));
}
