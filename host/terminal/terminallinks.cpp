/*
 * Keeps each hyperlink once and hands out a 16-bit index for it, one more than its place in the
 * vector, so that 0 can mean no link. Slots freed by forgetUnless() are taken before the vector
 * grows.
 */
#include "terminallinks.h"

namespace {

// A URI's bytes are printable ASCII; anything else, spaces included, comes escaped.
bool uriBytes(std::string_view text)
{
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, the second.
    for (const char c : text) {
        if (c <= 0x20 || c >= 0x7f)
            return false;
    }
    return true;
}

} // namespace

std::string TerminalLinks::key(std::string_view id, std::string_view target)
{
    std::string joined(id);
    joined += ' '; // in neither
    joined += target;
    return joined;
}

quint16 TerminalLinks::add(std::string_view id, std::string_view target)
{
    if (target.empty() || target.size() > size_t(TargetLimit) || id.size() > size_t(IdLimit)
        || !uriBytes(target) || !uriBytes(id))
        return 0;
    if (!id.empty()) {
        const auto known = byKey.find(key(id, target));
        if (known != byKey.end())
            return known->second;
    }
    if (isFull())
        return 0;
    quint16 index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        links.emplace_back();
        index = quint16(links.size());
    }
    Link &link = links[size_t(index - 1)];
    link.id = id;
    link.target = target;
    // A link without an id stays out of the map, so adding it again gives another index.
    if (!id.empty())
        byKey.emplace(key(id, target), index);
    return index;
}

const TerminalLinks::Link *TerminalLinks::find(quint16 index) const
{
    if (index == 0 || index > links.size() || links[size_t(index - 1)].target.empty())
        return nullptr;
    return &links[size_t(index - 1)];
}
