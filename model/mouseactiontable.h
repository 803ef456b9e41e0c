#pragma once

#include "mouseaction.h"

#include <memory>

namespace TVRE {

class SettingsReader;
class SettingsWriter;

// Bindings of mouse events to actions: parallel slots of keys and action codes, scanned
// linearly up to the first free slot (key 0). The slot at index capacity() is never written.
class MouseActionTable
{
public:
    static constexpr int DefaultCapacity = 12;
    // More slots than there are distinct keys can never be used.
    static constexpr int MaximumCapacity = 65536;

    // -1 gives the twelve defaults; any other value an empty table of capacity 0.
    explicit MouseActionTable(int initial);
    ~MouseActionTable();
    MouseActionTable(const MouseActionTable &) = delete;
    MouseActionTable &operator=(const MouseActionTable &) = delete;

    int capacity() const { return slotCount; }
    MouseEventKey keyAt(int slot) const { return keys[slot]; }
    MouseAction actionAt(int slot) const { return actions[slot]; }

    // Discards every binding, then allocates capacity + 1 zeroed slots when capacity > 0.
    void resize(int capacity);
    // The action stored, or 0 when the key is new and no slot is free, or the key packs to 0.
    int setAction(ClickKind click, ModifierBits modifiers, MouseButtonCode button,
                  MouseAction action);
    // The bound action, 0 when unbound. Allocates nothing.
    int actionFor(ClickKind click, ModifierBits modifiers, MouseButtonCode button) const
    {
        const MouseEventKey key = packMouseEventKey(click, modifiers, button);
        if (key == 0 || slotCount == 0)
            return 0;
        // The terminating slot holds key 0, so the scan needs no bound of its own.
        for (int slot = 0;; ++slot) {
            if (keys[slot] == key)
                return actions[slot];
            if (keys[slot] == 0)
                return 0;
        }
    }
    // Resizes to capacity (12 for 0) and stores the twelve defaults; the last store's result.
    int resetToDefaults(int capacity);

    void saveTo(SettingsWriter *writer) const;
    void loadFrom(SettingsReader *reader);

private:
    int slotCount = 0;
    std::unique_ptr<MouseEventKey[]> keys;
    std::unique_ptr<MouseAction[]> actions;
};

} // namespace TVRE
