#pragma once

#include <QtGlobal>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The hyperlinks (OSC 8) of one terminal's cells: each link's id and target kept once, and a
// cell's link field holds its index (0: none). Bounded: at most Capacity - 1 links, each
// target of at most TargetLimit bytes; past that a new link is dropped until forgetUnless()
// makes room. An index freed by forgetUnless() may name another link later, so only a table
// whose unused links were all forgotten may reuse one.
class TerminalLinks
{
public:
    static constexpr int Capacity = 4096;
    static constexpr int TargetLimit = 2083;
    static constexpr int IdLimit = 250;
    struct Link
    {
        std::string id;
        std::string target;
    };

    // The index of a link; the same one for the same id and target when id is not empty, a
    // new one for each link without an id. 0 when the table is full or the target or id is
    // empty, too long, or holds a byte that a URI holds only escaped.
    quint16 add(std::string_view id, std::string_view target);
    // Null for 0 and for an index no link has.
    const Link *find(quint16 index) const;
    int size() const { return int(links.size() - free.size()); }
    bool isFull() const { return size() >= Capacity - 1; }
    template <typename Keep>
    void forgetUnless(const Keep &keep)
    {
        for (size_t i = 0; i < links.size(); ++i) {
            const quint16 index = quint16(i + 1);
            if (links[i].target.empty() || keep(index))
                continue;
            if (!links[i].id.empty())
                byKey.erase(key(links[i].id, links[i].target));
            links[i] = Link();
            free.push_back(index);
        }
    }

private:
    static std::string key(std::string_view id, std::string_view target);

    std::vector<Link> links; // index - 1; an empty target is a free slot
    std::vector<quint16> free;
    std::unordered_map<std::string, quint16> byKey;
};
