#pragma once

// The combining characters of cells that have more than one: each different sequence is kept
// once, for the whole process, and a cell's combining field holds its key. Bounded: at most
// PerCell marks a cell and Capacity sequences in all; past either, a new mark is dropped.
class TerminalMarks
{
public:
    static constexpr int PerCell = 8;
    static constexpr int Capacity = 1 << 16;

    // The combining field after mark is added to a cell whose field is combining.
    static char32_t add(char32_t combining, char32_t mark);
    // The marks of a combining field, in order, into out (room for PerCell); their count.
    static int read(char32_t combining, char32_t *out);

private:
    static constexpr char32_t KeyBit = 0x80000000u;
};
