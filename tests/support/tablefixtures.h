#pragma once

#include "bindings.h"

#include "mouseactiontable.h"

#include <QStringList>

#include <memory>

// Data rows give the starting table as a capacity; this one means "constructed with -1".
constexpr int DefaultTable = -1;

// DefaultTable gives the twelve defaults; any other capacity an empty table resized to it, with
// the bindings stored in order (results not checked).
std::unique_ptr<TVRE::MouseActionTable> makeTable(int capacity, const Bindings &stored = {});

// "slot: 0xkey action" for one slot.
QString slotText(int slot, int key, int action);
// Every slot that holds a key or an action. Free slots are left out, so a table of 65536 slots
// prints as briefly as one of 12.
QStringList occupiedSlots(const TVRE::MouseActionTable &table);
// The same for slots filled from 0 in this order.
QStringList occupiedSlots(const QList<StoredBinding> &stored);
// The slots the bindings take when stored in order into an empty table.
QStringList slotsFor(const Bindings &bindings);

// What saveTo writes, as "begin X", "int Max 12", "end" calls and as "Max=12" elements.
QStringList savedCalls(const TVRE::MouseActionTable &table);
QStringList savedElements(const TVRE::MouseActionTable &table);
