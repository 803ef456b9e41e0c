#include "hostcodes.h"

#include <QMouseEvent>
#include <QStringList>

namespace HostCodes {

namespace {

const char *const ActionNames[ActionCount] = {
    "-",
    "Select",
    "Extend Selection",
    "Copy",
    "Paste",
    "Move Cursor",
    "Select Rect",
    "Select Word",
    "Select Line",
    "Copy Paste",
    "Macro",
    "Send CR",
    "Paste Rect",
    "Cursor Select",
    "Send to Host",
    "Send Key Word to Host",
    "Select and Copy",
    "Select and Copy Rect",
    "Select and Copy Word",
};

} // namespace

const char *actionName(int action)
{
    return action >= 0 && action < ActionCount ? ActionNames[action] : nullptr;
}

QString actionText(int action)
{
    const char *name = actionName(action);
    return name ? QString::fromLatin1(name) : QStringLiteral("#%1").arg(action);
}

quint8 modifierBits(Qt::KeyboardModifiers modifiers)
{
    return static_cast<quint8>((static_cast<unsigned>(modifiers) >> 25) & 7);
}

quint8 buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return LeftButton;
    case Qt::RightButton:
        return RightButton;
    case Qt::MiddleButton:
        return MiddleButton;
    default:
        return 0;
    }
}

MouseEventCodes eventCodes(const QMouseEvent &event)
{
    const quint8 click = event.type() == QEvent::MouseButtonDblClick ? DoubleClick : SingleClick;
    return {click, modifierBits(event.modifiers()), buttonCode(event.button())};
}

QString buttonName(quint8 button)
{
    switch (button) {
    case LeftButton:
        return QStringLiteral("Left");
    case RightButton:
        return QStringLiteral("Right");
    case MiddleButton:
        return QStringLiteral("Middle");
    default:
        return QStringLiteral("Button %1").arg(button);
    }
}

QString clickName(quint8 click)
{
    return click == DoubleClick ? QStringLiteral("double") : QStringLiteral("single");
}

QString modifierName(quint8 modifiers)
{
    QStringList keys;
    if (modifiers & 1)
        keys << QStringLiteral("Shift");
    if (modifiers & 2)
        keys << QStringLiteral("Control");
    if (modifiers & 4)
        keys << QStringLiteral("Alt");
    return keys.isEmpty() ? QStringLiteral("-") : keys.join(QLatin1Char('+'));
}

} // namespace HostCodes
