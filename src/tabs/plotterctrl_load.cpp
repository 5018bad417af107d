// PlotterCtrl: the plot command, the loader's events and the plot options.
#include "tabs/plotterctrl.h"

#include "core/filenames.h"
#include "core/fileutils.h"
#include "core/handover.h"
#include "core/markupbounds.h"
#include "core/idarray.h"
#include "core/settings.h"
#include "core/stringutils.h"
#include "core/typednames.h"
#include "import/fileoptionparser.h"
#include "importsetup/filesetup.h"
#include "import/linereader.h"
#include "import/datetimereader.h"
#include "import/parsingthread.h"
#include "import/plotoptionparser.h"
#include "import/stdinnotify.h"
#include "platform/ftpclient.h"
#include "plot/actionlabel.h"
#include "plot/plotdiag.h"
#include "plot/plotter.h"
#include "plot/rotlabel.h"
#include "tabs/plotterquad.h"
#include "tabs/progressbar.h"
#include "tabs/remotefetch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <set>

namespace {

// A label template larger than this is no label.
constexpr qint64 kMaxLabelTemplateBytes = 1 << 20;

// Fields of a waterfall line: runs of tab, blank, comma and semicolon
// separate them; the line's terminator is no field, while separators ending
// a line without one count as one more field.
int countFields(const char* p, const char* end)
{
    auto isSep = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; };
    if (end > p && end[-1] == '\n') {
        --end;
        if (end > p && end[-1] == '\r')
            --end;
        // The terminator is not a field even after trailing separators.
        while (end > p && isSep(end[-1]))
            --end;
    }
    int n = 0;
    while (p < end) {
        while (p < end && isSep(*p))
            ++p;
        ++n;
        while (p < end && !isSep(*p))
            ++p;
    }
    return n;
}

// The script named by "kro -script name ...": the text after the second
// run of blanks ("" when there is none).
QString scriptOfCommand(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    const QRegularExpressionMatch first = blanks.match(text);
    const QRegularExpressionMatch second =
        first.hasMatch() ? blanks.match(text, first.capturedStart() + 1) : QRegularExpressionMatch();
    return second.hasMatch() ? text.mid(second.capturedEnd()).trimmed() : QString();
}

// One error for each file when none of them exists; none otherwise.
QStringList errorsWhenNoFileExists(const std::vector<FileObject>& files)
{
    QStringList errors;
    if (files.empty() ||
        std::any_of(files.begin(), files.end(), [](const FileObject& f) { return kro::pathExists(f.m_file); }))
        return errors;
    for (const FileObject& f : files)
        errors << (f.m_file.isEmpty() ? PlotterCtrl::tr("Error: Input file missing. Check your input parameters.")
                                      : PlotterCtrl::tr("Error: The file %1 does not exist.").arg(f.m_file));
    return errors;
}

// One error for each file when every file is a device (or a socket); none
// otherwise. The text is the loader's for such a file.
QStringList errorsWhenAllAreDevices(const std::vector<FileObject>& files)
{
    QStringList errors;
    for (const FileObject& f : files) {
        struct stat st {};
        const QString why = kro::statPath(f.m_file, st) ? kro::notDataReason(st) : QString();
        if (why.isEmpty())
            return {};
        errors << kro::import::openErrorText(f.m_file, why);
    }
    return errors;
}

// The automatic title of a load: the files' shown name (without folders
// with shortNames) when they share one, else "Multiple Files"; null when
// no file has a name.
QString titleOfFiles(const std::vector<FileObject>& files, bool shortNames)
{
    auto shown = [&](const QString& name) {
        // File names go into the title's markup: shown as written.
        return kro::nameInMarkup(shortNames ? QString::fromStdString(SCUtilities::fileName(name.toStdString())) : name);
    };
    QString title;
    if (!files.empty()) {
        title = shown(files.front().shownName());
        for (std::size_t k = 1; k < files.size(); ++k) {
            const QString n = shown(files[k].shownName());
            if (n.isEmpty())
                continue;
            if (title.isNull()) {
                title = n;
            } else if (title != n) {
                title = PlotterCtrl::tr("Multiple Files");
                break;
            }
        }
    }
    return title;
}

} // namespace

bool PlotterCtrl::splitPlotText(const QString& text, ArgumentList& args)
{
    try {
        args = splitArguments(text);
        return true;
    } catch (const std::exception&) {
        Q_EMIT transcript(tr("Command processing error: One or more invalid characters was found in the command "
                             "argument.\nNote that copying text from outside KRO can sometimes lead to wide-character "
                             "representations which are not\ncurrently supported. The argument string resolved "
                             "to:\n%1")
                              .arg(QString::fromLatin1(text.toLatin1())));
        return false;
    }
}

void PlotterCtrl::reportUnknownOptions(const PlotOptionParser& parser)
{
    // A word no option reads is named, and the command goes on without it.
    for (const QString& word : parser.unknownOptions())
        Q_EMIT transcript(tr("%1 is no option of the plot command; it was left out.").arg(word));
}

void PlotterCtrl::on_kroplot(const QString& text)
{
    ArgumentList args;
    if (splitPlotText(text, args))
        runPlotCommand(args, text);
}

void PlotterCtrl::on_kroplotWords(const QStringList& words)
{
    ArgumentList args;
    try {
        args = wholeArguments(words);
    } catch (const std::exception& e) {
        Q_EMIT transcript(tr("Error: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    runPlotCommand(args, QString());
}

void PlotterCtrl::runPlotCommand(const ArgumentList& args, const QString& text)
{
    PlotOptionParser plotParser(args);
    plotParser.parse();
    PlotOptions options = plotParser.options();

    if (options.linked || options.piped) {
        // Rows come from standard input, replies go to standard output.
        startLinkedSession(args, 0, 1, 0);
        return;
    }
    reportUnknownOptions(plotParser);
    if (options.script) {
        // Words that came whole go on whole; a text goes on as written.
        const QString noName = tr("Command processing error: -script must be followed by the name of a script.");
        if (args.wordsAreWhole()) {
            const QStringList call = args.words().mid(2);
            if (call.isEmpty())
                Q_EMIT transcript(noName);
            else
                Q_EMIT kroscriptWords(call);
        } else {
            const QString script = scriptOfCommand(text);
            if (script.isEmpty())
                Q_EMIT transcript(noName);
            else
                Q_EMIT kroscript(script);
        }
        return;
    }
    if (options.build)
        Q_EMIT transcript(getVersion() + QLatin1Char('\n') + getBuildDate());
    if (!plotParser.warnings().isEmpty()) {
        for (const QString& w : plotParser.warnings())
            Q_EMIT transcript(w);
        return;
    }
    Plotter* plot = currentPlotter();
    if (!plot)
        return;
    // Clearing, the options and the title draw once, at the end.
    const Plotter::DrawBatch batch(plot);

    // Everything is checked before the plot changes: a refused command
    // leaves the plot as it was.
    FileOptionParser fileParser(args);
    if (!fileParser.parse()) {
        if (!options.build)
            Q_EMIT transcript(fileParser.errorText());
        return;
    }
    std::vector<FileObject> files = fileParser.fileObjects();
    // Titles and legends name a file as seen from the working folder (a
    // whole path would run off the plot); a name written at start-up stays
    // as it was written.
    for (FileObject& f : files)
        if (f.m_name.isEmpty() && kro::pathExists(f.m_file))
            if (const QString shown = kro::nameInFolder(f.m_file, QDir::currentPath()); shown != f.m_file)
                f.m_name = shown;
    // A command none of whose files exists would only empty the plot: refuse
    // it (a mistyped name must not cost the curves plotted so far). When some
    // files exist the load runs and names the missing one on the plot.
    if (const QStringList missing = errorsWhenNoFileExists(files); !missing.isEmpty()) {
        for (const QString& error : missing)
            Q_EMIT transcript(error);
        return;
    }
    // Nor does a command whose files are all devices: /dev/urandom would be
    // read for ever. Among other files the loader names and skips one.
    if (const QStringList devices = errorsWhenAllAreDevices(files); !devices.isEmpty()) {
        for (const QString& error : devices)
            Q_EMIT transcript(error);
        return;
    }
    if (options.threeD && !files.empty() && !waterfallColumns(files.front()))
        return;
    const bool blueScale = options.threeD && options.blueScale;

    int firstCurve = 0;
    if (!options.append) {
        // Undo brings the plot back as it was, also when the load brings
        // nothing. A load that still runs into the plot cleared it: the copy
        // taken before that load stays.
        const bool replacing = std::any_of(m_loaders.begin(), m_loaders.end(), [plot](const auto& l) {
            return l.second.plot == plot && l.second.replaces;
        });
        if (!replacing)
            plot->cacheBeforeReplacing();
        const bool undoable = plot->autoCacheFilled();
        clearPlot(plot);
        plot->setAutoCacheFilled(undoable);
        Q_EMIT plotterCleared(plot);
    } else {
        firstCurve = plot->nextFreeCurveId();
    }
    dumpFileObjects(files);
    applyPlotOptions(plot, options);
    plot->applyAxisOptions(options);
    if (options.threeD)
        plot->setThreeD(blueScale);

    // The automatic title: the data file's name, or "Multiple Files".
    if (options.title == getTitle() && !options.append) {
        const QString title = titleOfFiles(files, options.useshorttitles);
        plot->title(title.isNull() ? getTitle() : title, SET, true, !title.isNull());
    }
    if (!files.empty() && std::all_of(files.begin(), files.end(), [](const FileObject& f) { return f.hasDateOrTime(); }))
        plot->setDateTimeAxis(true);

    auto* loader = new ParsingThread(m_progressBar, this);
    loader->setFileObjects(files);
    loader->setPlotOptions(options);
    loader->setFirstCurveIndex(firstCurve);
    // Loads into one plot share their claims on curve indices: an append
    // started while earlier loads into the plot still run takes neither the
    // plot's curves nor theirs. A command that cleared the plot starts afresh.
    std::shared_ptr<CurveIndexClaims> claims;
    if (options.append) {
        std::vector<int> occupied;
        for (const auto& [id, c] : plot->curves())
            occupied.push_back(id);
        loader->setOccupiedIndices(std::move(occupied));
        for (const auto& [running, target] : m_loaders)
            if (target.plot == plot && running->indexClaims())
                claims = running->indexClaims();
    }
    loader->setIndexClaims(claims ? claims : std::make_shared<CurveIndexClaims>());
    loader->setVerbose(kro::isVerbose());
    loader->setMerge(options.merge);
    loader->setXOffsetFlag(options.xoffset);
    loader->setYOffsetFlag(options.yoffset);
    if (m_scriptLineRuns)
        loader->setWriterWait(m_scriptWriterWait);
    m_loaders[loader].plot = plot;
    m_loaders[loader].replaces = !options.append;
    m_busy = true;
    if (m_progressBar) {
        m_progressBar->arm();
        m_progressBar->show();
    }
    loader->start();
}

bool PlotterCtrl::waterfallColumns(FileObject& source)
{
    kro::import::LineReader reader(std::size_t(1) << 16);
    if (!reader.open(source.m_file)) {
        Q_EMIT transcript(tr("Warning: Input file \"%1\" cannot be read.").arg(source.m_file));
        return false;
    }
    const char* b = nullptr;
    const char* e = nullptr;
    for (int i = 0; i < source.m_skip; ++i) {
        if (!reader.next(b, e)) {
            Q_EMIT transcript(tr("Warning: Skip parameter (%1) too large. Not enough points to continue.")
                                  .arg(source.m_skip));
            return false;
        }
    }
    if (!reader.next(b, e)) {
        Q_EMIT transcript(tr("Warning: File \"%1\" does not contain plottable data.").arg(source.m_file));
        return false;
    }
    const int fields = countFields(b, e);
    int c = source.m_xColumn != -1 ? 1 : 0;
    for (std::size_t k = 0; c < fields; ++c, ++k) {
        if (source.m_yColumns.size() < k + 1)
            source.m_yColumns.push_back(YColumn{});
        source.m_yColumns[k].column = c;
    }
    return true;
}

void PlotterCtrl::dumpFileObjects(const std::vector<FileObject>& files)
{
    const QString dashes = QStringLiteral("--------------------------------------\n");
    auto g = [](double v) { return QString::number(v, 'g', 6); };
    QString text = QStringLiteral("FileObjects:\n") + dashes;
    int n = 0;
    for (const FileObject& f : files) {
        ++n;
        text += QStringLiteral("FileObject #%1\n").arg(n);
        text += QStringLiteral("--------------\n");
        text += QStringLiteral("File: %1\n").arg(QString::fromLatin1(f.m_file.toLatin1()));
        text += QStringLiteral("Expression ID: C%1\n").arg(n);
        text += QStringLiteral("D-Column   : %1\n").arg(f.m_dateColumn + 1);
        text += QStringLiteral("DT-Column  : %1\n").arg(f.m_datetimeColumn + 1);
        text += QStringLiteral("T-Column   : %1\n").arg(f.m_timeColumn + 1);
        text += QStringLiteral("X-Column   : %1\n").arg(f.m_xColumn + 1);
        text += QStringLiteral("Y-Column(s): ");
        for (const YColumn& y : f.m_yColumns)
            text += QStringLiteral("%1 ").arg(y.column + 1);
        text += QLatin1Char('\n');
        text += QStringLiteral("Z-Column   : %1\n").arg(f.m_zColumn + 1);
        text += QStringLiteral("Date     format: %1\n").arg(f.m_dateFormat);
        text += QStringLiteral("Datetime format: %1\n").arg(f.m_datetimeFormat);
        text += QStringLiteral("Time     format: %1\n").arg(f.m_timeFormat);
        static const char* const filters[] = {"X Min-Filter: %1\n", "X Max-Filter: %1\n", "Y Min-Filter: %1\n",
                                              "Y Max-Filter: %1\n", "Z Min-Filter: %1\n", "Z Max-Filter: %1\n"};
        for (int i = 0; i < 6; ++i)
            if (f.m_limitSet[std::size_t(i)])
                text += QString::fromLatin1(filters[i]).arg(g(f.m_limits[std::size_t(i)]));
        if (f.m_keyColumn >= 0)
            text += QStringLiteral("Key: %1\n").arg(f.m_keyColumn + 1);
        if (!f.m_regex.isNull())
            text += QStringLiteral("Regex: %1\n").arg(f.m_regex);
        text += QStringLiteral("X Add: %1\n").arg(g(f.m_xScale.add));
        text += QStringLiteral("X Sub: %1\n").arg(g(f.m_xScale.sub));
        text += QStringLiteral("X Mul: %1\n").arg(g(f.m_xScale.mul));
        text += QStringLiteral("X Div: %1\n").arg(g(f.m_xScale.div));
        const std::pair<const char*, double YColumn::*> scales[] = {
            {"Y Add:", &YColumn::add}, {"\nY Sub:", &YColumn::sub}, {"\nY Mul:", &YColumn::mul}, {"\nY Div:", &YColumn::div}};
        for (const auto& [label, field] : scales) {
            text += QLatin1String(label);
            for (const YColumn& y : f.m_yColumns)
                text += QStringLiteral(" %1").arg(g(y.*field));
        }
        text += QLatin1Char('\n');
    }
    text += dashes;
    Q_EMIT verbose(ZEVOVE::INFO, text);
}

QString PlotterCtrl::resolveLabelTemplate(const QString& text) const
{
    if (text.isEmpty())
        return text;
    const QFileInfo info(QDir(getLabelTemplatePath()).filePath(text));
    if (!info.isFile() || info.size() > kMaxLabelTemplateBytes)
        return text;
    // (A FIFO put at the name would make a plain opening wait.)
    QFile file;
    if (kro::openRegularFile(file, info.filePath()) != kro::RegularFileOpen::Opened)
        return text;
    const QString content = QString::fromLatin1(file.readAll());
    QString joined;
    for (QString line : content.split(QLatin1Char('\n'))) {
        std::string bytes = line.toStdString();
        joined += QString::fromStdString(SCUtilities::trimWhitespace(bytes));
    }
    return joined;
}

void PlotterCtrl::applyPlotOptions(PlotOptions options)
{
    if (Plotter* plot = currentPlotter())
        applyPlotOptions(plot, std::move(options));
}

void PlotterCtrl::applyPlotOptions(Plotter* plot, PlotOptions o)
{
    const Plotter::DrawBatch batch(plot);
    plot->applyViewOptions(o);

    o.title = resolveLabelTemplate(o.title);
    o.xlbl = resolveLabelTemplate(o.xlbl);
    if (!o.append || o.title != getTitle())
        plot->title(o.title, SET);
    if (!o.append || o.xlbl != getXlbl())
        plot->xLabel(o.xlbl, SET);
    if (!o.append || o.ylbl != getYlbl())
        plot->yLabel(o.ylbl, SET, true, false);
}

Plotter* PlotterCtrl::loaderTarget(ParsingThread* loader) const
{
    const auto it = m_loaders.find(loader);
    return it == m_loaders.end() ? nullptr : it->second.plot.data();
}

void PlotterCtrl::applyCurveStyles(Plotter* plot, const PlotOptions& o, const std::vector<int>& ids)
{
    for (int id : ids) {
        if (o.pnts)
            plot->setLinesOrPoints(id, true, OPTSTATES::ON);
        if (o.noline)
            plot->setLinesOrPoints(id, false, OPTSTATES::OFF);
    }
}

void PlotterCtrl::customEvent(QEvent* event)
{
    // Posted by a reader or loader thread.
    kro::takeOver();
    const int type = int(event->type());
    if (type == STDINSTRING::STDINSTR || type == STDINSTRING::STDINCLOSED) {
        stdinEvent(event);
        return;
    }
    auto* update = dynamic_cast<ParsingThreadUpdate*>(event);
    if (!update)
        return;
    const auto it = m_loaders.find(update->thread());
    if (it == m_loaders.end())
        return;
    ParsingThread* loader = update->thread();
    // A dropped load only needs to end.
    if (it->second.abandoned) {
        if (int(event->type()) == ParsingThreadUpdate::FINISHED)
            endLoad(loader);
        return;
    }
    switch (int(event->type())) {
    case ParsingThreadUpdate::OUT_OF_MEMORY:
        // The loader says which file and what of it was kept, where it knows.
        Q_EMIT transcript(update->text1().isEmpty() ? tr("Warning: Not enough program memory to load all data.")
                                                    : update->text1());
        break;
    case ParsingThreadUpdate::DATE_WARNING: {
        const QString advice = kro::import::unreadFormatText(update->text2(), update->value() == 1);
        Q_EMIT transcript(tr("Warning: Date/time parser unable to convert value. File: %1\n         Format specifier : "
                             "%2\n         Input value      : %3")
                              .arg(update->text1(), update->text2(), update->text3()) +
                          (advice.isEmpty() ? QString() : QStringLiteral("\n         ") + advice));
        break;
    }
    case ParsingThreadUpdate::DATE_TOTAL:
        Q_EMIT transcript(tr("Total date/time parser warnings: %1").arg(update->value()));
        break;
    case ParsingThreadUpdate::MESSAGE:
        Q_EMIT verbose(ZEVOVE::INFO, update->text1());
        break;
    case ParsingThreadUpdate::LINE_ERROR:
        Q_EMIT transcript(update->text1());
        break;
    case ParsingThreadUpdate::CURVE_TITLE:
        if (loaderTarget(loader)) {
            QString title = update->text1().isNull() ? QStringLiteral("") : update->text1();
            if (loader->plotOptions().useshorttitles)
                title = QString::fromStdString(SCUtilities::fileName(title.toStdString()));
            // Kept until the curves are stored: only then is it known which
            // ids they take.
            it->second.titles.emplace_back(update->value(), title);
            it->second.titlesRedraw = it->second.titlesRedraw || !loader->plotOptions().merge;
        }
        break;
    case ParsingThreadUpdate::FINISHED:
        loadFinished(loader);
        break;
    default:
        break;
    }
}

std::map<int, int> PlotterCtrl::idsAtStore(const Plotter* plot, const CurveMap& loaded, CurveIndexClaims* claims)
{
    std::unique_lock<std::mutex> lock;
    if (claims)
        lock = std::unique_lock<std::mutex>(claims->mutex);
    std::map<int, int> ids;
    std::set<int> given;
    std::vector<int> moved;
    for (const auto& [id, curve] : loaded) {
        if (plot->curves().count(id)) {
            moved.push_back(id);
        } else {
            ids[id] = id;
            given.insert(id);
        }
    }
    int next = 0;
    for (const int id : moved) {
        while (plot->curves().count(next) || given.count(next) || loaded.count(next) ||
               (claims && claims->claimed.count(next)))
            ++next;
        ids[id] = next;
        given.insert(next);
        if (claims)
            claims->claimed.insert(next);
    }
    return ids;
}

void PlotterCtrl::loadFinished(ParsingThread* loader)
{
    loader->wait();
    Plotter* plot = loaderTarget(loader);
    if (!plot) {
        Q_EMIT transcript(tr("Warning: The plot that asked for the data was closed before the data arrived; the "
                             "data was discarded."));
        endLoad(loader);
        return;
    }
    // The curves, labels, markers and the new view draw once (a requested
    // picture draws the plot as it is when it is taken).
    const Plotter::DrawBatch batch(plot);
    const PlotOptions& o = loader->plotOptions();
    // The curves take their ids now: a curve that reached the plot while the
    // load ran (a live link's, another command's) keeps its id, and a loaded
    // curve whose id it holds moves to a free one.
    const std::map<int, int> ids = idsAtStore(plot, loader->curves(), loader->indexClaims().get());
    std::set<int> heldBefore;
    for (const auto& [id, curve] : plot->curves())
        heldBefore.insert(id);
    std::vector<int> loadedIds;
    for (auto& [id, curve] : loader->curves()) {
        loadedIds.push_back(ids.at(id));
        plot->setCurveData(ids.at(id), std::move(curve), false);
    }
    loader->curves().clear();
    auto storedId = [&](int id) {
        const auto found = ids.find(id);
        return found == ids.end() ? id : found->second;
    };
    LoadTarget& target = m_loaders[loader];
    // Many titles arrive at once: the legend is laid out once for them.
    for (const auto& [id, title] : target.titles)
        plot->addCurveTitleToBatch(storedId(id), title, target.titlesRedraw);
    plot->finishTitleBatch(false);
    // A command that emptied the plot and loaded nothing has nothing to
    // sort, difference, smooth or compute, and their undo copies would
    // replace the one of the plot before the command.
    const bool failed = target.replaces && loadedIds.empty();
    if (loadedIds.empty()) {
        // Said on an empty plot as on a full one, with why where the files'
        // lines tell.
        QStringList said;
        if (failed && plot->autoCacheFilled() && plot->autoCacheHoldsCurves())
            said << tr("Error: No data was loaded, and the plot was emptied. Undo (the Undo button or the command "
                       "\"undo\") brings back its curves, titles and view.");
        else
            said << tr("Error: No data was loaded.");
        Q_EMIT transcript((said + loader->noRowReasons()).join(QLatin1Char('\n')));
    }
    if ((o.merge || o.sort) && !failed)
        plot->sort(ALL_CURVES, false);
    if (o.firstDiff && !failed)
        plot->ndiff(1, IdArray::all());
    std::vector<int> meanIds;
    for (const auto& [id, mean] : loader->meanMap())
        if (mean)
            meanIds.push_back(storedId(id));
    if (!meanIds.empty())
        plot->removeMean(IdArray::fromIds(meanIds));
    for (PointAnnotation a : loader->annotations()) {
        a.curveId = storedId(a.curveId);
        plot->addAnnotation(a);
    }
    if (loader->xOffset() != 0) {
        plot->setXOffset(loader->xOffset());
        plot->xLabel(tr("Offset from %1").arg(loader->xOffset(), 0, 'f', 0), SET);
        plot->refreshPixmap();
    }
    plot->setXTickGranularity(o.granv);
    plot->setYTickGranularity(o.granh);
    if (o.smooth > 2 && !failed)
        plot->smoothData(o.smooth, IdArray::all(), !o.nooverlay);
    for (double v : o.hmarkers)
        plot->addHMarker(&v, false);
    for (double v : o.vmarkers)
        plot->addVMarker(&v, false);
    static const char* const units[] = {"pico", "nano", "micro", "milli"};
    if (loader->yUnit() >= 0 && loader->yUnit() < 4)
        plot->yLabel(QString::fromLatin1(units[loader->yUnit()]), SET, true, false);
    if (!loader->missingFile().isEmpty())
        plot->showMessage(tr("The file %1 does not exist.").arg(loader->missingFile()), 10);
    else if (loader->missingFile().isNull())
        plot->showMessage(tr("Warning: An incomplete FileObject was created.\nInput file missing. Check your input "
                             "parameters."),
                          10);
    if (m_loaders.size() == 1 && m_progressBar) {
        m_progressBar->setValue(0);
        m_progressBar->hide();
    }
    if (!o.expressions.isEmpty() && !failed) {
        std::vector<int> loaded;
        for (const auto& [id, c] : plot->curves())
            loaded.push_back(id);
        // Each new curve is there before the next expression, the legend
        // names and a requested output file see the curves.
        for (const QString& e : o.expressions)
            if (!e.isEmpty())
                plot->expression(e, true);
        if (o.exprOnly)
            plot->removeCurves(IdArray::fromIds(loaded));
    }
    plot->setLegendNames(o.legend);
    if (!loader->yTitles().isEmpty() && plot->legend()) {
        // The header's names go to the loaded curves, not to curves the plot
        // held before.
        auto title = loader->yTitles().begin();
        for (auto id = loadedIds.begin(); id != loadedIds.end() && title != loader->yTitles().end(); ++id, ++title)
            if (plot->curve(*id))
                plot->legend()->setItemText(*id, *title);
    }
    // Column names from the file's header, shown as written.
    if (!loader->xTitle().isNull())
        plot->xLabel(kro::nameInMarkup(loader->xTitle()), SET);
    if (!loader->yTitle().isNull())
        plot->yLabel(kro::nameInMarkup(loader->yTitle()), SET, true, false);
    if (o.threeD)
        plot->showThreeD();
    // The plot styles of the command ("-pnts", "-noline", or the settings of
    // those names) go to the curves it made: the loaded ones, their smoothed
    // overlays and the results of its expressions, never to curves the plot
    // held before.
    std::vector<int> made;
    for (const auto& [id, curve] : plot->curves())
        if (!heldBefore.count(id))
            made.push_back(id);
    applyCurveStyles(plot, o, made);
    plot->window()->activateWindow();
    plot->rescale();
    if (o.jpg)
        Q_EMIT screenShotReq(o.imgpath, o.imgborder);
    if (!o.outputFile.isNull()) {
        QStringList read;
        for (const FileObject& f : loader->fileObjects())
            read << f.m_file;
        plot->saveData(o.outputFile, read);
    }
    plot->cache(1);
    Q_EMIT plotterShown(plot);
    endLoad(loader);
}

void PlotterCtrl::endLoad(ParsingThread* loader)
{
    loader->wait();
    // Fetched copies this load read are not needed any more.
    std::erase_if(m_loadFolders, [loader](const std::unique_ptr<QTemporaryDir>& folder) {
        const QString inside = folder->path() + QLatin1Char('/');
        return std::any_of(loader->fileObjects().begin(), loader->fileObjects().end(),
                           [&](const FileObject& f) { return f.m_file.startsWith(inside); });
    });
    m_loaders.erase(loader);
    delete loader;
    m_busy = !m_loaders.empty();
    if (!m_busy && m_progressBar) {
        m_progressBar->setValue(0);
        m_progressBar->hide();
    }
}

// ---------------------------------------------------------------------------
// The import setup window

void PlotterCtrl::on_dropfiles(const QStringList& files)
{
    QStringList local, remote;
    for (const QString& f : files) {
        if (kro::isFtpAddress(f))
            remote << f;
        else if (kro::isUnsupportedAddress(f))
            Q_EMIT transcript(tr("The protocol `%1' is not supported: %2 was not opened.").arg(QUrl(f).scheme(), f));
        else
            local << f;
    }
    if (remote.isEmpty()) {
        if (!local.isEmpty() || files.isEmpty())
            openFileSetup(local, nullptr);
        return;
    }
    auto* fetch = new RemoteFileFetch(remote, this, this);
    std::erase_if(m_fetches, [](const QPointer<RemoteFileFetch>& f) { return f.isNull(); });
    m_fetches.emplace_back(fetch);
    connect(fetch, &RemoteFileFetch::finished, this,
            [this, fetch, local](const QStringList& fetched, const QStringList& errors, bool cancelled) {
                for (const QString& e : errors)
                    Q_EMIT transcript(e);
                std::unique_ptr<QTemporaryDir> folder = fetch->takeFolder();
                fetch->deleteLater();
                if (cancelled) {
                    Q_EMIT transcript(tr("Fetching stopped: nothing was opened."));
                    return;
                }
                if (!fetched.isEmpty() || !local.isEmpty())
                    openFileSetup(local + fetched, std::move(folder));
            });
    fetch->start();
}

void PlotterCtrl::openFileSetup(const QStringList& files, std::unique_ptr<QTemporaryDir> folder)
{
    auto* setup = new FileSetup;
    connect(setup, &FileSetup::transcript, this, &PlotterCtrl::transcript);
    connect(setup, qOverload<FileSetup*, bool>(&FileSetup::closed), this, &PlotterCtrl::on_fileSetupClosed);
    std::erase_if(m_fileSetups, [](const QPointer<FileSetup>& s) { return s.isNull(); });
    m_fileSetups.emplace_back(setup);
    if (folder) {
        m_setupFolders[setup] = std::move(folder);
        // However the window goes, copies nobody loads go with it.
        connect(setup, &QObject::destroyed, this, [this, setup] { m_setupFolders.erase(setup); });
    }
    QStringList sorted = files;
    sorted.sort();
    setup->setFiles(sorted);
    setup->show();
}

void PlotterCtrl::on_fileSetupClosed(FileSetup* setup, bool accepted)
{
    if (!setup)
        return;
    auto folder = m_setupFolders.extract(setup);
    if (accepted) {
        // Fetched copies stay until the load that reads them has ended.
        if (folder)
            m_loadFolders.push_back(std::move(folder.mapped()));
        Q_EMIT command(setup->buildCommand());
    }
    // The window is inside its own signal: it goes once that has returned.
    setup->hide();
    setup->deleteLater();
}
