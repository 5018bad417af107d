#pragma once
// Pieces shared by the program's small top-level windows (help window,
// quick-start guide): their bottom row of buttons and switching a window's
// stay-on-top hint.
#include <QObject>
#include <QRect>
#include <QString>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace kro {

// [leading] stretch "Print" <dismiss> stretch "Stay on top": both buttons
// 100 pixels wide and at most 24 high, the box at most 24 high.
struct PrintDismissRow {
    QHBoxLayout* layout;
    QPushButton* print;
    QPushButton* dismiss;
    QCheckBox* stayOnTop;
};
PrintDismissRow makePrintDismissRow(QWidget* window, const QString& dismissText, QWidget* leading = nullptr);

// The room for a top-level window on the screen of `near` (the primary
// screen without one): the screen's available area less what a window
// frame takes around the window (measured on `near` when it has a frame).
QRect windowRoom(const QWidget* near);
// Places a top-level window of that size at `at`, both kept inside the room.
QRect fitIntoRoom(const QRect& room, QPoint at, QSize size);

// Keeps a top-level window inside the room of its screen: a window larger
// than the room is made as small as the room (or its least size) and moved
// into it. Windows that fit are left alone. showing: the window is about to
// show for the first time (the system has not placed it yet).
void keepOnScreen(QWidget* window, bool showing);

// Installed on the application by the main window (its parent, which is
// left alone): every window and dialog is kept on the screen when it first
// shows and when the program resizes it (keepOnScreen).
class ScreenFit : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows a top-level window again with its stay-on-top hint inverted, at the
// place where it was.
void toggleStaysOnTop(QWidget* window);

} // namespace kro
