#pragma once

#include "bindinglist.h"
#include "bindings.h"
#include "dialogtesting.h"
#include "hostcodes.h"
#include "terminalview.h"
#include "toolinterface.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <tuple>

namespace HostTest {

inline QString pluginPath()
{
    return QStringLiteral(MOUSEACTIONS_PLUGIN_PATH);
}

inline QString hostExecutable()
{
    return QStringLiteral(MOUSEACTIONS_HOST_EXECUTABLE);
}

inline QString probeExecutable()
{
    return QStringLiteral(MOUSEACTIONS_PTYPROBE);
}

// A point a quarter into a cell, where the cell under the pointer and the selection boundary
// nearest to it are both that cell's.
inline QPoint pointAt(const TerminalView *view, const QPoint &cell)
{
    const QRect rect = view->cellRect(cell);
    return QPoint(rect.left() + rect.width() / 4, rect.center().y());
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Right double Shift: Select Word".
inline QString bindingLine(quint8 button, quint8 click, quint8 modifiers, int action)
{
    return QStringLiteral("%1 %2 %3: %4")
        .arg(HostCodes::buttonName(button), HostCodes::clickName(click),
             HostCodes::modifierName(modifiers), HostCodes::actionText(action));
}

// One line per bound event.
inline QStringList bindingsOf(TVRE::ToolInterface *tool)
{
    QStringList lines;
    for (const BindingList::Binding &binding : BindingList::query(tool))
        lines << bindingLine(binding.button, binding.click, binding.modifiers, binding.action);
    return lines;
}

// The twelve defaults as bindingsOf lists them: by button, then click kind, then modifiers.
inline QStringList defaultBindings()
{
    Bindings bindings = ::defaultBindings();
    std::stable_sort(bindings.begin(), bindings.end(), [](const Binding &a, const Binding &b) {
        return std::make_tuple(buttonGroup(a.button), a.click, a.modifiers)
            < std::make_tuple(buttonGroup(b.button), b.click, b.modifiers);
    });
    QStringList lines;
    for (const Binding &b : bindings)
        lines << bindingLine(quint8(b.button), quint8(b.click), quint8(b.modifiers), b.action);
    return lines;
}

// Runs handle on the next modal dialog, from inside the modal event loop that shows it; the
// shared driver, under the name the host's tests know.
inline void onNextModal(QObject *, const std::function<void(QWidget *)> &handle)
{
    whenModalOpens([handle](QDialog *dialog) { handle(dialog); });
}

} // namespace HostTest
