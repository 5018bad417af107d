/*
 * Runs the live link's pacing and host replies. A repeating 10-second timer only sets
 * m_rescalePending, and a single-shot timer spaces out redraws so redrawCurves draws at most once
 * per DRAW_INTERVAL_MS; drawNow and plotDrawn restart the clock it measures from. Replies go to
 * the host's descriptor, with a zero timeout while the last write timed out. Curve ids for keys
 * come from one counter that forgetKeys resets to zero.
 */
#include "tabs/liveplotter.h"

#include "core/settings.h"
#include "import/stdinnotify.h"
#include "plot/plotter.h"
#include "platform/pipes.h"

#include <QTimer>

#include <cstdio>
#include <iostream>

namespace {

// How long a reply may wait for the host to read.
constexpr int kReplyTimeoutMs = 2000;

} // namespace

LivePlotter::LivePlotter(const QString& label, QObject* parent) : QObject(parent), m_label(label)
{
    // The stored plot options, with linked and piped cleared for this plot.
    loadPlotOptions(m_options);
    m_options.linked = false;
    m_options.piped = false;
    m_rescaleTimer = new QTimer(this);
    connect(m_rescaleTimer, &QTimer::timeout, this, &LivePlotter::on_liveRescale);
    m_rescaleTimer->start(10000);
    m_drawTimer = new QTimer(this);
    m_drawTimer->setSingleShot(true);
    connect(m_drawTimer, &QTimer::timeout, this, &LivePlotter::drawNow);
}

LivePlotter::~LivePlotter() = default; // the reader's destructor stops it and waits

void LivePlotter::on_liveRescale() { m_rescalePending = true; }

void LivePlotter::redrawCurves()
{
    // A drawing already waiting will show these points too.
    if (m_drawTimer->isActive())
        return;
    // No drawing yet counts as a full interval old, so the first call draws at once; 15 ms after a
    // drawing the timer waits the remaining 25 ms.
    const qint64 since = m_lastDraw.isValid() ? m_lastDraw.elapsed() : DRAW_INTERVAL_MS;
    if (since < DRAW_INTERVAL_MS)
        m_drawTimer->start(static_cast<int>(DRAW_INTERVAL_MS - since));
    else
        drawNow();
}

void LivePlotter::plotDrawn()
{
    m_drawTimer->stop();
    m_lastDraw.start();
}

void LivePlotter::drawNow()
{
    m_drawTimer->stop();
    if (m_plotter)
        m_plotter->redrawWithNewData();
    m_lastDraw.start();
}

void LivePlotter::stopReader()
{
    if (m_reader)
        m_reader->stop();
}

void LivePlotter::reply(const std::string& text)
{
    if (m_replyFd == 0 || text.empty())
        return;
    if (m_replyFd == 1) {
        // Text the program printed on standard output goes before the reply.
        std::cout.flush();
        std::fflush(stdout);
    }
    // While stalled, each reply is tried with a zero timeout, so it fails at once instead of
    // blocking two seconds again.
    const auto result =
        kro::platform::writeAll(m_replyFd, text.data(), text.size(), m_replyStalled ? 0 : kReplyTimeoutMs);
    m_replyStalled = result == kro::platform::WriteResult::TimedOut;
    // m_stallReported is never reset here, so the signal fires at most once per LivePlotter.
    if (m_replyStalled && !m_stallReported) {
        m_stallReported = true;
        Q_EMIT replyStalled();
    }
}

bool LivePlotter::readerRunning() const { return m_reader && m_reader->isRunning(); }

void LivePlotter::sendClosingNotice()
{
    static const std::string notice("kro closed\n", 12); // with its terminating NUL
    reply(notice);
}

void LivePlotter::closeReplyChannel()
{
    if (m_replyFd == 0)
        return;
    if (m_replyFd == 1) {
        std::cout.flush();
        std::fflush(stdout);
    }
    kro::platform::retireDescriptor(m_replyFd);
    // With the descriptor 0, reply() and this method do nothing from now on.
    m_replyFd = 0;
}

const std::vector<int>& LivePlotter::keyCurveIds(const std::string& key, std::size_t count, std::vector<int>* added)
{
    // A new key starts empty; on a fresh link, key "a" with count 2 gets ids 0 and 1, named "a(1)"
    // and "a(2)".
    std::vector<int>& ids = m_keyIds[key];
    while (ids.size() < count) {
        const int id = m_nextKeyCurve++;
        ids.push_back(id);
        m_keyCurves[key + "(" + std::to_string(ids.size()) + ")"] = id;
        if (added)
            added->push_back(id);
    }
    return ids;
}

void LivePlotter::forgetKeys()
{
    m_keyCurves.clear();
    m_keyIds.clear();
    m_nextKeyCurve = 0;
}
