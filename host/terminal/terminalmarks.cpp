#include "terminalmarks.h"

#include <algorithm>

char32_t TerminalMarks::add(char32_t combining, char32_t mark)
{
    if (combining == 0)
        return mark;
    char32_t marks[PerCell];
    const int count = read(combining, marks);
    if (count >= PerCell)
        return combining;
    std::u32string sequence(marks, size_t(count));
    sequence += mark;
    const auto found = keys.find(sequence);
    if (found != keys.end())
        return found->second;
    // Keys are not used again, so a copy of a cell made before a sequence was forgotten never
    // reads another one: after the last of 2^31 keys new marks are dropped.
    if (isFull() || nextKey == 0)
        return combining;
    const char32_t key = nextKey++;
    sequences.emplace(key, sequence);
    keys.emplace(std::move(sequence), key);
    return key;
}

int TerminalMarks::read(char32_t combining, char32_t *out) const
{
    if (combining == 0)
        return 0;
    if (!isKey(combining)) {
        out[0] = combining;
        return 1;
    }
    const auto found = sequences.find(combining);
    if (found == sequences.end())
        return 0;
    const std::u32string &sequence = found->second;
    const int count = int(std::min<size_t>(sequence.size(), PerCell));
    sequence.copy(out, size_t(count));
    return count;
}
