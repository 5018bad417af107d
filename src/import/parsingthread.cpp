#include "import/parsingthread.h"

#include "core/filenames.h"
#include "core/messages.h"
#include "core/exceptions.h"
#include "core/handover.h"
#include "import/fieldsplit.h"
#include "import/linereader.h"
#include "import/norows.h"
#include "import/parsingrun.h"
#include "import/pointrules.h"
#include "import/lineregex.h"
#include "import/textcodec.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const char* const kIndent = "\n               ";

// Lines between checks of the stop request.
constexpr long long kStopCheckLines = 1 << 16;

// What a load holds back for its words after memory ran out.
constexpr std::size_t kSpareBytes = std::size_t(4) << 20;

// The rows that decide the separator style, from the next line of the
// reader on: its first data rows, comments and blank lines passed over.
std::vector<std::string> styleRows(kro::import::LineReader& reader)
{
    std::vector<std::string> rows;
    std::size_t bytes = 0;
    const char* b = nullptr;
    const char* e = nullptr;
    while (rows.size() < kro::import::kStyleRows && bytes < kro::import::kStyleBytes && reader.next(b, e)) {
        const std::string_view line(b, std::size_t(e - b));
        bytes += line.size();
        if (!kro::import::isCommentLine(line) && !kro::import::isBlankLine(line))
            rows.emplace_back(line);
    }
    // The rows of the first table alone decide.
    rows.resize(kro::import::firstTableRows(std::vector<std::string_view>(rows.begin(), rows.end())));
    return rows;
}

// The next lines of the reader, read and gone back over: at most n.
std::vector<std::string> peekLines(kro::import::LineReader& reader, std::size_t n)
{
    std::vector<std::string> lines;
    const char* b = nullptr;
    const char* e = nullptr;
    reader.mark();
    while (lines.size() < n && reader.next(b, e))
        lines.emplace_back(b, e);
    reader.rewind();
    return lines;
}

} // namespace

ParsingThread::ParsingThread(QObject* progressReceiver, QObject* mainReceiver)
    : m_progressReceiver(progressReceiver), m_mainReceiver(mainReceiver)
{
}

ParsingThread::~ParsingThread()
{
    requestStop();
    wait();
    kro::takeOver();
}

void ParsingThread::setOccupiedIndices(std::vector<int> indices)
{
    std::sort(indices.begin(), indices.end());
    m_occupied = std::move(indices);
}

int ParsingThread::curveIndex(int id)
{
    if (m_occupied.empty() && !m_claims)
        return m_firstCurve + id;
    if (std::size_t(id) < m_freeIndices.size())
        return m_freeIndices[std::size_t(id)];
    std::unique_lock<std::mutex> lock;
    if (m_claims)
        lock = std::unique_lock<std::mutex>(m_claims->mutex);
    auto taken = [&](int index) {
        return std::binary_search(m_occupied.begin(), m_occupied.end(), index)
            || (m_claims && m_claims->claimed.count(index));
    };
    while (m_freeIndices.size() <= std::size_t(id)) {
        int next = m_freeIndices.empty() ? m_firstCurve : m_freeIndices.back() + 1;
        while (taken(next))
            ++next;
        if (m_claims)
            m_claims->claimed.insert(next);
        m_freeIndices.push_back(next);
    }
    return m_freeIndices[std::size_t(id)];
}

void ParsingThread::postMain(QEvent* event)
{
    if (m_mainReceiver)
        kro::postEvent(m_mainReceiver, event);
    else
        delete event;
}

void ParsingThread::postProgress(QEvent* event)
{
    if (m_progressReceiver)
        kro::postEvent(m_progressReceiver, event);
    else
        delete event;
}

void ParsingThread::postMessage(const QString& text)
{
    if (m_verbose)
        postMain(new ParsingThreadUpdate(ParsingThreadUpdate::MESSAGE, this, 0, text));
}

long long ParsingThread::timer(int id, int command)
{
    if (!m_verbose)
        return 0;
    return SCUtilities::stopwatch(m_stopwatches, id, command);
}

void ParsingThread::run()
{
    kro::printProgressWord("\nprocessthread");
    try {
        m_lineParser.resetDateErrors();
        timer(0, 0);
        long long totalDateErrors = 0;
        for (const FileObject& fo : m_files) {
            if (m_stop.load())
                break;
            timer(1, 0);
            struct stat info {};
            const bool isFile = kro::statPath(fo.m_file, info) && S_ISREG(info.st_mode);
            const std::int64_t total = fo.m_get > 0 ? fo.m_get : (isFile ? std::int64_t(info.st_size) : 0);
            postProgress(new ProgressBarUpdate(ProgressBarUpdate::FILE_NAME, total, fo.m_file));
            int base = 0;
            if (!m_merge) {
                m_runningPoint = 0;
                base = m_nextId;
            }
            loadFile(fo, base);
            if (m_lineParser.m_dateErrors > 0) {
                // (1: the format holds no field, which the warning says.)
                postMain(new ParsingThreadUpdate(ParsingThreadUpdate::DATE_WARNING, this,
                                                 m_lineParser.formatWithoutField().empty() ? 0 : 1, fo.m_file,
                                                 kro::import::textFromBytes(m_lineParser.m_firstErrorFormat),
                                                 kro::import::textFromBytes(m_lineParser.m_firstErrorText)));
                totalDateErrors += m_lineParser.m_dateErrors;
                m_lineParser.resetDateErrors();
            }
            postMessage(QStringLiteral("File %1 processed in %2 seconds.")
                            .arg(fo.m_file)
                            .arg(double(timer(1, 2)) / 1e6, 0, 'g'));
        }
        if (totalDateErrors > 0)
            postMain(new ParsingThreadUpdate(ParsingThreadUpdate::DATE_TOTAL, this,
                                             int(std::min<long long>(totalDateErrors, INT_MAX))));
        postMessage(QStringLiteral("Done. Completed in %1 seconds.").arg(double(timer(0, 1)) / 1e6, 0, 'g', 6));
    } catch (const std::bad_alloc&) {
        postMain(new ParsingThreadUpdate(ParsingThreadUpdate::OUT_OF_MEMORY, this));
    } catch (const std::exception& e) {
        postMain(new ParsingThreadUpdate(ParsingThreadUpdate::LINE_ERROR, this, 0,
                                         QStringLiteral("Error: The data loader stopped: %1\n%2")
                                             .arg(QString::fromLocal8Bit(e.what()),
                                                  QString::fromStdString(kro::reportRequest()))));
    } catch (...) {
        postMain(new ParsingThreadUpdate(ParsingThreadUpdate::LINE_ERROR, this, 0,
                                         QStringLiteral("Error: The data loader stopped for an unknown reason.\n%1")
                                             .arg(QString::fromStdString(kro::reportRequest()))));
    }
    postMain(new ParsingThreadUpdate(ParsingThreadUpdate::FINISHED, this));
}

void ParsingThread::loadFile(const FileObject& fo, int base)
{
    FileRun r(fo);
    r.name = fo.m_file;
    r.base = base;
    if (fo.m_file.isEmpty()) {
        m_missingFile = QString();
        return;
    }
    if (!kro::pathExists(fo.m_file)) {
        m_missingFile = fo.m_file;
        return;
    }
    QString reason;
    r.reader.setStopFlag(&m_stop);
    r.reader.setFirstByteWait(m_writerWait);
    const QString writerWait = QString::number(double(m_writerWait.count()) / 1000.0);
    // A FIFO nobody writes yet holds the load (and a script) at this line:
    // say once what it waits for and how to stop it.
    bool waitSaid = false;
    r.reader.setWaitNotice([this, &r, &waitSaid, &fo, &writerWait] {
        if (waitSaid || !r.reader.isFifo() || r.reader.bytesRead() > 0)
            return;
        waitSaid = true;
        postMain(new ParsingThreadUpdate(
            ParsingThreadUpdate::LINE_ERROR, this, 0,
            m_writerWait.count() > 0
                ? QStringLiteral("The load waits for a writer of the FIFO %1 for at most %2 seconds; then the script "
                                 "goes on. Closing the tab stops it sooner.")
                      .arg(fo.m_file, writerWait)
                : QStringLiteral("The load waits for a writer of the FIFO %1. Closing the tab or a new plot command "
                                 "stops it.")
                      .arg(fo.m_file)));
    });
    if (!r.reader.open(fo.m_file, &reason)) {
        std::fprintf(stderr, "Error opening file %s: %s\n", qPrintable(fo.m_file), qPrintable(reason));
        postMain(new ParsingThreadUpdate(ParsingThreadUpdate::LINE_ERROR, this, 0,
                                         kro::import::openErrorText(fo.m_file, reason)));
        return;
    }
    if (r.reader.holdsUtf16()) {
        postMain(new ParsingThreadUpdate(ParsingThreadUpdate::LINE_ERROR, this, 0,
                                         QStringLiteral("Error: The file %1 holds UTF-16 text, which cannot be read as "
                                                        "data. Save it as UTF-8 or plain text and load it again.")
                                             .arg(fo.m_file)));
        return;
    }
    if (!fo.m_regex.isEmpty()) {
        std::string error;
        if (!r.regex.compile(fo.m_regex.toStdString(), &error)) {
            postMain(new ParsingThreadUpdate(
                ParsingThreadUpdate::LINE_ERROR, this, 0,
                QStringLiteral("Error: The regular expression \"%1\" is invalid: %2%3File: %4 was not read.")
                    .arg(fo.m_regex, QString::fromLocal8Bit(error.c_str()), QLatin1String(kIndent), fo.m_file)));
            return;
        }
        r.hasRegex = true;
    }
    r.size = r.reader.fileSize();
    r.progressTotal = fo.m_get > 0 ? fo.m_get : r.size;
    r.keyed = fo.m_keyColumn >= 0;
    if (!r.keyed) {
        for (std::size_t i = 0; i < r.ny; ++i)
            r.yIds.push_back(base + int(i));
        m_nextId = std::max(m_nextId, base + int(r.ny));
    }
    r.counters.assign(r.ny, 0);
    r.yCurves.assign(r.ny, nullptr);
    postMessage(QStringLiteral("Loading %1...").arg(fo.m_file));

    // Room held back while the file is read and given back when memory runs
    // out, so that what follows (the warnings, the curves' titles) still has
    // some. Never written: it takes address space, not memory.
    std::unique_ptr<char[]> spare(new (std::nothrow) char[kSpareBytes]);
    try {
        readLines(r);
    } catch (const std::bad_alloc&) {
        // What was read before is kept; the next files are read.
        r.outOfMemory = true;
    }
    spare.reset();
    // Said once the memory taken for the rest of this file is free again.
    if (r.outOfMemory)
        postMain(new ParsingThreadUpdate(
            ParsingThreadUpdate::OUT_OF_MEMORY, this, 0,
            r.dataLines == 0
                ? QStringLiteral("Warning: Not enough program memory to load the file %1: none of its rows were "
                                 "loaded.")
                      .arg(fo.m_file)
                : QStringLiteral("Warning: Not enough program memory to load all of the file %1: its first %2 "
                                 "were kept, the rest was not read.")
                      .arg(fo.m_file, kro::counted(r.dataLines, "row", "rows"))));
    const kro::import::LineReader::AtPath atPath = r.reader.atPath(fo.m_file);
    r.reader.close();
    reportUnlistedErrors(r);
    if (!r.reader.error().isEmpty())
        postMain(new ParsingThreadUpdate(ParsingThreadUpdate::LINE_ERROR, this, 0,
                                         QStringLiteral("Error reading file %1: %2").arg(fo.m_file, r.reader.error())));
    if (r.reader.firstByteWaitEnded())
        postMain(new ParsingThreadUpdate(
            ParsingThreadUpdate::LINE_ERROR, this, 0,
            QStringLiteral("Warning: No program wrote into the FIFO %1 within %2 seconds; its load was stopped and "
                           "the script goes on.")
                .arg(fo.m_file, writerWait)));
    if (r.reader.lineTooLong())
        postMain(new ParsingThreadUpdate(
            ParsingThreadUpdate::LINE_ERROR, this, 0,
            kro::import::lineTooLongText(
                static_cast<unsigned long long>(r.linesRead + 1 + std::max(fo.m_header, 0) + (long long)fo.m_skip),
                QStringLiteral("the file %1").arg(fo.m_file), r.reader.maxLineLength()) +
                QStringLiteral(" The rest of the file was not read; the %1 rows before it were kept.").arg(r.dataLines)));
    // The bytes said are those of the lines taken, up to the end of the last.
    // A file renamed over the name (or the name removed) leaves the file
    // being read as it was: its rows are read on, never the other file's.
    if (atPath == kro::import::LineReader::AtPath::Replaced)
        postMain(new ParsingThreadUpdate(
            ParsingThreadUpdate::LINE_ERROR, this, 0,
            QStringLiteral("Warning: The file %1 was replaced by another file while it was read. The %2 read are "
                           "those of the file as it was when the load began; load the file again for its present "
                           "content.")
                .arg(fo.m_file, kro::counted(r.dataLines, "row", "rows"))));
    else if (atPath == kro::import::LineReader::AtPath::Gone)
        postMain(new ParsingThreadUpdate(
            ParsingThreadUpdate::LINE_ERROR, this, 0,
            QStringLiteral("Warning: The file %1 was removed or moved while it was read. The %2 read are those of "
                           "the file as it was when the load began.")
                .arg(fo.m_file, kro::counted(r.dataLines, "row", "rows"))));
    if (r.reader.truncated() || r.cut)
        postMain(new ParsingThreadUpdate(
            ParsingThreadUpdate::LINE_ERROR, this, 0,
            QStringLiteral("Warning: The file %1 became shorter while it was read (%2 of %3 bytes were read). The %4 "
                           "rows read were kept; load the file again for its present content.")
                .arg(fo.m_file)
                .arg(r.bytesRead)
                .arg(r.size)
                .arg(r.dataLines)));
    else if (r.reader.tailLeftOut() || r.tailLeftOut)
        postMain(new ParsingThreadUpdate(
            ParsingThreadUpdate::LINE_ERROR, this, 0,
            QStringLiteral("Warning: The file %1 changed while it was read; its last line, which had no line end yet, "
                           "was left out. The %2 rows read were kept; load the file again for its present content.")
                .arg(fo.m_file)
                .arg(r.dataLines)));
    postMessage(QStringLiteral("Lines read: %1").arg(r.dataLines));
    // What the file's rows left out or read doubtfully, said once.
    r.notes.merge(m_lineParser.notes());
    m_lineParser.notes().clear();
    const QString source = QStringLiteral("File %1").arg(fo.m_file);
    const kro::import::TextCodec& codec = m_lineParser.m_textCodec;
    const QString note = kro::import::withTextSet(
        kro::import::describeNotes(r.notes, source, kro::import::NoteFor::Command, codec), codec, source);
    if (!note.isEmpty())
        postMain(new ParsingThreadUpdate(ParsingThreadUpdate::LINE_ERROR, this, 0, note));

    // A file that gave no point: why, where its lines tell.
    if (r.usedOrder.empty() && r.keyOrder.empty() && !r.outOfMemory && !m_stop.load())
        if (QString why = kro::import::noRowReason(fo, fo.shownName(), &m_stop); !why.isEmpty())
            m_noRowReasons << why;

    // Trim reservations that the estimate overshot by much.
    for (CurveData* c : r.yCurves) {
        if (!c)
            continue;
        // Looked at first: taking the values for a change drops their summary.
        const std::vector<double>& v = c->values.vec();
        if (v.capacity() > v.size() + v.size() / 4 + 1024)
            c->values.shrink_to_fit();
    }

    if (!r.keyed) {
        for (const int i : r.usedOrder) {
            const int index = curveIndex(r.yIds[std::size_t(i)]);
            postMain(new ParsingThreadUpdate(
                ParsingThreadUpdate::CURVE_TITLE, this, index,
                QStringLiteral("%1:%2").arg(fo.shownName()).arg(fo.m_yColumns[std::size_t(i)].column + 1)));
            ++m_curvesCreated;
        }
    } else {
        // One curve per key and y column: titled with the key alone when
        // there is one y column, else "key(n)" with the y column's number n.
        // A curve is titled once per run, when it first holds points.
        for (const std::string& key : r.keyOrder) {
            const int id = r.fileKeys.at(key);
            m_keyMap.emplace(std::make_pair(key, r.ny), id);
            const QString text = m_lineParser.m_textCodec.decode(key);
            for (std::size_t n = 0; n < r.ny; ++n) {
                const int index = curveIndex(id + int(n));
                if (!m_curves.count(index) || !m_titled.insert(index).second)
                    continue;
                postMain(new ParsingThreadUpdate(ParsingThreadUpdate::CURVE_TITLE, this, index,
                                                 r.ny == 1 ? text : QStringLiteral("%1(%2)").arg(text).arg(n + 1)));
                ++m_curvesCreated;
            }
        }
    }
}

void ParsingThread::readLines(FileRun& r)
{
    const FileObject& fo = r.fo;
    LineParser& lp = m_lineParser;
    const char* b = nullptr;
    const char* e = nullptr;
    lp.m_textCodec = {};

    // The line above the header row: the names of a table, where the header
    // row is the rule under them.
    std::optional<std::string> above;
    for (int i = 0; i < fo.m_header; ++i) {
        if (!r.reader.next(b, e)) {
            postMessage(QStringLiteral("Error. Header parameter too large. Not enough data rows to continue."));
            return;
        }
        r.bytesRead += e - b;
        if (i + 1 == fo.m_header)
            above.emplace(b, e);
    }
    lp.setupDateTime(fo);
    lp.setFieldStyle(kro::import::FieldStyle::Blank);
    lp.setHoldRowsWithoutNumber(false);
    lp.m_yTitles.clear();
    lp.m_xTitle = QString();
    lp.m_yTitle = QString();
    // The header row is read once the separator style is known, which its
    // first data row helps to decide.
    std::optional<std::string> header;
    int skip = fo.m_skip;
    // The first lines -skip passes over: the names and the rule of a table
    // drawn for people may be among them.
    std::vector<std::string> passedOver;
    if (fo.m_header != -1) {
        if (!r.reader.next(b, e))
            return;
        ++r.linesRead;
        r.bytesRead += e - b;
        header.emplace(b, e);
        // A header row that is a line of a table's drawing: the names stand
        // above it (its rule) or below it (its frame), or nowhere.
        std::optional<int> names = kro::import::namesBesideHeader(above, *header, std::nullopt);
        if (!names) {
            r.reader.mark();
            std::optional<std::string> below;
            if (r.reader.next(b, e))
                below.emplace(b, e);
            r.reader.rewind();
            names = kro::import::namesBesideHeader(above, *header, below);
        } else if (*names == 0) {
            // A title above the names and their rule: the names are below.
            const std::vector<std::string> after = peekLines(r.reader, 2);
            if (kro::import::isTitleAbove(*header, std::vector<std::string_view>(after.begin(), after.end()))) {
                r.notes.noteTitle(*header);
                names = 1;
            }
        }
        if (!names) {
            header.reset();
            r.notes.drawnHeader = true;
        } else if (*names == -1) {
            // The rule gives the columns, as it would below the names.
            passedOver.push_back(std::move(*header));
            header = std::move(above);
        } else if (*names == 1) {
            // The names line is the first line after the header row: one
            // of those -skip passes over.
            r.reader.next(b, e);
            r.bytesRead += e - b;
            header.emplace(b, e);
            if (skip > 0)
                --skip;
            else
                ++r.linesRead;
        }
    }
    auto decideStyle = [&](std::span<const std::string_view> rows) {
        const std::optional<std::string_view> h = header ? std::optional<std::string_view>(*header) : std::nullopt;
        const std::vector<std::string_view> skipped(passedOver.begin(), passedOver.end());
        lp.setNumberStyle(kro::import::decideNumberStyle(h, rows, skipped));
        lp.m_textCodec = kro::import::TextCodec::forRows(h, rows);
        // The rows as they are split: texts in single quotes in double ones.
        const kro::import::RequotedRows requoted(lp.fieldFormat().singleQuotes ? rows
                                                                                : std::span<const std::string_view>());
        const std::span<const std::string_view> firstRows =
            lp.fieldFormat().singleQuotes ? std::span<const std::string_view>(requoted.views) : rows;
        lp.notes().dayMonth = kro::import::dayMonthOrders(firstRows, lp.fieldStyle());
        r.styleDecided = true;
        std::size_t named = 0;
        if (header) {
            const std::size_t fields = firstRows.empty() ? 0 : kro::import::countFields(firstRows[0], lp.fieldStyle());
            named = lp.readTitles(header->data(), header->data() + header->size(), fields);
            m_xTitle = lp.m_xTitle;
            m_yTitle = lp.m_yTitle;
            m_yTitles = lp.m_yTitles;
        }
        kro::import::RowWidth width = kro::import::rowWidth(named, firstRows, lp.fieldStyle());
        // A table under a rule holds a field in each of its columns.
        if (const int columns = int(lp.columnExtents().runs.size()))
            width = {columns, named > 0, columns};
        lp.setRowFields(width.fields, width.named, width.usual);
    };
    for (int i = 0; i < skip; ++i) {
        if (!r.reader.next(b, e)) {
            postMessage(QStringLiteral("Error. Skip parameter too large. Not enough data rows to continue."));
            decideStyle({});
            return;
        }
        r.bytesRead += e - b;
        const std::string_view line(b, std::size_t(e - b));
        if (passedOver.size() < kro::import::kStyleRows && !kro::import::isCommentLine(line)
            && !kro::import::isBlankLine(line))
            passedOver.emplace_back(line);
    }
    if (fo.m_skip > 0)
        postMessage(QStringLiteral("Starting read at line %1.")
                        .arg(qint64(std::max(fo.m_header, 0)) + (fo.m_header != -1 ? 1 : 0) + fo.m_skip));
    const long long lineOffset = std::max(fo.m_header, 0) + (long long)fo.m_skip;

    // Progress: data lines of the row limit, or bytes of the file; every
    // line read counts, also one the regular expression passes over.
    auto reportProgress = [&] {
        const std::int64_t value = fo.m_get > 0 ? r.dataLines : r.bytesRead;
        if (r.progressTotal > 0 && value * 100 >= std::int64_t(r.progressCounter + 1) * r.progressTotal) {
            postProgress(new ProgressBarUpdate(ProgressBarUpdate::PROGRESS, value));
            ++r.progressCounter;
        }
    };
    std::string held; // a line looked at beyond it
    while (r.reader.next(b, e)) {
        ++r.linesRead;
        r.bytesRead += e - b;
        if ((r.linesRead & (kStopCheckLines - 1)) == 0 && m_stop.load())
            break;
        if (!r.styleDecided) {
            // The first lines that are no comment decide how the file's
            // fields are separated (also when a regular expression passes
            // over them: the lines it selects are read as the file is).
            const std::string_view line(b, std::size_t(e - b));
            if (!kro::import::isCommentLine(line) && !kro::import::isBlankLine(line)) {
                --r.linesRead;
                r.bytesRead -= e - b;
                r.reader.unreadLast();
                r.reader.mark();
                std::vector<std::string_view> rows;
                const std::vector<std::string> lines = styleRows(r.reader);
                r.reader.rewind();
                rows.assign(lines.begin(), lines.end());
                // A title above the table's names is passed over.
                if (!rows.empty()
                    && kro::import::isTitleAbove(rows[0], std::span<const std::string_view>(rows).subspan(1))) {
                    r.reader.next(b, e);
                    ++r.linesRead;
                    r.bytesRead += e - b;
                    r.notes.noteTitle(rows[0]);
                    rows.erase(rows.begin());
                }
                decideStyle(rows);
                // The rest of a large file may be read in parts, from this
                // line on.
                if (readLinesInParallel(r))
                    return;
                continue;
            }
        }
        if (r.hasRegex) {
            bool matched = false;
            try {
                matched = r.regex.matchesLine(b, e);
            } catch (const std::exception& ex) {
                postMain(new ParsingThreadUpdate(
                    ParsingThreadUpdate::LINE_ERROR, this, 0,
                    QStringLiteral("Error: The regular expression \"%1\" failed: %2%3File: %4, Line %5. The rest of "
                                   "the file was not read.")
                        .arg(fo.m_regex, QString::fromLocal8Bit(ex.what()), QLatin1String(kIndent), r.name)
                        .arg(r.linesRead + lineOffset)));
                break;
            }
            if (!matched) {
                reportProgress();
                continue;
            }
        }
        int failure = lp.parseData(b, e);
        // A line after rows of the table that may end it: a footer, or a
        // line of no number (the names of the next table or block).
        if (r.tableBegun
            && (failure == LineParserException::NO_NUMBER || failure == LineParserException::OUT_OF_DATA
                || lp.heldBack() || lp.isFrame())) {
            held.assign(b, e);
            if ((!lp.isFrame() || kro::import::isTableFooter(held)) && tableEnds(r, held, r.linesRead + lineOffset))
                break;
            if (lp.heldBack()) {
                // A row of the table after all: counted in the notes.
                lp.setHoldRowsWithoutNumber(false);
                failure = lp.parseData(held.data(), held.data() + held.size());
                lp.setHoldRowsWithoutNumber(true);
            }
        }
        // The table's rows begin with the first that holds a number, in
        // whichever column: where the table ends is told from its rows,
        // not from the columns asked for.
        if (!r.tableBegun && !lp.isComment() && !lp.isFrame()
            && (lp.numberRead() || kro::import::beginsRows(std::string_view(b, std::size_t(e - b))))) {
            r.tableBegun = true;
            r.firstName = kro::import::firstWord(std::string_view(b, std::size_t(e - b)));
            lp.setHoldRowsWithoutNumber(true);
        }
        if (failure) {
            // A line that gives no point still has its number: with
            // numbered x the next points keep the x of their lines.
            if (fo.m_xColumn == -1 && !m_merge)
                for (long long& counter : r.counters)
                    ++counter;
            reportLineError(r, failure, lp.errorMessage(), r.linesRead + lineOffset);
            reportProgress();
            continue;
        }
        // (None is a row that -get counts.)
        if (lp.isComment() || lp.isFrame() || isBlankRow(lp, b, e)) {
            reportProgress();
            continue;
        }
        if (!lp.m_lineDateError)
            addPoints(r);
        if (r.stop)
            break;
        ++r.dataLines;
        if (fo.m_get > 0 && r.dataLines >= fo.m_get)
            break;
        reportProgress();
    }
    if (!r.styleDecided)
        decideStyle({});
}

bool ParsingThread::tableEnds(FileRun& r, std::string_view line, long long lineNumber)
{
    using kro::import::NextTable;
    const auto note = [&](long long at, bool block, std::string_view text, const std::vector<std::string>& after) {
        const std::vector<std::string_view> views(after.begin(), after.end());
        const kro::import::TableStart start = kro::import::tableStartAt(text, views);
        r.notes.noteNextTable(at, block, text, start.named ? at : 0, start.named ? start.skip : at - 1);
    };
    if (kro::import::isTableFooter(line)) {
        // The table ended: the next line that is no blank, comment or line
        // of a drawing begins the next one, if any.
        const char* b = nullptr;
        const char* e = nullptr;
        for (long long at = lineNumber + 1; r.reader.next(b, e); ++at) {
            const std::string_view l(b, std::size_t(e - b));
            if (kro::import::isBlankLine(l) || kro::import::isCommentLine(l) || kro::import::isDrawnLine(l)
                || kro::import::dotPieces(l) == 1 || kro::import::isTableFooter(l))
                continue;
            const std::string text(l);
            note(at, false, text, peekLines(r.reader, 4));
            break;
        }
        return true;
    }
    const std::vector<std::string> after = peekLines(r.reader, 4);
    const NextTable next =
        kro::import::nextTableAt(line, std::vector<std::string_view>(after.begin(), after.end()), r.firstName);
    if (next == NextTable::None)
        return false;
    note(lineNumber, next == NextTable::Block, line, after);
    return true;
}

void ParsingThread::reportLineError(FileRun& r, int kind, const char* message, long long lineNumber)
{
    const bool known = kind >= 1 && kind <= LineParserException::NO_NUMBER;
    const long long seen = known ? ++r.errorCount[kind] : 0;
    const QString text = QString::fromLatin1(message);
    if (m_verbose) {
        if (isValueError(kind) && seen > kListedValueErrors)
            return;
        postMain(new ParsingThreadUpdate(ParsingThreadUpdate::LINE_ERROR, this, 0,
                                         QStringLiteral("%1\n               File: %2, Line %3")
                                             .arg(text, r.name)
                                             .arg(lineNumber)));
        return;
    }
    if (!known || r.errorShown[kind])
        return;
    r.errorShown[kind] = true;
    postMain(new ParsingThreadUpdate(ParsingThreadUpdate::LINE_ERROR, this, 0,
                                     QStringLiteral("%1\n               File: %2\n               For display of "
                                                    "line numbers, enable verbose mode and run again.")
                                         .arg(text, r.name)));
}

void ParsingThread::reportUnlistedErrors(FileRun& r)
{
    if (!m_verbose)
        return;
    for (const int kind : {LineParserException::NAN_VALUE, LineParserException::INF_VALUE}) {
        const long long n = r.errorCount[kind];
        if (n <= kListedValueErrors)
            continue;
        postMain(new ParsingThreadUpdate(
            ParsingThreadUpdate::LINE_ERROR, this, 0,
            QStringLiteral("Parsing Error: %1 value read in %2 (%3 in all); their data points were discarded."
                           "\n               File: %4")
                .arg(QLatin1String(kind == LineParserException::INF_VALUE ? "Inf" : "NaN"),
                     kro::counted(n - kListedValueErrors, "more line", "more lines"))
                .arg(n)
                .arg(r.name)));
    }
}

namespace {

// Room for the points still to come, from the bytes left and the mean line
// length, so that a large file is read without repeated reallocation.
void reserveFor(std::vector<double>& v, std::int64_t bytesLeft, double lineLength, long long limit)
{
    long long lines = lineLength > 0 ? static_cast<long long>(double(bytesLeft) / lineLength * 1.02) + 64 : 1024;
    if (limit > 0)
        lines = std::min(lines, limit + 1);
    try {
        v.reserve(v.size() + 2 * std::size_t(std::max(lines, 16LL)));
    } catch (const std::bad_alloc&) {
        // Room for all is not to be had: the points go in as long as
        // there is room for them.
        return;
    }
    kro::import::adviseHugePages(v);
}

// The factor of each y unit (pico, nano, micro, milli, none).
constexpr double kUnitFactors[] = {1e12, 1e9, 1e6, 1e3, 1.0};

int unitOf(double y)
{
    const double a = std::fabs(y);
    if (a < 1e-9)
        return ParsingThread::PICO;
    if (a < 1e-6)
        return ParsingThread::NANO;
    if (a < 1e-3)
        return ParsingThread::MICRO;
    if (a < 1)
        return ParsingThread::MILLI;
    return ParsingThread::NONE;
}

} // namespace

void ParsingThread::addPoints(FileRun& r)
{
    const FileObject& fo = r.fo;
    const LineParser& lp = m_lineParser;
    if (!lp.lineComplete())
        return;

    int keyId = -1;
    if (r.keyed) {
        auto it = r.fileKeys.find(lp.m_key);
        if (it != r.fileKeys.end())
            keyId = it->second;
    }
    const bool noZ = kro::import::zMissing(fo, lp);
    const XScale& xs = fo.m_xScale;
    bool labelCurveKnown = !r.keyed;
    // The x offset and the y unit, once the first point has set them.
    auto shift = [this](double& x, double& y) {
        x -= m_xOffset;
        if (m_yOffsetFlag)
            y *= kUnitFactors[m_yUnit];
    };

    for (std::size_t i = 0; i < r.ny; ++i) {
        double x;
        if (fo.m_xColumn == -1) {
            if (!m_merge)
                x = double(r.counters[i]++);
            else
                x = double(m_runningPoint++) * xs.mul / xs.div + xs.add - xs.sub;
        } else {
            x = lp.m_x;
        }
        double y = 0.0;
        if (!kro::import::columnPoint(fo, lp, i, noZ, x, y))
            continue;
        if (m_firstPoint) {
            if (m_xOffsetFlag)
                m_xOffset = std::trunc(x);
            if (m_yOffsetFlag)
                m_yUnit = unitOf(y);
            m_firstPoint = false;
        }
        shift(x, y);

        CurveData* curve = nullptr;
        int index = 0;
        if (!r.keyed) {
            curve = r.yCurves[i];
            if (!curve) {
                index = curveIndex(r.yIds[i]);
                curve = &m_curves[index];
                r.yCurves[i] = curve;
                r.usedOrder.push_back(int(i));
                m_meanMap[index] = fo.m_mean;
                const long long limit = fo.m_get > 0 ? fo.m_get : -1;
                reserveFor(curve->values.mut(), r.size - r.bytesRead + 1, r.reader.sampleLineLength(), limit);
            }
        } else {
            if (keyId < 0) {
                auto run = m_keyMap.find(std::make_pair(lp.m_key, r.ny));
                if (run != m_keyMap.end()) {
                    keyId = run->second;
                } else {
                    keyId = m_nextId;
                    m_nextId += int(r.ny);
                }
                r.fileKeys.emplace(lp.m_key, keyId);
                r.keyOrder.push_back(lp.m_key);
            }
            labelCurveKnown = true;
            index = curveIndex(keyId + int(i));
            curve = &m_curves[index];
            m_meanMap[index] = fo.m_mean;
        }
        try {
            auto& v = curve->values.mut();
            if (v.size() + 2 > v.capacity() && !r.keyed && r.linesRead > 0) {
                const double mean = double(r.bytesRead) / double(r.linesRead);
                reserveFor(v, r.size - r.bytesRead + 1, mean, -1);
            }
            v.push_back(x);
            v.push_back(y);
        } catch (const std::bad_alloc&) {
            if (curve->values.size() % 2)
                curve->values.mut().pop_back();
            // The row is not kept: the points it gave the columns before
            // this one go too.
            for (std::size_t j = 0; j < i; ++j) {
                // Its x as the loop above took it.
                double px = lp.m_x, py = 0.0;
                if (fo.m_xColumn == -1)
                    px = !m_merge ? double(r.counters[j] - 1)
                                  : double(m_runningPoint - 1 - (long long)(i - j)) * xs.mul / xs.div + xs.add - xs.sub;
                if (!kro::import::columnPoint(fo, lp, j, noZ, px, py))
                    continue;
                CurveData& c = r.keyed ? m_curves[curveIndex(keyId + int(j))] : *r.yCurves[j];
                c.values.mut().resize(c.values.size() - 2);
            }
            r.outOfMemory = true;
            r.stop = true;
            return;
        }
    }

    if (fo.m_labelColumn >= 0 && lp.m_annotation.x != LineParser::NOT_SET && lp.m_annotation.y != LineParser::NOT_SET
        && !lp.m_annotation.text.empty() && labelCurveKnown) {
        // The label sits where its point is drawn: the point's remainders,
        // x offset and y unit apply to it too.
        PointAnnotation a;
        a.x = lp.m_annotation.x;
        a.y = lp.m_annotation.y;
        kro::import::takeRemainders(a.x, a.y, xs.mod, fo.m_yColumns.back().mod);
        shift(a.x, a.y);
        a.text = lp.m_textCodec.decode(lp.m_annotation.text);
        a.curveId = curveIndex(r.keyed ? keyId + int(r.ny) - 1 : r.yIds.back());
        m_annotations.push_back(std::move(a));
    }
}
