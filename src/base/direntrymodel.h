#pragma once
// The entries of the directory the browser shows, as one table model that
// both file views display: the list view its first column, the detail view
// the columns Name, Size, Type, Date and Attributes. Both views share the
// model and its selection, so every entry's list and detail rows are twins.
#include "base/direntry.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QPixmap>

#include <deque>
#include <vector>

// One shown entry: a copy of the listing's record (with the scan's values),
// the directory it was listed in and its file-type picture once looked up.
struct DirFileItem {
    DirEntry info;
    QString dirPath;  // ends with "/"
    bool hasTypeIcon = false;
    QPixmap typeIcon;
    // Listed from an FTP server: the listing's size is the one shown.
    bool remote = false;
};

class DirEntryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn, AttributesColumn, ColumnCount };

    explicit DirEntryModel(const DirDisplayTexts& texts, QObject* parent = nullptr);

    void setItems(std::vector<DirFileItem> items);
    // Sets the items and gives the ones shown before back (in the order
    // they came, not the rows'), so that the caller may free a large
    // listing elsewhere than on the GUI thread.
    [[nodiscard]] std::deque<DirFileItem> swapItems(std::deque<DirFileItem> items);
    // A listing that shows entries as they arrive: the entries wait after
    // the last row, unseen by the views, until showWaiting makes them rows
    // (without moving them: 10^5 rows moved at once stalled the window).
    void addWaiting(DirFileItem item);
    int waitingCount() const { return int(m_items.size()) - m_count; }
    // The rows and the entries waiting.
    int itemCount() const { return int(m_items.size()); }
    // Shows the items in another order, all of them rows then: row i shows
    // what row (or waiting entry) order[i] showed. The items stay where
    // they are: only the map from rows to them changes (10^6 records moved
    // to their new places took half a second).
    void reorder(const std::vector<quint32>& order);
    void showWaiting();
    void clear();
    void removeItem(int row);
    // Gives the row its file-type picture; without notify the views learn
    // of it through notifyIconsChanged, once for a range of rows.
    void setTypeIcon(int row, const QPixmap& icon, bool notify = true);
    void notifyIconsChanged(int firstRow, int lastRow);

    int count() const { return m_count; }
    // The row's item; rows from count() on are the entries waiting.
    const DirFileItem& item(int row) const { return m_items[m_order[static_cast<std::size_t>(row)]]; }
    // The first row of that name, -1 for none.
    int rowOf(const QString& name) const;
    // The picture column 0 shows for the row.
    QPixmap picture(int row) const;

    // Which entries can be selected: in the multiple-file mode no
    // directories, in the directory modes no files.
    void setSelectable(bool directories, bool files);
    // The font the list view measures its items with.
    void setListFont(const QFont& font) { m_font = font; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The Size column's text: the file's size as the file system reports it
    // now (64-bit, no grouping); empty for other entries and for a file
    // that can no longer be examined. A remote file shows the size its
    // listing gave.
    static QString sizeText(const DirFileItem& item);

private:
    // The items in the order they came. A deque: rows added as a listing
    // arrives never move the rows before (10^6 rows moved at each growth
    // would stall the window).
    std::deque<DirFileItem> m_items;
    // The item each row shows, then each waiting entry.
    std::vector<quint32> m_order;
    // Whether each row (and waiting entry) is a directory: the views ask
    // for every row's flags at each layout, and reading this is what the
    // flags need of the row (the rows' records lie far apart: 10^6 of them
    // took 50 ms).
    std::vector<bool> m_dirs;
    int m_count = 0;
    mutable QHash<QString, int> m_rows;  // name -> first row; rebuilt on demand
    mutable bool m_rowsValid = false;
    DirDisplayTexts m_texts;
    QFont m_font;
    bool m_dirsSelectable = true;
    bool m_filesSelectable = true;
};
