#include "charwidth.h"

#include "charwidthtable.h"
#include "pictographictable.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The first range that starts after c.
constexpr const CharacterWidthRange *rangeAfter(char32_t c)
{
    const CharacterWidthRange *low = std::begin(characterWidthRanges);
    const CharacterWidthRange *high = std::end(characterWidthRanges);
    while (low < high) {
        const CharacterWidthRange *middle = low + (high - low) / 2;
        if (c < middle->first)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The range that holds c, or null: the code points without one are 1 column wide.
constexpr const CharacterWidthRange *rangeOf(char32_t c)
{
    const CharacterWidthRange *after = rangeAfter(c);
    if (after == std::begin(characterWidthRanges) || c > (after - 1)->last)
        return nullptr;
    return after - 1;
}

constexpr int searchedWidth(char32_t c)
{
    const CharacterWidthRange *range = rangeOf(c);
    return range ? range->width : 1;
}

// Blocks of code points that all have one width answer from a table; the others (a block with
// marks among letters, say) are searched. Planes 0 to 3 hold every script in use.
using CharacterWidths::BlockSize;
using CharacterWidths::MixedBlock;
using CharacterWidths::TabledLimit;

// A block has one width when one range holds all of it, or when no range reaches into it.
constexpr std::array<signed char, TabledLimit / BlockSize> blockWidths()
{
    std::array<signed char, TabledLimit / BlockSize> widths{};
    for (char32_t block = 0; block < widths.size(); ++block) {
        const char32_t first = block * BlockSize;
        const char32_t last = first + BlockSize - 1;
        const CharacterWidthRange *holder = rangeOf(first);
        const CharacterWidthRange *after = rangeAfter(first);
        int width = MixedBlock;
        if (holder && holder->last >= last)
            width = holder->width;
        else if (!holder && (after == std::end(characterWidthRanges) || after->first > last))
            width = 1;
        widths[block] = static_cast<signed char>(width);
    }
    return widths;
}

constexpr std::array<signed char, TabledLimit / BlockSize> widthOfBlock = blockWidths();

} // namespace

const std::array<signed char, TabledLimit / BlockSize> CharacterWidths::blockWidths = widthOfBlock;

int CharacterWidths::searched(char32_t c)
{
    if (c >= 0x20 && c < 0x7f)
        return 1;
    // A C1 control that arrives as UTF-8 is neither executed nor shown by xterm, and the cursor
    // stays (It\302\222s shows "Its", with insert mode on too): dropped, like the C0 controls
    // that reach printing. C1 controls take effect only as 7-bit escapes.
    if (c < 0xa0 || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
        return -1;
    if (c < TabledLimit) {
        const int width = widthOfBlock[c / BlockSize];
        if (width != MixedBlock)
            return width;
    }
    return searchedWidth(c);
}

bool isPictographic(char32_t c)
{
    if (c < 0xa9)
        return false;
    const CodePointRange *after =
        std::upper_bound(std::begin(pictographicRanges), std::end(pictographicRanges), c,
                         [](char32_t value, const CodePointRange &range) {
                             return value < range.first;
                         });
    return after != std::begin(pictographicRanges) && c <= (after - 1)->last;
}
