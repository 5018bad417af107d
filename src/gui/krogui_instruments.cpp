// The instrument panel in the main window: creating it, showing it, and the
// commands "link" and "loaddevices", and the web-fetch window.
#include "gui/krogui.h"

#include "core/ownfiles.h"
#include "core/settings.h"
#include "miscio/deviceiotab.h"
#include "miscio/miscio.h"
#include "miscio/webfetch.h"
#include "tabs/plotterctrl.h"

#include <QFileInfo>
#include <QPushButton>

void KROGui::buildInstrumentPanel()
{
    m_miscio = std::make_unique<MiscIO>();
    // The received text carries the link's ready flag by reference, so the
    // text connections must be direct.
    connect(m_miscio.get(), &MiscIO::linkStatusChanged, m_plotterCtrl, &PlotterCtrl::on_linkStatusChanged,
            Qt::DirectConnection);
    connect(m_miscio.get(), &MiscIO::newDeviceString, m_plotterCtrl, &PlotterCtrl::on_newDeviceString,
            Qt::DirectConnection);
    connect(m_miscio.get(), &MiscIO::notice, this, &KROGui::say);
}

void KROGui::on_showmiscio() { m_miscio->show(); }

void KROGui::on_showwget()
{
    try {
        if (!m_webFetch) {
            m_webFetch = std::make_unique<WebFetch>();
            connect(m_webFetch.get(), &WebFetch::linkStatusChanged, m_plotterCtrl, &PlotterCtrl::on_linkStatusChanged,
                    Qt::DirectConnection);
            connect(m_webFetch.get(), &WebFetch::newWebString, m_plotterCtrl, &PlotterCtrl::on_newWebString,
                    Qt::DirectConnection);
            if (const QString notice = m_webFetch->widget()->historyNotice(); !notice.isEmpty())
                say(notice);
        }
        m_webFetch->show();
    } catch (const std::exception& e) {
        verbose(ZEVOVE::ERROR, tr("Error: %1").arg(QString::fromUtf8(e.what())));
    }
}

void KROGui::on_link(const QString& address, uint port, const QString& label)
{
    DeviceIOSetupGUI* panel = m_miscio->setupGUI();
    // A label may name several pages (a link tried again adds one): any of
    // them open, or still connecting, is the link.
    const DeviceFrame* found = nullptr;
    for (const DeviceIOTab* page : panel->pages()) {
        const DeviceFrame* f = &page->frame();
        if (f->m_label != label)
            continue;
        if (f->m_connected && page->link() && page->link()->isConnecting()) {
            say(tr("Link \"%1\" is still being established.").arg(label));
            return;
        }
        if (f->m_connected) {
            say(tr("Link \"%1\" is already established.").arg(label));
            return;
        }
        if (!found)
            found = f;
    }
    DeviceFrame frame;
    if (found)
        frame = *found;
    frame.m_connected = false;
    frame.m_mode = IOMode::TCP;
    frame.m_label = label;
    frame.m_ip = address;
    frame.m_tcpPort = static_cast<int>(port);
    const int position = panel->addInstrument(frame);
    for (DeviceIOTab* page : panel->pages()) {
        if (page->frame().m_instrument != position)
            continue;
        // The connection is made in the background: whether it opened or
        // was refused is said once (the attempt's connections go with it).
        // A refusal, and a close by the peer later, leave the page closed
        // and unlinked, so that "link" can try again.
        auto* attempt = new QObject(page);
        connect(page, &DeviceIOTab::connectOpened, attempt, [this, attempt, page, label] {
            QObject::disconnect(page, nullptr, attempt, nullptr);
            attempt->deleteLater();
            say(tr("Link \"%1\" established.").arg(label));
        });
        connect(page, &DeviceIOTab::connectFailed, attempt, [this, attempt, page, label](const QString& reason) {
            QObject::disconnect(page, nullptr, attempt, nullptr);
            attempt->deleteLater();
            page->linkButton()->setChecked(false);
            say(tr("Link \"%1\" could not be established: %2.").arg(label, reason));
        });
        connect(page, &DeviceIOTab::connectClosedByPeer, this, [this, page, label] {
            page->linkButton()->setChecked(false);
            say(tr("Link \"%1\" was closed by the instrument.").arg(label));
        });
        page->connectButton()->setChecked(true);
        if (page->frame().m_connected)
            page->linkButton()->setChecked(true);
    }
}

void KROGui::on_loaddevices(const QString& path)
{
    QString file = path;
    if (!QFileInfo(file).isFile() && QFileInfo(file).path() == QLatin1String("."))
        file = kro::appFilePath(QFileInfo(path).fileName());
    if (!QFileInfo(file).isFile()) {
        verbose(ZEVOVE::ERROR, tr("Device config file \"%1\" is not accessible.").arg(path));
        return;
    }
    m_miscio->setupGUI()->loadDeviceConfiguration(file);
}
