// Lookups through the tool's slot 7, as the host makes one for every click, against the same
// linear scan written as a tight loop over plain arrays (the work that cannot be avoided) and a
// direct index into a 4096-entry array (the floor: what no scan can beat).

#include "benchmodule.h"
#include "fakehost.h"
#include "mouseaction.h"
#include "settingstree.h"
#include "toolinterface.h"
#include "toolplugininterface.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

struct Event
{
    quint8 click;
    quint8 modifiers;
    quint8 button;
};

// A tool on its own host's table, and the same bindings as plain arrays.
struct LookupTable
{
    FakeToolHost host;
    TVRE::ToolInterface *tool = nullptr;
    std::vector<quint16> keys; // ends with key 0, like the table's terminating slot
    std::vector<qint8> actions;
    std::array<qint8, 4096> direct = {};
};

// The tool's bindings as the tool itself reports them: the "ID" and "Act" pairs it saves.
void copyBindings(LookupTable &table)
{
    RecordingWriter writer;
    table.tool->save(&writer);
    const QList<SettingsElement> &elements = writer.root().children.at(0).children.at(0).children;
    for (int i = 1; i + 1 < elements.size(); i += 2) {
        const auto key = quint16(elements.at(i).value);
        const auto action = qint8(elements.at(i + 1).value);
        table.keys.push_back(key);
        table.actions.push_back(action);
        table.direct[key & 0xFFF] = action;
    }
    table.keys.push_back(0);
    table.actions.push_back(0);
}

LookupTable &defaultsTable()
{
    static LookupTable table = [] {
        LookupTable made;
        made.tool = loadedToolFactory()->createTool(QStringLiteral("Mouse actions"), nullptr, nullptr, nullptr);
        made.tool->attach(&made.host);
        return made;
    }();
    if (table.keys.empty())
        copyBindings(table);
    return table;
}

// The largest table the dialog makes: all 48 lists bound, plus the free slot it always leaves.
LookupTable &fullTable()
{
    static LookupTable table = [] {
        LookupTable made;
        made.tool = loadedToolFactory()->createTool(QStringLiteral("Mouse actions"), nullptr, nullptr, nullptr);
        made.tool->attach(&made.host);
        QList<SettingsElement> elements{SettingsElement::integer("Max", 49)};
        int action = 1;
        for (const quint8 button : {TVRE::LeftButton, TVRE::RightButton, TVRE::MiddleButton}) {
            for (quint8 modifiers = 0; modifiers < 8; ++modifiers) {
                for (const quint8 click : {TVRE::SingleClick, TVRE::DoubleClick}) {
                    elements << SettingsElement::integer("ID", TVRE::packMouseEventKey(click, modifiers, button))
                             << SettingsElement::integer("Act", action);
                    action = action % 18 + 1;
                }
            }
        }
        RecordingReader reader(SettingsElement::group(
            "root", {SettingsElement::group("Mouse Actions", {SettingsElement::group("MouseSettings", elements)})}));
        made.tool->load(&reader);
        return made;
    }();
    if (table.keys.empty())
        copyBindings(table);
    return table;
}

int plainScan(const quint16 *keys, const qint8 *actions, Event event)
{
    const quint16 key = TVRE::packMouseEventKey(event.click, event.modifiers, event.button);
    for (int slot = 0;; ++slot) {
        if (keys[slot] == key)
            return actions[slot];
        if (keys[slot] == 0)
            return 0;
    }
}

// The plain scan behind a call the compiler cannot see through, on arrays held one pointer away
// as the tool holds its table: what the tool's slot costs beyond the scan, without the tool.
struct HeldTable
{
    int capacity;
    const quint16 *keys;
    const qint8 *actions;
};

[[gnu::noinline]] int heldScan(const HeldTable *table, Event event)
{
    const quint16 key = TVRE::packMouseEventKey(event.click, event.modifiers, event.button);
    if (key == 0 || table->capacity == 0)
        return 0;
    return plainScan(table->keys, table->actions, event);
}

// The event's three values pass through DoNotOptimize on every iteration in all three variants,
// so that none can fold the lookup into a constant.
template<typename Lookup>
void runLookup(benchmark::State &state, Event event, Lookup lookup)
{
    for (auto _ : state) {
        Event current = event;
        benchmark::DoNotOptimize(current.click);
        benchmark::DoNotOptimize(current.modifiers);
        benchmark::DoNotOptimize(current.button);
        int action = lookup(current);
        benchmark::DoNotOptimize(action);
    }
}

void registerCase(const char *name, LookupTable &(*table)(), Event event)
{
    const std::string prefix = std::string("lookup/") + name + "/";
    benchmark::RegisterBenchmark((prefix + "tool").c_str(), [=](benchmark::State &state) {
        LookupTable &t = table();
        TVRE::ToolInterface *tool = t.tool;
        // The compiler must not know which tool this is, or it could call the slot directly.
        benchmark::DoNotOptimize(tool);
        const int expected = plainScan(t.keys.data(), t.actions.data(), event);
        if (tool->actionForEvent(event.click, event.modifiers, event.button) != expected)
            state.SkipWithError("the tool and the plain scan disagree");
        runLookup(state, event, [tool](Event e) { return tool->actionForEvent(e.click, e.modifiers, e.button); });
    });
    benchmark::RegisterBenchmark((prefix + "scan").c_str(), [=](benchmark::State &state) {
        LookupTable &t = table();
        const quint16 *keys = t.keys.data();
        const qint8 *actions = t.actions.data();
        runLookup(state, event, [keys, actions](Event e) { return plainScan(keys, actions, e); });
    });
    benchmark::RegisterBenchmark((prefix + "scan-call").c_str(), [=](benchmark::State &state) {
        LookupTable &t = table();
        const HeldTable held{int(t.keys.size()) - 1, t.keys.data(), t.actions.data()};
        int (*scan)(const HeldTable *, Event) = heldScan;
        const HeldTable *heldPointer = &held;
        benchmark::DoNotOptimize(scan);
        benchmark::DoNotOptimize(heldPointer);
        runLookup(state, event, [scan, heldPointer](Event e) { return scan(heldPointer, e); });
    });
    benchmark::RegisterBenchmark((prefix + "direct").c_str(), [=](benchmark::State &state) {
        const qint8 *direct = table().direct.data();
        runLookup(state, event, [direct](Event e) {
            return int(direct[TVRE::packMouseEventKey(e.click, e.modifiers, e.button) & 0xFFF]);
        });
    });
}

const bool registered = [] {
    // Slot 0 (Left single click), slot 11 (Left single click with Alt), and a miss that scans all
    // twelve slots (Left double click with Control).
    registerCase("defaults-first", defaultsTable, {1, 0, 1});
    registerCase("defaults-last", defaultsTable, {1, 4, 1});
    registerCase("defaults-miss", defaultsTable, {2, 2, 1});
    // Slot 0, slot 47 (Middle double click with Shift+Control+Alt), and a miss over all 48
    // bindings (Meta has no list).
    registerCase("full49-first", fullTable, {1, 0, 1});
    registerCase("full49-last", fullTable, {2, 7, 4});
    registerCase("full49-miss", fullTable, {1, 8, 1});
    return true;
}();

} // namespace
