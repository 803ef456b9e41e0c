/*
 * Supplies the expected bindings, and the text forms of them, that tests compare results with. One
 * table of default bindings with their storage keys feeds both the plain binding list and the
 * expected saved elements. The other functions order bindings by button and turn them into
 * readable lines. The shared tables are built on first use and then stay unchanged, so the
 * references returned remain valid.
 */
#include "bindings.h"

#include <algorithm>
#include <iterator>
#include <tuple>

using namespace TVRE;

// The row order matters, since defaultElements() lists the rows as they stand. Keys are written
// out because they follow no single rule: plain single clicks are 0x420 and 0x440, but the middle
// one is 0x780.
const QList<StoredBinding> &defaultTable()
{
    static const QList<StoredBinding> table = {
        {0x420, {SingleClick, 0, LeftButton, ActionCode::Select}},
        {0x421, {SingleClick, ShiftBit, LeftButton, ActionCode::ExtendSelection}},
        {0x422, {SingleClick, ControlBit, LeftButton, ActionCode::Paste}},
        {0x423, {SingleClick, ShiftBit | ControlBit, LeftButton, ActionCode::CopyPaste}},
        {0x820, {DoubleClick, 0, LeftButton, ActionCode::MoveCursor}},
        {0x780, {SingleClick, 0, MiddleButton, ActionCode::Paste}},
        {0x440, {SingleClick, 0, RightButton, ActionCode::Copy}},
        {0x444, {SingleClick, AltBit, RightButton, ActionCode::SendCr}},
        {0x840, {DoubleClick, 0, RightButton, ActionCode::CursorSelect}},
        {0x841, {DoubleClick, ShiftBit, RightButton, ActionCode::SelectWord}},
        {0x843, {DoubleClick, ShiftBit | ControlBit, RightButton, ActionCode::SelectLine}},
        {0x424, {SingleClick, AltBit, LeftButton, ActionCode::SelectRect}},
    };
    return table;
}

Bindings defaultBindings()
{
    Bindings bindings;
    for (const StoredBinding &stored : defaultTable())
        bindings << stored.binding;
    return bindings;
}

// Covers each click, button and modifier combination once, then adds one binding beyond that
// range.
const Bindings &fullTableBindings()
{
    static const Bindings bindings = [] {
        Bindings full;
        int action = ActionCode::Select;
        for (int click : {SingleClick, DoubleClick}) {
            for (int button : MouseButtonCodes) {
                for (int modifiers = 0; modifiers < ModifierCombinations; ++modifiers) {
                    full << Binding{click, modifiers, button, action};
                    // Steps through the actions and wraps from SelectAndCopyWord back to 1, so
                    // None is never used. With 18 as the last action, 17 gives 18 and 18 gives 1.
                    action = action % ActionCode::SelectAndCopyWord + 1;
                }
            }
        }
        // The loop stops below ModifierCombinations, so this modifier value collides with none of
        // the earlier bindings.
        full << Binding{SingleClick, ModifierCombinations, LeftButton, ActionCode::SelectAndCopyWord};
        return full;
    }();
    return bindings;
}

// The group is the button's position in MouseButtonCodes. An unknown button gets the position one
// past the end.
int buttonGroup(int button)
{
    const auto *code = std::find(std::begin(MouseButtonCodes), std::end(MouseButtonCodes), button);
    return int(code - std::begin(MouseButtonCodes));
}

const char *buttonGroupName(int group)
{
    static const char *const names[] = {"Left", "Right", "Middle", "?"};
    // Clamping keeps the index inside the array: 3 and above give "?", while a negative group
    // would give "Left". The names must stay in the order of MouseButtonCodes.
    return names[qBound(0, group, 3)];
}

// Sorts its own copy by button, then modifiers, then click, so the plain left click and double
// click stand before the left click with Shift. The stable sort keeps duplicates in their given
// order.
Bindings inListOrder(Bindings bindings)
{
    std::stable_sort(bindings.begin(), bindings.end(), [](const Binding &a, const Binding &b) {
        return std::make_tuple(buttonGroup(a.button), a.modifiers, a.click)
            < std::make_tuple(buttonGroup(b.button), b.modifiers, b.click);
    });
    return bindings;
}

QString listEntryText(int click, int modifiers, int button, const QString &entry)
{
    // The entry is filled in last, so a percent sign inside it cannot be taken for a placeholder.
    return QStringLiteral("%1 %2 m%3: %4")
        .arg(QLatin1String(buttonGroupName(buttonGroup(button))),
             click == DoubleClick ? QStringLiteral("dbl") : QStringLiteral("click"))
        .arg(modifiers)
        .arg(entry);
}

QString listEntryText(const Binding &binding)
{
    // An action outside the name table shows as "?" instead of being used as an index.
    const bool named = binding.action >= 0 && binding.action < MouseActionCount;
    return listEntryText(binding.click, binding.modifiers, binding.button,
                         named ? QLatin1String(MouseActionNames[binding.action]) : QLatin1String("?"));
}

QStringList listEntryTexts(const Bindings &bindings)
{
    QStringList texts;
    for (const Binding &binding : bindings)
        texts << listEntryText(binding);
    return texts;
}

// Gives Max, then an ID and Act pair per binding, with keys in decimal: 0x420 with Select becomes
// ID=1056 and Act=1. The capacity is passed separately because a table may have unused slots.
QStringList savedElements(int capacity, const QList<StoredBinding> &stored)
{
    QStringList elements{QStringLiteral("Max=%1").arg(capacity)};
    for (const StoredBinding &slot : stored)
        elements << QStringLiteral("ID=%1").arg(slot.key)
                 << QStringLiteral("Act=%1").arg(slot.binding.action);
    return elements;
}

const QStringList &defaultElements()
{
    // Twelve rows give 1 + 2 * 12 = 25 strings, with Max=12 since the default table is full.
    static const QStringList elements = savedElements(int(defaultTable().size()), defaultTable());
    return elements;
}
