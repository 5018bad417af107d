#include "importsetup/combotable.h"

#include "core/exceptions.h"
#include "import/fieldsplit.h"
#include "import/previewreader.h"
#include "import/readnotes.h"
#include "import/textcodec.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

namespace {

constexpr int kNoDataHeight = 23;

const char* const kTooFewLines = "Error. Skip parameter too large. Not enough points to continue.\n";

QTableWidgetItem* textItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The data rows shown, up to `count`, with their line numbers (lineNumber:
// the number of the line before them; then of the last line read). Comment
// lines are no rows (the loader passes over them too): they are counted,
// and after kMaxCommentLines of them no further row is read.
std::vector<std::pair<long long, std::string>> readRows(kro::import::PreviewReader& reader, std::size_t count,
                                                        long long& lineNumber, long long& comments)
{
    std::vector<std::pair<long long, std::string>> rows;
    std::string line;
    for (int passed = 0; rows.size() < count && reader.next(line);) {
        ++lineNumber;
        if (kro::import::isCommentLine(line)) {
            ++comments;
            if (++passed >= ComboTable::kMaxCommentLines)
                break;
            continue;
        }
        rows.emplace_back(lineNumber, line);
    }
    return rows;
}

} // namespace

ComboTable::~ComboTable() = default;

QStringList ComboTable::roleList(int n)
{
    if (n == 1)
        return {tr("y%1").arg(1)};
    QStringList roles{QStringLiteral("-"), QStringLiteral("x")};
    for (int i = 1; i <= n; ++i)
        roles << tr("y%1").arg(i);
    roles << QStringLiteral("k") << QStringLiteral("date") << QStringLiteral("time") << QStringLiteral("datetime");
    return roles;
}

ComboTable::ComboTable(QWidget* parent)
    : QWidget(parent), m_roleRow(new QTableWidget(1, 0, this)), m_preview(new QTableWidget(kPreviewRows, 0, this)),
      m_notes(std::make_unique<kro::import::ReadNotes>()), m_style(std::make_unique<kro::import::NumberStyle>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_roleRow);
    layout->addWidget(m_preview, 1);

    m_roleRow->setFixedHeight(roleRowHeight());
    m_roleRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_roleRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_roleRow->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_roleRow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_roleRow->setVerticalHeaderLabels({QString()});
    m_roleRow->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    m_preview->horizontalHeader()->hide();
    m_preview->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setContentsMargins(0, 0, 0, 0);
    connect(m_preview->horizontalScrollBar(), &QScrollBar::valueChanged, m_roleRow->horizontalScrollBar(),
            &QScrollBar::setValue);
    syncHeaderWidths();
}

int ComboTable::roleRowHeight() const
{
    // The column numbers above and one whole role box under them (and the
    // grid line below its cell).
    QComboBox probe;
    probe.addItems(roleList(2));
    return m_roleRow->horizontalHeader()->sizeHint().height() + probe.sizeHint().height() +
           (m_roleRow->showGrid() ? 1 : 0) + 2 * m_roleRow->frameWidth();
}

int ComboTable::columnCount() const { return m_preview->columnCount(); }

QComboBox* ComboTable::roleBox(int column) const
{
    if (column < 0 || column >= m_roleRow->columnCount())
        return nullptr;
    return qobject_cast<QComboBox*>(m_roleRow->cellWidget(0, column));
}

void ComboTable::ensureColumns(int n)
{
    n = std::min(n, kMaxColumns);
    if (m_preview->columnCount() < n)
        m_preview->setColumnCount(n);
}

void ComboTable::clearRow(int row)
{
    for (int c = 0; c < m_preview->columnCount(); ++c) {
        m_preview->removeCellWidget(row, c);
        delete m_preview->takeItem(row, c);
    }
}

void ComboTable::syncHeaderWidths()
{
    const int w = std::max(m_preview->verticalHeader()->sizeHint().width(), 20);
    m_preview->verticalHeader()->setFixedWidth(w);
    m_roleRow->verticalHeader()->setFixedWidth(w);
}

void ComboTable::readFile(const QString& fileName, int header, int skip)
{
    kro::import::PreviewReader reader;
    if (!reader.open(fileName)) {
        m_failed = true;
        m_problem = reader.reason();
        Q_EMIT fileReadError(fileName);
        return;
    }
    m_failed = false;
    m_problem.clear();
    m_notes->clear();
    m_textCodec = {};
    m_extents = {};
    *m_style = {};
    m_dataRows.clear();
    m_dataRowsEnd = false;
    m_namesLine = 0;
    m_unnamedFirst = false;
    m_fieldKinds.clear();
    std::string line;
    auto tooFewLines = [&] {
        std::fputs(kTooFewLines, stderr);
        m_problem = tr("The file has fewer lines than the header and skip settings pass over.");
    };
    std::optional<std::string> above; // the line above the header row
    for (int i = 1; i < header; ++i) {
        if (!reader.next(line)) {
            tooFewLines();
            return;
        }
        if (i + 1 == header)
            above = line;
    }
    std::optional<std::string> headerRow;
    int headerLine = header; // the line the names are read from
    bool drawnHeader = false;
    bool namesBelow = false;
    std::optional<std::string> ruleRow; // the header row given, where it is the rule under the names
    std::optional<std::string> title;   // the header row given, where it is a title above the names
    if (header != 0) {
        if (!reader.next(line)) {
            tooFewLines();
            return;
        }
        headerRow = line;
        // A header row that is a line of a table's drawing: the names stand
        // above or below it, as the loader finds them.
        std::optional<int> names = kro::import::namesBesideHeader(above, *headerRow, std::nullopt);
        if (!names) {
            std::optional<std::string> below;
            if (reader.next(line))
                below = line;
            names = kro::import::namesBesideHeader(above, *headerRow, below);
            if (names == 1) {
                // The names line is the first of the lines skipped.
                headerRow = std::move(below);
                namesBelow = true;
            } else if (below) {
                reader.unread(std::move(*below));
            }
        } else if (*names == 0) {
            // A title above the names and their rule: the names are below.
            std::vector<std::string> after(2);
            std::size_t n = 0;
            while (n < after.size() && reader.next(after[n]))
                ++n;
            after.resize(n);
            if (kro::import::isTitleAbove(*headerRow, std::vector<std::string_view>(after.begin(), after.end()))) {
                title = std::move(headerRow);
                headerRow = std::move(after[0]);
                namesBelow = true;
                names = 1;
                after.erase(after.begin());
            }
            while (!after.empty()) {
                reader.unread(std::move(after.back()));
                after.pop_back();
            }
        }
        if (!names) {
            headerRow.reset();
            drawnHeader = true;
        } else if (*names == -1) {
            // The rule gives the columns, as it would below the names.
            ruleRow = std::move(headerRow);
            headerRow = std::move(above);
        }
        if (names)
            headerLine = header + *names;
    }
    // The separator style is decided from the header row and the first
    // data row, as the loader decides it; until the skipped lines are read
    // the header row alone decides (what the preview shows when they are
    // too few).
    std::size_t named = 0; // names in the header row
    // The character set of names and texts, as the loader decides it (from
    // the header row alone when the skipped lines are too few).
    kro::import::TextCodec codec;
    auto showHeader = [&](std::optional<std::string_view> firstData) {
        if (!headerRow)
            return false;
        clearRow(0);
        // A table under a rule names its columns within their extents.
        std::string cutNames;
        const bool cutAtColumns = !m_extents.empty() && kro::import::cutAtExtents(*headerRow, m_extents, cutNames);
        const std::size_t fields = firstData ? kro::import::countFields(*firstData, m_format.style) : 0;
        std::vector<std::string> names = cutAtColumns ? kro::import::splitFields(cutNames, kro::import::FieldStyle::Tab)
                                                      : kro::import::headerNames(*headerRow, m_format.style, fields);
        if (firstData && !cutAtColumns)
            kro::import::alignHeaderNames(names, fields);
        named = names.size();
        m_unnamedFirst = names.size() >= 2 && names[0].empty();
        bool cut = false;
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (int(k) >= kMaxColumns) {
                cut = true;
                break;
            }
            ensureColumns(int(k) + 1);
            // A column name read from the file is shown as written.
            auto* label = new QLabel(codec.decode(names[k]));
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignCenter);
            label->setStyleSheet(QStringLiteral("color: grey"));
            m_preview->setCellWidget(0, int(k), label);
        }
        return cut;
    };
    // The first lines skipped: the names and the rule of a table drawn for
    // people may be among them.
    std::vector<std::string> passedOver;
    if (ruleRow)
        passedOver.push_back(std::move(*ruleRow));
    for (int i = namesBelow ? 1 : 0; i < skip; ++i) {
        if (!reader.next(line)) {
            m_format = kro::import::decideFieldFormat(
                headerRow ? std::optional<std::string_view>(*headerRow) : std::nullopt, {});
            if (headerRow)
                codec = kro::import::TextCodec::forRows(*headerRow, {});
            showHeader(std::nullopt);
            tooFewLines();
            return;
        }
        if (passedOver.size() < kro::import::kStyleRows && !kro::import::isCommentLine(line)
            && !kro::import::isBlankLine(line))
            passedOver.push_back(line);
    }
    const int firstDataRow = header != 0 ? 1 : 0;
    kro::import::ReadNotes notes;
    notes.drawnHeader = drawnHeader;
    if (title)
        notes.noteTitle(*title);
    long long lineNumber = qint64(header) + std::max(skip, namesBelow ? 1 : 0);
    std::vector<std::pair<long long, std::string>> rows =
        readRows(reader, std::size_t(m_preview->rowCount() - firstDataRow), lineNumber, notes.comments);
    std::optional<std::size_t> titleAt;
    {
        // The rows of the first table alone, as the loader reads them: the
        // note says where the next table or block of columns begins.
        const std::vector<std::string_view> texts = [&] {
            std::vector<std::string_view> t;
            for (const auto& [number, text] : rows)
                t.push_back(text);
            return t;
        }();
        // A title above the table's names (its first line) is shown, but
        // is no row of it.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (kro::import::isBlankLine(texts[i]))
                continue;
            if (kro::import::isTitleAbove(texts[i], std::span<const std::string_view>(texts).subspan(i + 1))) {
                titleAt = i;
                notes.noteTitle(texts[i]);
            }
            break;
        }
        const kro::import::TableEnd end = kro::import::firstTableEnd(texts);
        if (end.next < rows.size()) {
            const long long at = rows[end.next].first;
            const std::string_view text = texts[end.next];
            const kro::import::TableStart start =
                kro::import::tableStartAt(text, std::span<const std::string_view>(texts).subspan(end.next + 1));
            notes.noteNextTable(at, end.block, text, start.named ? at : 0, start.named ? start.skip : at - 1);
        }
        rows.resize(end.rows);
    }
    std::vector<std::string_view> firstRows;
    const auto takeFirstRows = [&] {
        firstRows.clear();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!kro::import::isBlankLine(rows[i].second) && i != titleAt && firstRows.size() < kro::import::kStyleRows)
                firstRows.push_back(rows[i].second);
    };
    takeFirstRows();
    const std::vector<std::string_view> skipped(passedOver.begin(), passedOver.end());
    const kro::import::NumberStyle decided = kro::import::decideNumberStyle(
        headerRow ? std::optional<std::string_view>(*headerRow) : std::nullopt, std::span<const std::string_view>(firstRows),
        skipped);
    *m_style = decided;
    // The rows as read, and more after them: what a load of the roles
    // chosen would make of the file's first rows.
    m_dataRows = rows;
    if (titleAt)
        m_dataRows.erase(m_dataRows.begin() + std::ptrdiff_t(*titleAt));
    {
        std::size_t bytes = 0;
        for (const auto& [number, text] : rows)
            bytes += text.size();
        long long number = lineNumber;
        bool more = true;
        while (m_dataRows.size() < kMaxDataRows && bytes < kMaxDataBytes && (more = reader.next(line))) {
            ++number;
            bytes += line.size();
            if (!kro::import::isCommentLine(line))
                m_dataRows.emplace_back(number, line);
        }
        m_dataRowsEnd = !more || !reader.next(line);
    }
    if (header == 0 && skip == 0)
        m_namesLine = kro::import::namesLine(rows);
    m_format = decided.format;
    m_extents = decided.columns;
    codec = kro::import::TextCodec::forRows(headerRow ? std::optional<std::string_view>(*headerRow) : std::nullopt,
                                            firstRows);
    m_textCodec = codec;
    // Texts in single quotes are split as the loader splits them: in
    // double quotes.
    if (m_format.singleQuotes) {
        if (headerRow)
            headerRow = kro::import::requoted(*headerRow);
        for (auto& [number, text] : rows)
            text = kro::import::requoted(text);
        takeFirstRows();
    }
    const std::optional<std::string_view> firstData =
        firstRows.empty() ? std::nullopt : std::optional<std::string_view>(firstRows[0]);
    notes.marks = decided.marks;
    notes.borders = decided.borders;
    notes.unsettled = decided.unsettled;
    notes.dayMonth = kro::import::dayMonthOrders(firstRows, m_format.style);
    bool cut = showHeader(firstData);
    // What a row should hold, as the loader judges it.
    const kro::import::RowWidth width = kro::import::rowWidth(named, firstRows, m_format.style);
    notes.rowFields = m_extents.empty() ? width.fields : int(m_extents.runs.size());
    notes.rowFieldsNamed = width.named;
    notes.usualFields = m_extents.empty() ? width.usual : notes.rowFields;
    int row = firstDataRow;
    std::string cutRow;
    // Rows framed by bars begin at the first row cut at its bars: the lines
    // above are none of them.
    bool begun = !m_extents.atBars && m_extents.markup != kro::import::Markup::Latex;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& text = rows[i].second;
        clearRow(row);
        // A row of a table under a rule is cut at its columns' extents, as
        // the loader reads it.
        std::uint64_t wrapped = 0;
        const bool aligned = !m_extents.empty() && kro::import::cutAtExtents(text, m_extents, cutRow, &wrapped);
        const bool frame = kro::import::isTableFrame(text, m_extents)
                        || (m_format.style == kro::import::FieldStyle::Bar && kro::import::isBarTableFrame(text))
                        || (aligned && wrapped && kro::import::onlyWrappedRest(cutRow, wrapped));
        const bool above = !begun && !aligned && !frame && !kro::import::isBlankLine(text);
        // A row of numbers that does not fit a table none of whose rows is
        // read by position: left out.
        const bool misfit = begun && !aligned && !frame && m_extents.leavesOutMisfits()
                         && kro::import::rowHoldsNumber(text) && !kro::import::isCommentLine(text);
        begun = begun || aligned;
        const std::vector<std::string> fields =
            kro::import::splitPreviewFields(aligned ? cutRow : text, aligned ? kro::import::FieldStyle::Tab : m_format.style);
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (int(k) >= kMaxColumns) {
                cut = true;
                break;
            }
            if (fields[k].empty())
                continue;
            ensureColumns(int(k) + 1);
            m_preview->setItem(row, int(k), textItem(codec.decode(fields[k])));
        }
        // A line of dots is a line of the drawing, or stands for rows a
        // print left out; a line of markup is no row.
        const std::size_t dots = kro::import::dotPieces(text);
        if (i == titleAt) {
            // (A title above the names: noted with the first rows.)
        } else if (above)
            notes.noteLineAbove(text, m_extents.markup);
        else if (misfit)
            notes.noteMisfit(text, m_extents.markup);
        else if (dots > 1)
            notes.noteLeftOutRows(text);
        else if (!frame && dots == 0 && !kro::import::isMarkupLine(text))
            noteFields(aligned ? cutRow : text, aligned ? kro::import::FieldStyle::Tab : m_format.style, notes,
                       aligned ? wrapped : 0);
        ++row;
    }
    for (int r = row; r < m_preview->rowCount(); ++r)
        clearRow(r);

    QStringList labels;
    for (int r = 0; r < m_preview->rowCount(); ++r) {
        if (header != 0 && r == 0)
            labels << QString::number(headerLine);
        else if (r - firstDataRow < int(rows.size()))
            labels << QString::number(rows[std::size_t(r - firstDataRow)].first);
        else
            labels << QString::number(lineNumber + (r - firstDataRow - int(rows.size())) + 1);
    }
    m_preview->setVerticalHeaderLabels(labels);
    syncHeaderWidths();

    rebuildRoleRow();
    fitColumns(fontMetrics().horizontalAdvance(QStringLiteral("datetime")) + 10);
    if (columnCount() == 0) {
        showNoData();
        m_problem = reader.isEmpty() ? tr("The file is empty.") : tr("No data was found in the lines shown.");
    } else if (cut) {
        m_problem = tr("Only the first %1 columns are shown.").arg(kMaxColumns);
    }
    *m_notes = std::move(notes);
}

void ComboTable::noteFields(const std::string& line, kro::import::FieldStyle style, kro::import::ReadNotes& notes,
                            std::uint64_t wrapped)
{
    kro::import::FieldFormat format = m_format;
    format.style = style;
    // Every column is looked at as numbers: what the loader would leave out
    // or read doubtfully as x, y or z. Text without any number is a key or
    // label column as likely as not, and is not noted.
    const char* p = line.data();
    const char* const end = p + line.size();
    kro::import::FieldText f;
    int column = 0;
    for (; kro::import::nextField(p, end, style, f); ++column) {
        const char* b = f.begin;
        const char* e = f.end;
        kro::import::trimBlanks(b, e);
        double value = 0.0;
        const kro::import::FieldFormat own = f.quoted ? kro::import::quotedFieldFormat(format, column) : format;
        const char* numberEnd = kro::import::readFieldNumber(b, e, own, value);
        kro::import::FieldKind kind = kro::import::numberFieldKind(b, e, numberEnd, own, f.quoted, value);
        // A cell psql's wrapped format cut: its number goes on below.
        if (column < 64 && (wrapped >> column & 1) && kro::import::holdsNumber(kind))
            kind = kro::import::FieldKind::Continued;
        const std::string_view text(b, std::size_t(e - b));
        if (kind != kro::import::FieldKind::Text)
            notes.noteField(column, kind, text, value);
        if (kind != kro::import::FieldKind::Missing && column < kMaxColumns) {
            if (m_fieldKinds.size() <= std::size_t(column))
                m_fieldKinds.resize(std::size_t(column) + 1);
            // A date or a time begins with a number too, but reads as one
            // only with its format.
            const bool number = kro::import::holdsNumber(kind)
                && !(kind == kro::import::FieldKind::Leading && kro::import::dateHintFor(text));
            ++(number ? m_fieldKinds[std::size_t(column)].first : m_fieldKinds[std::size_t(column)].second);
        }
        // The loader leaves a row with an infinite x or y out.
        if (kro::import::holdsNumber(kind) && std::isinf(value))
            notes.noteInfinite(column, text);
    }
    // A row of more fields than a row should hold, and the columns a row
    // of fewer leaves without a value.
    if (column == 0 || notes.rowFields == 0)
        return;
    const std::string_view row(line.data(), std::size_t(kro::import::trimmedEnd(line.data(), end) - line.data()));
    if (column > notes.rowFields)
        notes.noteWiderRow(row);
    else if (column < notes.usualFields && kro::import::blankSeparated(style))
        notes.noteShorterRow(row);
    for (int c = column; c < notes.rowFields; ++c)
        notes.noteUnreached(c);
}

void ComboTable::showNoData()
{
    m_noData = true;
    m_roleRow->horizontalHeader()->hide();
    m_roleRow->setFixedHeight(kNoDataHeight);
    m_roleRow->setColumnCount(1);
    m_roleRow->setItem(0, 0, textItem(tr("NO DATA DETECTED")));
    m_roleRow->resizeColumnToContents(0);
}

QString ComboTable::headerSelection(int column) const
{
    if (column < 0)
        throw kroexception("Error: Invalid column number (%d) passed to ComboTable::headerSelection().\n%s", column,
                           kro::reportRequest().c_str());
    if (column >= columnCount())
        return QString();
    const QComboBox* box = roleBox(column);
    return box ? box->currentText() : QString();
}

void ComboTable::selectQuietly(QComboBox* box, int index)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
}

void ComboTable::setColumnRole(int column, const QString& role, bool quiet)
{
    QComboBox* box = roleBox(column);
    if (!box)
        return;
    int index = box->findText(role, Qt::MatchExactly);
    if (index < 0) {
        const QSignalBlocker block(box);
        box->addItem(role);
        index = box->count() - 1;
    }
    selectQuietly(box, index);
    if (!quiet)
        on_headerSelection(0, column);
}

void ComboTable::removeRoleEntry(int column, const QString& text)
{
    QComboBox* box = roleBox(column);
    if (!box)
        return;
    const int index = box->findText(text, Qt::MatchExactly);
    if (index < 0)
        return;
    const bool selected = index == box->currentIndex();
    const QSignalBlocker block(box);
    box->removeItem(index);
    if (selected && box->count() > 0)
        box->setCurrentIndex(0);
}

std::vector<int> ComboTable::numberColumns() const
{
    std::vector<int> columns;
    for (std::size_t c = 0; c < m_fieldKinds.size() && int(c) < columnCount(); ++c)
        if (m_fieldKinds[c].first > 0 && m_fieldKinds[c].first >= m_fieldKinds[c].second)
            columns.push_back(int(c));
    return columns;
}

void ComboTable::assignDefaultRoles()
{
    const int n = columnCount();
    if (n == 0 || !roleBox(0))
        return;
    if (n == 1) {
        selectQuietly(roleBox(0), 0);
        Q_EMIT columnSelected(0, headerSelection(0));
        return;
    }
    // x and y1 from the columns of numbers: a column of names or dates read
    // as x gives no point, or every point one x.
    std::vector<int> numbers = numberColumns();
    // Row names or the points' index stand first without a name (R's and
    // pandas' prints and write.csv): the named columns are the data, as
    // pandas makes the first column its index.
    if (m_unnamedFirst && numbers.size() >= 3 && numbers[0] == 0)
        numbers.erase(numbers.begin());
    int x = 0;
    int y = 1;
    if (numbers.size() >= 2) {
        x = numbers[0];
        y = numbers[1];
    } else if (numbers.size() == 1) {
        x = -1; // the points are numbered
        y = numbers[0];
    }
    const QStringList roles = roleList(n);
    if (x >= 0)
        selectQuietly(roleBox(x), roles.indexOf(QStringLiteral("x")));
    selectQuietly(roleBox(y), roles.indexOf(tr("y%1").arg(1)));
    if (x >= 0)
        Q_EMIT columnSelected(x, headerSelection(x));
    Q_EMIT columnSelected(y, headerSelection(y));
}

void ComboTable::rebuildRoleRow()
{
    const int n = columnCount();
    QStringList previous;
    if (!m_noData)
        for (int c = 0; c < m_roleRow->columnCount(); ++c)
            previous << (roleBox(c) ? roleBox(c)->currentText() : QString());
    if (m_noData && n > 0) {
        m_noData = false;
        delete m_roleRow->takeItem(0, 0);
        m_roleRow->horizontalHeader()->show();
        m_roleRow->setFixedHeight(roleRowHeight());
    }
    if (m_noData)
        return;
    const QStringList roles = roleList(n);
    m_roleRow->setColumnCount(n);
    m_roleRow->setFixedHeight(roleRowHeight());
    for (int c = 0; c < n; ++c) {
        auto* box = new QComboBox;
        box->setEditable(false);
        box->addItems(roles);
        const QString keep = c < previous.size() ? previous[c] : QString();
        if (!keep.isEmpty()) {
            int index = roles.indexOf(keep);
            if (index < 0) {
                // A role the new list lacks (a "y<N>" beyond the columns,
                // or "Mixed") stays the column's role.
                box->addItem(keep);
                index = box->count() - 1;
            }
            box->setCurrentIndex(index);
        }
        m_roleRow->setCellWidget(0, c, box);
        connect(box, &QComboBox::currentIndexChanged, this, [this, c] { on_headerSelection(0, c); });
    }
}

void ComboTable::fitColumns(int minWidth)
{
    const int n = m_preview->columnCount();
    if (n < 1 || n != m_roleRow->columnCount())
        return;
    for (int c = 0; c < n; ++c) {
        m_preview->resizeColumnToContents(c);
        int w = m_preview->columnWidth(c);
        if (minWidth > 0 && w < minWidth)
            w = minWidth;
        m_preview->setColumnWidth(c, w);
        m_roleRow->setColumnWidth(c, w);
    }
}

void ComboTable::setColumnCount(int n)
{
    n = std::clamp(n, 0, kMaxColumns);
    m_preview->setColumnCount(n);
}

void ComboTable::setPreviewRowCount(int rows)
{
    m_preview->setRowCount(std::max(rows, 0));
    if (rows <= 0)
        m_preview->setMaximumHeight(m_preview->horizontalScrollBar()->sizeHint().height() + 4);
    syncHeaderWidths();
}

void ComboTable::on_headerSelection(int, int column)
{
    QComboBox* box = roleBox(column);
    if (!box)
        return;
    const QString role = box->currentText();
    if (role == mixedRole())
        return;
    if (role == QLatin1String("-")) {
        Q_EMIT columnRemoved(column);
        return;
    }
    int other = -1;
    for (int c = 0; c < m_roleRow->columnCount(); ++c)
        if (c != column && roleBox(c) && roleBox(c)->currentText() == role)
            other = c;
    if (other >= 0) {
        Q_EMIT columnRemoved(other);
        selectQuietly(roleBox(other), 0);
    }
    Q_EMIT columnSelected(column, role);
}
