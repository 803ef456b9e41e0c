// Turns each input into a settings tree and drives a tool with it: load, then lookups, stores and
// resets, then save and a second load of what was saved. Aborts when the table's capacity and
// storage disagree, when the round trip changes a saved binding, or when the table, its slots or
// any lookup differ from what TableOracle says the elements mean.
//
// Input layout (every read past the end yields 0):
//   byte 0      bit 0: the reader fills the name buffer without a terminating 0;
//               bits 1-3: number of the enter call that fails (0: none)
//   children    of the root: a count byte (mod 9), then that many nodes; the tool's load starts
//               on the first
//   node        tag byte: bits 0-4 pick a name (names[] below, or for 24 and up a length byte and
//               that many raw bytes); bits 5-7 the kind: 0-2 an integer from values[] (one byte),
//               3 a raw little-endian 32-bit integer, 4-6 a group with children (count byte mod
//               9), 7 a group with a count byte mod 129 (room for a full table's pairs)
//   operations  until the end: byte mod 8: 0-3 lookup (click, modifiers, button), 4-6 store
//               (click, modifiers, button, action), 7 reset

#include "fakehost.h"
#include "hosttableregistry.h"
#include "fuzzsupport.h"
#include "mouseactiontable.h"
#include "mouseactiontool.h"
#include "settingstree.h"
#include "tableoracle.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The checks need no coverage feedback of their own: it only slows the fuzzer down.
#if defined(__clang__)
#define ORACLE_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define ORACLE_UNTRACED
#endif

constexpr int MaximumDepth = 6;
constexpr int MaximumNodes = 2000;
constexpr int MaximumOperations = 256;
constexpr int RawNameTags = 24;

QByteArray padded(const char *start, int length)
{
    QByteArray name(start);
    name.append(QByteArray(qMax(0, length - int(name.size())), 'x'));
    return name;
}

const QList<QByteArray> &names()
{
    static const QList<QByteArray> list = {
        "Max", "ID", "Act", "MouseSettings", "Mouse Actions",
        // near misses in letter case and spelling
        "max", "MAX", "id", "Id", "act", "ACT", "mousesettings", "MOUSESETTINGS", "Mouse actions",
        "mouse actions", "MouseSetting", "MouseSettingsX", " Max",
        QByteArray(),
        // one short of the reader's 802-byte buffer, exactly its size, and far beyond it
        padded("MouseSettings", 801), padded("MouseSettings", 802), padded("Max", 2000),
        // a 0 byte inside the name: only what comes before it counts
        QByteArray("Max\0Act", 7), QByteArray("MouseSettings\0ID", 16),
    };
    return list;
}

constexpr qint32 values[] = {
    0, 1, -1, 2, 3, 5, 12, 13, 48, 49, INT_MIN, INT_MAX, 65535, 65536, 65537, 1056, 1060, 2113,
    0x380, 0x780, 127, 128, -128, 255, 256, -2, 100000, 0x7FFF0420,
};

class TreeBuilder
{
public:
    explicit TreeBuilder(InputCursor &input) : input(input) {}

    QList<SettingsElement> children(int depth, int countModulo)
    {
        QList<SettingsElement> list;
        const int count = input.byte() % countModulo;
        for (int i = 0; i < count && nodes < MaximumNodes && !input.atEnd(); ++i)
            list.append(node(depth));
        return list;
    }

private:
    SettingsElement node(int depth)
    {
        ++nodes;
        const uint8_t tag = input.byte();
        const int nameIndex = tag & 0x1F;
        const QByteArray name = nameIndex < RawNameTags && nameIndex < names().size()
                                    ? names().at(nameIndex)
                                    : input.bytes(input.byte());
        switch (tag >> 5) {
        case 0:
        case 1:
        case 2:
            return SettingsElement::integer(name, values[input.byte() % std::size(values)]);
        case 3:
            return SettingsElement::integer(name, input.integer());
        default:
            if (depth >= MaximumDepth)
                return SettingsElement::group(name, {});
            return SettingsElement::group(name, children(depth + 1, (tag >> 5) == 7 ? 129 : 9));
        }
    }

    InputCursor &input;
    int nodes = 0;
};

// What a lookup must answer: the first slot holding the key, and no binding once the scan meets
// a free slot (key 0) or the end.
int scanFor(const TVRE::MouseActionTable &table, quint8 click, quint8 modifiers, quint8 button)
{
    const TVRE::MouseEventKey key = TVRE::packMouseEventKey(click, modifiers, button);
    if (key == 0)
        return 0;
    for (int slot = 0; slot < table.capacity(); ++slot) {
        if (table.keyAt(slot) == key)
            return table.actionAt(slot);
        if (table.keyAt(slot) == 0)
            return 0;
    }
    return 0;
}

// Touches every slot up to and including the terminating one: storage shorter than the capacity
// says is an overflow that AddressSanitizer reports here.
void checkStorage(const TVRE::MouseActionTable &table)
{
    const int capacity = table.capacity();
    FUZZ_CHECK(capacity >= 0 && capacity <= TVRE::MouseActionTable::MaximumCapacity, "capacity %d", capacity);
    if (capacity == 0)
        return;
    unsigned sum = 0;
    for (int slot = 0; slot <= capacity; ++slot)
        sum += table.keyAt(slot) + unsigned(quint8(table.actionAt(slot)));
    volatile unsigned sink = sum;
    (void)sink;
    FUZZ_CHECK(table.keyAt(capacity) == 0 && table.actionAt(capacity) == 0,
               "terminating slot %d holds key %u action %d", capacity, table.keyAt(capacity),
               table.actionAt(capacity));
}

struct SavedBinding
{
    qint32 key;
    qint32 action;
};

// Checks the saved tree's shape against the table and returns its bindings, in slot order.
QList<SavedBinding> checkSaved(const SettingsElement &root, const TVRE::MouseActionTable &table)
{
    FUZZ_CHECK(root.children.size() == 1 && root.children[0].name == "Mouse Actions",
               "save wrote %lld top-level elements", qint64(root.children.size()));
    const SettingsElement &tool = root.children[0];
    FUZZ_CHECK(tool.children.size() == 1 && tool.children[0].name == "MouseSettings",
               "the tool's element holds %lld children", qint64(tool.children.size()));
    const QList<SettingsElement> &elements = tool.children[0].children;
    FUZZ_CHECK(!elements.isEmpty() && elements[0].name == "Max" && elements[0].value == table.capacity(),
               "the first element is not \"Max\" %d", table.capacity());
    QList<SavedBinding> saved;
    int element = 1;
    for (int slot = 0; slot < table.capacity(); ++slot) {
        if (table.actionAt(slot) == 0)
            continue;
        FUZZ_CHECK(element + 1 < elements.size() && elements[element].name == "ID"
                       && elements[element + 1].name == "Act",
                   "slot %d was not saved as an ID and Act pair", slot);
        FUZZ_CHECK(elements[element].value == table.keyAt(slot)
                       && elements[element + 1].value == table.actionAt(slot),
                   "slot %d saved as %d/%d", slot, elements[element].value, elements[element + 1].value);
        saved.append({elements[element].value, elements[element + 1].value});
        element += 2;
    }
    FUZZ_CHECK(element == elements.size(), "%lld elements saved past the bindings",
               qint64(elements.size() - element));
    return saved;
}

// Whether the table's lookups see exactly its saved bindings: no slot that reads as unbound stands
// before a bound one (loads can leave such slots, and a save drops them).
bool lookupsMatchSaved(const TVRE::MouseActionTable &table)
{
    bool unboundSeen = false;
    for (int slot = 0; slot < table.capacity(); ++slot) {
        if (table.actionAt(slot) == 0)
            unboundSeen = true;
        else if (unboundSeen)
            return false;
    }
    return true;
}

// The answers for the saved keys that a lookup can address (a key with bits 12-15 set, or with a
// button field that no button code packs to, cannot be asked for), and for a few keys nothing binds.
QList<int> savedLookups(TVRE::ToolInterface *tool, const QList<SavedBinding> &saved)
{
    static constexpr quint8 buttonForField[32] = {
        0, 1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 4, 5, 6, 7,
    };
    QList<int> answers;
    for (const SavedBinding &binding : saved) {
        const quint16 key = quint16(binding.key);
        const quint8 button = buttonForField[(key >> 5) & 0x1F];
        if ((key & 0xF000) != 0 || button == 0xFF)
            continue;
        answers.append(tool->actionForEvent(quint8(key >> 10), quint8(key & 0x1F), button));
    }
    answers.append(tool->actionForEvent(3, 31, 7));
    answers.append(tool->actionForEvent(TVRE::DoubleClick,
                                        TVRE::ShiftBit | TVRE::ControlBit | TVRE::AltBit,
                                        TVRE::MiddleButton));
    answers.append(tool->actionForEvent(1, 16, 2));
    return answers;
}

// The table's slots and every lookup a host can make (higher bits of the arguments are cut off
// by the packing) against the oracle's.
ORACLE_UNTRACED void checkAgainstOracle(TVRE::ToolInterface *tool, const TVRE::MouseActionTable &table,
                        const TableOracle &oracle, const char *when)
{
    FUZZ_CHECK(table.capacity() == oracle.capacity(), "%s: capacity %d, the oracle has %d", when,
               table.capacity(), oracle.capacity());
    // A table of capacity 0 has no storage, not even the terminating slot.
    for (int slot = 0; oracle.capacity() > 0 && slot <= oracle.capacity(); ++slot) {
        FUZZ_CHECK(table.keyAt(slot) == oracle.key(slot) && table.actionAt(slot) == oracle.action(slot),
                   "%s: slot %d holds %u/%d, the oracle %u/%d", when, slot, table.keyAt(slot),
                   table.actionAt(slot), oracle.key(slot), oracle.action(slot));
    }
    // Every key the oracle holds, asked for as a host would ask, and a spread of others.
    const auto ask = [&](quint8 click, quint8 modifiers, quint8 button) {
        const int answer = tool->actionForEvent(click, modifiers, button);
        FUZZ_CHECK(answer == oracle.lookup(click, modifiers, button),
                   "%s: lookup (%u, %u, %u) answered %d, the oracle %d", when, click, modifiers,
                   button, answer, oracle.lookup(click, modifiers, button));
    };
    for (int slot = 0; slot < oracle.capacity() && oracle.key(slot) != 0; ++slot) {
        const quint16 key = oracle.key(slot);
        for (quint8 button = 0; button < 8; ++button) {
            if (TableOracle::pack(quint8(key >> 10), quint8(key & 0x1F), button) == key)
                ask(quint8(key >> 10), quint8(key & 0x1F), button);
        }
    }
    for (quint8 probe = 0; probe < 64; ++probe)
        ask(quint8(probe & 3), quint8((probe * 7) & 0x1F), quint8(probe >> 3));
}

void runOperations(InputCursor &input, TVRE::ToolInterface *tool, const TVRE::MouseActionTable &table,
                   TableOracle &oracle)
{
    for (int count = 0; count < MaximumOperations && !input.atEnd(); ++count) {
        const uint8_t operation = input.byte() % 8;
        const quint8 click = input.byte();
        const quint8 modifiers = input.byte();
        const quint8 button = input.byte();
        if (operation < 4) {
            const int answer = tool->actionForEvent(click, modifiers, button);
            FUZZ_CHECK(answer == tool->queryAction(click, modifiers, button), "slots 7 and 52 disagree");
            FUZZ_CHECK(answer == scanFor(table, click, modifiers, button), "lookup answered %d", answer);
            FUZZ_CHECK(answer == oracle.lookup(click, modifiers, button), "lookup answered %d, the oracle %d",
                       answer, oracle.lookup(click, modifiers, button));
        } else if (operation < 7) {
            const qint8 action = qint8(input.byte());
            const int stored = tool->storeAction(click, modifiers, button, action);
            FUZZ_CHECK(stored == 0 || stored == action, "store of %d answered %d", action, stored);
            const int expected = oracle.store(click, modifiers, button, action);
            FUZZ_CHECK(stored == expected, "store of %d answered %d, the oracle %d", action, stored, expected);
            if (stored != 0)
                FUZZ_CHECK(tool->actionForEvent(click, modifiers, button) == stored,
                           "stored %d, then looked up something else", stored);
        } else {
            tool->reset();
            oracle.reset();
            FUZZ_CHECK(table.capacity() == TVRE::MouseActionTable::DefaultCapacity, "reset left capacity %d",
                       table.capacity());
        }
    }
    checkStorage(table);
    checkAgainstOracle(tool, table, oracle, "after the operations");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FakeToolHost host;
    InputCursor input(data, size);
    const uint8_t flags = input.byte();
    TreeBuilder builder(input);
    const SettingsElement root = SettingsElement::group("root", builder.children(0, 9));
    // To read what an input (a seed, a crash) means: MOUSEACTIONS_FUZZ_DUMP=1 fuzz_toolsettings FILE
    static const bool dump = qEnvironmentVariableIsSet("MOUSEACTIONS_FUZZ_DUMP");
    if (dump)
        std::fprintf(stderr, "flags %u tree %s\n", flags, qPrintable(root.toString()));

    TVRE::MouseActionTool concreteTool(nullptr, nullptr);
    TVRE::ToolInterface *tool = &concreteTool;
    tool->attach(&host);
    const TVRE::MouseActionTable &table = *TVRE::HostTableRegistry::instance().tableFor(&host);
    // The host's table outlives the tool: start every input from the defaults.
    tool->reset();

    RecordingReader reader(root);
    reader.unterminatedNames = flags & 1;
    reader.failEnterAt = (flags >> 1) & 7;
    TableOracle oracle;
    checkAgainstOracle(tool, table, oracle, "after reset");
    tool->load(&reader);
    FUZZ_CHECK(reader.leaveCount <= reader.enterCount, "%d leaves for %d enters", reader.leaveCount,
               reader.enterCount);
    checkStorage(table);
    oracle.loadTool(root, {reader.unterminatedNames, reader.failEnterAt});
    checkAgainstOracle(tool, table, oracle, "after the load");

    runOperations(input, tool, table, oracle);

    RecordingWriter writer;
    tool->save(&writer);
    const QList<SavedBinding> saved = checkSaved(writer.root(), table);
    const bool compareLookups = lookupsMatchSaved(table);
    const QList<int> lookupsBefore = compareLookups ? savedLookups(tool, saved) : QList<int>();
    const int savedCapacity = table.capacity();

    RecordingReader savedReader(writer.root());
    tool->load(&savedReader);
    checkStorage(table);
    oracle.loadTool(writer.root(), {});
    checkAgainstOracle(tool, table, oracle, "after loading what was saved");
    FUZZ_CHECK(table.capacity() == savedCapacity, "saved capacity %d loaded as %d", savedCapacity,
               table.capacity());
    for (int slot = 0; slot < table.capacity(); ++slot) {
        const bool bound = slot < saved.size();
        FUZZ_CHECK(table.keyAt(slot) == (bound ? TVRE::MouseEventKey(saved[slot].key) : 0)
                       && table.actionAt(slot) == (bound ? TVRE::MouseAction(saved[slot].action) : 0),
                   "slot %d holds %u/%d after the round trip", slot, table.keyAt(slot), table.actionAt(slot));
    }
    if (compareLookups)
        FUZZ_CHECK(savedLookups(tool, saved) == lookupsBefore, "a lookup changed in the round trip");

    RecordingWriter again;
    tool->save(&again);
    FUZZ_CHECK(again.root() == writer.root(), "the reloaded table saves differently");
    return 0;
}
