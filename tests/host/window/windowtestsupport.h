#pragma once

#include "bindingtestsupport.h"

#include "dialogtesting.h"
#include "window/terminalview.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

// What the window's tests share: where to click in a cell, and the modal-dialog driver.
namespace HostTest {

// A point a quarter into a cell, where the cell under the pointer and the selection boundary
// nearest to it are both that cell's.
inline QPoint pointAt(const TerminalView *view, const QPoint &cell)
{
    const QRect rect = view->cellRect(cell);
    return QPoint(rect.left() + rect.width() / 4, rect.center().y());
}

// Runs handle on the next modal dialog, from inside the modal event loop that shows it; the
// shared driver, under the name the host's tests know.
inline void onNextModal(QObject *, const std::function<void(QWidget *)> &handle)
{
    whenModalOpens([handle](QDialog *dialog) { handle(dialog); });
}

} // namespace HostTest
