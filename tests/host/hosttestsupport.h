#pragma once

#include "bindinglist.h"
#include "hostcodes.h"
#include "terminalview.h"
#include "toolinterface.h"

#include <QApplication>
#include <QFile>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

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

// One line per bound event, as "Right double Shift: Select Word".
inline QStringList bindingsOf(TVRE::ToolInterface *tool)
{
    QStringList lines;
    for (const BindingList::Binding &binding : BindingList::query(tool)) {
        lines << QStringLiteral("%1 %2 %3: %4")
                     .arg(HostCodes::buttonName(binding.button),
                          HostCodes::clickName(binding.click),
                          HostCodes::modifierName(binding.modifiers),
                          HostCodes::actionText(binding.action));
    }
    return lines;
}

inline QStringList defaultBindings()
{
    return {
        QStringLiteral("Left single -: Select"),
        QStringLiteral("Left single Shift: Extend Selection"),
        QStringLiteral("Left single Control: Paste"),
        QStringLiteral("Left single Shift+Control: Copy Paste"),
        QStringLiteral("Left single Alt: Select Rect"),
        QStringLiteral("Left double -: Move Cursor"),
        QStringLiteral("Right single -: Copy"),
        QStringLiteral("Right single Alt: Send CR"),
        QStringLiteral("Right double -: Cursor Select"),
        QStringLiteral("Right double Shift: Select Word"),
        QStringLiteral("Right double Shift+Control: Select Line"),
        QStringLiteral("Middle single -: Paste"),
    };
}

// Runs handle on the next modal widget, from inside the modal event loop that shows it.
inline void onNextModal(QObject *context, const std::function<void(QWidget *)> &handle)
{
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, handle] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        handle(modal);
    });
    timer->start();
}

} // namespace HostTest
