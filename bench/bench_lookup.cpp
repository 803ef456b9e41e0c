// Lookups through the tool's slot 7, as the host makes one for every click, against the floors of
// lookupfloors.h: the same linear scan behind one virtual call, and a direct index behind one
// virtual call. The inputs are a fixed random sequence of the 48 clicks a host can produce, as
// throughput (independent lookups) and as latency (each key depends on the previous answer);
// constant keys show the branch predictor's best case. When scripts/bench built them, two more
// builds of the module run beside it: an earlier revision's ("tool-as-before", today's build
// when the lookup was aligned) and the same source without the alignment ("tool-unaligned").

#include "benchmodule.h"
#include "fakehost.h"
#include "harness.h"
#include "lookupfloors.h"
#include "mouseaction.h"
#include "mouseactiontable.h"
#include "settingstree.h"
#include "toolinterface.h"
#include "toolplugininterface.h"

#include <memory>
#include <random>
#include <vector>

namespace {

struct Event
{
    quint8 click;
    quint8 modifiers;
    quint8 button;
};

constexpr int SequenceLength = 4096; // a power of two; 12 KB, well inside the first-level cache
constexpr long SequenceMask = SequenceLength - 1;

// Every click a host can produce: three buttons, eight modifier combinations, two click kinds.
std::vector<Event> everyClick()
{
    std::vector<Event> clicks;
    for (const TVRE::MouseButtonCode button : TVRE::MouseButtonCodes)
        for (int modifiers = 0; modifiers < TVRE::ModifierCombinations; ++modifiers)
            for (const TVRE::ClickKind click : {TVRE::SingleClick, TVRE::DoubleClick})
                clicks.push_back({click, quint8(modifiers), button});
    return clicks;
}

const std::vector<Event> &randomClicks()
{
    static const std::vector<Event> sequence = [] {
        const std::vector<Event> clicks = everyClick();
        std::mt19937 generator(20261222); // fixed, so that every run sees the same sequence
        std::uniform_int_distribution<size_t> pick(0, clicks.size() - 1);
        std::vector<Event> made;
        for (int i = 0; i < SequenceLength; ++i)
            made.push_back(clicks[pick(generator)]);
        return made;
    }();
    return sequence;
}

// The settings element of a table with all 48 lists bound and the free slot the dialog leaves.
SettingsElement fullTableElement()
{
    QList<SettingsElement> elements{SettingsElement::integer("Max", 49)};
    int action = TVRE::ActionCode::Select;
    for (const Event &e : everyClick()) {
        elements << SettingsElement::integer("ID", TVRE::packMouseEventKey(e.click, e.modifiers, e.button))
                 << SettingsElement::integer("Act", action);
        action = action % (TVRE::MouseActionCount - 1) + 1;
    }
    return SettingsElement::group(
        "root", {SettingsElement::group("Mouse Actions", {SettingsElement::group("MouseSettings", elements)})});
}

// One table's bindings in every form that is measured: the tool of the loaded module, the same
// module as it was built before (when there is one), and the floors on a table of the bench's own
// loaded from what the tool saves.
struct Subject
{
    FakeToolHost host;
    FakeToolHost beforeHost;
    FakeToolHost unalignedHost;
    TVRE::ToolInterface *tool = nullptr;
    TVRE::ToolInterface *before = nullptr;
    TVRE::ToolInterface *unaligned = nullptr;
    TVRE::MouseActionTable table{-1};
    std::unique_ptr<LookupFloor> scan;
    std::unique_ptr<LookupFloor> direct;
};

TVRE::ToolInterface *attachedTool(ToolPluginInterface *factory, FakeToolHost *host, bool full)
{
    TVRE::ToolInterface *tool = factory->createTool(QStringLiteral("Mouse actions"), nullptr, nullptr, nullptr);
    tool->attach(host);
    if (full) {
        RecordingReader reader(fullTableElement());
        tool->load(&reader);
    }
    return tool;
}

std::unique_ptr<Subject> makeSubject(bool full)
{
    auto subject = std::make_unique<Subject>();
    subject->tool = attachedTool(loadedToolFactory(), &subject->host, full);
    if (ToolPluginInterface *factory = loadedFactoryNamedBy("MOUSEACTIONS_BENCH_BEFORE_PLUGIN"))
        subject->before = attachedTool(factory, &subject->beforeHost, full);
    if (ToolPluginInterface *factory = loadedFactoryNamedBy("MOUSEACTIONS_BENCH_UNALIGNED_PLUGIN"))
        subject->unaligned = attachedTool(factory, &subject->unalignedHost, full);

    RecordingWriter writer;
    subject->tool->save(&writer);
    // Standing on "MouseSettings", as the tool's load hands it to the table.
    RecordingReader reader(writer.root().children.at(0));
    subject->table.loadFrom(&reader);
    subject->scan = scanBehindCall(&subject->table);
    subject->direct = directBehindCall(&subject->table);

    std::vector<Event> probes = everyClick();
    probes.push_back({TVRE::SingleClick, 0, 0}); // key without button bits
    for (const Event &e : probes) {
        const int expected = subject->table.actionFor(e.click, e.modifiers, e.button);
        if (subject->tool->actionForEvent(e.click, e.modifiers, e.button) != expected
            || (subject->before && subject->before->actionForEvent(e.click, e.modifiers, e.button) != expected)
            || (subject->unaligned
                && subject->unaligned->actionForEvent(e.click, e.modifiers, e.button) != expected)
            || subject->scan->lookup(e.click, e.modifiers, e.button) != expected
            || subject->direct->lookup(e.click, e.modifiers, e.button) != expected)
            Bench::fail("the tool and the floors disagree");
    }
    return subject;
}

Subject &subject(bool full)
{
    static std::unique_ptr<Subject> defaults;
    static std::unique_ptr<Subject> fullTable;
    std::unique_ptr<Subject> &made = full ? fullTable : defaults;
    if (!made)
        made = makeSubject(full);
    return *made;
}

enum class Input { Throughput, Latency, Constant };

// lookup is a lambda making one virtual call; it is inlined into the loop, so the loop around the
// call is the same code for every variant.
template<typename Lookup>
Bench::Sample sample(Input input, Event constant, Lookup lookup)
{
    switch (input) {
    case Input::Throughput:
        return Bench::timedLoop([lookup](long n) {
            const Event *events = randomClicks().data();
            int sum = 0;
            for (long i = 0; i < n; ++i) {
                const Event &e = events[i & SequenceMask];
                sum += lookup(e.click, e.modifiers, e.button);
            }
            Bench::keep(sum);
        });
    case Input::Latency:
        return Bench::timedLoop([lookup](long n) {
            const Event *events = randomClicks().data();
            int answer = 0;
            for (long i = 0; i < n; ++i) {
                // The next key is only known once this answer is: lookups cannot overlap.
                const Event &e = events[(i + answer) & SequenceMask];
                answer = lookup(e.click, e.modifiers, e.button);
            }
            Bench::keep(answer);
        });
    case Input::Constant:
        break;
    }
    return Bench::timedLoop([lookup, constant](long n) {
        int sum = 0;
        for (long i = 0; i < n; ++i) {
            Event e = constant;
            Bench::keep(e.click);
            Bench::keep(e.modifiers);
            Bench::keep(e.button);
            sum += lookup(e.click, e.modifiers, e.button);
        }
        Bench::keep(sum);
    });
}

Bench::Sample toolSample(TVRE::ToolInterface *tool, Input input, Event constant)
{
    // The compiler must not know which tool this is, or it could call the slot directly.
    Bench::keep(tool);
    return sample(input, constant, [tool](quint8 click, quint8 modifiers, quint8 button) {
        return tool->actionForEvent(click, modifiers, button);
    });
}

Bench::Sample floorSample(LookupFloor *floor, Input input, Event constant)
{
    Bench::keep(floor);
    return sample(input, constant, [floor](quint8 click, quint8 modifiers, quint8 button) {
        return floor->lookup(click, modifiers, button);
    });
}

void registerLookup(const char *name, bool full, Input input, Event constant = {})
{
    Bench::registerCase(std::string("lookup/") + name, [=] {
        Subject &s = subject(full);
        Bench::Case c;
        if (input == Input::Constant)
            c.label = "best case";
        c.variants.emplace_back("tool", toolSample(s.tool, input, constant));
        c.variants.emplace_back("scan-call", floorSample(s.scan.get(), input, constant));
        c.variants.emplace_back("direct-call", floorSample(s.direct.get(), input, constant));
        if (s.before)
            c.variants.emplace_back("tool-as-before", toolSample(s.before, input, constant));
        if (s.unaligned)
            c.variants.emplace_back("tool-unaligned", toolSample(s.unaligned, input, constant));
        // No goal: the scan behind a call is the tool's own, so the ratio is near 1 by
        // construction, and nanoseconds are nothing beside a click's milliseconds.
        c.ratios = {{"tool", "scan-call", "slot 7 / same scan behind one call", 0},
                    {"tool", "direct-call", "slot 7 / direct index behind one call", 0},
                    {"tool", "tool-as-before", "this build / the earlier revision's build", 0},
                    {"tool", "tool-unaligned", "this build / the same source unaligned", 0}};
        return c;
    });
}

const bool registered = [] {
    registerLookup("defaults/random-throughput", false, Input::Throughput);
    registerLookup("defaults/random-latency", false, Input::Latency);
    registerLookup("full49/random-throughput", true, Input::Throughput);
    registerLookup("full49/random-latency", true, Input::Latency);
    // Slot 0; a miss over all twelve slots; the last of the 48 bindings.
    registerLookup("defaults/first-slot", false, Input::Constant, {TVRE::SingleClick, 0, TVRE::LeftButton});
    registerLookup("defaults/miss", false, Input::Constant,
                   {TVRE::DoubleClick, TVRE::ControlBit, TVRE::LeftButton});
    registerLookup("full49/last-slot", true, Input::Constant,
                   {TVRE::DoubleClick, TVRE::ShiftBit | TVRE::ControlBit | TVRE::AltBit, TVRE::MiddleButton});
    return true;
}();

} // namespace
