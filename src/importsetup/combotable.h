#pragma once
// ComboTable: the preview of a data file's first lines, split into columns,
// under a row of boxes in which the user gives each column its role in the
// plot command: "-" (not used), "x", "y1" ... "y<n>", "k" (key), "date",
// "time" or "datetime". It reads the file itself (at most the header, the
// skipped lines and 15 rows) and reports every role chosen through signals.
#include "import/fieldsplit.h"
#include "import/textcodec.h"

#include <QString>

#include <cstdint>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kro::import {
struct NumberStyle;
struct ReadNotes;
}

class QComboBox;
class QTableWidget;

class ComboTable : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPreviewRows = 15;
    // Columns shown at most; fields beyond them are left out of the preview.
    static constexpr int kMaxColumns = 256;
    // Comment lines passed over at most before the rows shown.
    static constexpr int kMaxCommentLines = 1000;
    // The data rows read at most (those shown, and more after them) to tell
    // whether the roles chosen give points, and their bytes at most.
    static constexpr std::size_t kMaxDataRows = 1000;
    static constexpr std::size_t kMaxDataBytes = std::size_t(256) << 10;
    // The role text of a column on which the files of the Default Page
    // disagree; it is shown, never chosen.
    static QString mixedRole() { return QStringLiteral("Mixed"); }
    // The role list of a column when the table has n columns: "y1" alone
    // for one column; else "-", "x", "y1" ... "y<n>", "k", "date", "time",
    // "datetime".
    static QStringList roleList(int n);

    explicit ComboTable(QWidget* parent = nullptr);
    ~ComboTable() override;

    // (Re)fills the preview from the file: header is the 1-based line
    // number of the header line (0: none), skip the lines passed over after
    // it (after the file's start without a header).
    void readFile(const QString& fileName, int header, int skip);
    // Why the last reading showed nothing or stopped early; empty when it
    // went well.
    const QString& readProblem() const { return m_problem; }
    // The last reading could not read the file at all.
    bool readFailed() const { return m_failed; }
    // What the lines shown hold that a load would leave out or read
    // doubtfully (missing values, text after numbers, comment lines),
    // counted per column (every column looked at as numbers).
    const kro::import::ReadNotes& readNotes() const { return *m_notes; }
    // The character set the names and texts shown were read in.
    const kro::import::TextCodec& textCodec() const { return m_textCodec; }
    // How the fields of the file's rows are separated.
    kro::import::FieldStyle fieldStyle() const { return m_format.style; }
    // The file's number style as the loader decides it from the lines read.
    const kro::import::NumberStyle& numberStyle() const { return *m_style; }
    // The data rows of the last reading as read from the file, with their
    // line numbers: those shown and those after them, up to kMaxDataRows
    // rows and kMaxDataBytes. dataRowsEnd(): they reach the file's end.
    const std::vector<std::pair<long long, std::string>>& dataRows() const { return m_dataRows; }
    bool dataRowsEnd() const { return m_dataRowsEnd; }
    // The line that holds the columns' names (see kro::import::namesLine),
    // found by a reading without header and skip; 0 for none or after
    // another reading.
    long long namesLine() const { return m_namesLine; }
    // The columns whose fields in the rows shown are mostly numbers (a date
    // or a time is no number here), in column order.
    std::vector<int> numberColumns() const;

    // The role text selected in the column; null at or beyond the column
    // count. A negative column raises kroexception.
    QString headerSelection(int column) const;
    // Selects the role (appended to the column's list when it lacks it);
    // unless quiet, the choice is then processed as a user's.
    void setColumnRole(int column, const QString& role, bool quiet);
    // Removes the text from the column's list; a removed selection falls
    // back to the first entry. Nothing is signalled.
    void removeRoleEntry(int column, const QString& text);
    // After the first reading: one column gets "y1". With two or more, the
    // first two columns of numbers get "x" and "y1"; with one, it gets
    // "y1" and the points are numbered (no "x"); with none, the first
    // column gets "x" and the second "y1". A first column without a name
    // (row names, or the points' index) is passed over for x where two
    // named columns of numbers follow. Signalled directly.
    void assignDefaultRoles();
    // A fresh role box for every preview column, each keeping its role.
    void rebuildRoleRow();
    // Fits the preview columns to their contents (at least minWidth when it
    // is positive) and gives the role boxes the same widths.
    void fitColumns(int minWidth);

    int columnCount() const;
    // Sets the column count (the Default Page takes the files' common one).
    void setColumnCount(int n);
    // The number of preview rows (15; the Default Page has none).
    void setPreviewRowCount(int rows);

    QTableWidget* roleRow() const { return m_roleRow; }
    QTableWidget* preview() const { return m_preview; }
    // The role box of a column; null when there is none.
    QComboBox* roleBox(int column) const;

public Q_SLOTS:
    void on_headerSelection(int row, int column);

Q_SIGNALS:
    void columnRemoved(int column);
    void columnSelected(int column, const QString& role);
    void fileReadError(const QString& fileName);

private:
    // The role row's height: its header and a role box shown whole.
    int roleRowHeight() const;
    void ensureColumns(int n);
    void clearRow(int row);
    void selectQuietly(QComboBox* box, int index);
    void showNoData();
    void syncHeaderWidths();
    // Notes the fields of a row split in the style (the file's, or Tab for
    // a row of a table under a rule cut at its extents).
    // Counts the fields that hold numbers per column as well.
    // wrapped: the cells psql's wrapped format marks (see cutAtExtents).
    void noteFields(const std::string& line, kro::import::FieldStyle style, kro::import::ReadNotes& notes,
                    std::uint64_t wrapped = 0);

    QTableWidget* m_roleRow;
    QTableWidget* m_preview;
    bool m_noData = false;
    bool m_failed = false;
    QString m_problem;
    kro::import::TextCodec m_textCodec;
    std::unique_ptr<kro::import::ReadNotes> m_notes;
    kro::import::FieldFormat m_format;
    kro::import::ColumnExtents m_extents; // a table under a rule: its columns' extents
    std::unique_ptr<kro::import::NumberStyle> m_style;
    std::vector<std::pair<long long, std::string>> m_dataRows;
    bool m_dataRowsEnd = false;
    long long m_namesLine = 0;
    // The header row names every column but the first (R's row names,
    // pandas' index).
    bool m_unnamedFirst = false;
    // Per column of the rows shown: the fields that hold a number, and
    // those that hold text, a date or a time, or no clear number.
    std::vector<std::pair<int, int>> m_fieldKinds;
};
