#pragma once

#include <map>
#include <memory>

namespace TVRE {

class MouseActionTable;
class ToolHost;

// One binding table per ToolHost, shared by every tool attached to it. Tables outlive their
// tools and hosts (a host at a former host's address gets its table) until the library unloads.
class HostTableRegistry
{
public:
    HostTableRegistry();
    ~HostTableRegistry();
    HostTableRegistry(const HostTableRegistry &) = delete;
    HostTableRegistry &operator=(const HostTableRegistry &) = delete;

    // The library's registry, created on first use.
    static HostTableRegistry &instance();

    // The host's table, created with the defaults on first use. A null host is a key like any other.
    MouseActionTable *tableFor(ToolHost *host);

private:
    std::map<ToolHost *, std::unique_ptr<MouseActionTable>> tables;
};

} // namespace TVRE
