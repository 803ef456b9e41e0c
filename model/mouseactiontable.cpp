#include "mouseactiontable.h"

#include "settingsnames.h"
#include "settingsreader.h"
#include "settingswriter.h"

#include <new>

namespace TVRE {

namespace {

struct DefaultBinding
{
    ClickKind click;
    ModifierBits modifiers;
    MouseButtonCode button;
    MouseAction action;
};

// In slot order; the stored settings of a new table list them in this order too.
constexpr DefaultBinding defaultBindings[MouseActionTable::DefaultCapacity] = {
    {SingleClick, 0, LeftButton, ActionCode::Select},
    {SingleClick, ShiftBit, LeftButton, ActionCode::ExtendSelection},
    {SingleClick, ControlBit, LeftButton, ActionCode::Paste},
    {SingleClick, ShiftBit | ControlBit, LeftButton, ActionCode::CopyPaste},
    {DoubleClick, 0, LeftButton, ActionCode::MoveCursor},
    {SingleClick, 0, MiddleButton, ActionCode::Paste},
    {SingleClick, 0, RightButton, ActionCode::Copy},
    {SingleClick, AltBit, RightButton, ActionCode::SendCr},
    {DoubleClick, 0, RightButton, ActionCode::CursorSelect},
    {DoubleClick, ShiftBit, RightButton, ActionCode::SelectWord},
    {DoubleClick, ShiftBit | ControlBit, RightButton, ActionCode::SelectLine},
    {SingleClick, AltBit, LeftButton, ActionCode::SelectRect},
};

} // namespace

MouseActionTable::MouseActionTable(int initial)
{
    if (initial == -1)
        resetToDefaults(0);
}

MouseActionTable::~MouseActionTable() = default;

void MouseActionTable::resize(int capacity)
{
    if (capacity <= 0) {
        keys.reset();
        actions.reset();
        slotCount = 0;
        return;
    }
    // A refused size leaves the table as it was rather than disagreeing with its storage.
    if (capacity > MaximumCapacity)
        return;
    std::unique_ptr<MouseEventKey[]> newKeys(new (std::nothrow) MouseEventKey[capacity + 1]());
    std::unique_ptr<MouseAction[]> newActions(new (std::nothrow) MouseAction[capacity + 1]());
    if (!newKeys || !newActions)
        return;
    keys = std::move(newKeys);
    actions = std::move(newActions);
    slotCount = capacity;
}

int MouseActionTable::setAction(ClickKind click, ModifierBits modifiers, MouseButtonCode button,
                                MouseAction action)
{
    const MouseEventKey key = packMouseEventKey(click, modifiers, button);
    // Key 0 marks a free slot: storing it would leave a slot that ends every later scan.
    if (key == 0)
        return 0;
    int slot = 0;
    while (slot < slotCount && keys[slot] != key && keys[slot] != 0)
        ++slot;
    if (slot >= slotCount)
        return 0;
    keys[slot] = key;
    actions[slot] = action;
    return action;
}

int MouseActionTable::resetToDefaults(int capacity)
{
    resize(capacity == 0 ? DefaultCapacity : capacity);
    int result = 0;
    for (const DefaultBinding &binding : defaultBindings)
        result = setAction(binding.click, binding.modifiers, binding.button, binding.action);
    return result;
}

void MouseActionTable::saveTo(SettingsWriter *writer) const
{
    writer->writeInteger(CapacityElement, slotCount);
    for (int slot = 0; slot < slotCount; ++slot) {
        if (actions[slot] == 0)
            continue;
        writer->writeInteger(KeyElement, keys[slot]);
        writer->writeInteger(ActionElement, actions[slot]);
    }
}

void MouseActionTable::loadFrom(SettingsReader *reader)
{
    char name[SettingsReader::NameBufferSize];
    qint32 size = SettingsReader::NameBufferSize;
    if (!reader->enter())
        return;
    // Pairs fill slots in order; "Act" closes a pair. "Max" discards what came before it but
    // does not restart the pair count.
    int pair = 0;
    while (pair < slotCount) {
        if (!reader->elementName(name, &size))
            break;
        if (elementNameIs(name, sizeof name, CapacityElement)) {
            const qint32 requested = reader->readInteger();
            resize(requested < 0 ? 0 : requested);
        } else if (elementNameIs(name, sizeof name, KeyElement)) {
            keys[pair] = static_cast<MouseEventKey>(reader->readInteger());
        } else if (elementNameIs(name, sizeof name, ActionElement)) {
            actions[pair] = static_cast<MouseAction>(reader->readInteger());
            ++pair;
        }
        reader->nextElement();
        size = SettingsReader::NameBufferSize;
    }
    reader->leave();
}

} // namespace TVRE
