#include "hostcodes.h"

#include <QMouseEvent>
#include <QStringList>

namespace HostCodes {

QString actionText(int action)
{
    if (action >= 0 && action < TVRE::MouseActionCount)
        return QString::fromLatin1(TVRE::MouseActionNames[action]);
    return QStringLiteral("#%1").arg(action);
}

MouseEventCodes eventCodes(const QMouseEvent &event)
{
    const TVRE::ClickKind click =
        event.type() == QEvent::MouseButtonDblClick ? TVRE::DoubleClick : TVRE::SingleClick;
    return {click, TVRE::modifierBits(event.modifiers()), TVRE::mouseButtonCode(event.button())};
}

QString buttonName(quint8 button)
{
    switch (button) {
    case TVRE::LeftButton:
        return QStringLiteral("Left");
    case TVRE::RightButton:
        return QStringLiteral("Right");
    case TVRE::MiddleButton:
        return QStringLiteral("Middle");
    default:
        return QStringLiteral("Button %1").arg(button);
    }
}

QString clickName(quint8 click)
{
    switch (click) {
    case TVRE::DoubleClick:
        return QStringLiteral("double");
    case TVRE::TripleClick:
        return QStringLiteral("triple");
    default:
        return QStringLiteral("single");
    }
}

QString modifierName(quint8 modifiers)
{
    QStringList keys;
    if (modifiers & TVRE::ShiftBit)
        keys << QStringLiteral("Shift");
    if (modifiers & TVRE::ControlBit)
        keys << QStringLiteral("Control");
    if (modifiers & TVRE::AltBit)
        keys << QStringLiteral("Alt");
    return keys.isEmpty() ? QStringLiteral("-") : keys.join(QLatin1Char('+'));
}

} // namespace HostCodes
