/*
 * Builds tables for tests and turns their contents into lists of text. Actual and expected slots
 * are both spelled by slotText, so they differ only where the data does. The saving helpers run
 * saveTo on a fresh RecordingWriter each time.
 */
#include "tablefixtures.h"

#include "settingstree.h"

std::unique_ptr<TVRE::MouseActionTable> makeTable(int capacity, const Bindings &stored)
{
    // Every capacity but DefaultTable constructs with 0 and then resizes, even for capacity 0.
    auto table = std::make_unique<TVRE::MouseActionTable>(capacity == DefaultTable ? -1 : 0);
    if (capacity != DefaultTable)
        table->resize(capacity);
    // The casts keep only the low eight bits, so a click of 256 would be stored as 0.
    for (const Binding &b : stored)
        table->setAction(quint8(b.click), quint8(b.modifiers), quint8(b.button), qint8(b.action));
    return table;
}

QString slotText(int slot, int key, int action)
{
    // Only the key is hexadecimal: slot 3, key 26, action 5 gives "3: 0x1a 5".
    return QStringLiteral("%1: 0x%2 %3").arg(slot).arg(key, 0, 16).arg(action);
}

QStringList occupiedSlots(const TVRE::MouseActionTable &table)
{
    QStringList occupied;
    for (int slot = 0; slot < table.capacity(); ++slot) {
        // Either value is enough, so a slot with an action but no key shows up too.
        if (table.keyAt(slot) != 0 || table.actionAt(slot) != 0)
            occupied << slotText(slot, table.keyAt(slot), table.actionAt(slot));
    }
    return occupied;
}

QStringList occupiedSlots(const QList<StoredBinding> &stored)
{
    QStringList occupied;
    for (int slot = 0; slot < stored.size(); ++slot)
        occupied << slotText(slot, stored.at(slot).key, stored.at(slot).binding.action);
    return occupied;
}

QStringList slotsFor(const Bindings &bindings)
{
    QList<StoredBinding> stored;
    // The keys come from packMouseEventKey itself, so these expectations cannot test the packing.
    // Two bindings with the same key get a line each.
    for (const Binding &b : bindings)
        stored.append({TVRE::packMouseEventKey(quint8(b.click), quint8(b.modifiers), quint8(b.button)), b});
    return occupiedSlots(stored);
}

QStringList savedCalls(const TVRE::MouseActionTable &table)
{
    RecordingWriter writer;
    table.saveTo(&writer);
    return writer.calls;
}

QStringList savedElements(const TVRE::MouseActionTable &table)
{
    RecordingWriter writer;
    table.saveTo(&writer);
    return writer.root().childTexts();
}
