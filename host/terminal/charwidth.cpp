#include "charwidth.h"

#include "charwidthtable.h"

#include <algorithm>
#include <iterator>

int characterWidth(char32_t c)
{
    if (c >= 0x20 && c < 0x7f)
        return 1;
    // A C1 control that arrives as UTF-8 is neither executed nor shown by xterm, and the cursor
    // stays (It\302\222s shows "Its", with insert mode on too): dropped, like the C0 controls
    // that reach printing. C1 controls take effect only as 7-bit escapes.
    if (c < 0xa0 || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
        return -1;
    const auto end = std::end(characterWidthRanges);
    const auto range = std::upper_bound(std::begin(characterWidthRanges), end, c,
                                        [](char32_t code, const CharacterWidthRange &r) {
                                            return code < r.first;
                                        });
    if (range == std::begin(characterWidthRanges))
        return 1;
    const CharacterWidthRange &candidate = *std::prev(range);
    return c <= candidate.last ? candidate.width : 1;
}
