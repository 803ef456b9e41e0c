#include "settingstree.h"
#include "tablefixtures.h"

#include "mouseactiontable.h"

#include <QTest>

#include <climits>
#include <utility>

using TVRE::MouseActionTable;
using namespace RowCodes;
using namespace TVRE::ActionCode;

namespace {

// One setAction call and the result it must give.
struct Store
{
    int click;
    int modifiers;
    int button;
    int action;
    int result;
};

// One actionFor call and the action it must find.
struct Lookup
{
    int click;
    int modifiers;
    int button;
    int action;
};

} // namespace

Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(Lookup)
Q_DECLARE_METATYPE(SettingsElement)

namespace {

using Stores = QList<Store>;
using Lookups = QList<Lookup>;
using Elements = QList<SettingsElement>;

void apply(MouseActionTable &table, const Stores &stores)
{
    for (const Store &store : stores) {
        const int result = table.setAction(quint8(store.click), quint8(store.modifiers),
                                           quint8(store.button), qint8(store.action));
        QVERIFY2(result == store.result,
                 qPrintable(QStringLiteral("setAction(%1, %2, %3, %4) gave %5, not %6")
                                .arg(store.click).arg(store.modifiers).arg(store.button)
                                .arg(store.action).arg(result).arg(store.result)));
    }
}

void verifyLookups(const MouseActionTable &table, const Lookups &lookups)
{
    for (const Lookup &lookup : lookups) {
        const int action = table.actionFor(quint8(lookup.click), quint8(lookup.modifiers),
                                           quint8(lookup.button));
        QVERIFY2(action == lookup.action,
                 qPrintable(QStringLiteral("actionFor(%1, %2, %3) gave %4, not %5")
                                .arg(lookup.click).arg(lookup.modifiers).arg(lookup.button)
                                .arg(action).arg(lookup.action)));
    }
}

// The terminating slot must exist and stay 0: every scan relies on it.
void verifyTerminator(const MouseActionTable &table)
{
    QVERIFY2(table.capacity() >= 0, qPrintable(QString::number(table.capacity())));
    if (table.capacity() == 0)
        return;
    QVERIFY2(table.keyAt(table.capacity()) == 0 && table.actionAt(table.capacity()) == 0,
             "the slot at index capacity was written");
}

const QStringList &defaultSlots()
{
    static const QStringList occupied = occupiedSlots(defaultTable());
    return occupied;
}

QStringList defaultSlotsWith(int slot, int key, int action)
{
    QStringList occupied = defaultSlots();
    occupied[slot] = slotText(slot, key, action);
    return occupied;
}

// A stream that stands on a "MouseSettings" element with these children.
SettingsElement streamOf(const Elements &children)
{
    return streamOn("MouseSettings", children);
}

// The full table, each store taking a slot of its own.
Stores fullDialogStores()
{
    Stores stores;
    for (const Binding &b : fullTableBindings())
        stores << Store{b.click, b.modifiers, b.button, b.action, b.action};
    return stores;
}

} // namespace

class tst_MouseActionTable : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void resetToDefaults_data();
    void resetToDefaults();
    void actionFor_data();
    void actionFor();
    void setAction_data();
    void setAction();
    void resize_data();
    void resize();

    void save_data();
    void save();
    void reload_data();
    void reload();
    void loadFrom_data();
    void loadFrom();
    void elementNames_data();
    void elementNames();
};

void tst_MouseActionTable::construction_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QStringList>("occupied");

    QTest::newRow("-1: the twelve defaults in slot order") << -1 << 12 << defaultSlots();
    QTest::newRow("0: empty") << 0 << 0 << QStringList();
    QTest::newRow("1: empty") << 1 << 0 << QStringList();
    QTest::newRow("12: empty") << 12 << 0 << QStringList();
    QTest::newRow("-2: empty") << -2 << 0 << QStringList();
}

void tst_MouseActionTable::construction()
{
    QFETCH(int, initial);
    QFETCH(int, capacity);
    QFETCH(QStringList, occupied);

    const MouseActionTable table(initial);
    QCOMPARE(table.capacity(), capacity);
    QCOMPARE(occupiedSlots(table), occupied);
    verifyTerminator(table);
}

void tst_MouseActionTable::resetToDefaults_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<Stores>("stores");
    QTest::addColumn<int>("capacityArgument");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QStringList>("occupied");

    QTest::newRow("0 on a changed table: twelve slots, defaults, result 6")
        << DefaultTable << Stores{{Single, 0, Left, Copy, Copy}} << 0 << 6 << 12 << defaultSlots();
    QTest::newRow("0 on a rebuilt table of three slots")
        << 3 << Stores{{Double, Control, Middle, Macro, Macro}} << 0 << 6 << 12 << defaultSlots();
    QTest::newRow("0 on an empty table") << 0 << Stores() << 0 << 6 << 12 << defaultSlots();
    QTest::newRow("20: defaults, then free slots") << DefaultTable << Stores() << 20 << 6 << 20
                                                   << defaultSlots();
    QTest::newRow("5: five defaults fit, the last store is refused")
        << DefaultTable << Stores() << 5 << 0 << 5 << QStringList(defaultSlots().mid(0, 5));
}

void tst_MouseActionTable::resetToDefaults()
{
    QFETCH(int, initial);
    QFETCH(Stores, stores);
    QFETCH(int, capacityArgument);
    QFETCH(int, result);
    QFETCH(int, capacity);
    QFETCH(QStringList, occupied);

    auto table = makeTable(initial);
    apply(*table, stores);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(table->resetToDefaults(capacityArgument), result);
    QCOMPARE(table->capacity(), capacity);
    QCOMPARE(occupiedSlots(*table), occupied);
    verifyTerminator(*table);
}

void tst_MouseActionTable::actionFor_data()
{
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("action");

    QTest::newRow("single Left: Select") << Single << 0 << Left << int(Select);
    QTest::newRow("single Middle: Paste") << Single << 0 << Middle << int(Paste);
    QTest::newRow("double Right: Cursor Select") << Double << 0 << Right << int(CursorSelect);
    QTest::newRow("single Alt Left: Select Rect") << Single << Alt << Left << int(SelectRect);
    QTest::newRow("double Shift Right: Select Word") << Double << Shift << Right << int(SelectWord);
    QTest::newRow("double Control Left: unbound") << Double << Control << Left << int(None);
    QTest::newRow("double Middle: unbound") << Double << 0 << Middle << int(None);

    QTest::newRow("click 5 aliases single Left") << 5 << 0 << Left << int(Select);
    QTest::newRow("modifiers 0x21 alias Shift Left")
        << Single << 0x21 << Left << int(ExtendSelection);
    QTest::newRow("button 12 aliases Middle") << Single << 0 << 12 << int(Paste);
    QTest::newRow("Meta (bit 3) is a key of its own") << Single << 8 << Left << int(None);
    QTest::newRow("button 3 is not Middle") << Single << 0 << 3 << int(None);
    QTest::newRow("button 5 is not Middle") << Single << 0 << 5 << int(None);
    QTest::newRow("button 0 has no button bits") << Single << 0 << 0 << int(None);
    QTest::newRow("button 8 has no button bits") << Single << 0 << 8 << int(None);
    QTest::newRow("key 0") << 0 << 0 << 0 << 0;
}

void tst_MouseActionTable::actionFor()
{
    QFETCH(int, click);
    QFETCH(int, modifiers);
    QFETCH(int, button);
    QFETCH(int, action);

    const MouseActionTable table(-1);
    QCOMPARE(table.actionFor(quint8(click), quint8(modifiers), quint8(button)), action);
}

void tst_MouseActionTable::setAction_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<Stores>("stores");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QStringList>("occupied");
    QTest::addColumn<Lookups>("lookups");

    QTest::newRow("defaults: a new key is refused, nothing changes")
        << DefaultTable << Stores{{Double, 0, Middle, MoveCursor, 0}, {1, 8, 1, 5, 0}} << 12
        << defaultSlots() << Lookups{{Double, 0, Middle, 0}, {1, 8, 1, 0}};
    QTest::newRow("defaults: a held key is overwritten in place")
        << DefaultTable << Stores{{Single, 0, Left, Copy, Copy}} << 12
        << defaultSlotsWith(0, 0x420, 3) << Lookups{{Single, 0, Left, Copy}};
    QTest::newRow("defaults: the last slot's key is overwritten in place")
        << DefaultTable << Stores{{Single, Alt, Left, SelectAndCopyWord, SelectAndCopyWord}} << 12
        << defaultSlotsWith(11, 0x424, 18) << Lookups{{Single, Alt, Left, SelectAndCopyWord}};
    QTest::newRow("slots fill in first-store order, then new keys are refused")
        << 2
        << Stores{{Single, 0, Middle, Paste, Paste},
                  {Double, 0, Right, CursorSelect, CursorSelect},
                  {Single, 0, Left, Select, 0},
                  {Single, 0, Middle, SelectAndCopy, SelectAndCopy}}
        << 2 << QStringList{slotText(0, 0x780, 16), slotText(1, 0x840, 13)}
        << Lookups{{Single, 0, Middle, SelectAndCopy},
                   {Double, 0, Right, CursorSelect},
                   {Single, 0, Left, 0}};
    QTest::newRow("aliases address one slot")
        << 3 << Stores{{Single, Shift, Left, ExtendSelection, ExtendSelection}, {5, 0x21, 9, 7, 7}}
        << 3 << QStringList{slotText(0, 0x421, 7)}
        << Lookups{{Single, Shift, Left, SelectWord}, {0xFD, 0xE1, 0xF9, 7}};
    QTest::newRow("action 0 occupies a slot and reads as unbound")
        << 3 << Stores{{Single, 0, Left, 0, 0}, {Single, 0, Right, SelectWord, SelectWord}} << 3
        << QStringList{slotText(0, 0x420, 0), slotText(1, 0x440, 7)}
        << Lookups{{Single, 0, Left, 0}, {Single, 0, Right, SelectWord}};
    QTest::newRow("actions widen with sign")
        << 2
        << Stores{{Single, 0, Left, -1, -1},
                  {Single, 0, Right, -128, -128},
                  {Single, 0, Right, 0x17F, 127}}
        << 2 << QStringList{slotText(0, 0x420, -1), slotText(1, 0x440, 127)}
        << Lookups{{Single, 0, Left, -1}, {Single, 0, Right, 127}};
    QTest::newRow("capacity 0 stores nothing") << 0 << Stores{{Single, 0, Left, Select, 0}} << 0
                                               << QStringList() << Lookups{{Single, 0, Left, 0}};

    // Key 0 marks a free slot: storing it would end every later scan at that slot.
    QTest::newRow("key 0 refused: click 0, modifiers 0, button 0")
        << 3 << Stores{{0, 0, 0, 5, 0}, {Single, 0, Left, Select, Select}} << 3
        << QStringList{slotText(0, 0x420, 1)} << Lookups{{0, 0, 0, 0}, {Single, 0, Left, Select}};
    QTest::newRow("key 0 refused: click 4, modifiers 0x20, button 8")
        << 3 << Stores{{4, 0x20, 8, 5, 0}, {Single, 0, Left, Select, Select}} << 3
        << QStringList{slotText(0, 0x420, 1)}
        << Lookups{{4, 0x20, 8, 0}, {Single, 0, Left, Select}};
    QTest::newRow("key 0 refused: click 0x80, modifiers 0xE0, button 0x10")
        << 3 << Stores{{0x80, 0xE0, 0x10, -7, 0}} << 3 << QStringList()
        << Lookups{{0, 0, 0, 0}};
    QTest::newRow("key 0 on the full defaults: refused, lookups unaffected")
        << DefaultTable << Stores{{0, 0, 0, 5, 0}} << 12 << defaultSlots()
        << Lookups{{0, 0, 0, 0}, {Single, Alt, Left, SelectRect}};
}

void tst_MouseActionTable::setAction()
{
    QFETCH(int, initial);
    QFETCH(Stores, stores);
    QFETCH(int, capacity);
    QFETCH(QStringList, occupied);
    QFETCH(Lookups, lookups);

    auto table = makeTable(initial);
    apply(*table, stores);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(table->capacity(), capacity);
    QCOMPARE(occupiedSlots(*table), occupied);
    verifyTerminator(*table);
    verifyLookups(*table, lookups);
}

void tst_MouseActionTable::resize_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("newCapacity");
    QTest::addColumn<int>("capacity");

    QTest::newRow("defaults to 12: the same capacity still discards") << DefaultTable << 12 << 12;
    QTest::newRow("defaults to 5") << DefaultTable << 5 << 5;
    QTest::newRow("defaults to 49") << DefaultTable << 49 << 49;
    QTest::newRow("defaults to 0: empty") << DefaultTable << 0 << 0;
    QTest::newRow("defaults to -3: empty") << DefaultTable << -3 << 0;
    QTest::newRow("empty to 1") << 0 << 1 << 1;
}

void tst_MouseActionTable::resize()
{
    QFETCH(int, initial);
    QFETCH(int, newCapacity);
    QFETCH(int, capacity);

    auto table = makeTable(initial);
    table->resize(newCapacity);
    QCOMPARE(table->capacity(), capacity);
    QCOMPARE(occupiedSlots(*table), QStringList());
    verifyTerminator(*table);
    verifyLookups(*table,
                  {{Single, 0, Left, 0}, {Single, 0, Middle, 0}, {Double, Shift, Right, 0}});

    // The new slots are usable from slot 0 on, and no further than the capacity.
    for (int slot = 0; slot < capacity; ++slot)
        QCOMPARE(table->setAction(Single, quint8(slot % 32), quint8(1 + slot / 32), CopyPaste),
                 int(CopyPaste));
    QCOMPARE(table->setAction(Double, Shift | Control | Alt, Middle, CopyPaste), 0);
    verifyTerminator(*table);
}

// One table for both directions: every case that is saved is also loaded back.
void tst_MouseActionTable::save_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<Stores>("stores");
    QTest::addColumn<QStringList>("elements");

    QTest::newRow("defaults: Max 12 and the twelve pairs") << DefaultTable << Stores()
                                                            << defaultElements();
    QTest::newRow("capacity 5 without bindings: Max only") << 5 << Stores() << QStringList{"Max=5"};
    QTest::newRow("capacity 0: Max 0") << 0 << Stores() << QStringList{"Max=0"};
    QTest::newRow("a slot with action 0 is left out")
        << 3 << Stores{{Single, 0, Left, 0, 0}, {Single, 0, Right, SelectWord, SelectWord}}
        << QStringList{"Max=3", "ID=1088", "Act=7"};
    QTest::newRow("an action set back to 0 is left out")
        << 3
        << Stores{{Single, 0, Left, Paste, Paste},
                  {Single, 0, Right, SelectWord, SelectWord},
                  {Single, 0, Left, 0, 0},
                  {Double, 0, Left, MoveCursor, MoveCursor}}
        << QStringList{"Max=3", "ID=1088", "Act=7", "ID=2080", "Act=5"};
    QTest::newRow("the highest key unsigned, actions signed")
        << 2 << Stores{{3, 0x1F, 7, -128, -128}, {Double, 0, Middle, 127, 127}}
        << QStringList{"Max=2", "ID=4095", "Act=-128", "ID=2944", "Act=127"};

    QStringList full = {QStringLiteral("Max=%1").arg(FullTableCapacity)};
    for (const Store &store : fullDialogStores()) {
        full << QStringLiteral("ID=%1").arg(TVRE::packMouseEventKey(
                    quint8(store.click), quint8(store.modifiers), quint8(store.button)))
             << QStringLiteral("Act=%1").arg(store.action);
    }
    QTest::newRow("49 slots, all taken") << FullTableCapacity << fullDialogStores() << full;
}

void tst_MouseActionTable::save()
{
    QFETCH(int, initial);
    QFETCH(Stores, stores);
    QFETCH(QStringList, elements);

    auto table = makeTable(initial);
    apply(*table, stores);
    if (QTest::currentTestFailed())
        return;
    RecordingWriter writer;
    table->saveTo(&writer);
    QCOMPARE(writer.root().childTexts(), elements);
    // The table opens no element of its own: the tool wraps it.
    for (const QString &call : std::as_const(writer.calls))
        QVERIFY2(call.startsWith(QLatin1String("int ")), qPrintable(call));
}

void tst_MouseActionTable::reload_data()
{
    save_data();
}

void tst_MouseActionTable::reload()
{
    QFETCH(int, initial);
    QFETCH(Stores, stores);
    QFETCH(QStringList, elements);

    auto original = makeTable(initial);
    apply(*original, stores);
    if (QTest::currentTestFailed())
        return;
    RecordingWriter writer;
    original->saveTo(&writer);

    RecordingReader reader(streamOf(writer.root().children));
    MouseActionTable loaded(-1);
    loaded.loadFrom(&reader);

    // Same capacity and bindings; slots that held action 0 are not restored, so the bindings
    // behind them move up.
    QStringList expected;
    for (int slot = 0; slot < original->capacity(); ++slot) {
        if (original->actionAt(slot) != 0)
            expected << slotText(expected.size(), original->keyAt(slot), original->actionAt(slot));
    }
    QCOMPARE(loaded.capacity(), original->capacity());
    QCOMPARE(occupiedSlots(loaded), expected);
    verifyTerminator(loaded);
    QCOMPARE(reader.calls.first(), EnterCall);
    QCOMPARE(reader.calls.last(), LeaveCall);
    QCOMPARE(reader.leaveCount, 1);

    RecordingWriter again;
    loaded.saveTo(&again);
    QCOMPARE(again.root().childTexts(), elements);
}

void tst_MouseActionTable::loadFrom_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<Elements>("children");
    QTest::addColumn<int>("failEnterAt");
    QTest::addColumn<bool>("unterminatedNames");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QStringList>("occupied");
    QTest::addColumn<Lookups>("lookups");

    const Elements fourPairs = {integer("Max", 3),   integer("ID", 1056), integer("Act", 1),
                                integer("ID", 1057), integer("Act", 2),   integer("ID", 1058),
                                integer("Act", 4),   integer("ID", 1059), integer("Act", 9)};

    // Sequences as the steps of a load read them.
    QTest::newRow("Max 3 and four pairs: the fourth is not visited, then leave")
        << DefaultTable << fourPairs << 0 << false
        << QStringList{EnterCall} + readCalls("Max", 3) + pairCalls(1056, 1) + pairCalls(1057, 2)
               + pairCalls(1058, 4) + QStringList{LeaveCall}
        << 3 << QStringList{slotText(0, 0x420, 1), slotText(1, 0x421, 2), slotText(2, 0x422, 4)}
        << Lookups{{Single, 0, Left, Select}, {Single, Shift | Control, Left, 0}};
    QTest::newRow("Max 0: capacity 0, the pairs are not visited")
        << DefaultTable << Elements{integer("Max", 0), integer("ID", 1056), integer("Act", 1)} << 0
        << false << QStringList{EnterCall} + readCalls("Max", 0) + QStringList{LeaveCall} << 0
        << QStringList() << Lookups{{Single, 0, Left, 0}};
    QTest::newRow("capacity 0: nothing is read, the element is still left")
        << 0 << fourPairs << 0 << false << QStringList{EnterCall, LeaveCall} << 0 << QStringList()
        << Lookups{{Single, 0, Left, 0}};
    QTest::newRow("failed enter: nothing read, no leave")
        << DefaultTable << fourPairs << 1 << false << QStringList{EnterCall} << 12 << defaultSlots()
        << Lookups{{Single, 0, Left, Select}};
    QTest::newRow("Max beyond the pairs: the names run out, then leave")
        << DefaultTable << Elements{integer("Max", 5), integer("ID", 1088), integer("Act", 3)} << 0
        << false
        << QStringList{EnterCall} + readCalls("Max", 5) + pairCalls(1088, 3)
               + QStringList{NoMoreNamesCall, LeaveCall}
        << 5 << QStringList{slotText(0, 0x440, 3)}
        << Lookups{{Single, 0, Right, Copy}, {Single, 0, Left, 0}};
    QTest::newRow("names differing only in letter case are ignored")
        << DefaultTable
        << Elements{integer("max", 3), integer("MAX", 3), integer("id", 1088), integer("Id", 1088),
                    integer("act", 3), integer("ACT", 3), integer("aCT", 3)}
        << 0 << false
        << QStringList{EnterCall} + skipCalls("max") + skipCalls("MAX") + skipCalls("id")
               + skipCalls("Id") + skipCalls("act") + skipCalls("ACT") + skipCalls("aCT")
               + QStringList{NoMoreNamesCall, LeaveCall}
        << 12 << defaultSlots() << Lookups{{Single, 0, Left, Select}};
    QTest::newRow("other elements between the pair are skipped unread")
        << DefaultTable
        << Elements{integer("Max", 1), integer("Colour", 9), integer("ID", 1088),
                    SettingsElement::group("Act-group", {integer("Act", 5)}), integer("Act", 3)}
        << 0 << false
        << QStringList{EnterCall} + readCalls("Max", 1) + skipCalls("Colour")
               + readCalls("ID", 1088) + skipCalls("Act-group") + readCalls("Act", 3)
               + QStringList{LeaveCall}
        << 1 << QStringList{slotText(0, 0x440, 3)} << Lookups{{Single, 0, Right, Copy}};
    QTest::newRow("Act without ID: slot 0 keeps key 0 and ends every scan")
        << DefaultTable
        << Elements{integer("Max", 2), integer("Act", 5), integer("ID", 1088), integer("Act", 3)}
        << 0 << false
        << QStringList{EnterCall} + readCalls("Max", 2) + readCalls("Act", 5) + pairCalls(1088, 3)
               + QStringList{LeaveCall}
        << 2 << QStringList{slotText(0, 0, 5), slotText(1, 0x440, 3)}
        << Lookups{{Single, 0, Right, 0}, {0, 0, 0, 0}, {4, 0x20, 8, 0}};
    QTest::newRow("ID without Act: the next ID replaces it")
        << DefaultTable
        << Elements{integer("Max", 2), integer("ID", 1056), integer("ID", 1057), integer("Act", 9)}
        << 0 << false
        << QStringList{EnterCall} + readCalls("Max", 2) + readCalls("ID", 1056) + pairCalls(1057, 9)
               + QStringList{NoMoreNamesCall, LeaveCall}
        << 2 << QStringList{slotText(0, 0x421, 9)}
        << Lookups{{Single, Shift, Left, CopyPaste}, {Single, 0, Left, 0}};
    QTest::newRow("pairs without Max overwrite from slot 0, later slots keep theirs")
        << DefaultTable
        << Elements{integer("ID", 1088), integer("Act", 8), integer("ID", 1056), integer("Act", 3)}
        << 0 << false
        << QStringList{EnterCall} + pairCalls(1088, 8) + pairCalls(1056, 3)
               + QStringList{NoMoreNamesCall, LeaveCall}
        << 12
        << defaultSlotsWith(0, 0x440, 8)
               .replaceInStrings(slotText(1, 0x421, 2), slotText(1, 0x420, 3))
        << Lookups{{Single, 0, Right, SelectLine},
                   {Single, 0, Left, Copy},
                   {Single, Shift, Left, 0},
                   {Single, Alt, Left, SelectRect}};
    QTest::newRow("a second Max discards, the pair count goes on")
        << DefaultTable << Elements{integer("Max", 4), integer("ID", 1056), integer("Act", 1),
                                    integer("Max", 3), integer("ID", 1057), integer("Act", 2)}
        << 0 << false
        << QStringList{EnterCall} + readCalls("Max", 4) + pairCalls(1056, 1) + readCalls("Max", 3)
               + pairCalls(1057, 2) + QStringList{NoMoreNamesCall, LeaveCall}
        << 3 << QStringList{slotText(1, 0x421, 2)}
        << Lookups{{Single, 0, Left, 0}, {Single, Shift, Left, 0}};

    // Values beyond the stored widths: "ID" keeps its low 16 bits, "Act" its low 8.
    QTest::newRow("ID above 65535 and Act above 255 keep their low bits")
        << DefaultTable
        << Elements{integer("Max", 3), integer("ID", 0x10000 + 1056), integer("Act", 0x100 + 3),
                    integer("ID", 0x7FFF0000 + 1088), integer("Act", 0x7FFFFF00 + 7),
                    integer("ID", 0x30000 + 1920), integer("Act", 0x12345600 + 14)}
        << 0 << false
        << QStringList{EnterCall} + readCalls("Max", 3) + pairCalls(0x10000 + 1056, 0x100 + 3)
               + pairCalls(0x7FFF0000 + 1088, 0x7FFFFF00 + 7) + pairCalls(0x30000 + 1920, 0x12345600 + 14)
               + QStringList{LeaveCall}
        << 3 << QStringList{slotText(0, 0x420, 3), slotText(1, 0x440, 7), slotText(2, 0x780, 14)}
        << Lookups{{1, 0, 1, 3}, {1, 0, 2, 7}, {1, 0, 4, 14}};
    QTest::newRow("negative ID and Act keep their low bits")
        << DefaultTable
        << Elements{integer("Max", 2), integer("ID", -65536 + 2113), integer("Act", -256 + 8),
                    integer("ID", -1), integer("Act", -1)}
        << 0 << false
        << QStringList{EnterCall} + readCalls("Max", 2) + pairCalls(-65536 + 2113, -256 + 8)
               + pairCalls(-1, -1) + QStringList{LeaveCall}
        << 2 << QStringList{slotText(0, 0x841, 8), slotText(1, 0xFFFF, -1)}
        << Lookups{{2, 1, 2, 8}};
    QTest::newRow("Act 128 to 255 read as negative codes")
        << DefaultTable << Elements{integer("Max", 1), integer("ID", 1056), integer("Act", 200)} << 0
        << false << QStringList{EnterCall} + readCalls("Max", 1) + pairCalls(1056, 200) + QStringList{LeaveCall}
        << 1 << QStringList{slotText(0, 0x420, -56)} << Lookups{{1, 0, 1, -56}};

    // Sizes that must not leave the capacity disagreeing with the storage.
    QTest::newRow("negative Max: capacity 0")
        << DefaultTable << Elements{integer("Max", -1), integer("ID", 1056), integer("Act", 1)} << 0
        << false << QStringList{EnterCall} + readCalls("Max", -1) + QStringList{LeaveCall} << 0
        << QStringList() << Lookups{{Single, 0, Left, 0}};
    QTest::newRow("most negative Max: capacity 0")
        << DefaultTable << Elements{integer("Max", INT_MIN)} << 0 << false
        << QStringList{EnterCall} + readCalls("Max", INT_MIN) + QStringList{LeaveCall} << 0
        << QStringList() << Lookups{{Single, 0, Left, 0}};
    QTest::newRow("Max 65536: allocated")
        << DefaultTable << Elements{integer("Max", 65536)} << 0 << false
        << QStringList{EnterCall} + readCalls("Max", 65536)
               + QStringList{NoMoreNamesCall, LeaveCall}
        << 65536 << QStringList() << Lookups{{Single, 0, Left, 0}};
    QTest::newRow("Max 65537: the table is left as it was")
        << DefaultTable << Elements{integer("Max", 65537)} << 0 << false
        << QStringList{EnterCall} + readCalls("Max", 65537)
               + QStringList{NoMoreNamesCall, LeaveCall}
        << 12 << defaultSlots()
        << Lookups{{Single, 0, Left, Select}, {Single, Alt, Left, SelectRect}};
    QTest::newRow("Max 2147483647: the table is left as it was")
        << DefaultTable << Elements{integer("Max", INT_MAX)} << 0 << false
        << QStringList{EnterCall} + readCalls("Max", INT_MAX)
               + QStringList{NoMoreNamesCall, LeaveCall}
        << 12 << defaultSlots() << Lookups{{Single, 0, Left, Select}};

    // A reader that leaves no 0 after the names: nothing may match, and nothing past the
    // buffer's end may be read to find out.
    QTest::newRow("unterminated names: none is taken for Max, ID or Act")
        << DefaultTable << fourPairs << 0 << true
        << QStringList{EnterCall} + skipCalls("Max") + skipCalls("ID") + skipCalls("Act")
               + skipCalls("ID") + skipCalls("Act") + skipCalls("ID") + skipCalls("Act")
               + skipCalls("ID") + skipCalls("Act") + QStringList{NoMoreNamesCall, LeaveCall}
        << 12 << defaultSlots() << Lookups{{Single, 0, Left, Select}};
}

void tst_MouseActionTable::loadFrom()
{
    QFETCH(int, initial);
    QFETCH(Elements, children);
    QFETCH(int, failEnterAt);
    QFETCH(bool, unterminatedNames);
    QFETCH(QStringList, calls);
    QFETCH(int, capacity);
    QFETCH(QStringList, occupied);
    QFETCH(Lookups, lookups);

    auto table = makeTable(initial);
    RecordingReader reader(streamOf(children));
    reader.failEnterAt = failEnterAt;
    reader.unterminatedNames = unterminatedNames;
    table->loadFrom(&reader);

    QCOMPARE(reader.calls, calls);
    QCOMPARE(table->capacity(), capacity);
    QCOMPARE(occupiedSlots(*table), occupied);
    verifyTerminator(*table);
    verifyLookups(*table, lookups);
}

// How the 802-byte name buffer is compared: up to its first 0 byte, never past its end.
void tst_MouseActionTable::elementNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("unterminatedNames");
    QTest::addColumn<bool>("isMax");

    QTest::newRow("Max") << QByteArray("Max") << false << true;
    QTest::newRow("Max, a 0, then junk") << QByteArray("Max\0junk", 8) << false << true;
    QTest::newRow("unterminated Max with a 0 inside the buffer")
        << QByteArray("Max\0", 4) << true << true;
    QTest::newRow("unterminated Max followed by filler") << QByteArray("Max") << true << false;
    QTest::newRow("max") << QByteArray("max") << false << false;
    QTest::newRow("MAX") << QByteArray("MAX") << false << false;
    QTest::newRow("Max with a trailing blank") << QByteArray("Max ") << false << false;
    QTest::newRow("Ma") << QByteArray("Ma") << false << false;
    QTest::newRow("empty") << QByteArray("") << false << false;
    QTest::newRow("Max filling the whole buffer, cut to 801 bytes")
        << QByteArray("Max") + QByteArray(799, 'x') << false << false;
    QTest::newRow("unterminated, exactly the buffer's size")
        << QByteArray("Max") + QByteArray(799, 'x') << true << false;
    QTest::newRow("longer than the buffer") << QByteArray(2000, 'M') << false << false;
}

void tst_MouseActionTable::elementNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, unterminatedNames);
    QFETCH(bool, isMax);

    MouseActionTable table(-1);
    RecordingReader reader(streamOf({SettingsElement::integer(name, 3)}));
    reader.unterminatedNames = unterminatedNames;
    table.loadFrom(&reader);

    QCOMPARE(table.capacity(), isMax ? 3 : 12);
    QCOMPARE(occupiedSlots(table), isMax ? QStringList() : defaultSlots());
    QCOMPARE(reader.calls.contains(QLatin1String("read 3")), isMax);
    QCOMPARE(reader.calls.last(), LeaveCall);
}

QTEST_GUILESS_MAIN(tst_MouseActionTable)
#include "tst_mouseactiontable.moc"
