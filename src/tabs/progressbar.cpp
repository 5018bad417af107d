#include "tabs/progressbar.h"

#include "core/handover.h"
#include "import/parsingevents.h"

#include <algorithm>

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 1000);
    setValue(0);
    QProgressBar::setVisible(false);
}

void ProgressBar::setVisible(bool visible)
{
    if (!visible)
        m_armed = false;
    QProgressBar::setVisible(visible && m_armed);
}

void ProgressBar::customEvent(QEvent* event)
{
    // Posted by a loader thread.
    kro::takeOver();
    auto* update = dynamic_cast<ProgressBarUpdate*>(event);
    if (!update)
        return;
    if (event->type() == QEvent::Type(ProgressBarUpdate::FILE_NAME)) {
        m_total = update->value();
        setWindowTitle(update->text());
        setFormat(update->text().isEmpty() ? QStringLiteral("%p%") : update->text() + QStringLiteral(" - %p%"));
        showValue(0);
    } else if (event->type() == QEvent::Type(ProgressBarUpdate::PROGRESS)) {
        if (m_total == 0)
            return;
        showValue(std::min(1000, static_cast<int>(double(update->value()) / double(m_total) * 1000.0)));
    }
}

void ProgressBar::showValue(int value)
{
    // QProgressBar draws itself at once whenever its text changes: a burst
    // of steps (a small file reports every line) is drawn once instead, with
    // the window's next paint.
    if (!updatesEnabled()) {
        setValue(value);
        return;
    }
    setUpdatesEnabled(false);
    setValue(value);
    setUpdatesEnabled(true);
}
