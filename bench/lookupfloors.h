#pragma once

#include <QtGlobal>

#include <memory>

namespace TVRE {
class MouseActionTable;
}

// What an answer through the tool's slot 7 cannot get below, each behind one virtual call as the
// slot is. Built in a file of their own so that no call site can see through them.
class LookupFloor
{
public:
    virtual ~LookupFloor() = default;
    virtual int lookup(quint8 click, quint8 modifiers, quint8 button) = 0;
};

// The table's own linear scan (the model's inline actionFor), with the table one pointer away as
// the tool holds it: the floor of what the host contract allows.
std::unique_ptr<LookupFloor> scanBehindCall(const TVRE::MouseActionTable *table);
// The same bindings as a 4096-entry array indexed by key: the floor of any answer at all.
std::unique_ptr<LookupFloor> directBehindCall(const TVRE::MouseActionTable *table);
