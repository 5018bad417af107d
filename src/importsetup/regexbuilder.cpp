/*
 * Provides a window for trying regular expressions on text. It holds an Instructions tab and any
 * number of testpads, each an RxbView that is blank or holds the first lines of a data file. A
 * Search copies the pattern and the text into a job run on the background pool; the job finds the
 * matches, builds a coloured document, moves it to the view's thread and hands it back through a
 * QFutureWatcher, and searchDone swaps it in as a read-only document. Reset, a new search or new
 * text bumps a generation count, so a result that arrives late is dropped and the editable plain
 * document is shown again. The last folder, the recent files and the search history are read from
 * settings when the window is built and written back when it is destroyed; every testpad shares
 * the search history through a pointer.
 */
#include "importsetup/regexbuilder.h"

#include "core/appfolders.h"
#include "core/handover.h"
#include "core/savefile.h"
#include "core/settingsfile.h"
#include "import/lineregex.h"
#include "import/previewreader.h"
#include "import/textcodec.h"
#include "platform/prompter.h"
#include "platform/backgroundpool.h"
#include "platform/textpaste.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>

using kro::import::RegexSearchOutcome;

// What a search hands back: the matches, and the text with them in colour
// as a document ready to be shown (null when nothing matched or the search
// was stopped).
struct RxbSearchResult {
    RegexSearchOutcome outcome;
    std::shared_ptr<QTextDocument> document;
};

namespace {

// Blank testpads are numbered across the whole run.
int g_testpadCounter = 0;

// Every view uses this font, and a search job takes a copy of it, so the coloured document looks
// like the editable text.
QFont viewFont()
{
    QFont f;
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(10);
    return f;
}

// The text with its highlighted parts in colour, built wherever the search
// runs; null when stopped. Inserting fragments keeps the text literal, markup
// and white space included.
std::shared_ptr<QTextDocument> highlightedDocument(const std::string& text,
                                                   const std::vector<kro::import::TextMatch>& matches,
                                                   const QFont& font, const std::atomic<bool>& cancel)
{
    // Deleted by its own thread's event loop, wherever the last owner lets go.
    std::shared_ptr<QTextDocument> doc(new QTextDocument, [](QTextDocument* d) { d->deleteLater(); });
    doc->setDefaultFont(font);
    doc->setUndoRedoEnabled(false);
    QTextCharFormat plain;
    QTextCharFormat marked;
    marked.setForeground(QColor(0x00, 0x80, 0xFF));
    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    // Offsets are byte positions in the UTF-8 text. Each non-empty slice is converted on its own
    // and inserted with the given format.
    auto insert = [&](std::size_t begin, std::size_t end, const QTextCharFormat& format) {
        if (end > begin)
            cursor.insertText(QString::fromUtf8(text.data() + begin, qsizetype(end - begin)), format);
    };
    // done marks where the text already inserted ends; the gap before each range is inserted
    // plain.
    std::size_t done = 0;
    std::size_t count = 0;
    for (const kro::import::TextMatch& r : kro::import::highlightRanges(text, matches)) {
        // The stop flag is read only once every 1024 ranges, so a long match list does not pay for
        // a check on each range.
        if (++count % 1024 == 0 && cancel.load())
            return nullptr;
        insert(done, r.offset, plain);
        insert(r.offset, r.offset + r.length, marked);
        done = r.offset + r.length;
    }
    // Inserts the text after the last range, or all of the text if no range came.
    insert(done, text.size(), plain);
    cursor.endEditBlock();
    // A stop that arrives during the loop's final stretch also yields null.
    return cancel.load() ? nullptr : doc;
}

} // namespace

// ---------------------------------------------------------------- page

RxbView::RxbView(QWidget* parent, Mode mode, QStringList* history)
    : QWidget(parent), m_text(new kro::TextPaste<QTextEdit>(this)), m_history(history)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    m_text->setFont(viewFont());
    // A read-only view gets neither the pattern row nor a plain document. That is why other
    // methods test m_pattern, m_search or m_plainDocument before using them.
    if (mode == ReadOnly) {
        m_text->setReadOnly(true);
        m_text->setAcceptRichText(true);
        return;
    }
    // Pasted text goes in as plain text, so the document stays a literal copy of what will be
    // searched.
    m_text->setAcceptRichText(false);
    // The view owns this document and keeps it while a highlighted document is shown, so Reset can
    // put it back unchanged.
    m_plainDocument = new QTextDocument(this);
    m_plainDocument->setDefaultFont(m_text->font());
    m_text->setDocument(m_plainDocument);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    m_pattern = new QComboBox(this);
    m_pattern->setEditable(true);
    // The box does not add typed patterns itself; findMatches puts each searched pattern at the
    // top.
    m_pattern->setInsertPolicy(QComboBox::NoInsert);
    m_pattern->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pattern->setToolTip(tr("Enter a regular-expression, or select one\nfrom your history."));
    if (m_history)
        m_pattern->addItems(*m_history);
    // The history fills the list, but the box starts out empty.
    m_pattern->setEditText(QString());
    m_matchLines = new QCheckBox(tr("Match Lines"), this);
    m_matchLines->setToolTip(tr("Enable this to highlight the entire line\nwhen any part of the line matches your\n"
                                "regular-expression."));
    m_search = new QPushButton(tr("Search"), this);
    m_search->setToolTip(tr("Click to apply your regular-expression to the text.\nMatches within the text will be "
                            "highlighted."));
    // Stays off until checkValidity sees a non-empty pattern.
    m_search->setEnabled(false);
    m_search->setDefault(true);
    m_reset = new QPushButton(tr("Reset"), this);
    m_reset->setToolTip(tr("Clear all previous matches. Note, you can edit the\ntext only when it is cleared (i.e. when "
                           "there are\ncurrently no highlighted matches.)"));
    row->addWidget(m_pattern, 1);
    row->addWidget(m_matchLines);
    row->addWidget(m_search);
    row->addWidget(m_reset);
    layout->addLayout(row);

    connect(m_text, &QTextEdit::textChanged, this, &RxbView::textChanged);
    connect(m_pattern, &QComboBox::textActivated, this, &RxbView::checkValidity);
    connect(m_pattern, &QComboBox::editTextChanged, this, &RxbView::checkValidity);
    connect(m_pattern->lineEdit(), &QLineEdit::returnPressed, this, &RxbView::checkReturnPress);
    connect(m_search, &QPushButton::clicked, this, &RxbView::findMatches);
    connect(m_reset, &QPushButton::clicked, this, &RxbView::clearMatches);
}

RxbView::~RxbView()
{
    // A search still running works on its own copies; it is told to stop
    // and waited for. The view lets go of a shown result first.
    if (m_cancel)
        m_cancel->store(true);
    if (m_watcher)
        m_watcher->waitForFinished();
    if (m_plainDocument)
        m_text->setDocument(m_plainDocument);
}

// m_plain is refilled from the plain document only after textChanged has marked it stale;
// otherwise the cached copy is returned as it is.
const QString& RxbView::plainText() const
{
    if (m_plainStale) {
        m_plain = m_plainDocument->toPlainText();
        m_plainStale = false;
    }
    return m_plain;
}

void RxbView::showStatus(const QString& text)
{
    // Shows nothing when the view is not inside a QMainWindow.
    if (auto* main = qobject_cast<QMainWindow*>(window()))
        main->statusBar()->showMessage(text);
}

bool RxbView::checkValidity(const QString& text)
{
    if (!m_search)
        return false;
    // Only emptiness is checked here; whether the pattern compiles is found out when searching.
    // Returns false in the read-only view, which has no Search button.
    m_search->setEnabled(!text.isEmpty() && !isSearching());
    return m_search->isEnabled();
}

void RxbView::checkReturnPress()
{
    // Pressing Return in the pattern line searches just as the button does, but only while the
    // button would be enabled.
    if (m_pattern && checkValidity(m_pattern->currentText()))
        findMatches();
}

void RxbView::setPlainText(const QString& text)
{
    m_plain = text;
    m_plainStale = false;
    if (m_plainDocument) {
        // Shows the plain document again and drops any pending search before the text is replaced,
        // so an old result cannot cover the new text.
        clearMatches();
        // Blocked so textChanged does not mark m_plain stale, since m_plain already holds this
        // text.
        const QSignalBlocker block(m_text);
        m_plainDocument->setPlainText(text);
    } else {
        m_text->setPlainText(text);
    }
}

void RxbView::clearMatches()
{
    // A search still running is abandoned; its result, should it still
    // come, is dropped.
    if (m_cancel)
        m_cancel->store(true);
    // Any search started earlier now carries an older generation, so searchDone ignores its
    // result.
    ++m_generation;
    m_searchPending = false;
    if (!m_plainDocument)
        return;
    {
        // The editable text was kept aside: showing it again costs nothing.
        const QSignalBlocker block(m_text);
        if (m_text->document() != m_plainDocument)
            m_text->setDocument(m_plainDocument);
        m_shown.reset();
        m_text->setReadOnly(false);
    }
    m_plainFlag = true;
    if (m_pattern)
        checkValidity(m_pattern->currentText());
}

void RxbView::textChanged()
{
    // Read when next needed: a large text is not copied on every key.
    if (!m_text->isReadOnly() && m_text->document() == m_plainDocument)
        m_plainStale = true;
}

void RxbView::findMatches()
{
    if (!m_pattern)
        return;
    // Starts from the plain text and a new generation, whatever was shown before.
    clearMatches();
    m_plainFlag = false;
    const QString pattern = kro::import::blanksAsWhitespace(m_pattern->currentText());
    // The pattern moves to the front of the shared history without duplicates, and the history is
    // cut to kMaxHistory entries.
    if (m_history) {
        m_history->removeAll(pattern);
        m_history->prepend(pattern);
        while (m_history->size() > RegexBuilder::kMaxHistory)
            m_history->removeLast();
    }
    {
        // Blocked so editTextChanged does not run checkValidity while the box is being rearranged.
        const QSignalBlocker block(m_pattern);
        const int earlier = m_pattern->findText(pattern, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (earlier >= 0)
            m_pattern->removeItem(earlier);
        m_pattern->insertItem(0, pattern);
        m_pattern->setCurrentIndex(0);
    }

    // With Match Lines on, the pattern is wrapped so the whole line around a match is highlighted;
    // "ab" becomes "^.*?ab.*?$". The wrapped form drives the highlighting, and the typed form
    // drives the line count.
    const QString search = m_matchLines->isChecked() ? QStringLiteral("^.*?%1.*?$").arg(pattern) : pattern;
    kro::import::LineRegex searchRegex;
    std::string error;
    if (!searchRegex.compile(search.toStdString(), &error)) {
        // Nothing is searched, and the text stays editable as clearMatches left it.
        m_plainFlag = true;
        kro::prompter().warning(this, tr("Regex Error"),
                                tr("The regular expression is invalid\n%1.").arg(QString::fromLocal8Bit(error.c_str())),
                                QMessageBox::Ok);
        return;
    }
    // The lines a load would read are those the typed pattern matches whole.
    kro::import::LineRegex lineRegex;
    lineRegex.compile(pattern.toStdString());

    // Each search gets a fresh flag; clearMatches has already set the previous one, which an older
    // job may still be reading.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_searchGeneration = m_generation;
    m_searchedPattern = pattern;
    // One watcher serves every search; each new future replaces the previous one on it.
    if (!m_watcher) {
        m_watcher = new QFutureWatcher<RxbSearchResult>(this);
        connect(m_watcher, &QFutureWatcherBase::finished, this, &RxbView::searchDone);
    }
    // While the search is pending the text cannot be edited, and checkValidity keeps Search off
    // through isSearching.
    m_searchPending = true;
    m_search->setEnabled(false);
    m_text->setReadOnly(true);
    showStatus(tr("Searching..."));
    // The search and the coloured text are made on a worker, on copies
    // handed over as one block that only the worker's task owns; the result
    // document moves to this thread before it is handed back.
    struct SearchJob {
        boost::regex regex;
        kro::import::LineRegex lineRegex;
        std::string text;
        std::shared_ptr<std::atomic<bool>> cancel;
        QFont font;
        QThread* home;
    };
    // plainText() brings the cached copy up to date before it is converted to a UTF-8 std::string.
    // The job owns every copy, so the worker never reads the view's own objects.
    auto job = std::make_unique<SearchJob>(
        SearchJob{searchRegex.regex(), lineRegex, plainText().toStdString(), m_cancel, m_text->font(), thread()});
    // This handOver pairs with the takeOver at the start of the task, and the task's own handOver
    // pairs with the takeOver in searchDone: one pair each time the data crosses threads.
    kro::handOver();
    m_watcher->setFuture(QtConcurrent::run(kro::platform::backgroundPool(), [s = std::move(job)] {
        kro::takeOver();
        RxbSearchResult result;
        result.outcome = kro::import::runRegexSearch(s->regex, s->lineRegex, s->text, s->cancel.get());
        // The coloured document is built only for a search that had no error, found something and
        // was not stopped.
        if (result.outcome.error.empty() && !result.outcome.matches.empty() && !s->cancel->load()) {
            result.document = highlightedDocument(s->text, result.outcome.matches, s->font, *s->cancel);
            // Qt's moveToThread works only from the thread an object lives in, so the worker that
            // made the document has to push it to the view's thread.
            if (result.document)
                result.document->moveToThread(s->home);
        }
        kro::handOver();
        return result;
    }));
}

void RxbView::searchDone()
{
    // m_searchPending was already cleared by whatever bumped the generation.
    if (m_searchGeneration != m_generation) {
        // Reset or a new search came first: this result is stale.
        showStatus(QString());
        return;
    }
    m_searchPending = false;
    checkValidity(m_pattern->currentText());
    kro::takeOver(); // the worker's result
    const RxbSearchResult result = m_watcher->result();
    const RegexSearchOutcome& outcome = result.outcome;
    if (!outcome.error.empty()) {
        showStatus(QString());
        m_plainFlag = true;
        m_text->setReadOnly(false);
        kro::prompter().warning(this, tr("Regex Error"),
                                tr("The regular expression could not be applied to this text\n%1.")
                                    .arg(QString::fromLocal8Bit(outcome.error.c_str())),
                                QMessageBox::Ok);
        return;
    }
    // The pattern that was searched, whatever has been typed since.
    const QString& pattern = m_searchedPattern;
    // A negative linesRead is taken as no count, so the status is cleared. Otherwise the status
    // reads, for example, "12 of 100 lines would be read by a plot command with -regex ..." with
    // the searched pattern.
    if (outcome.linesRead >= 0)
        showStatus(tr("%1 of %2 lines would be read by a plot command with -regex \"%3\".")
                       .arg(outcome.linesRead)
                       .arg(outcome.lines)
                       .arg(pattern));
    else
        showStatus(QString());
    // A stopped or empty search leaves the plain text showing and makes it editable again.
    if (outcome.matches.empty() || !result.document) {
        m_plainFlag = true;
        m_text->setReadOnly(false);
        return;
    }
    // Blocked so swapping the documents does not reach textChanged.
    const QSignalBlocker block(m_text);
    // m_shown keeps the document alive for as long as it is the one shown; clearMatches releases
    // it.
    m_shown = result.document;
    m_text->setDocument(m_shown.get());
    m_text->setReadOnly(true);
    m_plainFlag = false;
}

// ---------------------------------------------------------------- window

RegexBuilder::RegexBuilder(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(tr("KRO - Regular-Expression Testing Ground"));
    {
        // The settings object lives only inside this block; the values are copied out of it.
        const auto settings = kro::platform::openRegexBuilderSettings();
        m_lastPath = settings->value(QStringLiteral("lastpath"), QString()).toString();
        m_recentFiles = settings->value(QStringLiteral("recentfiles")).toStringList();
        m_searchHistory = settings->value(QStringLiteral("searchhist")).toStringList();
    }
    // Both lists are cut to their limits in case the settings file holds more entries.
    while (m_recentFiles.size() > kMaxRecentFiles)
        m_recentFiles.removeLast();
    while (m_searchHistory.size() > kMaxHistory)
        m_searchHistory.removeLast();

    m_fileMenu = menuBar()->addMenu(tr("&File"));
    // qOverload<> picks, from the fileOpen overloads, the one that asks the user for a file.
    QAction* open = m_fileMenu->addAction(tr("&Open an existing file"), this, qOverload<>(&RegexBuilder::fileOpen));
    open->setShortcut(QKeySequence(tr("Ctrl+O")));
    QAction* blank = m_fileMenu->addAction(tr("&New (blank) page"), this, &RegexBuilder::fileNew);
    blank->setShortcut(QKeySequence(tr("Ctrl+N")));
    m_recentSeparator = m_fileMenu->addSeparator();
    m_exitSeparator = m_fileMenu->addSeparator();
    QAction* exit = m_fileMenu->addAction(tr("Exit"), this, &RegexBuilder::quit);
    exit->setShortcut(QKeySequence(tr("Alt+X")));
    QMenu* options = menuBar()->addMenu(tr("&Options"));
    QAction* lines = options->addAction(tr("Number of Preview &Lines"), this, &RegexBuilder::setpreviewlines);
    lines->setShortcut(QKeySequence(tr("Ctrl+L")));
    QAction* clear = options->addAction(tr("Clear Search &History"), this, &RegexBuilder::clearsearchhist);
    clear->setShortcut(QKeySequence(tr("Ctrl+H")));

    m_tabs = new QTabWidget(this);
    setCentralWidget(m_tabs);
    // No history pointer is given, because this view has no pattern box.
    auto* instructions = new RxbView(m_tabs, RxbView::ReadOnly);
    instructions->textView()->setHtml(
        tr("<h1>Instructions</h1>") + tr("Use this tool to test regular-expressions for parsing your input data files. ")
        + tr("Regular expressions can sometimes be quite complex. With this tool you can ")
        + tr("be sure that your regular-expressions are working as expected.") + QStringLiteral("<ol>")
        + tr("<li>From the File menu, open a data file of interest</li>")
        + tr("<li>Enter a regular expression in the box at the bottom</li>")
        + tr("<li>Click Search and any matching strings will be highlighted.</li>") + QStringLiteral("</ol>")
        + tr("Leave the Match Lines checkbox unchecked to highlight the exact matches within each ")
        + tr("line<br>")
        + tr("<b>or</b><br>check the Match Lines checkbox to highlight the entire line when there are ")
        + tr("any matches within.<br><br>")
        + tr("The default number of displayed lines is %1. To change the number of displayed lines ").arg(100)
        + tr("select \"Number of Preview Lines\" from the Options menu, or press Ctrl+L on your keyboard.<br>")
        + QStringLiteral("<br>")
        + tr("Your searches are automatically saved to a search history, for later retrieval. To clear your ")
        + tr("search history, select \"Clear Search History\" from the Options menu, or press Ctrl+H."));
    m_tabs->addTab(instructions, tr("Instructions"));

    setMinimumSize(500, 600);
    // Called for its side effect: the status bar exists before any view calls showStatus.
    statusBar();
    // Builds the numbered recent-file entries from the list just read.
    updateRecentMenu();
}

RegexBuilder::~RegexBuilder()
{
    const QString file = kro::platform::openRegexBuilderSettings()->fileName();
    // Written as the window goes: the log is left to say why it failed.
    QString why;
    // A message goes to stderr only when the write fails and saidAtStartItCannotBeSaved returns
    // false for this file.
    if (!kro::writeSettingsFile(file,
                                {{QStringLiteral("lastpath"), m_lastPath},
                                 {QStringLiteral("recentfiles"), m_recentFiles},
                                 {QStringLiteral("searchhist"), m_searchHistory}},
                                &why) &&
        !kro::saidAtStartItCannotBeSaved(file))
        std::fprintf(stderr, "kro: the regular-expression tool's settings could not be saved to %s (%s)\n",
                     qPrintable(file), qPrintable(why));
}

RxbView* RegexBuilder::currentView() const { return qobject_cast<RxbView*>(m_tabs->currentWidget()); }

RxbView* RegexBuilder::newTestpad(const QString& label)
{
    // Every testpad edits the same m_searchHistory through this pointer, so patterns searched on
    // one tab fill the box of any tab made later.
    auto* page = new RxbView(m_tabs, RxbView::Testpad, &m_searchHistory);
    m_tabs->addTab(page, label);
    m_tabs->setCurrentWidget(page);
    return page;
}

QString RegexBuilder::uniqueLabel(const QString& name) const
{
    auto taken = [this](const QString& label) {
        for (int i = 0; i < m_tabs->count(); ++i)
            if (m_tabs->tabText(i) == label)
                return true;
        return false;
    };
    QString label = name;
    // Example: with tabs "data.txt" and "data.txt (2)" open, a third file of that name gets the
    // label "data.txt (3)".
    for (int n = 2; taken(label); ++n)
        label = QStringLiteral("%1 (%2)").arg(name).arg(n);
    return label;
}

// The counter is global and only grows, so each blank testpad in the run, in any window, gets a
// new number.
void RegexBuilder::fileNew() { newTestpad(tr("Testpad %1").arg(++g_testpadCounter)); }

void RegexBuilder::fileOpen()
{
    const QString path = kro::prompter().getOpenFileName(this, tr("Open a data file"), m_lastPath,
                                                         tr("Data Files (*.txt *.csv *.dat);;All Files (*)"));
    // An empty path means the dialog was cancelled, and the status bar says so for four seconds.
    if (path.isEmpty()) {
        statusBar()->showMessage(tr("Load canceled"), 4000);
        return;
    }
    openPath(path, -1, nullptr);
}

void RegexBuilder::fileOpen(int index) { fileOpen(index, nullptr); }

void RegexBuilder::fileOpen(int index, RxbView* page)
{
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= m_recentFiles.size())
        return;
    const QString path = m_recentFiles.at(index); // a copy: the list changes while the file opens
    openPath(path, index, page);
}

bool RegexBuilder::openPath(const QString& path, int recentIndex, RxbView* page)
{
    kro::import::PreviewReader reader;
    if (!reader.open(path)) {
        // A recent entry that fails to open is offered for removal and not explained. A path given
        // directly gets a warning that tells a missing file apart from any other failure.
        if (recentIndex >= 0) {
            removeMissingRecent(recentIndex);
        } else if (reader.problem() == kro::import::TextProblem::Missing) {
            kro::prompter().warning(this, tr("File I/O Error"), tr("File \"%1\" does not exist.").arg(path),
                                    QMessageBox::Ok);
        } else {
            kro::prompter().warning(this, tr("File I/O Error"),
                                    tr("The selected file could not be opened.\n%1").arg(reader.reason()),
                                    QMessageBox::Ok);
        }
        return false;
    }
    const QFileInfo info(path);
    m_lastPath = info.absolutePath();
    // A page passed in by setpreviewlines is refilled in place; otherwise a new tab is made with
    // the file name, made unique.
    if (!page)
        page = newTestpad(uniqueLabel(info.fileName()));
    // The path moves to the front of the recent list, so recentIndex no longer names it after this
    // call.
    updateRecentMenu(path);
    // Set for the whole window once any file has opened; setpreviewlines checks it.
    m_fileLoaded = true;

    QStringList lines;
    std::string line;
    // Reads at most the page's preview line count, fewer if the file ends first, and decodes each
    // line with textFromBytes.
    while (lines.size() < page->previewLines() && reader.next(line))
        lines << kro::import::textFromBytes(line);
    page->setFileName(path);
    page->setPlainText(lines.join(QLatin1Char('\n')));

    // Widen the window for the widest line, within bounds. Only the
    // longest lines need measuring.
    std::vector<int> order(std::size_t(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        order[std::size_t(i)] = i;
    // Lines are ranked by character count, and only the 200 longest are measured in pixels.
    const std::size_t measured = std::min<std::size_t>(order.size(), 200);
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(measured), order.end(),
                      [&](int a, int b) { return lines[a].size() > lines[b].size(); });
    const QFontMetrics metrics(page->textView()->font());
    int widest = 0;
    for (std::size_t i = 0; i < measured; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(lines[order[i]]));
    // The window only grows, and never past a width of 690. For example, a widest line of 600
    // pixels in a 500-pixel window gives 640, while a 700-pixel line leaves the size alone.
    if (widest > width() + 40 && widest <= 650)
        resize(widest + 40, height());
    return true;
}

void RegexBuilder::updateRecentMenu(const QString& given)
{
    const QString path = given; // the name may be an entry of the list itself
    if (!path.isEmpty()) {
        m_recentFiles.removeAll(path);
        // A path already listed moves to the front instead of appearing twice.
        m_recentFiles.prepend(path);
    }
    while (m_recentFiles.size() > kMaxRecentFiles)
        m_recentFiles.removeLast();
    // An entry may be the one being triggered: it goes once that is over.
    for (QAction* old : m_recentActions) {
        m_fileMenu->removeAction(old);
        old->deleteLater();
    }
    m_recentActions.clear();
    for (int i = 0; i < m_recentFiles.size(); ++i) {
        // The digit after & gives each entry a mnemonic. The captured index stays correct because
        // every change to the list rebuilds all entries.
        auto* action = new QAction(tr("&%1 %2").arg(i + 1).arg(QFileInfo(m_recentFiles.at(i)).fileName()), m_fileMenu);
        connect(action, &QAction::triggered, this, [this, i] { fileOpen(i); });
        // Each entry is placed just above the exit separator, which puts it between the two
        // separators.
        m_fileMenu->insertAction(m_exitSeparator, action);
        m_recentActions << action;
    }
    // The upper separator is hidden while the list is empty.
    m_recentSeparator->setVisible(!m_recentFiles.isEmpty());
}

void RegexBuilder::removeMissingRecent(int index)
{
    if (index < 0 || index >= m_recentFiles.size())
        return;
    const QString path = m_recentFiles.at(index);
    const auto answer = kro::prompter().question(
        this, tr("File not found"),
        tr("The file \"%1\" appears to be no longer available\nWould you like to remove it from the list?").arg(path),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // Rebuilds the menu without moving any entry to the front.
    m_recentFiles.removeAt(index);
    updateRecentMenu();
}

void RegexBuilder::setpreviewlines()
{
    RxbView* page = currentView();
    if (!page)
        return;
    const auto lines = kro::prompter().getInt(this, tr("Number of Preview Lines"), tr("Enter number of preview lines: "),
                                              page->previewLines(), 1, 1000000, 1);
    // Nothing happens when the dialog is cancelled.
    if (!lines)
        return;
    page->setPreviewLines(*lines);
    // The page shows its own file again with the new count.
    if (!m_fileLoaded || page->fileName().isEmpty())
        return;
    // Whether matches were showing is read before openPath replaces the text and resets the view.
    const bool showedMatches = !page->isPlain();
    // The index is -1 when the file has left the recent list; openPath then reports a failure with
    // a warning instead of offering removal.
    const int index = m_recentFiles.indexOf(page->fileName());
    if (!openPath(page->fileName(), index, page))
        return;
    // The search runs again with whatever the pattern box holds now.
    if (showedMatches)
        page->findMatches();
}

void RegexBuilder::clearsearchhist()
{
    // All testpads share this list, but only the current page's box is emptied; other tabs keep
    // the items they show.
    m_searchHistory.clear();
    if (RxbView* page = currentView(); page && page->patternBox()) {
        const QSignalBlocker block(page->patternBox());
        page->patternBox()->clear();
        page->patternBox()->clearEditText();
        // With an empty pattern, this turns Search off.
        page->checkValidity(QString());
    }
}

void RegexBuilder::quit() { close(); }
