#include "hosttableregistry.h"

#include "mouseactiontable.h"

namespace TVRE {

HostTableRegistry::HostTableRegistry() = default;

// Frees the tables too: once the library is unloaded no code could reach them again.
HostTableRegistry::~HostTableRegistry() = default;

HostTableRegistry &HostTableRegistry::instance()
{
    static HostTableRegistry registry;
    return registry;
}

MouseActionTable *HostTableRegistry::tableFor(ToolHost *host)
{
    std::unique_ptr<MouseActionTable> &table = tables[host];
    if (!table)
        table = std::make_unique<MouseActionTable>(-1);
    return table.get();
}

} // namespace TVRE
