#include "lookupfloors.h"

#include "mouseaction.h"
#include "mouseactiontable.h"

#include <array>

namespace {

class ScanBehindCall : public LookupFloor
{
public:
    explicit ScanBehindCall(const TVRE::MouseActionTable *table) : table(table) {}
    int lookup(quint8 click, quint8 modifiers, quint8 button) override
    {
        return table->actionFor(click, modifiers, button);
    }

private:
    const TVRE::MouseActionTable *table;
};

class DirectBehindCall : public LookupFloor
{
public:
    explicit DirectBehindCall(const TVRE::MouseActionTable *table)
    {
        // The first slot of a key answers, as in the scan; a slot with key 0 ends the bindings.
        std::array<bool, 4096> seen = {};
        for (int slot = 0; slot < table->capacity() && table->keyAt(slot) != 0; ++slot) {
            const TVRE::MouseEventKey key = table->keyAt(slot) & 0xFFF;
            if (!seen[key])
                actions[key] = table->actionAt(slot);
            seen[key] = true;
        }
    }
    int lookup(quint8 click, quint8 modifiers, quint8 button) override
    {
        return actions[TVRE::packMouseEventKey(click, modifiers, button) & 0xFFF];
    }

private:
    std::array<qint8, 4096> actions = {};
};

} // namespace

std::unique_ptr<LookupFloor> scanBehindCall(const TVRE::MouseActionTable *table)
{
    return std::make_unique<ScanBehindCall>(table);
}

std::unique_ptr<LookupFloor> directBehindCall(const TVRE::MouseActionTable *table)
{
    return std::make_unique<DirectBehindCall>(table);
}
