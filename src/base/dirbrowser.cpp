// Construction, modes, view modes, previews and geometry of the browser.
#include "base/dirbrowser.h"

#include "base/dirbrowser_p.h"
#include "base/dirbrowserpictures.h"
#include "base/diriconprovider.h"
#include "base/fdprogressdialog.h"
#include "base/fileviews.h"
#include "base/ftpfolder.h"
#include "base/localfsoperator.h"
#include "core/filenames.h"
#include "platform/embeddedimages.h"
#include "platform/ftpclient.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// One instance for the whole process, built on the first call: the folder, sort, view and size
// every browser reads and the last one to remember leaves behind. The folder starts as the
// process's current path, or "/" when that is empty.
DirBrowserShared& dirBrowserShared()
{
    static DirBrowserShared shared = [] {
        DirBrowserShared s;
        const QString cwd = QDir::currentPath();
        s.rememberedDir = cwd.isEmpty() ? QStringLiteral("/") : cwd;
        return s;
    }();
    return shared;
}

// Sort key and direction live in the shared state, not in a browser, so each browser reads the
// same pair and setSort changes it for all of them.
DirSortKey DirBrowser::sortKey() { return dirBrowserShared().sortKey; }
bool DirBrowser::sortAscending() { return dirBrowserShared().ascending; }

void DirBrowser::setSort(DirSortKey key, bool ascending)
{
    dirBrowserShared().sortKey = key;
    dirBrowserShared().ascending = ascending;
}

// Puts every shared field back to its default, then the folder to the current path. Unlike the
// first build there is no "/" fallback, so an empty current path leaves the remembered folder
// empty and the constructor then skips setDir.
void DirBrowser::resetSharedState()
{
    DirBrowserShared& s = dirBrowserShared();
    s = DirBrowserShared{};
    s.rememberedDir = QDir::currentPath();
}

// Builds the widgets, lists the starting folder, then goes to dirName when it is an address or an
// existing local folder, else to the remembered folder. A file that does not exist, an empty name,
// or an empty remembered folder leaves the browser in the operator's starting folder.
DirBrowser::DirBrowser(const QString& dirName) : QDialog(nullptr), d(std::make_unique<DirBrowserPrivate>())
{
    buildWidgets();
    // The mode without setMode's side effects.
    d->mode = ExistingFile;
    // Lists the folder buildOperators set, the process's current path, so the views are filled
    // before any navigation below.
    rereadDir();

    QString start = dirName;
    if (start.startsWith(QLatin1String("file:")))
        start = QUrl(start).toLocalFile();
    const bool address = kro::isFtpAddress(start) || kro::isUnsupportedAddress(start);
    // Addresses skip the isDir test, which only a local path can pass.
    if (!start.isEmpty() && (address || QFileInfo(start).isDir()))
        setSelection(start);
    else if (!dirBrowserShared().rememberedDir.isEmpty())
        setDir(dirBrowserShared().rememberedDir);
    // Added last. setMode swaps it for "Directories" in the directory modes and back when leaving
    // them.
    d->types->addItem(tr("All Files (*)"));
}

DirBrowser::~DirBrowser()
{
    // The parts go after this body, when the private state is gone: nothing
    // they still report may reach the browser.
    d->mimeTimer->stop();
    d->rowStepTimer->stop();
    d->local->blockSignals(true);
    d->remote->blockSignals(true);
    // Each part that could still signal the browser is cut off from it. The null test skips a part
    // already gone: the button group clears its own pointer when destroyed.
    for (QObject* sender : std::initializer_list<QObject*>{d->local, d->remote, d->detailView->selectionModel(), d->detailView,
                                                           d->listView, d->paths, d->paths->lineEdit(), d->types,
                                                           d->nameEdit, d->modeButtons.data()})
        if (sender)
            sender->disconnect(this);
    d->listView->blockSignals(true);
    d->detailView->blockSignals(true);
    // Emptied while both views' signals are blocked, so removing the rows reaches no slot of the
    // dying browser.
    d->model->clear();
    // Pops an override cursor this browser still holds. It does nothing when none is held, so the
    // application's cursor stack stays balanced.
    showWaitCursor(false);
}

void DirBrowser::buildWidgets()
{
    DirBrowserShared& shared = dirBrowserShared();
    DirBrowserPictures& pictures = dirBrowserPictures();

    setSizeGripEnabled(true);
    // Single-shot: each start schedules one doMimeTypeLookup, and a start while it is running
    // restarts the count.
    d->mimeTimer = new QTimer(this);
    d->mimeTimer->setSingleShot(true);
    connect(d->mimeTimer, &QTimer::timeout, this, &DirBrowser::doMimeTypeLookup);
    // Rows of a remote listing that trickle in show within a moment.
    d->rowStepTimer = new QTimer(this);
    d->rowStepTimer->setSingleShot(true);
    d->rowStepTimer->setInterval(250);
    connect(d->rowStepTimer, &QTimer::timeout, this, &DirBrowser::addPendingRows);

    // One icon provider for the process; its folder and file pictures
    // replace the built-in ones.
    if (!dirIconProvider()) {
        auto* provider = new ShellIconProvider(makeThemeIconSource(), qApp);
        setDirIconProvider(provider);
        // Only the browser that makes the provider fills these shared pictures. Later browsers
        // find them already set.
        pictures.closedFolder = provider->defaultFolder();
        pictures.file = provider->defaultFile();
    }

    // Set before buildViews, which hands them to the model and uses them to fit the detail
    // columns.
    d->texts = DirDisplayTexts{tr("Read-write"), tr("Read-only"),  tr("Write-only"),
                               tr("Inaccessible"), tr("Symlink to File"), tr("Symlink to Directory"),
                               tr("Symlink to Special"), tr("File"), tr("Dir"), tr("Special")};

    // Made in this order: widgets that are not in the explicit tab order
    // below keep the order they were made in.
    buildOperators();
    // Views come before the tool bar, whose view buttons take listViewId and detailViewId as their
    // group ids, and before the preview, which goes into the splitter made here.
    buildViews();
    buildAddressRow(pictures);
    buildToolBar(pictures);
    buildFilterBar();
    buildStatusBar();
    buildPreview();

    // Laid out, sized, and showing the view the last browser showed.
    d->stack->setCurrentWidget(d->listView);
    // Matches the list view shown above. The shared detail flag may switch both below, once the
    // size is known.
    d->mcView->setChecked(true);

    layOut();
    // updateGeometries returns at once unless this flag is set, so it is set to have labels, boxes
    // and buttons sized now.
    d->geometryDirty = true;
    updateGeometries();

    // Round from the path box through the tool buttons and the views.
    QWidget* const tabOrder[] = {d->paths, d->goBack, d->browse, d->cdToParent, d->newFolder, d->mcView,
                                 d->detailViewButton, d->refresh, d->listView, d->detailView, d->paths};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // After layOut and the geometry pass, so the detail view's size hint counts in the size worked
    // out there.
    initialSize();

    if (shared.detailView) {
        d->stack->setCurrentWidget(d->detailView);
        d->mcView->setChecked(false);
        d->detailViewButton->setChecked(true);
    }

    d->preview->hide();
    d->nameEdit->setFocus();
    connect(d->nameEdit, &QLineEdit::returnPressed, this, &DirBrowser::fileNameEditReturnPressed);
}

// The two folder operators (this computer's folders, FTP folders); only the
// current one works, but both report to the browser.
void DirBrowser::buildOperators()
{
    // Both are children of the browser. d->url points at the current one; the local one starts.
    d->local = new LocalFsOperator(this);
    d->remote = new FtpFolderOperator(this);
    d->url = d->local;
    const QString cwd = QDir::currentPath();
    // The same root fallback as the shared state's first folder.
    d->url->setDirectory(cwd.isEmpty() ? QStringLiteral("/") : cwd);
    d->previousDir = d->shownDir = d->url->directory();
    d->previousFilter = d->shownFilter = d->url->nameFilter();
    for (FolderOperator* op : {static_cast<FolderOperator*>(d->local), static_cast<FolderOperator*>(d->remote)}) {
        connect(op, &FolderOperator::start, this, &DirBrowser::urlStart);
        connect(op, &FolderOperator::finished, this, &DirBrowser::urlFinished);
        connect(op, &FolderOperator::newChildren, this, &DirBrowser::insertEntry);
        connect(op, &FolderOperator::removed, this, &DirBrowser::removeEntry);
        connect(op, &FolderOperator::createdDirectory, this, &DirBrowser::createdDirectory);
        connect(op, &FolderOperator::itemChanged, this, &DirBrowser::itemChanged);
        connect(op, &FolderOperator::dataTransferProgress, this, &DirBrowser::dataTransferProgress);
    }
}

// The hidden name edit, the splitter with the stack of the two file views
// over one model, and the one selection both views share.
void DirBrowser::buildViews()
{
    // 255 while one name is typed; setMode lifts it to 2147483647 for ExistingFiles, where the
    // edit holds several names.
    d->nameEdit = new QLineEdit(this);
    d->nameEdit->setObjectName(QStringLiteral("name/filter editor"));
    d->nameEdit->setMaxLength(255);
    d->nameEdit->installEventFilter(this);
    connect(d->nameEdit, &QLineEdit::textChanged, this, &DirBrowser::fileNameEditDone);

    d->splitter = new QSplitter(this);
    d->splitter->setObjectName(QStringLiteral("qt_splitter"));
    d->splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    d->stack = new QStackedWidget(d->splitter);
    d->stack->setObjectName(QStringLiteral("files and more files"));

    d->model = new DirEntryModel(d->texts, this);
    d->detailView = new DirBrowserDirListView(this, d->stack);
    d->detailView->setModel(d->model);
    // Wide enough to show, and tall enough for a header and two rows of text: 25 pixels plus two
    // line spacings.
    d->detailView->setMinimumSize(50, 25 + 2 * fontMetrics().lineSpacing());
    d->detailView->fitColumns(d->texts);
    d->detailView->installEventFilter(this);
    d->detailView->viewport()->installEventFilter(this);

    d->listView = new DirListBox(this, d->stack);
    d->listView->setModel(d->model);
    // The views show one selection: each entry's rows are twins.
    QItemSelectionModel* own = d->listView->selectionModel();
    d->listView->setSelectionModel(d->detailView->selectionModel());
    delete own;
    d->model->setListFont(d->listView->font());
    d->listView->installEventFilter(this);
    d->listView->viewport()->installEventFilter(this);
    // The stack is empty before this, so listViewId is 0 and detailViewId is 1. These ids double
    // as stack indexes and button ids; the preview buttons take 2 and 3 so they never collide.
    d->listViewId = d->stack->addWidget(d->listView);
    d->detailViewId = d->stack->addWidget(d->detailView);

    QItemSelectionModel* selection = d->detailView->selectionModel();
    // The shared selection reports once; the change goes to the handler of whichever view is in
    // front.
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (d->stack->currentWidget() == d->listView)
            listBoxSelectionChanged();
        else
            detailViewSelectionChanged();
    });
    connect(selection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { updateFileNameEdit(current); });
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(d->detailView),
                                    static_cast<QAbstractItemView*>(d->listView)}) {
        connect(view, &QAbstractItemView::activated, this, &DirBrowser::selectDirectoryOrFile);
        // For a scroll area the position comes in viewport coordinates, hence indexAt on it and
        // mapToGlobal from the viewport.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
            popupContextMenu(view, view->indexAt(pos), view->viewport()->mapToGlobal(pos));
        });
    }
}

// The path combo with its history, and the chooser's file-type combo and
// labels (kept, never shown).
void DirBrowser::buildAddressRow(const DirBrowserPictures& pictures)
{
    d->paths = new QComboBox(this);
    d->paths->setObjectName(QStringLiteral("directory history/editor"));
    d->paths->setEditable(true);
    d->paths->setDuplicatesEnabled(false);
    d->paths->setInsertPolicy(QComboBox::NoInsert);
    d->paths->addItem(QIcon(pictures.openFolder), QDir::rootPath());
    const QString home = QDir::homePath();
    bool homeListed = false;
    // Home is added unless a listed path starts with it, case-insensitively. With home /home/u and
    // only "/" listed it is added; with home "/" the root entry already covers it.
    for (int i = 0; i < d->paths->count(); ++i)
        homeListed = homeListed || d->paths->itemText(i).startsWith(home, Qt::CaseInsensitive);
    if (!homeListed)
        d->paths->addItem(QIcon(pictures.openFolder), home);
    d->paths->installEventFilter(this);
    d->paths->lineEdit()->installEventFilter(this);
    connect(d->paths, &QComboBox::textActivated, this, &DirBrowser::setDir);
    // A typed path the list does not hold yet is gone to as well (once: the
    // combo hands Return to its line edit a second time).
    connect(d->paths->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const QString typed = d->paths->lineEdit()->text();
        if (d->typedTaken)
            return;
        // Texts the list holds arrive through textActivated, so only new texts that lead elsewhere
        // navigate. In /a, typing "." resolves to /a and is dropped, while "b" resolves to /a/b
        // and is gone to.
        if (d->paths->findText(typed) < 0 && QDir::cleanPath(QDir(dirPath()).absoluteFilePath(typed)) != dirPath()) {
            // One Return, one navigation: the second report of the same
            // key press (see above) finds it taken.
            d->typedTaken = true;
            // A zero timer clears the flag on the next pass of the event loop, after both reports
            // of the one press.
            QTimer::singleShot(0, this, [this] { d->typedTaken = false; });
            setDir(typed);
        }
    });

    d->types = new QComboBox(this);
    d->types->setObjectName(QStringLiteral("file types"));
    d->types->setDuplicatesEnabled(false);
    // Two slots on one signal run in connection order: setFilter first, then filterSelected.
    connect(d->types, &QComboBox::textActivated, this, &DirBrowser::setFilter);
    connect(d->types, &QComboBox::textActivated, this, &DirBrowser::filterSelected);

    d->pathLabel = new QLabel(tr("Look &in:"), this);
    d->pathLabel->setObjectName(QStringLiteral("qt_looin_lbl"));
    d->pathLabel->setBuddy(d->paths);
    d->fileNameLabel = new QLabel(tr("File &name:"), this);
    d->fileNameLabel->setObjectName(QStringLiteral("qt_filename_lbl"));
    d->fileNameLabel->setBuddy(d->nameEdit);
    d->typeLabel = new QLabel(tr("File &type:"), this);
    d->typeLabel->setObjectName(QStringLiteral("qt_filetype_lbl"));
    d->typeLabel->setBuddy(d->types);
}

// The tool buttons above the views: Back, Browse, One directory up, New
// folder, the view and preview buttons in one group, Refresh.
void DirBrowser::buildToolBar(const DirBrowserPictures& pictures)
{
    // Makes each tool button. A null picture leaves the button without an icon, and tab-only focus
    // keeps a click from taking focus from the views.
    auto tool = [&](const char* name, const QString& tip, const QPixmap& picture) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        if (!picture.isNull())
            b->setIcon(QIcon(picture));
        b->setFocusPolicy(Qt::TabFocus);
        // Flat, raised under the mouse.
        b->setAutoRaise(true);
        return b;
    };
    d->goBack = tool("go back", tr("Back"), pictures.back);
    d->goBack->setEnabled(false);
    connect(d->goBack, &QToolButton::clicked, this, &DirBrowser::goBack);
    // Files dragged out of a folder reach the folder before: held over
    // Back, the drag goes back as it goes into a folder held over.
    d->goBack->setAcceptDrops(true);
    // eventFilter gets Back's events, drag events included, since it accepts drops.
    d->goBack->installEventFilter(this);
    d->backHover = new QTimer(this);
    d->backHover->setSingleShot(true);
    // Fires once, 750 ms after a start, and goes back as a click would.
    d->backHover->setInterval(750);
    connect(d->backHover, &QTimer::timeout, this, &DirBrowser::goBack);
    d->browse = tool("browse to directory", tr("Browse to directory"), pictures.browse);
    connect(d->browse, &QToolButton::clicked, this, &DirBrowser::browse);
    d->cdToParent = tool("cd to parent", tr("One directory up"), pictures.cdUp);
    connect(d->cdToParent, &QToolButton::clicked, this, &DirBrowser::cdUpClicked);
    d->newFolder = tool("new folder", tr("Create New Folder"), pictures.newFolder);
    connect(d->newFolder, &QToolButton::clicked, this, &DirBrowser::newFolderClicked);

    d->modeButtons = new QButtonGroup(this);
    d->modeButtons->setObjectName(QStringLiteral("invisible group"));
    d->modeButtons->setExclusive(true);
    // changeMode and the destructor test this pointer, so it is cleared once the group is gone.
    connect(d->modeButtons, &QObject::destroyed, this, [this] { d->modeButtons = nullptr; });
    d->mcView = tool("mclistbox view", tr("List View"), pictures.listView);
    d->mcView->setCheckable(true);
    d->modeButtons->addButton(d->mcView, d->listViewId);
    d->detailViewButton = tool("list view", tr("Detail View"), pictures.detailView);
    d->detailViewButton->setCheckable(true);
    d->modeButtons->addButton(d->detailViewButton, d->detailViewId);
    for (QToolButton* b : {d->mcView, d->detailViewButton}) {
        // A click on either view button ends a rename in both views, so no edit outlives the
        // switch.
        connect(b, &QToolButton::clicked, this, [this] {
            d->listView->core()->cancelRename();
            d->detailView->core()->cancelRename();
        });
    }
    // Not from the shared pictures; tool() leaves the icon off if this pixmap is null.
    d->refresh = tool("refresh listing", tr("Refresh listing"), embeddedPixmap(QStringLiteral("refresh.png")));
    connect(d->refresh, &QToolButton::clicked, this, [this] {
        // The old status text is cleared so it is not shown over the new listing.
        showStatus(QString());
        rereadDir();
    });
    d->previewInfo = tool("preview info view", tr("Preview File Info"), pictures.previewInfo);
    d->previewInfo->setCheckable(true);
    d->modeButtons->addButton(d->previewInfo, 2);
    d->previewContents = tool("preview info view", tr("Preview File Contents"), pictures.previewContents);
    d->previewContents->setCheckable(true);
    d->modeButtons->addButton(d->previewContents, 3);
    // Ids 0 and 1 are also stack indexes, so the page switches here even when changeMode returns
    // early with both previews off. For ids 2 and 3 changeMode shows the preview page; for 0 and 1
    // it hides the preview.
    connect(d->modeButtons, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == d->listViewId || id == d->detailViewId)
            d->stack->setCurrentIndex(id);
        changeMode(id);
    });
}

// The line naming the filter that hides files, with its Show all button.
void DirBrowser::buildFilterBar()
{
    d->filterBar = new QWidget(this);
    d->filterBar->setObjectName(QStringLiteral("filter bar"));
    auto* filterRow = new QHBoxLayout(d->filterBar);
    filterRow->setContentsMargins(2, 0, 0, 0);
    d->filterLabel = new QLabel(d->filterBar);
    d->filterLabel->setObjectName(QStringLiteral("filter sign"));
    d->filterLabel->setTextFormat(Qt::PlainText);
    d->showAll = new QToolButton(d->filterBar);
    d->showAll->setObjectName(QStringLiteral("show all files"));
    d->showAll->setText(tr("Show all"));
    d->showAll->setToolTip(tr("Remove the filter: show all files"));
    d->showAll->setAutoRaise(true);
    filterRow->addWidget(d->filterLabel, 1);
    filterRow->addWidget(d->showAll);
    // "*" is the filter updateFilterBar treats as none, so the bar goes away with it.
    connect(d->showAll, &QToolButton::clicked, this, [this] { applyFilterText(QStringLiteral("*")); });
    d->filterBar->hide();
}

// The status line below the views, with the Stop button a long listing
// shows after a while.
void DirBrowser::buildStatusBar()
{
    d->statusBar = new QWidget(this);
    d->statusBar->setObjectName(QStringLiteral("browser status"));
    auto* statusRow = new QHBoxLayout(d->statusBar);
    statusRow->setContentsMargins(2, 0, 0, 0);
    d->status = new QLabel(d->statusBar);
    d->status->setObjectName(QStringLiteral("status text"));
    d->status->setTextFormat(Qt::PlainText);
    d->status->setWordWrap(true);
    d->stop = new QToolButton(d->statusBar);
    d->stop->setObjectName(QStringLiteral("stop listing"));
    d->stop->setText(tr("Stop"));
    d->stop->setToolTip(tr("Stop listing this folder: what arrived stays shown"));
    d->stop->hide();
    statusRow->addWidget(d->status, 1);
    // Kept at the top while a wrapped status text grows taller.
    statusRow->addWidget(d->stop, 0, Qt::AlignTop);
    connect(d->stop, &QToolButton::clicked, this, &DirBrowser::stopListing);
    // Hidden until showStatus has text or the stop timer shows Stop.
    d->statusBar->hide();
    // A listing that takes a while can be stopped.
    d->stopTimer = new QTimer(this);
    d->stopTimer->setSingleShot(true);
    d->stopTimer->setInterval(400);
    connect(d->stopTimer, &QTimer::timeout, this, [this] {
        // The listing may have ended before the 400 ms passed; then nothing is shown.
        if (!d->listingOp)
            return;
        d->stop->show();
        d->statusBar->show();
    });
}

// The preview pages beside the views (hidden until a preview is asked for).
void DirBrowser::buildPreview()
{
    // A second page stack in the splitter beside the views: page 0 is the info page, page 1 the
    // contents page.
    d->preview = new QStackedWidget(d->splitter);
    d->preview->setObjectName(QStringLiteral("qt_preview"));
    d->previewInfoPage = new QWidget(d->preview);
    d->previewInfoPage->setObjectName(QStringLiteral("qt_preview_info"));
    d->previewContentsPage = new QWidget(d->preview);
    d->previewContentsPage->setObjectName(QStringLiteral("qt_preview_contents"));
    d->preview->addWidget(d->previewInfoPage);
    d->preview->addWidget(d->previewContentsPage);
}

void DirBrowser::layOut()
{
    // No margin around the whole; the content column keeps 2 pixels.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QVBoxLayout;
    content->setContentsMargins(2, 2, 2, 2);
    outer->addLayout(content, 1);

    // Back is not here: it sits at the right end of the path row.
    auto* tools = new QHBoxLayout;
    tools->setSpacing(0);
    tools->addWidget(d->browse);
    tools->addSpacing(2);
    tools->addWidget(d->cdToParent);
    tools->addSpacing(2);
    tools->addWidget(d->newFolder);
    tools->addSpacing(4);
    tools->addWidget(d->mcView);
    tools->addWidget(d->detailViewButton);
    tools->addWidget(d->previewInfo);
    tools->addWidget(d->previewContents);
    tools->addSpacing(4);
    tools->addWidget(d->refresh);
    tools->addStretch(1);
    content->addLayout(tools);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(d->paths, 1);
    pathRow->addSpacing(8);
    pathRow->addWidget(d->goBack);
    content->addLayout(pathRow);
    content->addWidget(d->filterBar);
    // The splitter takes the stretch, so the views and preview get the height the other rows
    // leave.
    content->addWidget(d->splitter, 1);
    content->addWidget(d->statusBar);

    // The chooser's name and type rows are kept but never shown.
    for (QWidget* w : std::initializer_list<QWidget*>{d->pathLabel, d->fileNameLabel, d->typeLabel, d->nameEdit,
                                                      d->types})
        w->hide();
}

// A remembered size wins. Otherwise the screen under the dialog is used, then the primary one,
// then 1024x768. Screens under 1024x768 get at most 420x236. Larger ones get the detail view's
// hint plus 300x82, at most two thirds of the screen each way and at least a third of its height.
// E.g. on 1920x1080 a 200x100 hint gives 500x182, and the height is raised to 360.
void DirBrowser::initialSize()
{
    DirBrowserShared& shared = dirBrowserShared();
    if (shared.rememberedSize) {
        resize(*shared.rememberedSize);
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QSize size;
    if (s.width() < 1024 || s.height() < 768) {
        size = QSize(std::min(s.width(), 420), std::min(s.height(), 236));
    } else {
        size = d->detailView->sizeHint() + QSize(300, 82);
        if (3 * size.width() > 2 * s.width())
            size.setWidth(2 * s.width() / 3);
        if (3 * size.height() > 2 * s.height())
            size.setHeight(2 * s.height() / 3);
        else if (3 * size.height() < s.height())
            size.setHeight(s.height() / 3);
    }
    resize(size);
    // Remembered, so later browsers open at this size without working it out again.
    shared.rememberedSize = size;
}

// Leaves the folder, view and size to the next browser; cancelClicked calls it before closing.
void DirBrowser::rememberState()
{
    DirBrowserShared& shared = dirBrowserShared();
    shared.rememberedDir = dirPath();
    shared.detailView = d->stack->currentWidget() == d->detailView;
    shared.rememberedSize = size();
}

void DirBrowser::updateGeometries()
{
    if (!d->geometryDirty)
        return;
    d->geometryDirty = false;

    // The name and type labels get the widest and tallest of the three label hints, so their rows
    // line up.
    d->pathLabel->setFixedSize(d->pathLabel->sizeHint());
    const QSize a = d->fileNameLabel->sizeHint(), b = d->typeLabel->sizeHint(), c = d->pathLabel->sizeHint();
    const QSize labels(std::max({a.width(), b.width(), c.width()}), std::max({a.height(), b.height(), c.height()}));
    d->fileNameLabel->setFixedSize(labels);
    d->typeLabel->setFixedSize(labels);

    const int h = std::max({d->paths->sizeHint().height(), d->nameEdit->sizeHint().height(),
                            d->types->sizeHint().height()});
    // Boxes are at least two thirds of the type combo's hint wide. Each gets the tallest of the
    // three heights as its only height, and its width may grow.
    const int w = d->types->sizeHint().width() * 2 / 3;
    for (QWidget* wid : std::initializer_list<QWidget*>{d->paths, d->nameEdit, d->types}) {
        wid->setMinimumSize(w, h);
        wid->setMaximumSize(32767, h);
    }

    const int bh = std::max(d->paths->minimumHeight(), 20);
    // Square-ish buttons one pixel wider than high, never under 21x20. With boxes 26 high they are
    // 27x26; with boxes 18 high, 21x20.
    const QSize button(std::max(bh + 1, 21), bh);
    for (QToolButton* t : {d->goBack, d->browse, d->cdToParent, d->newFolder, d->mcView, d->detailViewButton})
        t->setFixedSize(button);
    auto previewButton = [&](QToolButton* t, bool enabled) {
        if (enabled) {
            t->setFixedSize(button);
            t->show();
        } else {
            // A disabled preview button shrinks to nothing as well as hiding, so the tool row
            // leaves no gap for it.
            t->setFixedSize(0, 0);
            t->hide();
        }
    };
    previewButton(d->previewInfo, d->infoPreview);
    previewButton(d->previewContents, d->contentsPreview);
    // Applies the new sizes at once. The test covers a call made before layOut.
    if (layout())
        layout()->activate();
}

void DirBrowser::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Cheap unless a change set geometryDirty, since updateGeometries returns at once otherwise.
    updateGeometries();
}

bool DirBrowser::isDirectoryMode() const { return d->mode == Directory || d->mode == DirectoryOnly; }

DirBrowser::Mode DirBrowser::mode() const { return d->mode; }

void DirBrowser::applySelectability()
{
    // The model gets two flags from the mode: the first is false only for ExistingFiles, the
    // second false for both directory modes.
    d->model->setSelectable(d->mode != ExistingFiles, !isDirectoryMode());
}

void DirBrowser::setMode(Mode m)
{
    // Only a real change resets selection, name length and the listing. The type combo below is
    // set on each call.
    if (m != d->mode) {
        d->mode = m;
        QAbstractItemView::SelectionMode selection = QAbstractItemView::SingleSelection;
        int maxLength = 255;
        if (m == ExistingFiles) {
            selection = QAbstractItemView::ExtendedSelection;
            maxLength = 2147483647;
        }
        d->listView->setSelectionMode(selection);
        d->detailView->setSelectionMode(selection);
        d->types->setEnabled(!isDirectoryMode());
        d->nameEdit->setMaxLength(maxLength);
        applySelectability();
        // Reread after the new flags, so the listing is built with them, and the current folder is
        // then selected again.
        rereadDir();
        setSelectionFromUrl(entryInfo(QStringLiteral(".")).isDir, d->url->directory(), false);
    }
    if (isDirectoryMode()) {
        d->fileNameLabel->setText(tr("Directory:"));
        d->types->clear();
        d->types->addItem(tr("Directories"));
    } else {
        d->fileNameLabel->setText(tr("File &name:"));
        // A single "Directories" entry left from a directory mode gives way to "All Files (*)".
        // Any other single entry is kept and selected.
        if (d->types->count() == 1) {
            d->types->setCurrentIndex(0);
            if (d->types->itemText(0) == QLatin1String("Directories")) {
                d->types->clear();
                d->types->addItem(tr("All Files (*)"));
            }
        }
    }
}

// Read from the shared state, not the stack, so it follows the last setViewMode or remembered view
// of any browser.
DirBrowser::ViewMode DirBrowser::viewMode() const { return dirBrowserShared().detailView ? Detail : List; }

// Values other than Detail and List change nothing.
void DirBrowser::setViewMode(ViewMode v)
{
    if (v == Detail) {
        dirBrowserShared().detailView = true;
        d->stack->setCurrentWidget(d->detailView);
        d->detailViewButton->setChecked(true);
        d->mcView->setChecked(false);
    } else if (v == List) {
        dirBrowserShared().detailView = false;
        d->stack->setCurrentWidget(d->listView);
        d->detailViewButton->setChecked(false);
        d->mcView->setChecked(true);
    }
}

DirBrowser::PreviewMode DirBrowser::previewMode() const
{
    // isVisibleTo checks against the browser, so the answer holds even while the dialog itself is
    // hidden. A preview counts only when enabled and its page is in front.
    if (d->infoPreview && d->preview->isVisibleTo(this) && d->preview->currentWidget() == d->previewInfoPage)
        return Info;
    if (d->contentsPreview && d->preview->isVisibleTo(this) && d->preview->currentWidget() == d->previewContentsPage)
        return Contents;
    return NoPreview;
}

void DirBrowser::setPreviewMode(PreviewMode p)
{
    if (p == NoPreview) {
        // Both off: an exclusive group needs to let go for that.
        d->modeButtons->setExclusive(false);
        d->previewInfo->setChecked(false);
        d->previewContents->setChecked(false);
        d->modeButtons->setExclusive(true);
    } else if (p == Info && d->infoPreview) {
        d->previewInfo->setChecked(true);
        d->previewContents->setChecked(false);
        // Info or Contents asked for while that preview is disabled changes nothing.
        changeMode(d->modeButtons->id(d->previewInfo));
    } else if (p == Contents && d->contentsPreview) {
        d->previewContents->setChecked(true);
        d->previewInfo->setChecked(false);
        changeMode(d->modeButtons->id(d->previewContents));
    }
}

bool DirBrowser::isInfoPreviewEnabled() const { return d->infoPreview; }
bool DirBrowser::isContentsPreviewEnabled() const { return d->contentsPreview; }

void DirBrowser::setInfoPreviewEnabled(bool on)
{
    if (on == d->infoPreview)
        return;
    d->infoPreview = on;
    // Dirty, so the pass below shows or hides the preview button.
    d->geometryDirty = true;
    updateGeometries();
}

void DirBrowser::setContentsPreviewEnabled(bool on)
{
    if (on == d->contentsPreview)
        return;
    d->contentsPreview = on;
    d->geometryDirty = true;
    updateGeometries();
}

// Either may be null; passToPreviewers skips a null one.
void DirBrowser::setInfoPreviewer(DirPreviewer* previewer) { d->infoPreviewer = previewer; }
void DirBrowser::setContentsPreviewer(DirPreviewer* previewer) { d->contentsPreviewer = previewer; }

void DirBrowser::passToPreviewers(const QString& path)
{
    // Both previewers get the same URL, whichever page is in front.
    const QUrl url = urlOf(path);
    for (DirPreviewer* p : {d->infoPreviewer, d->contentsPreviewer})
        if (p)
            p->previewUrl(url);
}

// Runs in this order: no preview enabled, an unknown id, or a disabled preview's button does
// nothing. A view button hides the preview. A preview button first hands the current entry to the
// previewers, then shows its page.
void DirBrowser::changeMode(int id)
{
    if (!d->infoPreview && !d->contentsPreview)
        return;
    QAbstractButton* b = d->modeButtons ? d->modeButtons->button(id) : nullptr;
    if (!b)
        return;
    if ((b == d->previewContents && !d->contentsPreview) || (b == d->previewInfo && !d->infoPreview))
        return;
    if (b == d->mcView || b == d->detailViewButton) {
        d->preview->hide();
        return;
    }
    // The views share one selection model, so the detail view's current entry is also the list
    // view's.
    const QModelIndex current = d->detailView->currentIndex();
    if (current.isValid())
        passToPreviewers(entryPath(nameAt(current)));
    d->preview->setCurrentWidget(b == d->previewInfo ? d->previewInfoPage : d->previewContentsPage);
    d->preview->show();
}

void DirBrowser::done(int result)
{
    // Only files of this computer can be checked without asking a server.
    if (result == QDialog::Accepted && !isRemote() && (d->mode == ExistingFile || d->mode == ExistingFiles)) {
        // Empty names are skipped. The first missing file shows the message and returns before
        // QDialog::done, so the dialog stays open.
        for (const QString& file : selectedFiles()) {
            if (file.isEmpty() || kro::pathExists(file))
                continue;
            kro::prompter().information(this, tr("Error"),
                                        tr("%1\nFile not found.\nCheck path and filename.").arg(file));
            return;
        }
    }
    QDialog::done(result);
}

void DirBrowser::cancelClicked()
{
    // Remembered before closing, so the next browser opens here too.
    rememberState();
    reject();
}

void DirBrowser::reparent(QWidget* parent, Qt::WindowFlags flags, const QPoint& position, bool show)
{
    // setParent hides a widget, so it is shown again only when asked.
    setParent(parent, flags);
    move(position);
    if (show)
        QWidget::show();
}

void DirBrowser::showWaitCursor(bool on)
{
    // The flag pairs each push of an override cursor with one restore, since QApplication keeps
    // them on a stack.
    if (on == d->waitCursor)
        return;
    d->waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// --- parts ---

FolderOperator* DirBrowser::fileOperator() const { return d->url; }
LocalFsOperator* DirBrowser::localOperator() const { return d->local; }
FtpFolderOperator* DirBrowser::remoteOperator() const { return d->remote; }
QLabel* DirBrowser::statusLabel() const { return d->status; }
QString DirBrowser::statusText() const { return d->status->text(); }
QToolButton* DirBrowser::stopButton() const { return d->stop; }

void DirBrowser::showStatus(const QString& text)
{
    d->status->setText(text);
    // Visible while there is text or Stop is shown. isVisibleTo reads Stop's own flag even while
    // the bar is hidden.
    d->statusBar->setVisible(!text.isEmpty() || d->stop->isVisibleTo(d->statusBar));
}
DirEntryModel* DirBrowser::model() const { return d->model; }
DirListBox* DirBrowser::listView() const { return d->listView; }
DirBrowserDirListView* DirBrowser::detailView() const { return d->detailView; }
// The view in front; anything but the list view counts as the detail view.
QAbstractItemView* DirBrowser::visibleView() const
{
    if (d->stack->currentWidget() == d->listView)
        return d->listView;
    return d->detailView;
}
QComboBox* DirBrowser::pathCombo() const { return d->paths; }
QLineEdit* DirBrowser::nameEdit() const { return d->nameEdit; }
QComboBox* DirBrowser::fileTypes() const { return d->types; }
QLabel* DirBrowser::nameLabel() const { return d->fileNameLabel; }
QToolButton* DirBrowser::backButton() const { return d->goBack; }
QToolButton* DirBrowser::browseButton() const { return d->browse; }
QToolButton* DirBrowser::cdUpButton() const { return d->cdToParent; }
QToolButton* DirBrowser::newFolderButton() const { return d->newFolder; }
QToolButton* DirBrowser::listViewButton() const { return d->mcView; }
QToolButton* DirBrowser::detailViewButton() const { return d->detailViewButton; }
QToolButton* DirBrowser::refreshButton() const { return d->refresh; }
QToolButton* DirBrowser::previewInfoButton() const { return d->previewInfo; }
QToolButton* DirBrowser::previewContentsButton() const { return d->previewContents; }
QStackedWidget* DirBrowser::previewStack() const { return d->preview; }
QWidget* DirBrowser::filterBar() const { return d->filterBar; }
QLabel* DirBrowser::filterLabel() const { return d->filterLabel; }
QToolButton* DirBrowser::showAllButton() const { return d->showAll; }

void DirBrowser::updateFilterBar()
{
    const QString filter = d->url->nameFilter();
    // Off only when the pattern list holds a bare "*". E.g. "*.txt" shows the bar naming it.
    const bool filtered = !nameFilterList(filter).contains(QStringLiteral("*"));
    d->filterLabel->setText(filtered ? tr("Only files matching %1 are shown").arg(filter) : QString());
    d->filterBar->setVisible(filtered);
}
QStringList DirBrowser::history() const { return d->history; }
FDProgressDialog* DirBrowser::progressDialog() const { return d->progressDialog; }
// Rows not yet looked up, never below zero: with 40 rows and nextLookup at 45 it gives 0.
int DirBrowser::pendingIconLookups() const { return std::max(0, d->model->count() - d->nextLookup); }
// Busy while a listing operation is alive or a sort waits.
bool DirBrowser::isListing() const { return !d->listingOp.isNull() || d->sortPending; }
