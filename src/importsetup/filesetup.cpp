/*
 * A window that sets up one plot command for several data files: a list on the left picks a page
 * in a stack on the right, with one settings page per file and, when two or more files are given,
 * an "All Files" template page listed first. setFiles builds the pages, guesses each file's header
 * line and column roles, and routes every file page's change signals to the template page.
 * updateOkButton composes the command from each page's command source, parses it back, and enables
 * Ok only when no page reports a problem. The window never closes itself; it emits closed with
 * whether Ok was chosen.
 */
#include "importsetup/filesetup.h"

#include "core/markupbounds.h"
#include "importsetup/combotable.h"
#include "import/commandcomposer.h"
#include "import/fileoptionparser.h"
#include "importsetup/datetimeformattab.h"
#include "importsetup/filetemplatepage.h"
#include "importsetup/imagebutton.h"
#include "platform/embeddedimages.h"
#include "platform/labeledwidget.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <climits>

FileSetup::FileSetup() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("filesetup"));
    setWindowTitle(tr("KRO File Setup"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);

    m_list = new QListWidget(splitter);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    rightLayout->setSpacing(2);
    m_stack = new QStackedWidget(right);
    rightLayout->addWidget(m_stack, 1);

    auto* controls = new QVBoxLayout;
    m_appendBox = new QCheckBox(tr("Append"), right);
    m_ok = new QPushButton(tr("Ok"), right);
    m_cancel = new QPushButton(tr("Cancel"), right);
    m_ok->setFixedWidth(80);
    m_cancel->setFixedWidth(80);
    controls->addWidget(m_appendBox);
    controls->addWidget(m_ok);
    controls->addWidget(m_cancel);
    controls->addStretch(1);
    m_reload = new ImageButton(embeddedPixmap(QStringLiteral("reload.png")), tr("Reload"), 15, right);
    m_reload->setImageSize(50, 50);
    m_reload->setToolTip(tr("Press to reload the table (use when file has been modified outside of KRO)."));
    controls->addWidget(m_reload);
    rightLayout->addLayout(controls);

    splitter->addWidget(m_list);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(0, false);

    connect(m_list, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    connect(m_ok, &QPushButton::clicked, this, &FileSetup::on_ok);
    connect(m_cancel, &QPushButton::clicked, this, &FileSetup::on_cancel);
    connect(m_appendBox, &QCheckBox::toggled, this, &FileSetup::on_setAppend);
    connect(m_reload, &ImageButton::clicked, this, &FileSetup::on_reloadTable);
    // Every emission of the two-argument closed also raises the argument-free one, so a receiver
    // may connect to either.
    connect(this, qOverload<FileSetup*, bool>(&FileSetup::closed), this, qOverload<>(&FileSetup::closed));
}

void FileSetup::setFiles(const QStringList& files)
{
    m_defaultPage = new FileTemplatePage(this);
    connect(m_defaultPage, &FileSettingsPage::transcript, this, &FileSetup::transcript);
    connect(m_defaultPage, &FileSettingsPage::inputsChecked, this, &FileSetup::updateOkButton);
    // With one file the template page is hidden and never enters the list or stack, so list row 0
    // is the file itself; it is still created and wired.
    const bool several = files.size() >= 2;
    if (several) {
        m_list->addItem(tr("All Files"));
        m_stack->addWidget(m_defaultPage);
    } else {
        m_defaultPage->hide();
    }
    for (const QString& name : files) {
        const QString cleaned = kro::import::cleanDroppedName(name);
        m_list->addItem(cleaned);
        auto* page = new FileSettingsPage(cleaned, m_stack);
        connect(page, &FileSettingsPage::fileReadError, this, &FileSetup::on_fileReadError);
        connect(page, &FileSettingsPage::transcript, this, &FileSetup::transcript);
        m_stack->addWidget(page);
        m_pages.push_back(page);
        // A first read finds the line of column names; only a value from 1 to INT_MAX fits the int
        // header box, otherwise the header stays as first read.
        page->populateTable();
        // The first guess: the line of the columns' names as Header, as a
        // load with -header reads them, and the roles from what the rows
        // under it hold.
        if (const long long names = page->table()->namesLine(); names > 0 && names <= INT_MAX) {
            // Read afresh: the lines above the names add no columns.
            page->headerBox()->setValue(int(names), true);
            // Clearing the columns makes the second read rebuild the table from the new header
            // instead of keeping the widths of the first read.
            page->table()->setColumnCount(0);
            page->populateTable();
        }
        // Roles are guessed only after the final read, so they match the columns of the chosen
        // header.
        page->table()->assignDefaultRoles();
        // Connected after the guessing reads, so those reads do not each recompose the command;
        // the check runs once when setFiles ends.
        connect(page, &FileSettingsPage::inputsChecked, this, &FileSetup::updateOkButton);

        FileTemplatePage* d = m_defaultPage;
        d->addFilePage(page);
        connect(page, &FileSettingsPage::columnSelected, d, &FileTemplatePage::syncColumnSelections);
        connect(page, &FileSettingsPage::datetimeformatChanged, d, &FileTemplatePage::syncDatetimeFormat);
        connect(page, &FileSettingsPage::getValueChanged, d, &FileTemplatePage::syncGetValue);
        connect(page, &FileSettingsPage::headerValueChanged, d, &FileTemplatePage::syncHeaderValue);
        connect(page, &FileSettingsPage::skipValueChanged, d, &FileTemplatePage::syncSkipValue);
        connect(page, &FileSettingsPage::valueChangedAdd, d, &FileTemplatePage::syncAdd);
        connect(page, &FileSettingsPage::valueChangedDiv, d, &FileTemplatePage::syncDiv);
        connect(page, &FileSettingsPage::valueChangedMul, d, &FileTemplatePage::syncMul);
        connect(page, &FileSettingsPage::valueChangedSub, d, &FileTemplatePage::syncSub);
    }
    // The template page offers only as many columns as the files share.
    m_defaultPage->setColumnCount(commonColumnCount());
    if (!m_pages.empty())
        m_defaultPage->syncHeaderValue(m_pages.front()->headerValue());
    // Either way the first file's page is selected; currentRowChanged switches the stack.
    m_list->setCurrentRow(several ? 1 : 0);
    updateOkButton();
}

int FileSetup::commonColumnCount() const
{
    // With every count above zero this yields the smallest, e.g. 4, 3 and 6 give 3; with no page
    // it yields 0.
    int count = 0;
    for (const FileSettingsPage* page : m_pages) {
        const int n = page->table()->columnCount();
        if (n < count || count == 0)
            count = n;
    }
    return count;
}

QString FileSetup::buildCommand() const
{
    std::vector<kro::import::CommandSource> sources;
    for (const FileSettingsPage* page : m_pages)
        sources.push_back(page->commandSource());
    // One source per file page in list order; the template page adds none of its own.
    return kro::import::composePlotCommand(sources, m_append, kro::import::DefaultFormats::fromSettings());
}

void FileSetup::updateOkButton()
{
    QString reason;
    // What the command Ok would run makes of each file: its sources as the
    // command window would parse them.
    FileOptionParser parser(buildCommand());
    // The parse must also give exactly one file object per page, so index i pairs
    // parser.fileObjects()[i] with m_pages[i].
    const bool parsed = parser.status() == FileOptionParser::OK && parser.parse()
        && parser.fileObjects().size() == m_pages.size();
    // With the Default Page listed first, file i is list entry i + 1.
    const int offset = m_defaultPage && m_stack->indexOf(m_defaultPage) == 0 ? 1 : 0;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        FileSettingsPage* page = m_pages[i];
        // Without a usable parse no load problem can be judged, so any earlier one is cleared.
        const QString load = parsed ? page->loadProblem(parser.fileObjects()[i]) : QString();
        page->setLoadProblem(load);
        // Only the first problem found per page is reported, in this order: name, unreadable
        // preview, format, invalid input, then load.
        QString problem;
        if (const QString name = page->nameProblem(); !name.isEmpty())
            problem = tr("%1: %2").arg(page->fileName(), name);
        else if (page->hasNoData())
            problem = tr("%1: %2").arg(page->fileName(), page->readProblem());
        else if (const QString format = page->formatProblem(); !format.isEmpty())
            problem = tr("%1: %2").arg(page->fileName(), format);
        else if (!page->inputsValid())
            problem = tr("%1: a date or time format or a scaling number is not valid.").arg(page->fileName());
        else if (!load.isEmpty())
            problem = tr("%1: %2").arg(page->fileName(), load);
        // A file with a problem is shown in red in the list, others in the normal text colour.
        if (QListWidgetItem* item = m_list->item(int(i) + offset))
            item->setForeground(problem.isEmpty() ? palette().color(QPalette::Text) : QColor(Qt::red));
        // The button's reason is the first failing page's problem, in page order.
        if (reason.isEmpty())
            reason = problem;
    }
    // The template's formats count only when that page is listed, that is with two or more files.
    if (reason.isEmpty() && m_defaultPage && offset == 1) {
        for (const DateTimeFormatTab* tab : m_defaultPage->formatTabs())
            if (!tab->isValid())
                reason = tr("All Files: a date or time format is not valid.");
    }
    // Having no pages outweighs any other reason; a failed parse is named only when no page gave a
    // reason.
    if (m_pages.empty())
        reason = tr("No data file was given.");
    else if (reason.isEmpty() && !parsed)
        reason = tr("The plot command cannot be composed: %1").arg(parser.errorText());
    m_ok->setEnabled(reason.isEmpty());
    // An empty reason leaves Ok enabled with an empty tooltip.
    m_ok->setToolTip(kro::plainTextShown(reason));
}

void FileSetup::show()
{
    QWidget::show();
    // The size is set after showing, so it applies to the visible window.
    resize(920, 590);
}

void FileSetup::on_cancel() { Q_EMIT closed(this, false); }

void FileSetup::on_fileReadError(const QString& fileName)
{
    Q_EMIT transcript(tr("File Setup: Error reading file %1").arg(fileName));
}

void FileSetup::on_ok()
{
    // Ok is refused while the check has it disabled, so closed(true) is raised only when no
    // problem was found.
    if (!m_ok->isEnabled())
        return;
    Q_EMIT closed(this, true);
}

void FileSetup::on_reloadTable()
{
    auto* page = qobject_cast<FileSettingsPage*>(m_stack->currentWidget());
    // Only a file page is reread; with the template page current, just the column count and the
    // check are redone.
    if (page && page != m_defaultPage)
        page->populateTable();
    if (m_defaultPage)
        m_defaultPage->setColumnCount(commonColumnCount());
    updateOkButton();
}

// No check runs here; the flag takes effect the next time the command is composed.
void FileSetup::on_setAppend(bool on) { m_append = on; }

void FileSetup::closeEvent(QCloseEvent* event)
{
    // The receiver decides; the window never closes itself.
    event->ignore();
    // A close from the title bar is reported the same way as Cancel.
    Q_EMIT closed(this, false);
}
