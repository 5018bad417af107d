// PlotterCtrl: live links. Texts of instruments, web fetches and a host
// program's pipe become points of the link's plot; rows beginning with
// "cmd:" are link commands, answered on the host's reply descriptor.
#include "tabs/plotterctrl.h"

#include "core/curveargpattern.h"
#include "core/exceptions.h"
#include "core/markupbounds.h"
#include "core/messages.h"
#include "import/datetimereader.h"
#include "import/fileoptionparser.h"
#include "import/linereader.h"
#include "import/lineparser.h"
#include "import/textcodec.h"
#include "import/plotoptionparser.h"
#include "import/stdinnotify.h"
#include "platform/pipes.h"
#include "plot/actionlabel.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"
#include "tabs/liveplotter.h"
#include "tabs/plotterquad.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace {

using kro::live::LinkCommand;

// The points of one text, gathered by curve id before any reaches the plot.
class LiveBatch {
public:
    std::vector<double>& curve(int id)
    {
        if (id != m_lastId || !m_last) {
            m_last = &m_curves[id];
            m_lastId = id;
        }
        return *m_last;
    }
    std::map<int, std::vector<double>>& curves() { return m_curves; }
    bool empty() const
    {
        return std::all_of(m_curves.begin(), m_curves.end(), [](const auto& c) { return c.second.empty(); });
    }
    void clear()
    {
        m_curves.clear();
        m_last = nullptr;
        m_rows = 0;
    }
    long long points() const
    {
        long long n = 0;
        for (const auto& [id, values] : m_curves)
            n += static_cast<long long>(values.size() / 2);
        return n;
    }
    // The rows that gave the batch points.
    void countRow() { ++m_rows; }
    qint64 rows() const { return m_rows; }

private:
    std::map<int, std::vector<double>> m_curves;
    qint64 m_rows = 0;
    std::vector<double>* m_last = nullptr;
    int m_lastId = 0;
};

QString fromBytes(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// The first format of a date, time or date/time column in use that reads
// nothing (an unknown '%' flag); empty when every one is sound.
QString unreadableFormat(const FileObject& f)
{
    const std::pair<int, const QString*> used[] = {
        {f.m_dateColumn, &f.m_dateFormat}, {f.m_timeColumn, &f.m_timeFormat}, {f.m_datetimeColumn, &f.m_datetimeFormat}};
    for (const auto& [column, format] : used)
        if (column >= 0 && !kro::import::isValidDateTimeFormat(format->toStdString()))
            return *format;
    return {};
}

} // namespace

// The state of one text while its rows are read.
struct PlotterCtrl::LiveText {
    LiveBatch batch;
    // What the rows left out or read doubtfully.
    kro::import::ReadNotes notes;
    // The title row waits for the first data row of the text, which helps
    // to decide how the fields are separated.
    std::optional<std::string> titleRow;
    // Titles of two or more y columns from a title row.
    QStringList columnTitles;
    bool titlesRead = false;
    // Some rows of the text gave points (also rows stored before a restart).
    bool anyPoints = false;
    // The rows whose points were stored in the plot.
    qint64 rowsStored = 0;
    // A row lacked its fields: no point of the text reaches the plot, and
    // only its command rows still run.
    bool abandoned = false;
    // A command set the view: the whole plot is drawn at the end of the text,
    // its ticks and grid too.
    bool viewChanged = false;
};

// How the rows of a link are read: its header and skipped rows and its
// columns, made anew when "cmd: arguments" changes them within a text.
struct PlotterCtrl::LiveRows {
    explicit LiveRows(const FileObject& source)
        : header(std::max(0, source.m_header)), skipped(header + std::max(0, source.m_skip)), titlePending(header > 0),
          parser(source), yCount(source.m_yColumns.size()), keyed(source.m_keyColumn >= 0),
          numbered(source.m_xColumn < 0 && !source.hasDateOrTime())
    {
    }
    const int header;
    const int skipped; // header and skipped rows together
    bool titlePending;
    int counter = 0; // data rows seen, the header's and skipped ones among them
    std::optional<std::string_view> previous; // the row before this one
    // The first rows skipped after the title row: the names and the rule of
    // a table drawn for people may be among them.
    std::vector<std::string_view> passedOver;
    LineParser parser;
    const std::size_t yCount;
    const bool keyed;
    const bool numbered;
    // A row of the table gave a number (firstName: its first word).
    bool tableBegun = false;
    std::string firstName;
    // The table ended within the text: its later rows are none of its.
    bool ended = false;
};

QString PlotterCtrl::liveKey(const QString& label)
{
    return QCoreApplication::translate("PlotterCtrl", "%1_internal_").arg(label);
}

QString PlotterCtrl::linkedSessionLabel(int stopFd) { return tr("Live Plotter %1").arg(stopFd / 2 - 1); }

LivePlotter* PlotterCtrl::findLivePlotter(const QString& key) const
{
    const auto it = m_livePlotters.find(key);
    return it == m_livePlotters.end() ? nullptr : it->second;
}

LivePlotter* PlotterCtrl::livePlotterOf(const Plotter* plot) const
{
    if (!plot)
        return nullptr;
    for (const auto& [key, link] : m_livePlotters)
        if (link->m_plotter == plot)
            return link;
    return nullptr;
}

void PlotterCtrl::bindLivePlot(LivePlotter* link)
{
    try {
        Plotter* plot = findPlotter(link->m_label, 0);
        if (!plot)
            plot = addPlotter(nullptr, link->m_label);
        link->m_plotter = plot;
    } catch (const kroexception& e) {
        Q_EMIT transcript(QString::fromLocal8Bit(e.what()));
    }
}

LivePlotter* PlotterCtrl::liveLinkFor(const QString& label)
{
    const QString key = liveKey(label);
    LivePlotter* link = findLivePlotter(key);
    if (!link) {
        link = new LivePlotter(label, this);
        m_livePlotters[key] = link;
        connect(link, &LivePlotter::replyStalled, this, [this, label] {
            Q_EMIT transcript(tr("Warning: The host program of \"%1\" does not read its replies; replies are "
                                 "dropped until it reads again.")
                                  .arg(label));
        });
    }
    if (!link->m_plotter)
        bindLivePlot(link);
    return link;
}

void PlotterCtrl::on_linkStatusChanged(const QString& label, const FileObject& columns, int slide, bool linked)
{
    try {
        LivePlotter* link = liveLinkFor(label);
        if (!linked) {
            // Lines still waiting for a quote to close are rows as written,
            // read with the layout they came with.
            if (link->m_carry.holding())
                processLiveText(link, nullptr, 0, true);
            link->m_carry.clear();
            link->m_unclosedQuoteShown = false;
            link->m_unclosedQuoteLine = 0;
        }
        link->m_source = columns;
        link->m_options.slide = slide;
        link->m_parseErrorShown = false;
        link->m_dateErrorShown = false;
        link->m_notesShown = false;
        link->m_styleDecided = false;
        link->m_columns = {};
        link->m_titleRow.reset();
        link->m_unreadableFormat = unreadableFormat(columns);
        if (!link->m_unreadableFormat.isEmpty())
            Q_EMIT transcript(tr("Error: The date/time format \"%1\" of the live link \"%2\" reads nothing (after "
                                 "each '%' one of a A b B d j m U W w y Y H M S s p P F z Z is needed); its rows are "
                                 "not plotted.")
                                  .arg(link->m_unreadableFormat, label));
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

qint64 PlotterCtrl::takeLiveText(const QString& label, const QString& text, bool ends)
{
    try {
        if (!text.isEmpty()) {
            const QByteArray bytes = text.toLatin1();
            return processLiveText(liveLinkFor(label), bytes.constData(), std::size_t(bytes.size()), ends);
        }
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return 0;
}

void PlotterCtrl::on_newDeviceString(const QString& label, const QString& text, bool& ready)
{
    takeLiveText(label, text);
    ready = true;
}

void PlotterCtrl::on_newWebString(const QString& label, const QString& text, bool& ready, qint64& taken, bool ends)
{
    taken = takeLiveText(label, text, ends);
    ready = true;
}

qint64 PlotterCtrl::processLiveText(LivePlotter* link, const char* data, std::size_t size, bool ends)
{
    kro::live::Rows split;
    kro::live::splitRows(std::string_view(data, size), link->m_carry, split, ends);
    for (const std::uint64_t line : split.tooLong)
        Q_EMIT transcript(kro::live::droppedLineText(line, link->m_label, link->m_carry.maxRow));
    // The first such line of a stream decides; it is said unless it is the
    // line said last (the same page fetched again).
    if (!split.unclosed.empty() && !link->m_unclosedQuoteShown) {
        const std::uint64_t line = split.unclosed.front();
        if (line != link->m_unclosedQuoteLine)
            Q_EMIT transcript(tr("Warning: Line %1 of the link \"%2\" opens a quote that was not closed in time (a "
                                 "row of a live link spans at most %3 lines, and a \"cmd:\" line is always a row of "
                                 "its own); the quote was read as an ordinary character.")
                                  .arg(QString::number(line), link->m_label, QString::number(link->m_carry.maxJoined)));
        link->m_unclosedQuoteShown = true;
        link->m_unclosedQuoteLine = line;
    }
    // The stream ends with this text (a fetched page or file): the next
    // text begins another, whose lines count from 1.
    if (ends) {
        link->m_carry.clear();
        link->m_unclosedQuoteShown = false;
    }
    QPointer<Plotter> plot = link->m_plotter;
    // Without a plot (none could be made) the text is dropped.
    if (!plot)
        return 0;
    QPointer<LivePlotter> alive(link);
    LiveText text;
    const std::vector<std::string_view>& rows = split.rows;
    std::size_t row = 0;
    bool restarted = false;
    do {
        restarted = false;
        LiveRows layout(link->m_source);
        layout.parser.setFieldFormat(link->m_fieldFormat);
        layout.parser.setColumnExtents(link->m_columns);
        if (link->m_tableBegun)
            layout.parser.setTableBegun();
        for (; row < rows.size(); ++row) {
            const std::string_view r = rows[row];
            // A blank line is no row (past the header lines). (A row's
            // first byte tells most rows at once.)
            if (!r.empty() && static_cast<unsigned char>(r.front()) <= ' ' && kro::import::isBlankLine(r)
                && (layout.header == 0 || layout.counter >= layout.header))
                continue;
            if (r.substr(0, 4) == "cmd:") {
                const kro::live::ParsedCommand c = kro::live::parseLinkCommand(r);
                if (c.command != LinkCommand::None) {
                    const LiveStep step = runLinkCommand(link, plot, c, text);
                    if (step == LiveStep::Stop || !alive || !plot)
                        return text.rowsStored;
                    if (step == LiveStep::Restart) {
                        ++row;
                        restarted = true;
                        break;
                    }
                    continue;
                }
            }
            if (text.abandoned || layout.ended || !link->m_unreadableFormat.isEmpty())
                continue;
            ++layout.counter;
            if (layout.titlePending && layout.counter == layout.header) {
                // A title row that is a line of a table's drawing: the names
                // stand above or below it (the first row skipped), or nowhere.
                const std::optional<std::string_view> below =
                    row + 1 < rows.size() ? std::optional<std::string_view>(rows[row + 1]) : std::nullopt;
                std::optional<int> names = kro::import::namesBesideHeader(layout.previous, r, below);
                if (names == 0 && kro::import::isTitleAbove(r, std::span<const std::string_view>(rows).subspan(row + 1))) {
                    // A title above the names and their rule: the names are below.
                    text.notes.noteTitle(r);
                    names = 1;
                }
                const std::string_view title = !names || *names == 0 ? r : *names < 0 ? *layout.previous : *below;
                if (names == 1) {
                    ++row;
                    ++layout.counter;
                } else if (names == -1) {
                    // The rule gives the columns, as it would below the names.
                    layout.passedOver.push_back(r);
                }
                // Read with the first data row.
                if (names) {
                    text.titleRow.emplace(title);
                    link->m_titleRow.emplace(title);
                } else {
                    text.notes.drawnHeader = true;
                }
                layout.titlePending = false;
                link->m_source.m_header = -1;
            } else if (layout.counter > layout.skipped) {
                readLiveRow(link, plot, layout, r, std::span<const std::string_view>(rows).subspan(row + 1), text);
            } else if (layout.counter > layout.header && layout.passedOver.size() < kro::import::kStyleRows
                       && !kro::import::isCommentLine(r) && !kro::import::isBlankLine(r)) {
                layout.passedOver.push_back(r);
            }
            layout.previous = rows[row];
        }
        if (text.titleRow) {
            // No data row came with it: the title row alone decides how it
            // is split.
            layout.parser.setFieldFormat(link->m_styleDecided ? link->m_fieldFormat
                                                              : kro::import::decideFieldFormat(*text.titleRow, {}));
            readLiveTitleRow(plot, layout, *text.titleRow, 0, text);
            text.titleRow.reset();
        }
        text.notes.merge(layout.parser.notes());
        link->m_tableBegun = link->m_tableBegun || (link->m_styleDecided && layout.parser.tableBegun());
    } while (restarted);

    if (text.abandoned) {
        if (text.viewChanged && !link->m_options.piped) {
            plot->plot();
            link->plotDrawn();
        }
        return text.rowsStored;
    }
    if (!link->m_notesShown && !text.notes.empty()) {
        link->m_notesShown = true;
        text.notes.dayMonth = link->m_dayMonth;
        Q_EMIT transcript(kro::import::describeNotes(text.notes, tr("The link \"%1\"").arg(link->m_label)));
    }
    if (link->m_rescalePending && kro::isDebugMode())
        Q_EMIT debugmsg(tr("Live Plotter (%1) %2 Node count: %3")
                            .arg(link->m_label)
                            .arg(QChar(0x2192))
                            .arg(rows.size()));
    storeLiveText(link, plot, text);
    alignLiveMargins();
    if (text.titlesRead)
        for (int k = 0; k < text.columnTitles.size(); ++k)
            plot->setCurveTitle(k, text.columnTitles[k]);
    if (!link->m_options.piped) {
        if (link->m_rescalePending || text.titlesRead || text.viewChanged) {
            plot->plot();
            link->plotDrawn();
        } else {
            link->redrawCurves();
        }
    }
    if (link->m_rescalePending && text.anyPoints)
        link->m_rescalePending = false;
    return text.rowsStored;
}

void PlotterCtrl::storeLiveText(LivePlotter* link, Plotter* plot, LiveText& text)
{
    if (text.batch.empty())
        return;
    text.anyPoints = true;
    auto& curves = text.batch.curves();
    std::vector<int> styled;
    if (!link->m_source.m_append) {
        // Replacement: the text's points replace every point of the plot,
        // and the curves take the link's styles anew.
        clearPlot(plot);
        for (auto& [id, values] : curves) {
            plot->setCurveData(id, CurveData(std::move(values)), false);
            styled.push_back(id);
        }
        plot->rescale();
    } else {
        if (link->m_source.m_mergeEqualX)
            for (auto& [id, values] : curves)
                plot->mergeEqualX(id, values);
        const int slide = link->m_options.slide > 0 ? link->m_options.slide : -1;
        for (auto& [id, values] : curves)
            if (!values.empty())
                plot->appendLiveData(id, values, slide, link->m_rescalePending);
    }
    for (const auto& [id, values] : curves)
        if (!plot->legend()->findItem(id)) {
            plot->setCurveTitle(id, QStringLiteral("Live_%1").arg(id + 1));
            if (link->m_source.m_append)
                styled.push_back(id);
        }
    applyCurveStyles(plot, link->m_options, styled);
    text.rowsStored += text.batch.rows();
    text.batch.clear();
}

PlotterCtrl::LiveStep PlotterCtrl::runLinkCommand(LivePlotter* link, Plotter* plot, const kro::live::ParsedCommand& c,
                                                   LiveText& text)
{
    switch (c.command) {
    case LinkCommand::AddinDone:
        if (link->m_reader) {
            link->closeReplyChannel();
            link->stopReader();
        }
        break;
    case LinkCommand::Arguments:
        if (link->m_reader) {
            // The rows so far belong to the old layout; the rest of the
            // text is read with the new one.
            storeLiveText(link, plot, text);
            // The carry goes on after the restart: what it holds comes later
            // in this text than the command.
            const kro::live::RowCarry carry = link->m_carry;
            link->m_carry.clear();
            QPointer<LivePlotter> alive(link);
            startLinkedSession(QStringLiteral("kro -linked ") + fromBytes(c.argument), link->m_reader->readFd(),
                               link->m_replyFd, link->m_reader->stopFd());
            if (!alive)
                return LiveStep::Stop;
            link->m_carry = carry;
            return LiveStep::Restart;
        }
        break;
    case LinkCommand::Clear:
        clearPlot(plot);
        link->forgetKeys();
        text.batch.clear();
        break;
    case LinkCommand::Exit:
        // Only the host program on the pipe may end the program; a page or
        // an instrument may not.
        if (link->m_reader) {
            Q_EMIT exit();
            return LiveStep::Stop;
        }
        Q_EMIT transcript(tr("Warning: The command \"cmd: exit\" from \"%1\" was refused: only "
                             "the host program of a linked session can end KRO.")
                              .arg(link->m_label));
        break;
    case LinkCommand::Title:
        plot->title(fromBytes(c.argument), SET, false, false);
        break;
    case LinkCommand::TitleQuery:
        link->reply(plot->titleLabel()->plainText().toLatin1().toStdString() + '\n');
        break;
    case LinkCommand::XLabel:
        plot->xLabel(fromBytes(c.argument), SET, false, false);
        break;
    case LinkCommand::YLabel:
        plot->yLabel(fromBytes(c.argument), SET, false, false);
        break;
    case LinkCommand::Domain:
    case LinkCommand::Range: {
        const bool xAxis = c.command == LinkCommand::Domain;
        // The one reader of view ranges, as the span commands, the plot
        // options and the Axes Dialog read them, refused in their words.
        const QString argument = QString::fromUtf8(c.argument.data(), qsizetype(c.argument.size()));
        const SpanReading span = CurveArgPattern::readSpan(argument);
        if (!span.ok()) {
            constexpr qsizetype kShown = 80;
            const QString shown = argument.size() > kShown ? argument.left(kShown) + QStringLiteral("...") : argument;
            Q_EMIT transcript(tr("Warning: The command \"%1 %2\" from \"%3\" was refused: %4 The view was not changed.")
                                  .arg(xAxis ? QStringLiteral("cmd: domain:") : QStringLiteral("cmd: range:"), shown,
                                       link->m_label, CurveArgPattern::spanRefusal(span, xAxis)));
            break;
        }
        const double a = span.low, b = span.high;
        if (xAxis)
            plot->setDomain(AxisRange(a, b));
        else
            plot->setRange(AxisRange(a, b));
        // The ticks follow the new range now, not with the next row's points.
        const ViewRect base = plot->views().at(0);
        plot->setBaseView(base, false);
        text.viewChanged = true;
        break;
    }
    case LinkCommand::SizeQuery:
        // Command rows run in their place among the data rows: the points
        // of the rows before the question are in the plot when it is
        // answered. A text that replaces the plot's points counts its own.
        if (link->m_source.m_append)
            storeLiveText(link, plot, text);
        link->reply(std::to_string(text.batch.empty() ? pointCountOfAllCurves(plot->curves()) : text.batch.points()) +
                    '\n');
        break;
    case LinkCommand::Message:
        plot->showMessage(fromBytes(c.argument), 5);
        break;
    case LinkCommand::None:
        break;
    }
    return LiveStep::Next;
}

void PlotterCtrl::readLiveRow(LivePlotter* link, Plotter* plot, LiveRows& layout, std::string_view r,
                              std::span<const std::string_view> later, LiveText& text)
{
    // The first rows of data that came with the first one decide, with the
    // title row, how the link's fields are separated; the title row waiting
    // for them is read then.
    if (!link->m_styleDecided && !kro::import::isCommentLine(r) && !kro::import::isBlankLine(r)) {
        const std::optional<std::string_view> title =
            link->m_titleRow ? std::optional<std::string_view>(*link->m_titleRow) : std::nullopt;
        std::vector<std::string_view> firstRows{r};
        for (const std::string_view row : later) {
            if (firstRows.size() >= kro::import::kStyleRows)
                break;
            if (!kro::import::isCommentLine(row) && !kro::import::isBlankLine(row) && row.substr(0, 4) != "cmd:")
                firstRows.push_back(row);
        }
        // A title above the table's names is passed over.
        if (kro::import::isTitleAbove(r, std::span<const std::string_view>(firstRows).subspan(1))) {
            text.notes.noteTitle(r);
            return;
        }
        // The rows of the first table alone decide.
        firstRows.resize(kro::import::firstTableRows(firstRows));
        const kro::import::NumberStyle decided =
            kro::import::decideNumberStyle(title, std::span<const std::string_view>(firstRows), layout.passedOver);
        link->m_fieldFormat = decided.format;
        link->m_columns = decided.columns;
        link->m_dayMonth = kro::import::dayMonthOrders(firstRows, link->m_fieldFormat.style);
        link->m_styleDecided = true;
        link->m_titleRow.reset();
        layout.parser.setFieldFormat(link->m_fieldFormat);
        layout.parser.setColumnExtents(link->m_columns);
        link->m_tableBegun = false;
    }
    if (text.titleRow && link->m_styleDecided) {
        readLiveTitleRow(plot, layout, *text.titleRow, kro::import::countFields(r, link->m_fieldFormat.style), text);
        text.titleRow.reset();
    }
    readLiveDataRow(link, plot, layout, r, later, text);
}

void PlotterCtrl::readLiveTitleRow(Plotter* plot, LiveRows& layout, const std::string& row, std::size_t dataFields,
                                   LiveText& text)
{
    layout.parser.readTitles(row.data(), row.data() + row.size(), dataFields);
    if (!layout.parser.m_xTitle.isNull()) {
        plot->xLabelWidget()->setText(toHtmlBreaks(kro::nameInMarkup(layout.parser.m_xTitle)));
        plot->xLabelWidget()->update();
        plot->refreshPixmap();
    }
    if (layout.parser.m_yTitles.size() >= 2) {
        text.columnTitles = layout.parser.m_yTitles;
        text.titlesRead = true;
    }
}

void PlotterCtrl::readLiveDataRow(LivePlotter* link, Plotter* plot, LiveRows& layout, std::string_view r,
                                  std::span<const std::string_view> later, LiveText& text)
{
    LineParser& parser = layout.parser;
    int rc = parser.parseData(r.data(), r.data() + r.size());
    // A row after rows of the table that may end it, as the loader reads a
    // file: a footer, or the names of the next table or block of columns.
    if (layout.tableBegun
        && (rc == LineParserException::NO_NUMBER || rc == LineParserException::OUT_OF_DATA || parser.heldBack()
            || parser.isFrame())) {
        // The row where the next table begins, counted as -header and -skip
        // count the link's rows (command rows aside).
        const auto note = [&](std::size_t at, bool block) {
            const std::string_view line = at == 0 ? r : later[at - 1];
            const kro::import::TableStart start = kro::import::tableStartAt(line, later.subspan(at));
            auto n = static_cast<long long>(layout.counter);
            for (std::size_t k = 0; k < at; ++k)
                n += later[k].substr(0, 4) != "cmd:" && !kro::import::isBlankLine(later[k]);
            text.notes.noteNextTable(n, block, line, start.named ? n : 0, start.named ? start.skip : n - 1);
            text.notes.next.inRows = true;
        };
        if (kro::import::isTableFooter(r)) {
            layout.ended = true;
            // The next line that is no blank, comment or line of a drawing
            // begins the next table, if any.
            for (std::size_t k = 0; k < later.size(); ++k) {
                const std::string_view l = later[k];
                if (kro::import::isBlankLine(l) || kro::import::isCommentLine(l) || kro::import::isDrawnLine(l)
                    || kro::import::dotPieces(l) == 1 || kro::import::isTableFooter(l) || l.substr(0, 4) == "cmd:")
                    continue;
                note(k + 1, false);
                break;
            }
            return;
        }
        if (!parser.isFrame()) {
            const kro::import::NextTable next = kro::import::nextTableAt(r, later, layout.firstName);
            if (next != kro::import::NextTable::None) {
                layout.ended = true;
                note(0, next == kro::import::NextTable::Block);
                return;
            }
        }
        if (parser.heldBack()) {
            parser.setHoldRowsWithoutNumber(false);
            rc = parser.parseData(r.data(), r.data() + r.size());
            parser.setHoldRowsWithoutNumber(true);
        }
    }
    if (rc == 0 && (parser.isComment() || parser.isFrame()))
        return;
    // (The rows begin with the first that holds a number in any column, as
    // the loader's do.)
    if (!layout.tableBegun && (parser.numberRead() || kro::import::beginsRows(r))) {
        layout.tableBegun = true;
        layout.firstName = kro::import::firstWord(r);
        parser.setHoldRowsWithoutNumber(true);
    }
    // A y field the row does not reach is out of data; one that is empty or
    // holds a missing value only leaves its point out.
    bool yAbsent = false;
    for (std::size_t k = 0; rc == 0 && k < layout.yCount; ++k)
        yAbsent = yAbsent || parser.m_fieldCount <= link->m_source.m_yColumns[k].column;
    if (rc == LineParserException::OUT_OF_DATA || (rc == 0 && yAbsent)) {
        // A row without its fields: the whole text is abandoned.
        if (!link->m_parseErrorShown) {
            link->m_parseErrorShown = true;
            const QString message = rc == 0 ? QStringLiteral("Parsing Error: Out of data while reading y column.")
                                            : QString::fromLatin1(parser.errorMessage());
            // The parser's message begins with "Parsing Error: " itself.
            Q_EMIT transcript(tr("%1\nPlease check your input parameters.").arg(message));
        }
        text.abandoned = true;
        text.batch.clear();
        return;
    }
    if (parser.m_lineDateError) {
        // A date or time the format cannot read gives no point.
        if (!link->m_dateErrorShown) {
            link->m_dateErrorShown = true;
            const QString format = kro::import::textFromBytes(parser.m_firstErrorFormat);
            const QString advice = kro::import::unreadFormatText(format, !parser.formatWithoutField().empty());
            Q_EMIT transcript(tr("Warning: Date/time parser unable to convert value. Link: %1\n         "
                                 "Format specifier : %2\n         Input value      : %3\n         Rows "
                                 "whose date or time cannot be read are not plotted.")
                                  .arg(link->m_label, format, kro::import::textFromBytes(parser.m_firstErrorText)) +
                              (advice.isEmpty() ? QString() : QStringLiteral("\n         ") + advice));
        }
        return;
    }
    // Rows with NaN or infinite values, rows without numbers and rows
    // lacking their x or key field are dropped.
    if (rc != 0 || !parser.lineComplete())
        return;

    const std::vector<int>* keyIds = nullptr;
    if (layout.keyed) {
        std::vector<int> added;
        keyIds = &link->keyCurveIds(parser.m_key, layout.yCount, &added);
        const QString key = QString::fromLatin1(parser.m_key.data(), qsizetype(parser.m_key.size()));
        for (std::size_t n = 0; n < added.size(); ++n) {
            const std::size_t column = keyIds->size() - added.size() + n + 1;
            plot->setCurveTitle(added[n], layout.yCount == 1 && column == 1
                                              ? key
                                              : QStringLiteral("%1(%2)").arg(key).arg(column));
        }
    }
    bool took = false;
    for (std::size_t k = 0; k < layout.yCount; ++k) {
        if (!parser.yRead(k))
            continue;
        took = true;
        const int id = keyIds ? (*keyIds)[k] : int(k);
        std::vector<double>& points = text.batch.curve(id);
        double x = parser.m_x;
        if (layout.numbered) {
            const double c = double(points.size() / 2);
            const CurveData* existing = plot->curve(id);
            if (!link->m_source.m_append || !existing || existing->values.size() < 2)
                x = c;
            else
                x = existing->values[existing->values.size() - 2] + 1 + c;
        }
        points.push_back(x);
        points.push_back(parser.m_y[k]);
    }
    if (took)
        text.batch.countRow();
}

void PlotterCtrl::alignLiveMargins()
{
    const PlotterQuad* page = currentQuad();
    if (!page)
        return;
    std::vector<std::pair<Plotter*, LivePlotter*>> live;
    int margin = 0;
    for (Plotter* plot : page->m_plotters) {
        if (LivePlotter* link = livePlotterOf(plot)) {
            live.emplace_back(plot, link);
            margin = std::max({margin, plot->marginLeft(), link->m_leftMargin});
        }
    }
    for (auto& [plot, link] : live) {
        link->m_leftMargin = std::max(link->m_leftMargin, margin);
        if (plot->marginLeft() < margin)
            plot->setLeftMarginOverride(margin);
    }
}

void PlotterCtrl::releaseLivePlotter(Plotter* plot)
{
    for (auto it = m_livePlotters.begin(); it != m_livePlotters.end(); ++it) {
        if (it->second->m_plotter != plot)
            continue;
        LivePlotter* link = it->second;
        if (link->readerRunning())
            link->sendClosingNotice();
        m_livePlotters.erase(it);
        delete link;
        return;
    }
}

void PlotterCtrl::releaseAllLinks()
{
    // Every reader is told to stop first, so they all end together; the
    // hosts of those that were still reading hear that the program closed.
    std::vector<LivePlotter*> reading;
    for (auto& [key, link] : m_livePlotters) {
        if (link->readerRunning())
            reading.push_back(link);
        link->stopReader();
    }
    for (auto& [key, link] : m_livePlotters)
        if (link->m_reader)
            link->m_reader->wait();
    for (LivePlotter* link : reading)
        link->sendClosingNotice();
    for (auto& [key, link] : m_livePlotters)
        delete link;
    m_livePlotters.clear();
}

void PlotterCtrl::startLinkedSession(const QString& text, int readFd, int replyFd, int stopFd)
{
    ArgumentList args;
    if (splitPlotText(text, args))
        startLinkedSession(args, readFd, replyFd, stopFd);
}

void PlotterCtrl::startLinkedSession(const ArgumentList& args, int readFd, int replyFd, int stopFd)
{
    PlotOptionParser plotParser(args);
    plotParser.parse();
    reportUnknownOptions(plotParser);
    // An option with a value it cannot take keeps its stored value, said.
    for (const QString& warning : plotParser.warnings())
        Q_EMIT transcript(warning);
    const PlotOptions options = plotParser.options();
    FileOptionParser fileParser(args);
    if (!fileParser.parse() || fileParser.fileObjects().empty()) {
        if (!options.build)
            Q_EMIT transcript(fileParser.errorText());
        return;
    }
    const QString label = linkedSessionLabel(stopFd);
    on_linkStatusChanged(label, fileParser.fileObjects().front(), options.slide, false);
    LivePlotter* link = findLivePlotter(liveKey(label));
    if (!link)
        return;
    if (!link->m_plotter)
        bindLivePlot(link);
    Plotter* plot = link->m_plotter;
    if (!plot)
        return;
    link->m_replyFd = replyFd;
    if (replyFd == 1)
        kro::setStandardOutputForHost(true);
    link->m_options = options;
    // The options go to the link's plot, also when a restart arrives while
    // another tab is shown.
    applyPlotOptions(plot, options);
    plot->applyAxisOptions(options);
    if (!link->m_reader) {
        kro::platform::ignoreBrokenPipe();
        link->m_reader = std::make_unique<StdinNotify>(readFd, stopFd, this, label);
        link->m_reader->start(QThread::LowPriority);
    }
}

void PlotterCtrl::stdinEvent(QEvent* event)
{
    const bool closed = int(event->type()) == STDINSTRING::STDINCLOSED;
    try {
        if (!closed) {
            auto* batch = static_cast<StdinStr*>(event);
            LivePlotter* link = findLivePlotter(liveKey(batch->label()));
            // A batch of a reader that is gone (its tab was closed) is dropped.
            if (!link || !link->m_reader || link->m_reader->serial() != batch->reader())
                return;
            StdinNotify* reader = link->m_reader.get();
            QPointer<LivePlotter> alive(link);
            try {
                processLiveText(link, batch->text().constData(), std::size_t(batch->text().size()));
            } catch (const std::exception& e) {
                Q_EMIT transcript(tr("Error: %1").arg(QString::fromLocal8Bit(e.what())));
            }
            // The link may have been released while its text ran (a tab closed
            // from a command row); its reader went with it.
            if (alive && link->m_reader.get() == reader)
                reader->setReady();
            return;
        }
        auto* end = static_cast<StdinClosed*>(event);
        LivePlotter* link = findLivePlotter(liveKey(end->label()));
        // The end of a reader that is gone with its tab means nothing more.
        if (!link || !link->m_reader || link->m_reader->serial() != end->reader())
            return;
        if (!end->error().isEmpty())
            Q_EMIT transcript(tr("Error: Reading the pipe of \"%1\" failed: %2").arg(end->label(), end->error()));
        // Lines still waiting for a quote to close are rows as written.
        if (link->m_carry.holding())
            processLiveText(link, nullptr, 0, true);
        if (Plotter* plot = link->m_plotter) {
            plot->showMessage(tr("Notice: Pipe closed."), 5);
            plot->plot();
        }
        link->m_rescaleTimer->stop();
    } catch (const std::exception& e) {
        Q_EMIT transcript(
            QCoreApplication::translate("PlotterCtrl",
                                        "Critical Error: You have discovered a bug in plotterctrl %1 event.\nActual "
                                        "error: %2\nPlease report this error message to: ")
                .arg(closed ? QStringLiteral("STDINSTRING::STDINCLOSED") : QStringLiteral("STDINSTRING::STDINSTR"),
                     QString::fromLocal8Bit(e.what())) +
            QLatin1String(kro::kSupportAddress));
    }
}
