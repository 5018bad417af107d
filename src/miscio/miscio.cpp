/*
 * Builds the instrument panel: a dialog holding a tab widget of instrument pages, a last "+" tab
 * and three buttons placed by hand. MiscIO::show builds the pages on its first call from the
 * probed serial ports. Every page is created by addInstrumentTab, which passes the page's signals
 * on through the tab widget's signals of the same name, and the dialog passes those on again.
 * Clicking "+" inserts a TCP page before it. Save and Load turn pages into DeviceRecords and back
 * through DeviceConfigFiler.
 */
#include "miscio/miscio.h"

#include "core/appfolders.h"
#include "core/settings.h"
#include "miscio/deviceconfigfiler.h"
#include "miscio/deviceiotab.h"
#include "miscio/serialportio.h"
#include "platform/embeddedimages.h"
#include "platform/labeledwidget.h"
#include "platform/prompter.h"
#include "platform/tabwidgetex.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Uses the translation context of DeviceIOSetupGUI, so it shares that class's translations; n is
// 1-based, so the first page is Instrument 1.
QString instrumentLabel(int n) { return QCoreApplication::translate("DeviceIOSetupGUI", "Instrument %1").arg(n); }

// Any mode other than SERIAL is saved as TCP, and only the page's single x column is stored;
// connected and linked come from the buttons' checked state, not from the frame.
DeviceRecord recordOfPage(const DeviceIOTab& page)
{
    const DeviceFrame& f = page.frame();
    DeviceRecord r;
    r.label = f.m_label.toStdString();
    r.tcp = f.m_mode != IOMode::SERIAL;
    r.comPort = f.m_comPort.toStdString();
    r.baud = f.m_baud;
    r.dataBits = f.m_dataBits;
    r.parity = parityName(f.m_parity).toStdString();
    r.stopBits = stopBitsNumber(f.m_stopBits);
    r.flow = flowName(f.m_flow).toStdString();
    r.ip = f.m_ip.toStdString();
    r.tcpPort = f.m_tcpPort;
    r.key = page.keyColumn();
    r.slide = page.slide();
    r.connected = page.connectButton()->isChecked();
    r.linked = page.linkButton()->isChecked();
    r.xColumns = {page.xColumn()};
    r.yColumns = page.yColumns();
    return r;
}

// Covers the link settings only: the record's key, slide, columns and link state are put on the
// page by loadDeviceConfiguration once it exists, and addInstrument sets m_instrument.
DeviceFrame frameOfRecord(const DeviceRecord& r)
{
    DeviceFrame f;
    f.m_connected = r.connected;
    f.m_mode = r.tcp ? IOMode::TCP : IOMode::SERIAL;
    f.m_label = QString::fromStdString(r.label);
    f.m_ip = QString::fromStdString(r.ip);
    f.m_tcpPort = r.tcpPort;
    f.m_comPort = QString::fromStdString(r.comPort);
    f.m_baud = r.baud;
    f.m_dataBits = r.dataBits;
    f.m_parity = parityFromName(QString::fromStdString(r.parity));
    f.m_stopBits = stopBitsFromNumber(r.stopBits);
    f.m_flow = flowFromName(QString::fromStdString(r.flow));
    return f;
}

} // namespace

// ------------------------------------------------------------ "+" page

NewDeviceTab::NewDeviceTab(QTabWidget* parent) : QWidget(parent)
{
    const int index = parent->addTab(this, embeddedIcon(QStringLiteral("add.png")), QString());
    parent->setTabToolTip(index, tr("Click here to build a new tab."));
}

// ------------------------------------------------------------ tab widget

DeviceIOSetupGUI::DeviceIOSetupGUI(QWidget* parent)
    : QTabWidget(parent), m_tabBar(new TabBarEx(this, QColor(200, 200, 255)))
{
    setWindowTitle(tr("DeviceIO Setup"));
    setTabBar(m_tabBar);
    m_tabBar->setIconSize(QSize(12, 12));
    setTabPosition(QTabWidget::South);
    createButtons();
    connectTabBar(true);
    // The buttons sit at the corner of the current page, so a page change places them again.
    connect(this, &QTabWidget::currentChanged, this, [this] { placeButtons(); });
}

DeviceIOSetupGUI::~DeviceIOSetupGUI() { removeAllInstruments(); }

void DeviceIOSetupGUI::connectTabBar(bool on)
{
    // Qt::UniqueConnection keeps a second call with on from connecting tabClicked twice.
    if (on)
        connect(this, &QTabWidget::tabBarClicked, this, &DeviceIOSetupGUI::tabClicked, Qt::UniqueConnection);
    else
        disconnect(this, &QTabWidget::tabBarClicked, this, &DeviceIOSetupGUI::tabClicked);
}

void DeviceIOSetupGUI::createButtons()
{
    struct Spec {
        Button key;
        const char* text;
        const char* tip;
    };
    const Spec specs[] = {
        {SAVE, QT_TR_NOOP("Save"), QT_TR_NOOP("Save all configurations to disk for later recall.")},
        {LOAD, QT_TR_NOOP("Load"), QT_TR_NOOP("Load previously saved configuration file.")},
        {CLOSE, QT_TR_NOOP("Close"),
         QT_TR_NOOP("This button hides the Instrument Control Panel.\nIt does not close ports, or terminate live "
                    "data plotting.\nYou can safely close without disrupting operations.")},
    };
    for (const Spec& s : specs) {
        auto* b = new QPushButton(tr(s.text), this);
        b->setToolTip(tr(s.tip));
        b->setFixedSize(75, 25);
        // The map is ordered by key, so placeButtons lays the buttons out left to right as Save,
        // Load, Close.
        m_buttons[s.key] = b;
    }
    // Close only emits closed, which MiscIO turns into accept, hiding the dialog.
    connect(m_buttons[CLOSE], &QPushButton::clicked, this, &DeviceIOSetupGUI::closed);
    connect(m_buttons[SAVE], &QPushButton::clicked, this, &DeviceIOSetupGUI::on_save);
    connect(m_buttons[LOAD], &QPushButton::clicked, this, &DeviceIOSetupGUI::on_load);
}

// Works from the last size back: the last button ends 2 pixels inside the page's right edge, each
// earlier one 3 pixels left of the next, and every bottom is 1 pixel above the page's bottom. For
// a page with right 500 and bottom 300 and three 75x25 buttons, the lefts are 423, 345 and 267 and
// every top is 274. An empty list of sizes gives no rectangles.
std::vector<QRect> DeviceIOSetupGUI::buttonRects(const QRect& page, const std::vector<QSize>& sizes)
{
    std::vector<QRect> rects(sizes.size());
    int nextLeft = 0;
    for (size_t k = sizes.size(); k-- > 0;) {
        const QSize s = sizes[k];
        const int left = k + 1 == sizes.size() ? page.right() - s.width() - 2 : nextLeft - s.width() - 3;
        rects[k] = QRect(QPoint(left, page.bottom() - s.height() - 1), s);
        nextLeft = left;
    }
    return rects;
}

void DeviceIOSetupGUI::placeButtons()
{
    const QWidget* page = currentWidget();
    // With no current page the buttons go to the widget's contents rectangle.
    const QRect area = page ? page->geometry() : contentsRect();
    std::vector<QSize> sizes;
    for (const auto& [key, b] : m_buttons)
        sizes.push_back(b->size());
    const std::vector<QRect> rects = buttonRects(area, sizes);
    size_t i = 0;
    for (const auto& [key, b] : m_buttons) {
        // Both loops walk the same map, so rects[i] belongs to the i-th button; a button already
        // in place is left alone, so placing from paintEvent does not set its geometry on every
        // repaint.
        if (b->geometry() != rects[i])
            b->setGeometry(rects[i]);
        ++i;
    }
}

void DeviceIOSetupGUI::paintEvent(QPaintEvent* event)
{
    QTabWidget::paintEvent(event);
    // Placing on every paint keeps the buttons at the page's corner after any change that repaints
    // the widget.
    placeButtons();
}

void DeviceIOSetupGUI::resizeEvent(QResizeEvent* event)
{
    QTabWidget::resizeEvent(event);
    placeButtons();
}

void DeviceIOSetupGUI::addInstrumentTab(QStringList& ports, const DeviceFrame& frame, int index)
{
    // The list is the caller's own (for the "+" tab, its kept port names), so the name added here
    // stays in it.
    if (ports.isEmpty())
        ports.append(frame.m_comPort);
    auto* page = new DeviceIOTab(this, count(), ports, frame);
    m_pages.push_back(page);
    connect(page, &DeviceIOTab::instrLabelChanged, this, &DeviceIOSetupGUI::instrLabelChanged);
    connect(page, &DeviceIOTab::linkStatusChanged, this, &DeviceIOSetupGUI::linkStatusChanged);
    // Direct, because ready is a reference the receiver writes back into: the emitter has the
    // answer when emit returns.
    connect(page, &DeviceIOTab::newDeviceString, this, &DeviceIOSetupGUI::newDeviceString, Qt::DirectConnection);
    connect(page, &DeviceIOTab::notice, this, &DeviceIOSetupGUI::notice);
    page->applyFrame();
    insertTab(index < 0 ? count() : index, page, frame.m_label);
}

int DeviceIOSetupGUI::addInstrument(const DeviceFrame& frame)
{
    // With the "+" tab present the page takes its place and pushes it right: three pages and "+"
    // give count 4 and position 3.
    const int position = m_newTab ? count() - 1 : count();
    DeviceFrame copy = frame;
    copy.m_instrument = position;
    QStringList noPorts;
    addInstrumentTab(m_newTab ? m_newTab->ports() : noPorts, copy, position);
    return position;
}

void DeviceIOSetupGUI::buildInstrumentTabs(const QStringList& portNames)
{
    QStringList ports = portNames;
    // Numbering starts after pages already added: with one earlier page, two ports become
    // Instrument 2 and 3 and the TCP page Instrument 4.
    const int a = count();
    const int n = static_cast<int>(ports.size());
    for (int i = 0; i < n; ++i) {
        DeviceFrame f;
        f.m_comPort = ports[i];
        f.m_instrument = a + i;
        f.m_mode = IOMode::SERIAL;
        f.m_label = instrumentLabel(a + i + 1);
        addInstrumentTab(ports, f, -1);
    }
    DeviceFrame tcp;
    tcp.m_instrument = a + n;
    tcp.m_mode = IOMode::TCP;
    tcp.m_label = instrumentLabel(a + n + 1);
    addInstrumentTab(ports, tcp, -1);
    m_newTab = new NewDeviceTab(this);
    // The "+" tab keeps the list, with any name addInstrumentTab added, for the pages it builds
    // later.
    m_newTab->ports() = ports;
}

std::vector<DeviceFrame*> DeviceIOSetupGUI::deviceFrames() const
{
    std::vector<DeviceFrame*> frames;
    frames.reserve(m_pages.size());
    for (DeviceIOTab* page : m_pages)
        frames.push_back(&page->frame());
    return frames;
}

void DeviceIOSetupGUI::removeAllInstruments()
{
    // Clicks on the tab bar go unanswered while pages are removed.
    connectTabBar(false);
    for (DeviceIOTab* page : m_pages)
        if (page->frame().m_connected)
            page->connectButton()->setChecked(false);
    // Pages go from the back, each taken out of the tab bar before it is deleted; the "+" tab is
    // not in m_pages and stays.
    while (!m_pages.empty()) {
        DeviceIOTab* page = m_pages.back();
        m_pages.pop_back();
        removeTab(indexOf(page));
        delete page;
    }
    connectTabBar(true);
}

void DeviceIOSetupGUI::instrLabelChanged(const DeviceFrame* const frame)
{
    // The page of that frame is found by its frame: a page whose label is
    // set while it is built is not in the tab bar yet.
    for (DeviceIOTab* page : m_pages)
        if (&page->frame() == frame) {
            const int index = indexOf(page);
            if (index >= 0)
                setTabText(index, frame->m_label);
        }
}

void DeviceIOSetupGUI::tabClicked(int index)
{
    // Only a click on the "+" tab adds a page.
    if (!m_newTab || widget(index) != m_newTab)
        return;
    // The "+" tab is at c - 1; the new page is inserted there and selected. With two pages, c is 3
    // and the page lands at 2 as Instrument 3.
    const int c = count();
    DeviceFrame f;
    f.m_connected = false;
    f.m_instrument = c - 1;
    f.m_mode = IOMode::TCP;
    f.m_label = instrumentLabel(c);
    addInstrumentTab(m_newTab->ports(), f, c - 1);
    setCurrentIndex(c - 1);
}

bool DeviceIOSetupGUI::saveDeviceConfiguration(const QString& path)
{
    DeviceConfigFiler filer(path);
    for (const DeviceIOTab* page : m_pages)
        filer.records().push_back(recordOfPage(*page));
    return filer.save();
}

bool DeviceIOSetupGUI::loadDeviceConfiguration(const QString& path)
{
    DeviceConfigFiler filer(path);
    filer.load();
    const std::vector<DeviceRecord> records = filer.records();
    if (records.empty())
        return false;
    // Pages are removed only once the file has given at least one record.
    removeAllInstruments();
    for (const DeviceRecord& r : records) {
        addInstrument(frameOfRecord(r));
        // addInstrumentTab pushed the new page last, so back() is that page.
        DeviceIOTab* page = m_pages.back();
        page->keyEdit()->setValue(r.key);
        page->slideEdit()->setValue(r.slide);
        if (!r.xColumns.empty())
            page->xEdit()->setValue(r.xColumns.front());
        QString y;
        for (const int n : r.yColumns)
            y += QStringLiteral("%1 ").arg(n);
        page->yEdit()->setText(y);
        // The link button comes last, after key, slide and columns hold their loaded values.
        page->linkButton()->setChecked(r.linked);
    }
    setCurrentIndex(0);
    return true;
}

void DeviceIOSetupGUI::on_save()
{
    QString name = kro::prompter().getSaveFileName(this, tr("Choose a save file"), getAppPath(),
                                                   tr("Device Config (*.json)"));
    if (name.isEmpty())
        return;
    // A cancelled dialog gives an empty name. A name without the extension, in any case, gets
    // .json: cfg becomes cfg.json, cfg.JSON stays.
    if (!name.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        name += QStringLiteral(".json");
    saveDeviceConfiguration(name);
}

void DeviceIOSetupGUI::on_load()
{
    const QString name =
        kro::prompter().getOpenFileName(this, tr("Choose a file to open"),
                                        kro::platform::joinPath(getAppPath(), QStringLiteral("devices.json")),
                                        tr("Device Config (*.json)"));
    if (name.isEmpty())
        return;
    loadDeviceConfiguration(name);
}

// ------------------------------------------------------------ window

MiscIO::MiscIO()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_tabs(new DeviceIOSetupGUI(this))
{
    // Without a parent the dialog is its own window; the flags give it a title bar, system menu,
    // minimize and close buttons.
    setWindowTitle(tr("Device Interface Control Panel"));
    QFont f = font();
    f.setPointSize(8);
    f.setWeight(QFont::Light);
    setFont(f);
    setModal(false);
    m_tabs->button(DeviceIOSetupGUI::CLOSE)->setFocus();
    connect(m_tabs, &DeviceIOSetupGUI::linkStatusChanged, this, &MiscIO::linkStatusChanged);
    // Direct for the same reason as in addInstrumentTab: ready is written back by the receiver.
    connect(m_tabs, &DeviceIOSetupGUI::newDeviceString, this, &MiscIO::newDeviceString, Qt::DirectConnection);
    connect(m_tabs, &DeviceIOSetupGUI::notice, this, &MiscIO::notice);
    connect(m_tabs, &DeviceIOSetupGUI::closed, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    hide();
}

void MiscIO::show()
{
    if (!m_tabsBuilt) {
        // The probe runs once; a probe set through setPortProbe takes the place of probeComPorts
        // and its progress label.
        m_tabs->buildInstrumentTabs(m_probe ? m_probe() : probeComPorts());
        m_tabsBuilt = true;
    }
    if (isMinimized())
        showNormal();
    // A hidden window, or one that is not active, is shown and activated.
    if (isHidden() || !isActiveWindow()) {
        QDialog::show();
        activateWindow();
    }
    if (m_firstSizing) {
        m_firstSizing = false;
        // On the first show only, the height becomes 1.5 times the tab widget's: 300 gives 450.
        resize(width(), static_cast<int>(1.5 * m_tabs->height()));
    }
}
