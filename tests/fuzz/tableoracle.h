#pragma once

#include "settingstree.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

// What a sequence of settings elements means, told from the stored format's rules alone: the
// capacity, which usable the "ID" and "Act" pairs fill, later "MouseSettings" elements building on
// earlier ones, keys cut to 16 bits and actions to 8. It shares no code with the table, so the
// fuzzer can hold the table to it.
class TableOracle
{
public:
    // How a RecordingReader hands names over and which enter fails.
    struct ReaderQuirks
    {
        bool unterminatedNames = false;
        int failEnterAt = 0;
    };

    // The largest "Max" a table takes; a larger one leaves the table as it was.
    static constexpr int LargestCapacity = 65536;
    static constexpr int NameBuffer = 802;

    TableOracle() { reset(); }

    int capacity() const { return usable; }
    uint16_t key(int slot) const { return keys[size_t(slot)]; }
    int8_t action(int slot) const { return actions[size_t(slot)]; }

    // Bits 0-4 modifiers, 5-9 the button field (Middle's bit 7 repeated into 8 and 9), 10-11 the
    // click kind.
    static uint16_t pack(uint8_t click, uint8_t modifiers, uint8_t button)
    {
        static constexpr std::array<uint16_t, 8> buttonField = {0x000, 0x020, 0x040, 0x060,
                                                                0x380, 0x3A0, 0x3C0, 0x3E0};
        return uint16_t((modifiers & 0x1F) | buttonField[button & 7] | ((click & 3) << 10));
    }

    void resize(int64_t requested)
    {
        if (requested > LargestCapacity)
            return;
        usable = requested < 0 ? 0 : int(requested);
        keys.assign(size_t(usable) + 1, 0);
        actions.assign(size_t(usable) + 1, 0);
    }

    // Capacity 12 and the twelve built-in bindings, slot by slot.
    void reset()
    {
        static constexpr std::array<std::array<int, 2>, 12> defaults = {{
            {1056, 1}, {1057, 2}, {1058, 4}, {1059, 9}, {2080, 5}, {1920, 4},
            {1088, 3}, {1092, 11}, {2112, 13}, {2113, 7}, {2115, 8}, {1060, 6},
        }};
        resize(12);
        for (size_t slot = 0; slot < defaults.size(); ++slot) {
            keys[slot] = uint16_t(defaults[slot][0]);
            actions[slot] = int8_t(defaults[slot][1]);
        }
    }

    int lookup(uint8_t click, uint8_t modifiers, uint8_t button) const
    {
        const uint16_t wanted = pack(click, modifiers, button);
        if (wanted == 0)
            return 0;
        for (int slot = 0; slot < usable; ++slot) {
            if (keys[size_t(slot)] == wanted)
                return actions[size_t(slot)];
            if (keys[size_t(slot)] == 0)
                return 0;
        }
        return 0;
    }

    // A key packing to 0 is never stored: it would mark the slot free.
    int store(uint8_t click, uint8_t modifiers, uint8_t button, int8_t value)
    {
        const uint16_t wanted = pack(click, modifiers, button);
        if (wanted == 0)
            return 0;
        for (int slot = 0; slot < usable; ++slot) {
            if (keys[size_t(slot)] == wanted || keys[size_t(slot)] == 0) {
                keys[size_t(slot)] = wanted;
                actions[size_t(slot)] = value;
                return value;
            }
        }
        return 0;
    }

    // The tool's load, with the reader standing on the first child of root.
    void loadTool(const SettingsElement &root, ReaderQuirks quirks)
    {
        enters = 0;
        reader = quirks;
        const SettingsElement *tool = root.children.isEmpty() ? nullptr : &root.children.first();
        if (!enter(tool))
            return;
        for (const SettingsElement &child : tool->children) {
            if (seenName(child.name) == "MouseSettings")
                loadTable(child);
        }
    }

private:
    bool enter(const SettingsElement *element)
    {
        ++enters;
        return element && enters != reader.failEnterAt;
    }

    // The name as the table sees it in its buffer: up to the first 0 byte.
    QByteArray seenName(const QByteArray &name) const
    {
        QByteArray buffer = name.left(reader.unterminatedNames ? NameBuffer : NameBuffer - 1);
        if (reader.unterminatedNames)
            buffer.append(QByteArray(NameBuffer - buffer.size(), 'x'));
        const int zero = buffer.indexOf('\0');
        return zero < 0 ? buffer : buffer.left(zero);
    }

    void loadTable(const SettingsElement &element)
    {
        if (!enter(&element))
            return;
        int pair = 0;
        for (const SettingsElement &child : element.children) {
            if (pair >= usable)
                break;
            const QByteArray name = seenName(child.name);
            if (name == "Max") {
                resize(child.value);
            } else if (name == "ID") {
                if (pair < usable)
                    keys[size_t(pair)] = uint16_t(uint32_t(child.value));
            } else if (name == "Act") {
                if (pair < usable)
                    actions[size_t(pair)] = int8_t(uint8_t(uint32_t(child.value)));
                ++pair;
            }
        }
    }

    int usable = 0;
    std::vector<uint16_t> keys;
    std::vector<int8_t> actions;
    ReaderQuirks reader;
    int enters = 0;
};
