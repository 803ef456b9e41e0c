#include "terminalmarks.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Table
{
    std::mutex lock;
    std::vector<std::u32string> sequences;
    std::unordered_map<std::u32string, char32_t> keys;
};

Table &table()
{
    static Table instance;
    return instance;
}

} // namespace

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
    Table &t = table();
    const std::lock_guard<std::mutex> guard(t.lock);
    const auto found = t.keys.find(sequence);
    if (found != t.keys.end())
        return found->second;
    if (int(t.sequences.size()) >= Capacity)
        return combining;
    const char32_t key = KeyBit | char32_t(t.sequences.size());
    t.sequences.push_back(sequence);
    t.keys.emplace(std::move(sequence), key);
    return key;
}

int TerminalMarks::read(char32_t combining, char32_t *out)
{
    if (combining == 0)
        return 0;
    if (!(combining & KeyBit)) {
        out[0] = combining;
        return 1;
    }
    Table &t = table();
    const std::lock_guard<std::mutex> guard(t.lock);
    const size_t index = combining & ~KeyBit;
    if (index >= t.sequences.size())
        return 0;
    const std::u32string &sequence = t.sequences[index];
    const int count = int(std::min<size_t>(sequence.size(), PerCell));
    sequence.copy(out, size_t(count));
    return count;
}
