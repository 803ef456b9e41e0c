/*
 * Checks that looking up actions makes no call to the global operator new. The replaced operators
 * raise a counter for the calling thread, and the test reads it before and after a long run of
 * lookups through a ToolInterface pointer, once with the default table and once with 49 slots
 * filled. Building the tool, filling the table and working out the expected sum all come before
 * the first reading, so their allocations are not counted. The lookup results are summed and
 * compared as well, so that the run also proves the right answers.
 */
#include "bindings.h"
#include "fakehost.h"
#include "settingstree.h"

#include "mouseactiontool.h"

#include <QTest>

#include <cstdlib>
#include <memory>
#include <new>

// The host asks for an action on every click, so lookups must not allocate. Every form of the
// global operator new is replaced in this executable (and only here) to count the allocations
// of the test's own thread.

namespace {

// Each thread has its own counter, so no locking is needed. The constant initializer makes it
// usable by allocations that run before main().
thread_local long allocationCount = 0;

// Returns null on failure, as the nothrow forms must; the throwing forms pass the result through
// orThrow. A failed attempt counts too.
void *countedAllocation(std::size_t size) noexcept
{
    ++allocationCount;
    // malloc(0) may return null, which orThrow would take for a failure, while operator new must
    // give a real pointer even for size 0.
    return std::malloc(size ? size : 1);
}

void *countedAlignedAllocation(std::size_t size, std::align_val_t alignment) noexcept
{
    ++allocationCount;
    // Size 40 with alignment 32 becomes (40 + 31) / 32 * 32 = 64; size 0 becomes one full unit of
    // 32.
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    return std::aligned_alloc(align, rounded);
}

// The throwing forms of operator new may not return null, so a failed allocation becomes an
// exception here.
void *orThrow(void *memory)
{
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void *operator new(std::size_t size)
{
    return orThrow(countedAllocation(size));
}
// Allocates directly instead of calling the single-object form, so an array counts once.
void *operator new[](std::size_t size)
{
    return orThrow(countedAllocation(size));
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return countedAllocation(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return countedAllocation(size);
}
void *operator new(std::size_t size, std::align_val_t alignment)
{
    return orThrow(countedAlignedAllocation(size, alignment));
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return orThrow(countedAlignedAllocation(size, alignment));
}
void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return countedAlignedAllocation(size, alignment);
}
void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return countedAlignedAllocation(size, alignment);
}

// Memory from malloc and from aligned_alloc both goes back through free, so all the delete forms
// have the same body. They have to be replaced along with operator new, and they leave the counter
// alone.
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::align_val_t, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::align_val_t, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

namespace {

struct Probe
{
    quint8 click;
    quint8 modifiers;
    quint8 button;
};

// Calls made to each of the two lookup functions, so 200000 in the measured loop. With 52 probes,
// each probe comes up 1923 or 1924 times.
constexpr int LookupsPerSlot = 100000;

// The full table: resized to its capacity through a load, then its bindings stored one by one.
void fillTo49Slots(TVRE::ToolInterface *tool)
{
    // The reader stands on "Mouse Actions", and "Max" is the only value inside, so the load
    // supplies a capacity and no bindings.
    RecordingReader reader(
        streamOn("Mouse Actions", {group("MouseSettings", {integer("Max", FullTableCapacity)})}));
    // Has to come before the load. QTest also fails the test if the announced message never
    // arrives.
    QTest::ignoreMessage(QtDebugMsg, "MouseActionTool::load");
    tool->load(&reader);
    for (const Binding &b : fullTableBindings())
        QCOMPARE(tool->storeAction(quint8(b.click), quint8(b.modifiers), quint8(b.button),
                                   qint8(b.action)),
                 b.action);
    // No slot is left for a new key.
    QCOMPARE(tool->storeAction(TVRE::DoubleClick, 8, TVRE::LeftButton, TVRE::ActionCode::Select), 0);
}

} // namespace

class tst_LookupAllocation : public QObject
{
    Q_OBJECT

private slots:
    void lookupsAllocateNothing_data();
    void lookupsAllocateNothing();
};

void tst_LookupAllocation::lookupsAllocateNothing_data()
{
    QTest::addColumn<bool>("full");

    QTest::newRow("the twelve defaults") << false;
    QTest::newRow("49 slots, all taken") << true;
}

void tst_LookupAllocation::lookupsAllocateNothing()
{
    QFETCH(bool, full);

    // Declared before the tool, so it is destroyed after it.
    FakeToolHost host;
    // Creating the tool must raise the counter. Without this check, operators that were not
    // replaced would also give the count of 0 that the test wants.
    const long beforeTool = allocationCount;
    auto tool = std::make_unique<TVRE::MouseActionTool>(nullptr, nullptr);
    QVERIFY2(allocationCount > beforeTool, "the replaced operator new does not count");
    // The measured calls go through the base pointer, and so through virtual dispatch.
    TVRE::ToolInterface *toolSlots = tool.get();
    toolSlots->attach(&host);
    if (full) {
        fillTo49Slots(toolSlots);
        // A failed QCOMPARE returns only from fillTo49Slots, so the failure has to be looked for
        // here.
        if (QTest::currentTestFailed())
            return;
    }

    // Every key the dialog offers, keys that scan to the end, and key 0.
    Probe probes[64];
    int probeCount = 0;
    for (quint8 click : {TVRE::SingleClick, TVRE::DoubleClick}) {
        for (quint8 button : TVRE::MouseButtonCodes) {
            for (quint8 modifiers = 0; modifiers < TVRE::ModifierCombinations; ++modifiers)
                probes[probeCount++] = {click, modifiers, button};
        }
    }
    // These four bring the 48 events of the dialog to 52 of the 64 places. The probes are in a
    // local array, so using them allocates nothing.
    probes[probeCount++] = {TVRE::SingleClick, 8, TVRE::LeftButton};
    probes[probeCount++] = {2, 0x1F, 7};
    probes[probeCount++] = {3, 0, 3};
    probes[probeCount++] = {0, 0, 0};

    // The qualified call bypasses virtual dispatch. It is doubled because the measured loop adds
    // one result from actionForEvent and one from queryAction, which must agree.
    long expectedSum = 0;
    for (int lookup = 0; lookup < LookupsPerSlot; ++lookup) {
        const Probe &probe = probes[lookup % probeCount];
        expectedSum += 2 * tool->TVRE::MouseActionTool::actionForEvent(probe.click, probe.modifiers,
                                                                       probe.button);
    }

    // Nothing but the lookups may stand between the two readings: a QTest macro or a string could
    // allocate and be counted.
    const long before = allocationCount;
    long sum = 0;
    for (int lookup = 0; lookup < LookupsPerSlot; ++lookup) {
        const Probe &probe = probes[lookup % probeCount];
        sum += toolSlots->actionForEvent(probe.click, probe.modifiers, probe.button);
        sum += toolSlots->queryAction(probe.click, probe.modifiers, probe.button);
    }
    const long allocations = allocationCount - before;

    // QCOMPARE wants both sides of the same type, hence 0L for a long.
    QCOMPARE(allocations, 0L);
    QCOMPARE(sum, expectedSum);
    // Two sums of 0 would be equal as well, so at least one probe must have found an action.
    QVERIFY2(sum > 0, "the lookups found no binding at all");
}

// Creates a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_LookupAllocation)
#include "tst_lookupallocation.moc"
