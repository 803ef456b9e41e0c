#pragma once

#include <string>
#include <unordered_map>

// The combining characters of cells that have more than one, for one terminal's cells: each
// different sequence is kept once, and a cell's combining field holds its key. Bounded: at
// most PerCell marks a cell and Capacity sequences in all; past either, a new mark is dropped
// until forget() makes room. A key names one sequence for the table's life, never another.
class TerminalMarks
{
public:
    static constexpr int PerCell = 8;
    static constexpr int Capacity = 1 << 16;

    // The combining field after mark is added to a cell whose field is combining.
    char32_t add(char32_t combining, char32_t mark);
    // The marks of a combining field, in order, into out (room for PerCell); their count.
    int read(char32_t combining, char32_t *out) const;
    int size() const { return int(sequences.size()); }
    bool isFull() const { return size() >= Capacity; }
    // Whether a combining field is a key of the table rather than one mark.
    static bool isKey(char32_t combining) { return combining & KeyBit; }
    // Drops every sequence whose key keep(key) does not keep.
    template <typename Keep>
    void forgetUnless(const Keep &keep)
    {
        for (auto at = sequences.begin(); at != sequences.end();) {
            if (keep(at->first)) {
                ++at;
            } else {
                keys.erase(at->second);
                at = sequences.erase(at);
            }
        }
    }

private:
    static constexpr char32_t KeyBit = 0x80000000u;

    std::unordered_map<char32_t, std::u32string> sequences;
    std::unordered_map<std::u32string, char32_t> keys;
    char32_t nextKey = KeyBit;
};
