#pragma once
// The private state of a DirBrowser, shared by its source files.
#include "base/dirbrowser.h"
#include "base/direntry.h"
#include "base/direntrymodel.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class FDProgressDialog;
class FolderOperator;
class FsOperation;
class FtpFolderOperator;
class LocalFsOperator;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolButton;
class QWidget;

struct DirBrowserPrivate {
    using File = DirFileItem;

    // The current directory with its name filter; all operations go to it.
    // It is one of the two operators: local folders, ftp:// folders.
    FolderOperator* url = nullptr;
    LocalFsOperator* local = nullptr;
    FtpFolderOperator* remote = nullptr;
    // The directory and filter before the last navigation.
    QString previousDir;
    QString previousFilter;
    // The directory the views show (a remote listing keeps the one before
    // shown until its first entries arrive).
    QString shownDir;
    QString shownFilter;
    // A remote listing is under way and nothing of its folder is shown yet.
    bool remoteStartPending = false;
    // Entries the remote listing under way has delivered.
    int remoteDelivered = 0;
    // The selected entry as a file path, or null.
    QString selection;
    DirBrowser::Mode mode = DirBrowser::AnyFile;
    QStringList history;

    // Widgets.
    QLineEdit* nameEdit = nullptr;
    QSplitter* splitter = nullptr;
    QStackedWidget* stack = nullptr;
    DirBrowserDirListView* detailView = nullptr;
    DirListBox* listView = nullptr;
    QComboBox* paths = nullptr;
    QComboBox* types = nullptr;
    QLabel* pathLabel = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLabel* typeLabel = nullptr;
    QToolButton* goBack = nullptr;
    QToolButton* browse = nullptr;
    QToolButton* cdToParent = nullptr;
    QToolButton* newFolder = nullptr;
    QToolButton* mcView = nullptr;
    QToolButton* detailViewButton = nullptr;
    QToolButton* refresh = nullptr;
    QToolButton* previewInfo = nullptr;
    QToolButton* previewContents = nullptr;
    QPointer<QButtonGroup> modeButtons;
    QStackedWidget* preview = nullptr;
    // Shown while a name filter hides files: the filter and a way back.
    QWidget* filterBar = nullptr;
    QLabel* filterLabel = nullptr;
    QToolButton* showAll = nullptr;
    // The status line and the Stop button of a listing that runs long.
    QWidget* statusBar = nullptr;
    QLabel* status = nullptr;
    QToolButton* stop = nullptr;
    QTimer* stopTimer = nullptr;
    // A drag held over Back goes back (to drop into the folder before).
    QTimer* backHover = nullptr;
    QWidget* previewInfoPage = nullptr;
    QWidget* previewContentsPage = nullptr;
    int listViewId = 0;
    int detailViewId = 1;

    // Flags.
    bool geometryDirty = false;
    bool infoPreview = false;
    bool contentsPreview = false;
    bool checkForFilter = false;
    bool ignoreNextListSelectionChange = false;
    bool ignoreNextKey = false;
    bool ignoreStop = false;
    bool hadDotDot = false;
    bool waitCursor = false;
    // A path typed into the path box is being gone to (its Return comes twice).
    bool typedTaken = false;

    QPointer<FDProgressDialog> progressDialog;
    QTimer* mimeTimer = nullptr;
    // The file-type lookup walks the rows from here to the end.
    int nextLookup = 0;
    int lastHighlightedRow = -1;
    // The rows selected at the last report of the list view's selection.
    QSet<int> selectionSeen;
    QPointer<FsOperation> listingOp;

    // The listing: every accepted entry, sorted by rebuildEntries. After a
    // large sort the sorted rows hold it instead (listingInRows): 10^6
    // entries are not kept twice.
    std::vector<DirEntry> sortedList;
    bool listingInRows = false;
    // A listing's batches as they arrived, not yet in sortedList: held as
    // the operator sent them where nothing was left out (a local folder's
    // 10^6 entries are not copied on the GUI thread), and appending them to
    // sortedList would move them all at each growth.
    std::vector<QList<DirEntry>> arrived;
    // A remote listing's entries that arrived since the views last grew
    // wait in the model; they become rows in a few large steps, each larger
    // than the one before: every step makes the views lay out all their
    // rows again.
    QTimer* rowStepTimer = nullptr;
    // Whether the model's items (rows and waiting entries) are the listing
    // (sortedList, then the batches) in its order: a remote listing's rows
    // follow it as it arrives, and sorted rows are the sorted listing.
    // Such rows are sorted where they are.
    bool rowsFollowListing = true;
    // A large listing is sorted on a worker. Only the latest sort is
    // shown (sortSerial, raised by each sort and by each new listing, so
    // a sort of the folder before is dropped); one of a listing that
    // changed since it began (listVersion, raised by each change of
    // sortedList) sorts again.
    quint64 sortSerial = 0;
    quint64 listVersion = 0;
    bool sortPending = false;
    // The entry whose rename starts when the sort under way is shown (a
    // new folder made in a large folder).
    QString renameAfterSort;
    DirEntryModel* model = nullptr;
    DirDisplayTexts texts;

    DirPreviewer* infoPreviewer = nullptr;
    DirPreviewer* contentsPreviewer = nullptr;
};

// What every browser of the process shares.
struct DirBrowserShared {
    QString rememberedDir;
    std::optional<QSize> rememberedSize;
    bool detailView = false;
    bool showHidden = false;
    DirSortKey sortKey = DirSortKey::Name;
    bool ascending = true;
};
DirBrowserShared& dirBrowserShared();
