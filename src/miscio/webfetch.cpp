/*
 * Fetches text over HTTP or FTP, or from a local file, and hands it to the live plot.
 * WebFetchWidget parses the address into cached members (on_addressChanged) and takes the column
 * mapping when connecting (on_connect). Each get() starts one transfer, either at once or when the
 * AnalogTimer expires in continuous mode; abort() tears down whatever transfer exists and runs
 * before each new one. Finished text goes straight out as newWebString, or becomes a WebFileJob
 * that shuffleFilesOut feeds in blocks on the m_feed timer when it is large or other jobs are
 * waiting. WebFetch puts the widget in a window whose status bar shows the widget's status texts.
 */
#include "miscio/webfetch.h"
#include "core/filenames.h"
#include "core/messages.h"
#include "core/ownfiles.h"
#include "core/savefile.h"

#include "core/settings.h"
#include "help/helpgui.h"
#include "import/textcodec.h"
#include "miscio/ftpfetch.h"
#include "miscio/liveadvancedsetup.h"
#include "miscio/livecolumns.h"
#include "miscio/webprotocol.h"
#include "platform/analogtimer.h"
#include "platform/ftpclient.h"
#include "platform/labeledwidget.h"
#include "platform/linkdevices.h"

#include <QAbstractSocket>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/file.h>

namespace {

// The most of a body or file the views show (and a linked HTTP body kept in
// memory before it goes to a spool file).
constexpr qsizetype MAX_KEPT = 32767;

// Either break counts, so a body ending in a lone CR gets no extra line break before the ellipsis.
bool endsWithBreak(const QString& text)
{
    return text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
}

} // namespace

// ================================================================ widget

WebFetchWidget::WebFetchWidget(QWidget* parent) : QWidget(parent), m_advanced(std::make_unique<LiveAdvancedSetup>())
{
    // The advanced setup is a separate window owned by the widget; only its button shows it.
    m_advanced->hide();
    buildControls();
    loadHistory();

    // Three single-shot timers: m_noResponse ends a transfer that goes silent, m_retry fetches
    // again after a refused connection, and m_feed paces the job queue.
    m_noResponse = new QTimer(this);
    m_noResponse->setSingleShot(true);
    connect(m_noResponse, &QTimer::timeout, this, &WebFetchWidget::on_noResp);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &WebFetchWidget::get);
    m_feed = new QTimer(this);
    m_feed->setSingleShot(true);
    connect(m_feed, &QTimer::timeout, this, &WebFetchWidget::shuffleFilesOut);

    connect(m_connect, &QPushButton::clicked, this, &WebFetchWidget::on_connectClicked);
    connect(m_address, &LabeledWidget::valueChanged, this, &WebFetchWidget::on_addressChanged);
    // In continuous mode each expiry of the countdown starts a fetch.
    connect(m_timer, &AnalogTimer::timerExpired, this, &WebFetchWidget::get);
    connect(m_advancedButton, &QPushButton::clicked, m_advanced.get(), &LiveAdvancedSetup::show);
    // While date/time columns are in use, the X column field is disabled.
    connect(m_advanced.get(), &LiveAdvancedSetup::dateTimeEnabled, m_xEdit, &QWidget::setDisabled);
    connect(m_singleShot, &QRadioButton::clicked, m_timer, qOverload<>(&AnalogTimer::setSingleShot));
    connect(m_continuous, &QRadioButton::clicked, m_timer, qOverload<>(&AnalogTimer::setContinuous));
    connect(m_set, &QPushButton::clicked, m_timer, &AnalogTimer::promptTime);
    connect(m_opGroup, &QButtonGroup::idClicked, this, &WebFetchWidget::on_opMode);
    connect(m_details, &QCheckBox::toggled, this, &WebFetchWidget::on_showDetails);
    // Runs once so the port field and the cached address parts match the address the history put
    // in the field.
    on_addressChanged();
}

WebFetchWidget::~WebFetchWidget()
{
    // Transfers are stopped first, so the socket and any FTP worker are released before the
    // history is written.
    abort();
    // Nothing may leave a destructor, so exceptions from saving are caught and dropped.
    try {
        // Written as the window goes: the log is left to say why it failed.
        QString why;
        if (!saveHistory(&why))
            std::fprintf(stderr, "kro: the web fetch history could not be saved to %s (%s)\n",
                         qPrintable(historyPath()), qPrintable(why));
    } catch (const std::exception&) {
    }
}

void WebFetchWidget::buildControls()
{
    // Every caption gets the width of the widest one, so the address, port and version fields line
    // up.
    const int captionWidth = QFontMetrics(font()).horizontalAdvance(tr("HTTP Ver:  "));
    m_address = new LabeledComboBox(tr("Address: "));
    m_address->setEditable(true);
    m_address->combo()->setInsertPolicy(QComboBox::NoInsert);
    m_address->caption()->setFixedWidth(captionWidth);

    m_port = new LabeledEdit(tr("Port: "));
    m_port->edit()->setValidator(new QIntValidator(1, 65535, m_port));
    // The port starts at 80 until an address or the scheme's default changes it.
    m_port->setValue(80, true);
    m_port->caption()->setFixedWidth(captionWidth);
    m_port->setFixedWidth(120 + captionWidth);
    m_version = new LabeledComboBox(tr("HTTP Ver: "));
    m_version->combo()->addItems({QStringLiteral("1.0"), QStringLiteral("1.1")});
    // HTTP version 1.1 is the default choice.
    m_version->combo()->setCurrentIndex(1);
    m_version->caption()->setFixedWidth(captionWidth);
    m_version->setFixedWidth(120 + captionWidth);
    m_port->hide();
    m_version->hide();

    m_columns = new QGroupBox(tr("Plot Columns"));
    m_xEdit = new LabeledEdit(tr("X-Axis "));
    // The X column is one-based here; on_connect subtracts 1 for the mapping.
    m_xEdit->edit()->setValidator(new QIntValidator(0, 2147483647, m_xEdit));
    m_xEdit->setValue(1, true);
    m_yEdit = new LabeledEdit(tr("Y-Axis "));
    // Y columns are digits separated by a space or a comma, such as "2,3 5"; the pattern also
    // accepts an empty field.
    m_yEdit->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("(\\d+[ ,]?)*")), m_yEdit));
    m_yEdit->setText(QStringLiteral("2"), true);
    LabeledWidget::alignCaptions({m_xEdit, m_yEdit});
    auto* columnsLayout = new QVBoxLayout(m_columns);
    columnsLayout->addWidget(m_xEdit);
    columnsLayout->addWidget(m_yEdit);

    auto* opBox = new QGroupBox(tr("Operation"));
    m_opGroup = new QButtonGroup(this);
    m_singleShot = new QRadioButton(tr("Single-shot"));
    m_continuous = new QRadioButton(tr("Continuous"));
    // Ids 0 and 1 are what on_opMode receives: 0 means single-shot, any other id continuous.
    m_opGroup->addButton(m_singleShot, 0);
    m_opGroup->addButton(m_continuous, 1);
    m_singleShot->setChecked(true);
    auto* opLayout = new QHBoxLayout(opBox);
    opLayout->addWidget(m_singleShot);
    opLayout->addWidget(m_continuous);

    m_link = new QCheckBox(tr("Link to Plotter"));
    m_connect = new QPushButton(tr("Connect"));
    m_connect->setFixedSize(80, 24);
    m_advancedButton = new QPushButton(tr("Advanced\nSetup"));
    m_timer = new AnalogTimer;
    m_timer->setFixedSize(56, 56);
    // The countdown starts at five minutes.
    m_timer->setTime(QTime(0, 5, 0));
    m_timer->setSingleShot();
    m_timer->hide();
    m_set = new QPushButton(tr("set"));
    QFont small = font();
    small.setPointSize(8);
    m_set->setFont(small);
    m_set->setFixedSize(25, 15);
    m_set->hide();

    m_headerView = new QTextEdit;
    m_headerView->setReadOnly(true);
    m_headerView->setAcceptRichText(false);
    m_headerView->hide();
    m_bodyView = new QTextEdit;
    m_bodyView->setReadOnly(true);
    m_bodyView->setAcceptRichText(false);
    // The views may shrink to two lines each, so that with the transfer
    // details shown the window still holds everything, status line
    // included, in the size it opens at.
    for (QTextEdit* view : {m_headerView, m_bodyView})
        view->setMinimumHeight(2 * view->fontMetrics().lineSpacing() + 2 * view->frameWidth() + 4);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_headerView);
    splitter->addWidget(m_bodyView);
    m_request = new QLineEdit;
    m_request->setReadOnly(true);
    m_request->hide();
    m_details = new QCheckBox(tr("Show Transfer Details"));
    auto* help = new QPushButton(tr("Help"));
    help->setMaximumHeight(24);
    auto* hide = new QPushButton(tr("Hide"));
    hide->setMaximumHeight(24);
    connect(help, &QPushButton::clicked, this, &WebFetchWidget::on_dispHelp);
    connect(hide, &QPushButton::clicked, this, &WebFetchWidget::hidden);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_address);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_port);
    portRow->addWidget(m_version);
    portRow->addStretch(1);
    layout->addLayout(portRow);
    auto* controls = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(m_columns);
    left->addWidget(opBox);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(m_link);
    linkRow->addWidget(m_connect);
    linkRow->addStretch(1);
    left->addLayout(linkRow);
    auto* right = new QVBoxLayout;
    right->addWidget(m_advancedButton);
    right->addWidget(m_timer, 0, Qt::AlignHCenter);
    right->addWidget(m_set, 0, Qt::AlignHCenter);
    right->addStretch(1);
    controls->addLayout(left);
    controls->addLayout(right);
    controls->addStretch(1);
    layout->addLayout(controls);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_request);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_details);
    bottom->addStretch(1);
    bottom->addWidget(help);
    bottom->addWidget(hide);
    layout->addLayout(bottom);
}

// ------------------------------------------------------------ state

QList<QWidget*> WebFetchWidget::optionalControls() const
{
    // These controls are hidden in some modes; WebFetch::show makes them visible once to measure
    // the largest size the window may need.
    return {m_version, m_request, m_headerView, m_port, m_timer, m_set};
}

bool WebFetchWidget::continuous() const { return m_continuous->isChecked(); }

bool WebFetchWidget::linked() const { return m_link->isChecked(); }

QStringList WebFetchWidget::removeAbandonedSpools()
{
    // Matches only names of the shape QTemporaryFile makes from the spool template in takeBody, so
    // no other file in the folder is removed.
    static const QRegularExpression spool(QStringLiteral("\\Awebfetch-[A-Za-z0-9]{6}\\.spool\\z"));
    const QString folder = kro::appFilePath(QString());
    if (folder.isEmpty())
        return {};
    return kro::removeAbandonedFiles(folder, [](const QString& name) { return spool.match(name).hasMatch(); });
}

// Lists the current spool and every queued job backed by a temporary file; jobs reading a buffer
// or a regular file add nothing.
QStringList WebFetchWidget::spoolFiles() const
{
    QStringList files;
    if (m_spool)
        files << m_spool->fileName();
    for (const WebFileJob& job : m_jobs)
        if (auto* t = qobject_cast<QTemporaryFile*>(job.source.get()))
            files << t->fileName();
    return files;
}

QString WebFetchWidget::historyPath() { return kro::appFilePath(tr("webhistory.ini")); }

void WebFetchWidget::loadHistory()
{
    // The file holds the addresses of the list, one a line, oldest first:
    // the last kMaxHistoryAddresses are read, each as long as the address
    // field takes. A file with anything else is kept aside, and the list
    // gets the addresses found in it.
    const QString path = historyPath();
    if (path.isEmpty())
        return;
    // Each line may take three bytes for each character of the field's maximum length.
    const int longest = m_address->combo()->lineEdit()->maxLength();
    const kro::FileTail tail =
        kro::readLastLines(path, kMaxHistoryAddresses, qsizetype(longest) * 3, kro::LineBreaks::LineFeed);
    if (!tail.read) {
        if (!tail.error.isEmpty())
            m_historyNotice = tr("Warning: The web fetch history\n%1\ncould not be read (%2).").arg(path, tail.error);
        return;
    }
    // The lines are joined and decoded in one piece, then split again.
    const QString text = kro::import::textFromBytes(tail.lines.join('\n').toStdString());
    QStringList lines;
    qsizetype refused = 0;
    // Tab is the only control character a line may hold.
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x08\\x0a-\\x1f\\x7f]"));
    // An empty tail gives no lines, rather than the one empty line that splitting an empty text
    // would give.
    for (QString& line : tail.lines.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'))) {
        if (line.size() > longest || line.contains(control)) {
            ++refused;
            continue;
        }
        // A password written by an older version is not shown (and the file
        // written at exit is without it).
        if (!parseWebAddress(line).password.isEmpty())
            line = webAddressShown(line);
        lines << line;
    }
    m_address->combo()->addItems(lines);
    // A clean read needs no notice and no copy kept aside.
    if (tail.leftOut == 0 && refused == 0)
        return;
    QStringList what;
    if (tail.leftOut > 0)
        what << tr("its first %1").arg(kro::counted(tail.leftOut, "byte", "bytes"));
    if (refused == 1)
        what << tr("1 line that is no address");
    else if (refused > 1)
        what << tr("%1 lines that are no addresses").arg(refused);
    QString why;
    // The file is kept aside so that the rewrite at exit does not lose what was left out; the
    // notice names the copy, or says why there is none.
    const QString aside = kro::keepFileAside(path, &why);
    m_historyNotice =
        tr("Warning: The web fetch history\n%1\nholds more than the program keeps there (its last %2 addresses, of "
           "up to %3 characters each).\nLeft out: %4. ")
            .arg(path)
            .arg(kMaxHistoryAddresses)
            .arg(longest)
            .arg(what.join(QStringLiteral("; "))) +
        (aside.isEmpty() ? tr("It could not be kept aside (%1) and is written anew as the window ends.").arg(why)
                         : tr("The file was kept as\n%1").arg(aside));
}

bool WebFetchWidget::saveHistory(QString* error) const
{
    const QString path = historyPath();
    if (path.isEmpty())
        return true;
    QByteArray text;
    // Every list item is written one per line in list order; on_connect adds new addresses at the
    // end, which matches the oldest-first order loadHistory expects.
    for (int i = 0; i < m_address->combo()->count(); ++i)
        text += m_address->combo()->itemText(i).toUtf8() + '\n';
    // Failure is reported through error; the destructor writes it to stderr.
    return kro::writeFileReplacing(path, text, error);
}

void WebFetchWidget::setAddress(const QString& text)
{
    // The address is parsed again at once, so the cached parts and the port field follow the new
    // text.
    m_address->combo()->setEditText(text);
    on_addressChanged();
}

// ------------------------------------------------------------ controls

void WebFetchWidget::on_addressChanged()
{
    // The parsed parts are cached; startHttp, startFtp, readFile and ftpAddress use these members,
    // not the field's text.
    const WebAddress a = parseWebAddress(m_address->combo()->currentText());
    m_scheme = static_cast<int>(a.scheme);
    m_host = a.host;
    m_path = a.path;
    m_user = a.user;
    m_password = a.password;
    m_addressPort = a.port;
    m_addressError = a.error;
    const bool http = a.scheme == WebScheme::HTTP;
    m_version->setVisible(http && m_details->isChecked());
    m_request->setVisible(http && m_details->isChecked());
    // A port written in the address fills the Port field; an address
    // without one goes back to its scheme's default unless the field holds a
    // port of the user's own.
    const bool portFromAddress = m_portFromAddress > 0 && m_port->value().number == m_portFromAddress;
    if (a.port > 0) {
        m_port->setValue(a.port, true);
        m_portFromAddress = a.port;
    } else {
        if (m_scheme != m_lastScheme || portFromAddress)
            m_port->setValue(defaultWebPort(a.scheme), true);
        m_portFromAddress = 0;
    }
    m_lastScheme = m_scheme;
}

void WebFetchWidget::on_opMode(int id)
{
    // Switching mode stops everything: the button goes back to Connect, and only in continuous
    // mode is it checkable, switching between Connect and Stop.
    m_connect->setText(tr("Connect"));
    m_connect->setChecked(false);
    enableControls(true);
    const bool cont = id != 0;
    m_connect->setCheckable(cont);
    m_timer->setVisible(cont);
    m_set->setVisible(cont);
    // A countdown left running (or waiting for a transfer) would fetch once
    // more in single-shot mode.
    if (m_timer->isPaused())
        m_timer->pause(false);
    m_timer->stop();
    m_pausedForTransfer = false;
    m_retry->stop();
}

void WebFetchWidget::on_showDetails(bool on)
{
    // The version and the request line only matter for HTTP, so for other schemes they stay
    // hidden.
    if (m_scheme == static_cast<int>(WebScheme::HTTP)) {
        m_version->setVisible(on);
        m_request->setVisible(on);
    }
    m_headerView->setVisible(on);
    m_port->setVisible(on);
}

void WebFetchWidget::enableControls(bool on)
{
    // The X column's enabled state follows the date/time setting whatever on is.
    m_xEdit->setEnabled(!m_advanced->dateTimeUsed());
    m_address->setEnabled(on);
    m_version->setEnabled(on);
    m_columns->setEnabled(on);
    m_advanced->setEnabled(on);
}

// The help window gets the top-level window as parent and is not kept here.
void WebFetchWidget::on_dispHelp() { new HelpGui(tr("KRO - web fetch help"), 3, window()); }

// ------------------------------------------------------------ connect and fetch

void WebFetchWidget::on_connect()
{
    // Connecting clears an earlier failure (m_state back to Idle), any pending retry and any
    // countdown pause, and resets the countdown.
    m_state = TransferState::Idle;
    m_retry->stop();
    if (m_timer->isPaused())
        m_timer->pause(false);
    m_pausedForTransfer = false;
    m_timer->reset();
    on_addressChanged();
    // starting is true only when continuous mode goes from Connect to Stop; pressing the button
    // while it shows Stop stops fetching.
    const bool starting = continuous() && m_connect->text() == tr("Connect");
    if (!m_addressError.isEmpty()) {
        // Nothing to fetch: the tool stays (or becomes) stopped.
        enableControls(true);
        m_connect->setText(tr("Connect"));
        m_connect->setChecked(false);
        m_timer->stop();
        return; // get() right after says what is wrong
    }
    if (!m_password.isEmpty()) {
        // The password is kept for the session (where the folder browser
        // keeps the ones it is given) and leaves the address: the field,
        // the history list and the history file show it without.
        kro::rememberFtpPassword(ftpAddress());
        m_address->combo()->setEditText(webAddressShown(m_address->combo()->currentText()));
        on_addressChanged();
    }

    const LiveAdvancedSetup& adv = *m_advanced;
    // Column fields are one-based and the mapping is zero-based; a column whose box is not ticked
    // gets -2.
    m_mapping.m_xColumn = m_xEdit->value().number - 1;
    m_mapping.m_yColumns = liveYColumns(columnNumbers(m_yEdit->value().text));
    m_mapping.m_append = adv.appendBox()->isChecked();
    m_mapping.m_mergeEqualX = adv.replaceBox()->isChecked();
    const auto column = [](const QCheckBox* used, const LabeledSpinBox* box) {
        return used->isChecked() ? box->value().number - 1 : -2;
    };
    m_mapping.m_dateColumn = column(adv.useDateBox(), adv.dateColumnBox());
    m_mapping.m_datetimeColumn = column(adv.useDatetimeBox(), adv.datetimeColumnBox());
    m_mapping.m_timeColumn = column(adv.useTimeBox(), adv.timeColumnBox());
    m_mapping.m_keyColumn = column(adv.useKeyBox(), adv.keyColumnBox());
    // The header row and the skipped rows are 0 when their boxes are not ticked.
    m_mapping.m_header = adv.useHeaderBox()->isChecked() ? adv.headerRowBox()->value().number : 0;
    m_mapping.m_skip = adv.skipBox()->isChecked() ? adv.skipRowsBox()->value().number : 0;
    m_mapping.m_dateFormat = adv.dateFormat();
    m_mapping.m_datetimeFormat = adv.datetimeFormat();
    m_mapping.m_timeFormat = adv.timeFormat();

    // The plot is told whether the link is active: always in single-shot mode, and in continuous
    // mode only when fetching starts.
    Q_EMIT linkStatusChanged(m_host, m_mapping, adv.slide(), starting || !continuous());

    m_connect->setCheckable(continuous());
    if (starting) {
        enableControls(false);
        m_connect->setText(tr("Stop"));
        m_connect->setChecked(true);
        m_timer->start();
    } else {
        enableControls(true);
        m_connect->setText(tr("Connect"));
        m_connect->setChecked(false);
        m_timer->stop();
    }
    if (continuous() && !starting)
        Q_EMIT status(tr("Stopped."));
    else
        Q_EMIT status(tr("Attempting to connect..."));

    // A new address joins the history list; matching is exact and case-sensitive, so addresses
    // that differ only in case are both kept.
    const QString text = m_address->combo()->currentText();
    if (m_address->combo()->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        m_address->combo()->addItem(text);
}

void WebFetchWidget::on_connectClicked()
{
    // In single-shot mode the button reads Cancel while a transfer runs, so a click here cancels
    // it.
    if (!continuous() && transferRunning()) {
        abort();
        Q_EMIT status(tr("Transfer cancelled; nothing was delivered."));
        return;
    }
    // on_connect followed by get starts a fetch at once, in continuous mode too, where later
    // fetches come from the countdown.
    on_connect();
    get();
}

// A transfer exists while its socket or its FTP worker does; reading a file finishes inside get.
bool WebFetchWidget::transferRunning() const { return m_socket || m_ftp; }

void WebFetchWidget::transferStarted()
{
    // In single-shot mode the button becomes Cancel; abort sets it back to Connect.
    if (!continuous()) {
        m_connect->setText(tr("Cancel"));
        return;
    }
    // The countdown waits for the transfer.
    if (m_timer->isRunning()) {
        m_timer->pause();
        m_pausedForTransfer = true;
    }
}

void WebFetchWidget::get()
{
    try {
        // A new fetch always replaces one still running.
        if (m_socket || m_ftp)
            abort();
        // After Stop in continuous mode, a late countdown expiry or retry does nothing.
        if (continuous() && m_connect->text() == tr("Connect"))
            return;
        // m_state lasts only when no transfer was running, since abort resets it to Idle. Failed
        // is set after a socket error or when link devices are missing, and the next get then
        // pauses the countdown instead of fetching.
        if (m_state != TransferState::Idle) {
            m_state = TransferState::Paused;
            m_timer->pause();
            Q_EMIT status(tr("Fetching paused after an error: press Stop and Connect to try again."));
            return;
        }
        if (!m_addressError.isEmpty()) {
            Q_EMIT status(m_addressError);
            return;
        }
        switch (static_cast<WebScheme>(m_scheme)) {
        case WebScheme::HTTP:
            startHttp();
            break;
        case WebScheme::FTP:
            startFtp();
            break;
        case WebScheme::FILE:
            readFile();
            break;
        }
    } catch (const std::exception& e) {
        abort();
        Q_EMIT status(tr("Error: %1").arg(QString::fromUtf8(e.what())));
    }
}

void WebFetchWidget::abort()
{
    m_noResponse->stop();
    if (m_socket) {
        m_socket.reset();
    }
    if (m_ftp) {
        // The worker ends soon after the cancel; it is deleted once it has.
        m_ftp->disconnect(this);
        m_ftp->cancel();
        connect(m_ftp, &QThread::finished, m_ftp, &QObject::deleteLater);
        // A thread that has already finished will not emit finished again, so its deletion is
        // scheduled directly.
        if (m_ftp->isFinished())
            m_ftp->deleteLater();
        m_ftp = nullptr;
    }
    m_response.reset();
    m_requestBytes.clear();
    // Resetting the spool deletes its temporary file; a spool already handed to a job is null
    // here.
    m_spool.reset();
    m_state = TransferState::Idle;
    if (!continuous())
        m_connect->setText(tr("Connect"));
    // Only a pause made by transferStarted is undone here.
    if (m_pausedForTransfer) {
        m_pausedForTransfer = false;
        m_timer->resume();
    }
}

void WebFetchWidget::failTransfer(QString text)
{
    // The text often lives in the response or FTP worker that abort() frees,
    // so it is held by value.
    abort();
    Q_EMIT status(text);
}

// Acts only when the countdown is still paused after abort, which has already undone its own
// pause; it then resumes and, in continuous mode, fetches at once.
void WebFetchWidget::resumeAfterTransfer()
{
    if (!m_timer->isPaused())
        return;
    m_timer->resume();
    if (continuous())
        get();
}

void WebFetchWidget::showBody(const QString& text, bool cut)
{
    // For example, a cut text "1 2" is shown as "1 2", a line break, then "...".
    QString shown = text;
    if (cut) {
        if (!endsWithBreak(shown))
            shown += QLatin1Char('\n');
        shown += QStringLiteral("...");
    }
    m_bodyView->setPlainText(shown);
}

// ------------------------------------------------------------ HTTP

void WebFetchWidget::startHttp()
{
    const int port = m_port->value().number;
    // The request is shown in the details field and kept as Latin-1 bytes until the socket
    // connects.
    const QString request = httpRequestText(m_path, m_version->combo()->currentText(), m_host, port);
    m_request->setText(request);
    m_requestBytes = request.toLatin1();
    m_body.clear();
    m_bodyCut = m_binary = m_tooLarge = false;
    m_headerView->clear();
    // The reader passes body pieces to takeBody as it parses the stream.
    m_response = std::make_unique<HttpResponseReader>([this](const char* d, qsizetype n) { takeBody(d, n); });
    QString why;
    kro::platform::LinkDevices* devices = kro::platform::linkDevices(&why);
    if (!devices) {
        Q_EMIT status(why);
        // Failed makes the next get() pause instead of fetching again.
        m_state = TransferState::Failed;
        return;
    }
    kro::platform::TcpEvents events;
    events.connected = [this] { on_socketconnected(); };
    events.readyRead = [this] { on_readyRead(); };
    events.disconnected = [this] { on_disconnected(); };
    events.errorOccurred = [this](int) { on_socketError(); };
    m_socket = devices->newTcpSocket(this, std::move(events));
    m_state = TransferState::Requested;
    transferStarted();
    m_socket->connectToHost(m_host, static_cast<quint16>(port));
    // The no-response timer covers connecting; on_socketconnected and every read restart it.
    m_noResponse->start(m_timing.noResponseMs);
}

void WebFetchWidget::on_socketconnected()
{
    if (!m_socket)
        return;
    // The wait restarts once connected, before the request is written.
    Q_EMIT status(tr("Socket: Connected to host."));
    m_noResponse->start(m_timing.noResponseMs);
    m_socket->write(m_requestBytes);
    m_socket->flush();
}

void WebFetchWidget::takeBody(const char* data, qsizetype size)
{
    if (m_tooLarge)
        return;
    // A single NUL byte anywhere marks the body as binary; completeHttp then refuses it.
    if (!m_binary && std::memchr(data, 0, static_cast<size_t>(size)))
        m_binary = true;
    const qint64 total = m_response->bodyBytes(); // this piece included
    if (linked()) {
        // Only a linked fetch has a size limit and a spool; an unlinked one keeps just the
        // MAX_KEPT bytes it shows.
        if (total > m_bodyLimit) {
            m_tooLarge = true;
            return;
        }
        // For example, pieces of 20000 and 20000 bytes: the first stays in m_body; the second
        // makes the total 40000, over 32767, so the spool gets the 20000 kept bytes and then this
        // piece.
        if (!m_spool && total > MAX_KEPT) {
            // Too large to keep: the body goes to a spool file, starting
            // with what was kept so far.
            const QString name = kro::appFilePath(QStringLiteral("webfetch-XXXXXX.spool"));
            auto spool = std::make_unique<QTemporaryFile>(name);
            // A spool that fails to open ends the transfer through m_tooLarge; on_readyRead tells
            // this case apart from an oversized body.
            if (name.isEmpty() || !spool->open()) {
                m_tooLarge = true;
                return;
            }
            // Locked while it lives, so a start cleaning up after a killed
            // run (removeAbandonedSpools) leaves it alone.
            ::flock(spool->handle(), LOCK_EX | LOCK_NB);
            spool->write(m_body);
            m_spool = std::move(spool);
        }
        if (m_spool && m_spool->write(data, size) != size) {
            m_tooLarge = true;
            return;
        }
    }
    // m_body never holds more than MAX_KEPT bytes for the view; m_bodyCut records that more
    // arrived.
    const qsizetype room = MAX_KEPT - m_body.size();
    if (room > 0)
        m_body.append(data, std::min(room, size));
    if (size > room)
        m_bodyCut = true;
}

void WebFetchWidget::on_readyRead()
{
    if (!m_socket || !m_response)
        return;
    // Each arrival restarts the no-response timer, so only a silence of m_timing.noResponseMs ends
    // the transfer.
    m_noResponse->start(m_timing.noResponseMs);
    // hadHeader makes the header view fill exactly once, when the header first becomes complete.
    const bool hadHeader = m_response->headerComplete();
    m_response->feed(m_socket->readAll());
    Q_EMIT status(tr("Bytes Received: %1").arg(m_response->bytesReceived()));
    if (!hadHeader && m_response->headerComplete())
        m_headerView->setPlainText(QString::fromLatin1(m_response->header()));
    if (m_tooLarge) {
        failTransfer(m_spool || m_response->bodyBytes() > m_bodyLimit
                         ? tr("HTTP error: the body is larger than %1 bytes; nothing was delivered.").arg(m_bodyLimit)
                         : tr("HTTP error: the spool file in %1 could not be written; nothing was delivered.")
                               .arg(getAppPath()));
        return;
    }
    if (m_response->failed())
        failTransfer(m_response->error());
    else if (m_response->complete())
        completeHttp();
}

void WebFetchWidget::on_disconnected()
{
    if (!m_socket || !m_response)
        return;
    // Bytes still buffered at disconnect are parsed first; that may complete or fail the transfer
    // and clear m_response.
    if (m_socket->bytesAvailable() > 0)
        on_readyRead();
    if (!m_response)
        return; // the last bytes completed or ended the transfer
    // finish tells the reader the stream has ended; afterwards it reports either complete or an
    // error.
    m_response->finish();
    if (m_response->complete())
        completeHttp();
    else
        failTransfer(m_response->error());
}

void WebFetchWidget::completeHttp()
{
    m_noResponse->stop();
    const HttpResponseReader& r = *m_response;
    // The view gets the kept part decoded, always ending in a line break.
    QString body = kro::import::textFromBytes(std::string_view(m_body.constData(), static_cast<size_t>(m_body.size())));
    if (!body.endsWith(QLatin1Char('\n')))
        body += QLatin1Char('\n');
    showBody(body, m_bodyCut);

    QString problem;
    // Any status outside 200 to 299 fails; a Location field is named in the message but not
    // followed.
    if (r.statusCode() < 200 || r.statusCode() > 299) {
        problem = tr("HTTP error: %1; nothing was delivered.").arg(r.statusText());
        const QByteArray location = r.field("Location");
        if (!location.isEmpty())
            problem = tr("HTTP error: %1, moved to %2; nothing was delivered.")
                          .arg(r.statusText(), QString::fromLatin1(location));
    } else if (isGzipData(m_body) || r.field("Content-Encoding").trimmed().toLower() == "gzip") {
        problem = tr("HTTP error: the body is gzip-compressed; nothing was delivered.");
    } else if (m_binary) {
        problem = tr("HTTP error: the body is binary data; nothing was delivered.");
    }
    if (!problem.isEmpty()) {
        failTransfer(problem);
        resumeAfterTransfer();
        return;
    }

    if (linked()) {
        // A spooled body is rewound and queued whole; otherwise m_body holds the entire body and
        // is delivered directly.
        if (m_spool) {
            m_spool->flush();
            m_spool->seek(0);
            queueJob(std::move(m_spool));
        } else {
            // The delivered bytes end in a line break too, as FTP data and files do.
            QByteArray bytes = m_body;
            if (!bytes.endsWith('\n'))
                bytes += '\n';
            deliver(bytes, body);
        }
    } else {
        Q_EMIT status(tr("Transfer finished: %1 of body received; \"Link to Plotter\" is not ticked, so "
                         "nothing was plotted.")
                          .arg(kro::counted(r.bodyBytes(), "byte", "bytes")));
    }
    // abort releases the socket and the reader after delivery; any spool was already moved into
    // its job.
    abort();
    resumeAfterTransfer();
}

void WebFetchWidget::on_socketError()
{
    if (!m_socket)
        return;
    const auto e = QAbstractSocket::SocketError(m_socket->error());
    // A remote close is handled as the normal end of a response.
    if (e == QAbstractSocket::RemoteHostClosedError) {
        on_disconnected();
        return;
    }
    abort();
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        // Tried again only while fetching continuously, after a pause.
        if (continuous() && m_connect->text() == tr("Stop")) {
            Q_EMIT status(tr("Socket Error: Connection refused. Trying again..."));
            m_retry->start(m_timing.retryMs);
            return;
        }
        Q_EMIT status(tr("Socket Error: Connection refused."));
        break;
    case QAbstractSocket::HostNotFoundError:
        Q_EMIT status(tr("Socket Error: Host not found."));
        break;
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::SocketResourceError:
        Q_EMIT status(tr("Socket Error: Socket read error."));
        break;
    default:
        Q_EMIT status(tr("Socket Error: Error unknown."));
        break;
    }
    // Every other error marks the state Failed, so the next timed fetch pauses.
    m_state = TransferState::Failed;
}

void WebFetchWidget::on_noResp()
{
    Q_EMIT status(tr("Communications Error: No connection or response to/from host."));
    // A timeout ends the transfer without setting Failed, so the next countdown expiry fetches
    // again.
    abort();
}

// ------------------------------------------------------------ FTP

QUrl WebFetchWidget::ftpAddress() const
{
    QUrl address;
    address.setScheme(QStringLiteral("ftp"));
    address.setHost(m_host);
    address.setPort(m_port->value().number);
    // Escapes in the address stand for their characters, as in the
    // browser ("Sub%20dir" is "Sub dir"); a "%" that starts none is itself
    // (escaped here: the toolkit would take every "%" of the path as itself
    // then).
    QString path = m_path;
    const auto hex = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // For example, "a%2Gb" becomes "a%252Gb" because "2G" is not two hex digits, while "a%20b"
    // stays as it is.
    for (qsizetype i = path.indexOf(QLatin1Char('%')); i >= 0; i = path.indexOf(QLatin1Char('%'), i + 1))
        if (i + 2 >= path.size() || !hex(path[i + 1]) || !hex(path[i + 2]))
            path.insert(i + 1, QLatin1String("25"));
    address.setPath(path, QUrl::TolerantMode);
    if (!m_user.isEmpty()) {
        // Without a password here the one remembered for the session is used.
        address.setUserName(m_user, QUrl::DecodedMode);
        if (!m_password.isEmpty())
            address.setPassword(m_password, QUrl::DecodedMode);
    }
    return address;
}

void WebFetchWidget::startFtp()
{
    // The last path segment names the file; a path ending in a slash names none.
    const QString file = m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
    if (file.isEmpty()) {
        Q_EMIT status(tr("FTP error: the address names no file."));
        return;
    }
    // The worker gets the same size limit and no-response time as HTTP; its state changes show in
    // the status line while it runs.
    m_ftp = new FtpFetch(ftpAddress(), m_bodyLimit, m_timing.noResponseMs, this);
    connect(m_ftp, &FtpFetch::stateChanged, this, &WebFetchWidget::ftp_stateChanged);
    connect(m_ftp, &QThread::finished, this, &WebFetchWidget::ftp_readFinished);
    m_state = TransferState::Requested;
    transferStarted();
    m_ftp->start();
}

void WebFetchWidget::ftp_stateChanged(int state)
{
    static const char* const names[] = {QT_TR_NOOP("ftp://%1 > Unconnected"), QT_TR_NOOP("ftp://%1 > Host lookup"),
                                        QT_TR_NOOP("ftp://%1 > Connecting"),  QT_TR_NOOP("ftp://%1 > Connected"),
                                        QT_TR_NOOP("ftp://%1 > Logged in"),   QT_TR_NOOP("ftp://%1 > Closing")};
    // Only the six known states have a text; any other value clears the status line.
    if (state < 0 || state > 5) {
        Q_EMIT status(QString());
        return;
    }
    Q_EMIT status(tr(names[state]).arg(m_host));
}

void WebFetchWidget::ftp_readFinished()
{
    FtpFetch* ftp = m_ftp;
    // A finished signal from a worker that abort has already dropped is ignored.
    if (!ftp || sender() != ftp)
        return;
    if (!ftp->error().isEmpty()) {
        failTransfer(tr("FTP error: %1").arg(ftp->error()));
        return;
    }
    // The data is copied before abort releases the worker.
    QByteArray data = ftp->data();
    abort();
    // Each fetched text ends with a line break, like HTTP bodies and files:
    // its last row is complete and never runs into the next fetch.
    if (!data.isEmpty() && !data.endsWith('\n'))
        data += '\n';
    const QString text = kro::import::textFromBytes(std::string_view(data.constData(), static_cast<size_t>(data.size())));
    showBody(text.left(MAX_KEPT), text.size() > MAX_KEPT);
    if (linked()) {
        // A linked FTP text goes to deliver in one piece, however large; deliver queues it only
        // when other jobs are waiting.
        if (isGzipData(data))
            Q_EMIT status(tr("FTP error: the file is gzip-compressed; nothing was delivered."));
        else if (data.contains('\0'))
            Q_EMIT status(tr("FTP error: the file is binary data; nothing was delivered."));
        else
            deliver(data, text);
    } else {
        Q_EMIT status(tr("Transfer finished: %1 received; \"Link to Plotter\" is not ticked, so nothing was "
                         "plotted.")
                          .arg(kro::counted(data.size(), "byte", "bytes")));
    }
    resumeAfterTransfer();
}

// ------------------------------------------------------------ files

void WebFetchWidget::readFile()
{
    // Only a regular file is read: a FIFO would hold the GUI thread until a
    // writer came, and a device may never end.
    auto file = std::make_unique<QFile>();
    // Only Opened continues; the other two outcomes report why and return.
    switch (kro::openRegularFile(*file, m_host)) {
    case kro::RegularFileOpen::Opened:
        break;
    case kro::RegularFileOpen::NotRegular:
        Q_EMIT status(tr("Error: %1 is not a regular file (a pipe, a device or a folder); only regular files can be "
                         "fetched.")
                          .arg(m_host));
        return;
    case kro::RegularFileOpen::Failed:
        Q_EMIT status(tr("Error opening file: %1").arg(m_host));
        return;
    }
    Q_EMIT status(tr("Connected to file: %1").arg(m_host));
    QByteArray preview;
    // Lines of up to 10000 bytes are read until at least MAX_KEPT bytes are held, so the preview
    // may pass MAX_KEPT by part of a line.
    while (preview.size() < MAX_KEPT && !file->atEnd())
        preview += file->readLine(10000);
    const bool cut = !file->atEnd();
    showBody(kro::import::textFromBytes(std::string_view(preview.constData(), static_cast<size_t>(preview.size()))),
             cut);
    // An unlinked read only shows the preview and reports the file's size.
    if (!linked()) {
        Q_EMIT status(tr("Transfer finished: %1 in the file; \"Link to Plotter\" is not ticked, so nothing was "
                         "plotted.")
                          .arg(kro::counted(file->size(), "byte", "bytes")));
        return;
    }
    // The gzip and NUL checks look only at the preview, not the whole file.
    if (isGzipData(preview)) {
        Q_EMIT status(tr("Error: %1 is gzip-compressed; nothing was delivered.").arg(m_host));
        return;
    }
    if (preview.contains('\0')) {
        Q_EMIT status(tr("Error: %1 holds binary data; nothing was delivered.").arg(m_host));
        return;
    }
    // The file is rewound and then fed from its start, block by block, by shuffleFilesOut.
    file->seek(0);
    queueJob(std::move(file));
}

// ------------------------------------------------------------ feeding the live plot

namespace {

// The rows of a text that can reach the plot: its lines that hold more than
// a line break.
qint64 rowCount(const QString& text)
{
    // For example, "1 2", CR, LF, CR, LF, "3", LF counts 2: the line holding only a CR is no row.
    qint64 rows = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype feed = text.indexOf(QLatin1Char('\n'), start);
        if (feed < 0)
            feed = text.size();
        const qsizetype length = feed - start;
        if (length > 1 || (length == 1 && text.at(start) != QLatin1Char('\r')))
            ++rows;
        start = feed + 1;
    }
    return rows;
}

} // namespace

void WebFetchWidget::reportFinished(qint64 rows, qint64 taken, int slide)
{
    // A note on Slide appears only when slide is positive and more rows were taken than it keeps;
    // a replacing plot passes -1, which never adds one.
    if (slide > 0 && taken > slide)
        Q_EMIT status(tr("Transfer finished: %1 handed to the plot, which keeps the last %2 (Slide in the "
                         "advanced setup).")
                          .arg(kro::counted(taken, "row", "rows"))
                          .arg(slide));
    else if (taken > 0)
        Q_EMIT status(tr("Transfer finished: %1 handed to the plot.").arg(kro::counted(taken, "row", "rows")));
    else if (rows == 1)
        Q_EMIT status(tr("Transfer finished: the plot did not take the 1 row."));
    else if (rows > 0)
        Q_EMIT status(tr("Transfer finished: the plot took none of the %1 rows.").arg(rows));
    else
        Q_EMIT status(tr("Transfer finished: the text held no rows for the plot."));
}

void WebFetchWidget::deliver(const QByteArray& bytes, const QString& text)
{
    // Text fetched while jobs are pending is queued, so texts reach the plot in the order they
    // were fetched.
    if (!m_jobs.empty()) {
        // Earlier texts are still being fed: this one waits its turn.
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        queueJob(std::move(buffer));
        return;
    }
    qint64 taken = 0;
    // taken is passed by reference; with the direct connection WebFetch uses, a receiver can set
    // it before the emit returns.
    Q_EMIT newWebString(m_host, text, m_ready, taken, true);
    // An appending plot keeps the last "Slide" rows; a replacing one the text.
    reportFinished(rowCount(text), taken, m_mapping.m_append ? m_advanced->slide() : -1);
}

void WebFetchWidget::queueJob(std::unique_ptr<QIODevice> source)
{
    // The job keeps a copy of the mapping and the slide as they are now, so later changes to the
    // setup do not affect it.
    WebFileJob job;
    job.label = m_host;
    job.source = std::move(source);
    job.mapping = m_mapping;
    job.slide = m_advanced->slide();
    m_jobs.push_back(std::move(job));
    // The first block goes out almost at once; later blocks are paced by m_timing.feedMs.
    if (!m_feed->isActive())
        m_feed->start(1);
}

void WebFetchWidget::shuffleFilesOut()
{
    if (m_jobs.empty())
        return;
    try {
        // The oldest job first, so texts reach the plot in the order they
        // were fetched.
        WebFileJob& job = m_jobs.front();
        QIODevice* source = job.source.get();
        // The first block of a job uses the mapping set by on_connect; once part of the source has
        // been read, the continuation mapping is sent, once per job.
        if (!job.continued && source->pos() != 0) {
            // The rest of the text continues the first block: it is added
            // to the plot, and its header row and skipped rows, which only
            // begin a text, are behind. A text that replaces the plot's data
            // is kept whole, as when it comes in one piece: no slide, no
            // merging of equal x.
            job.continued = true;
            FileObject m = job.mapping;
            m.m_append = true;
            m.m_header = -1;
            m.m_skip = 0;
            if (!job.mapping.m_append)
                m.m_mergeEqualX = false;
            Q_EMIT linkStatusChanged(job.label, m, job.mapping.m_append ? job.slide : 0, true);
        }
        // Half a block at once, then the rest of its last line (a line is
        // cut only when longer than a block). Not line by line: each
        // readLine(max) reserves max bytes, a block's worth per row.
        QByteArray block = source->read(m_blockSize / 2);
        if (!block.isEmpty() && !block.endsWith('\n') && !source->atEnd())
            block += source->readLine(m_blockSize - 1);
        const bool atEnd = source->atEnd();
        QString text = kro::import::textFromBytes(std::string_view(block.constData(), static_cast<size_t>(block.size())));
        // The last block of a text gets a closing line break, so its last row is complete.
        if (atEnd && !text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        job.rows += rowCount(text);
        qint64 taken = 0;
        Q_EMIT newWebString(job.label, text, m_ready, taken, atEnd);
        job.taken += taken;
        if (atEnd) {
            if (job.continued) {
                // The next text begins anew: it skips its rows again and, for
                // a replacing link, replaces the plot's data.
                job.mapping.m_header = -1;
                Q_EMIT linkStatusChanged(job.label, job.mapping, job.slide, true);
            }
            // An appending plot keeps the last "Slide" rows; a replacing one
            // the text.
            reportFinished(job.rows, job.taken, job.mapping.m_append ? job.slide : -1);
            m_jobs.pop_front(); // a spool file is removed with its job
        }
    } catch (const std::exception& e) {
        // A failing job is dropped, and the queue goes on with the next one.
        m_jobs.pop_front();
        Q_EMIT status(tr("Error: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!m_jobs.empty())
        m_feed->start(m_timing.feedMs);
}

// ================================================================ window

WebFetch::WebFetch()
    : QMainWindow(nullptr, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                               Qt::WindowCloseButtonHint),
      m_widget(new WebFetchWidget(this)), m_status(new QLabel(QStringLiteral(" "))), m_animation(new QTimer(this))
{
    setWindowTitle(tr("KRO - web fetch"));
    setCentralWidget(m_widget);
    // Reason phrases and messages come from the server: never markup.
    m_status->setTextFormat(Qt::PlainText);
    // The status label and the bar share one light background.
    QPalette p = m_status->palette();
    p.setColor(QPalette::Window, QColor(252, 252, 252));
    m_status->setAutoFillBackground(true);
    m_status->setPalette(p);
    statusBar()->setAutoFillBackground(true);
    statusBar()->setPalette(p);
    statusBar()->addWidget(m_status, 0);

    connect(m_widget, &WebFetchWidget::linkStatusChanged, this, &WebFetch::linkStatusChanged);
    // With a direct connection, taken set by a receiver is back in the widget when its emit
    // returns.
    connect(m_widget, &WebFetchWidget::newWebString, this, &WebFetch::newWebString, Qt::DirectConnection);
    connect(m_widget, &WebFetchWidget::hidden, this, &WebFetch::on_hidden);
    connect(m_widget, &WebFetchWidget::status, this, &WebFetch::updateStatus);
    // Hiding and closing both emit hidden, which the window passes on as closed.
    connect(this, &WebFetch::hidden, this, &WebFetch::closed);
    connect(m_animation, &QTimer::timeout, this, &WebFetch::on_animation);
    // The animation timer ticks every second for the window's whole life; on_animation does
    // nothing unless a text ending in "..." is shown.
    m_animation->start(1000);
    show();
}

void WebFetch::show()
{
    if (isMinimized())
        showNormal();
    // Showing also activates a window that is open but not active.
    if (isHidden() || !isActiveWindow()) {
        QMainWindow::show();
        activateWindow();
    }
    if (m_firstSizing) {
        // The size it opens at holds every control it may show, at any
        // program font: a window manager may keep that size. (A splitter
        // counts a handle once its posted layout request is taken.)
        QList<QWidget*> hidden;
        for (QWidget* w : m_widget->optionalControls())
            if (w->isHidden())
                hidden << w;
        for (QWidget* w : hidden)
            w->setVisible(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        m_widget->layout()->activate();
        layout()->activate();
        const QSize least = minimumSizeHint();
        for (QWidget* w : hidden)
            w->setVisible(false);
        // For example, if the size hint with every optional control shown is 640 by 400, the
        // window opens at 640 by 480.
        resize(QSize(600, 480).expandedTo(least));
        m_firstSizing = false;
    }
}

void WebFetch::hide()
{
    // hidden is emitted before hiding, and also when the widget's Hide button asks for it.
    Q_EMIT hidden();
    QMainWindow::hide();
}

void WebFetch::closeEvent(QCloseEvent* event)
{
    Q_EMIT hidden();
    event->accept();
}

void WebFetch::on_hidden() { hide(); }

void WebFetch::updateStatus(const QString& text)
{
    // A text ending in "..." shows its dots moving until the next text.
    m_animationBase = text.endsWith(QLatin1String("...")) ? text.chopped(3) : QString();
    m_dots = 3;
    m_status->setText(text);
    // repaint draws at once, so the text shows even while the GUI thread stays busy.
    statusBar()->repaint();
}

void WebFetch::on_animation()
{
    if (m_animationBase.isNull())
        return;
    // m_dots cycles 3, 1, 2, 3: after updateStatus shows three dots, the next tick shows one.
    m_dots = m_dots % 3 + 1;
    m_status->setText(m_animationBase + QString(m_dots, QLatin1Char('.')));
}
