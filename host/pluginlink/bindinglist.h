#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace TVRE {
class ToolInterface;
}

// The bindings of a tool as the host sees them, asked event by event through queryAction.
namespace BindingList {

struct Binding
{
    quint8 button;
    quint8 click;
    quint8 modifiers;
    int action;
};

// Every bound event of buttons Left, Right, Middle x single, double, triple click x the eight
// Shift/Control/Alt combinations, in that order.
QList<Binding> query(TVRE::ToolInterface *tool);
// An aligned table with a header line: button, click kind, modifiers, action name.
QString format(const QList<Binding> &bindings);

} // namespace BindingList
