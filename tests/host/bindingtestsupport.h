#pragma once

#include "hosttestsupport.h"

#include "pluginlink/bindinglist.h"
#include "bindings.h"
#include "pluginlink/hostcodes.h"
#include "toolinterface.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <tuple>

// The bindings a tool reports through the plugin link, one line each.
namespace HostTest {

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

} // namespace HostTest
