/*
 * Keeps every listed entry in a deque in arrival order and shows it through m_order, a map from
 * row to item position, so sorting and growing the listing never move the records themselves.
 * Entries from position m_count on are waiting: they are in all three vectors but the views do not
 * yet see them as rows. m_dirs follows the rows, not the items, so flags can be answered without
 * reading a record. The name-to-row hash is built lazily and marked stale by every change to the
 * rows.
 */
#include "base/direntrymodel.h"

#include "base/dirbrowserpictures.h"
#include "core/filenames.h"
#include "core/fileutils.h"

#include <QCoreApplication>
#include <QFontMetrics>

#include <numeric>

DirEntryModel::DirEntryModel(const DirDisplayTexts& texts, QObject* parent)
    : QAbstractTableModel(parent), m_texts(texts)
{
}

namespace {
std::vector<bool> kindsOf(const std::deque<DirFileItem>& items)
{
    // Indexed by item position, which matches the rows only because swapItems pairs this with the
    // identity order.
    std::vector<bool> dirs(items.size());
    std::size_t i = 0;
    for (const DirFileItem& it : items)
        dirs[i++] = it.info.isDir;
    return dirs;
}
} // namespace

void DirEntryModel::setItems(std::vector<DirFileItem> items)
{
    (void)swapItems(std::deque<DirFileItem>(std::make_move_iterator(items.begin()),
                                            std::make_move_iterator(items.end())));
}

std::deque<DirFileItem> DirEntryModel::swapItems(std::deque<DirFileItem> items)
{
    beginResetModel();
    std::swap(m_items, items);
    // Every item becomes a row in arrival order; entries that were waiting are gone along with the
    // old items.
    m_order.resize(m_items.size());
    std::iota(m_order.begin(), m_order.end(), 0u);
    m_dirs = kindsOf(m_items);
    m_count = int(m_items.size());
    m_rowsValid = false;
    endResetModel();
    return items;
}

void DirEntryModel::reorder(const std::vector<quint32>& order)
{
    Q_ASSERT(order.size() == m_order.size());
    beginResetModel();
    std::vector<quint32> items(order.size());
    std::vector<bool> dirs(order.size());
    // Composes the two maps. With m_order [2,0,1] and order [1,2,0], row 0 gets m_order[1] = item
    // 0, row 1 gets item 1 and row 2 gets item 2. m_dirs is permuted by the same order because it
    // is indexed by row.
    for (std::size_t i = 0; i < order.size(); ++i) {
        items[i] = m_order[order[i]];
        dirs[i] = m_dirs[order[i]];
    }
    m_order = std::move(items);
    m_dirs = std::move(dirs);
    // Waiting entries take part in the order, so after a reorder all of them are rows.
    m_count = int(m_order.size());
    m_rowsValid = false;
    endResetModel();
}

void DirEntryModel::addWaiting(DirFileItem item)
{
    // No model signal and m_count stays unchanged, so the views do not see the entry; rowOf looks
    // only at the first count() rows, so its hash does not need to be rebuilt.
    m_dirs.push_back(item.info.isDir);
    m_order.push_back(quint32(m_items.size()));
    m_items.push_back(std::move(item));
}

void DirEntryModel::showWaiting()
{
    if (waitingCount() == 0)
        return;
    // The new rows are the waiting range: with 100 rows and 150 items, rows 100 to 149 are
    // inserted.
    beginInsertRows(QModelIndex(), m_count, int(m_items.size()) - 1);
    m_count = int(m_items.size());
    m_rowsValid = false;
    endInsertRows();
}

void DirEntryModel::clear() { setItems({}); }

void DirEntryModel::removeItem(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    const quint32 at = m_order[std::size_t(row)];
    m_items.erase(m_items.begin() + at);
    m_order.erase(m_order.begin() + row);
    // Erasing the item shifts every later item down one position, so row indices that point past
    // it must shift down too.
    for (quint32& i : m_order)
        if (i > at)
            --i;
    m_dirs.erase(m_dirs.begin() + row);
    --m_count;
    m_rowsValid = false;
    endRemoveRows();
}

void DirEntryModel::setTypeIcon(int row, const QPixmap& icon, bool notify)
{
    if (row < 0 || row >= count())
        return;
    DirFileItem& it = m_items[m_order[static_cast<std::size_t>(row)]];
    it.hasTypeIcon = true;
    it.typeIcon = icon;
    if (notify)
        notifyIconsChanged(row, row);
}

void DirEntryModel::notifyIconsChanged(int firstRow, int lastRow)
{
    // The size hint is included because its result depends on the picture's dimensions.
    Q_EMIT dataChanged(index(firstRow, NameColumn), index(lastRow, NameColumn), {Qt::DecorationRole, Qt::SizeHintRole});
}

int DirEntryModel::rowOf(const QString& name) const
{
    if (!m_rowsValid) {
        m_rows.clear();
        m_rows.reserve(count());
        // Walks from the last row to the first, so for a duplicate name the earlier row's insert
        // overwrites the later one and the first row wins.
        for (int r = count() - 1; r >= 0; --r)
            m_rows.insert(item(r).info.name, r);
        m_rowsValid = true;
    }
    return m_rows.value(name, -1);
}

QPixmap DirEntryModel::picture(int row) const
{
    const DirFileItem& it = item(row);
    if (it.hasTypeIcon)
        return it.typeIcon;
    const DirBrowserPictures& p = dirBrowserPictures();
    const DirEntry& e = it.info;
    if (e.isSymLink)
        return e.isFile ? p.symlinkFile : p.symlinkFolder;
    if (e.isDir)
        return p.closedFolder;
    if (e.isFile)
        return p.file;
    return p.transparentStrip;
}

void DirEntryModel::setSelectable(bool directories, bool files)
{
    if (directories == m_dirsSelectable && files == m_filesSelectable)
        return;
    m_dirsSelectable = directories;
    m_filesSelectable = files;
    if (count() > 0)
        Q_EMIT dataChanged(index(0, 0), index(count() - 1, ColumnCount - 1));
}

int DirEntryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

int DirEntryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString DirEntryModel::sizeText(const DirFileItem& item)
{
    if (!item.info.isFile)
        return QString();
    if (item.remote)
        return QString::number(item.info.size);
    try {
        // Asks the file system again rather than using the listing's size. A failure is thrown as
        // an exception.
        return QString::number(SCUtilities::fileInfo(kro::encodeFileName(item.dirPath + item.info.name).toStdString()).size);
    } catch (const std::exception&) {
        // Gone since the listing, or unreadable now: nothing to show.
        return QString();
    }
}

QVariant DirEntryModel::data(const QModelIndex& index, int role) const
{
    // Rows from count() on are waiting entries, which the views must not see.
    if (!index.isValid() || index.row() >= count())
        return QVariant();
    const DirFileItem& it = item(index.row());
    const DirEntry& e = it.info;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case NameColumn:
            // The editor of a rename starts from the name itself.
            return role == Qt::EditRole ? e.name : shownName(e.name);
        case SizeColumn:
            return sizeText(it);
        case TypeColumn:
            return typeText(e, m_texts);
        case DateColumn:
            return dateText(e);
        case AttributesColumn:
            return attributesText(e, m_texts);
        default:
            return QStringLiteral("<--->");
        }
    case Qt::DecorationRole:
        if (column == NameColumn)
            return picture(index.row());
        break;
    case Qt::TextAlignmentRole:
        if (column == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Qt::SizeHintRole:
        if (column == NameColumn) {
            // The list view's item: picture and name with 2-pixel margins.
            const QFontMetrics fm(m_font);
            const QPixmap pic = picture(index.row());
            // With a 16-pixel font, a 16x16 picture and a 50-pixel name, the height is 18. With
            // bearings of 0 the width is 16+6+50+6 = 78, and without a picture it is 20+50+6 = 76.
            const int height = std::max(fm.height(), pic.isNull() ? 0 : pic.height()) + 2;
            const int width = (pic.isNull() ? 20 : pic.width() + 6) + fm.horizontalAdvance(shownName(e.name)) -
                              fm.minLeftBearing() - fm.minRightBearing() + 6;
            return QSize(width, height);
        }
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant DirEntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // In the order of the Column enum, so section numbers index it directly.
    static const char* const headers[] = {"Name", "Size", "Type", "Date", "Attributes"};
    if (section >= 0 && section < ColumnCount)
        return QCoreApplication::translate("DirBrowser", headers[section]);
    return QVariant();
}

Qt::ItemFlags DirEntryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The views ask for every row at each layout: the row's record is not
    // read.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (m_dirs[std::size_t(index.row())] ? m_dirsSelectable : m_filesSelectable)
        f |= Qt::ItemIsSelectable;
    return f;
}
