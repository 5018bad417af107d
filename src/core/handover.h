#pragma once
// What one thread hands to another through the toolkit's event queue, or
// by ending (QThread::wait, QThread::isRunning), changes hands under the
// toolkit's own locks, which ThreadSanitizer cannot see: the toolkit is not
// built with it. The handing thread calls handOver() once it has written
// everything the other side reads (kro::postEvent does it before posting);
// the taking thread calls takeOver() before it reads. One atomic operation
// each, and a real ordering: the take comes after the hand.
#include <QCoreApplication>

#include <atomic>

namespace kro {

inline std::atomic<unsigned> handOvers{0};

inline void handOver() { handOvers.fetch_add(1, std::memory_order_release); }

inline void takeOver() { (void)handOvers.load(std::memory_order_acquire); }

// QCoreApplication::postEvent after handOver(): the receiver's event
// handler calls takeOver() before it reads the event.
inline void postEvent(QObject* receiver, QEvent* event)
{
    handOver();
    QCoreApplication::postEvent(receiver, event);
}

} // namespace kro
