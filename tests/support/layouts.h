#pragma once
// Waiting for a window's layout: the toolkit lays a window out over passes
// of the event loop (posted layout requests, and the resizes they cause),
// and how many passes depends on what the window was made from (a layout
// restored, the sizes of an earlier window).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRect>
#include <QWidget>

#include <vector>

namespace kro::test {

// Runs the event loop until a pass leaves the geometry of the widget and of
// every widget in it as it was; false when that has not come within the cap.
inline bool waitLaidOut(const QWidget& top, int timeoutMs = 20000)
{
    const auto shape = [&top] {
        std::vector<QRect> rects{top.geometry()};
        for (const QWidget* w : top.findChildren<QWidget*>())
            rects.push_back(w->geometry());
        return rects;
    };
    QElapsedTimer clock;
    clock.start();
    std::vector<QRect> before = shape();
    for (;;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        std::vector<QRect> now = shape();
        if (now == before)
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        before = std::move(now);
    }
}

} // namespace kro::test
