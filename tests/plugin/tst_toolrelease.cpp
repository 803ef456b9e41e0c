/*
 * Checks that releaseTool() really deletes a tool, and that the table of bindings goes with it
 * only when the tool was never attached to a host. The global allocation functions are replaced so
 * that each freed block passes through noteFree(), which compares it with two watched addresses.
 * The test sets those addresses just before the release, copies the flags just after it, and only
 * then judges them.
 */
#include "fakehost.h"
#include "hosttableregistry.h"
#include "mouseactionplugin.h"
#include "mouseactiontable.h"
#include "mouseactiontool.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <new>

// This executable's allocation functions: they let the test see which blocks come back, with no
// sanitizer needed. The array and sized forms fall back to these two.
namespace {

constexpr int Watched = 2;
const void *watched[Watched] = {};
bool freed[Watched] = {};

void noteFree(const void *block)
{
    for (int i = 0; i < Watched; ++i) {
        // Deleting null is legal and an idle watch slot is null too, so without the first test
        // such a delete would count as a hit.
        if (block && block == watched[i])
            freed[i] = true;
    }
}

} // namespace

void *operator new(std::size_t size)
{
    // malloc(0) may return null, but operator new must return a usable pointer, so a request for
    // zero bytes becomes one byte.
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
    noteFree(block);
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    noteFree(block);
    std::free(block);
}

class tst_ToolRelease : public QObject
{
    Q_OBJECT

private slots:
    void releaseDeletesTheTool_data();
    void releaseDeletesTheTool();
};

void tst_ToolRelease::releaseDeletesTheTool_data()
{
    QTest::addColumn<bool>("attached");
    QTest::newRow("never attached: its private table goes with it") << false;
    QTest::newRow("attached: the shared table stays") << true;
}

void tst_ToolRelease::releaseDeletesTheTool()
{
#if !defined(__GXX_ABI_VERSION)
    QSKIP("Reads the tool's table pointer as the Itanium C++ ABI lays the tool out");
#else
    QFETCH(bool, attached);
    // Static storage keeps the host's address valid after this function returns, across both data
    // rows.
    static FakeToolHost host;
    MouseActionPlugin plugin;
    TVRE::ToolInterface *tool = plugin.createTool(QStringLiteral("Mouse actions"), nullptr,
                                                  nullptr, nullptr);
    QVERIFY2(tool, "the factory made no tool");
    if (attached)
        tool->attach(&host);
    // The table the tool works on: its fourth field, after two opaque values and the host.
    const TVRE::MouseActionTable *table = nullptr;
    // The object starts with its virtual table pointer, so the fourth field lies four pointers in,
    // at byte 32 on a 64-bit platform.
    std::memcpy(&table, reinterpret_cast<const char *>(tool) + 4 * sizeof(void *), sizeof table);
    QCOMPARE(table == TVRE::HostTableRegistry::instance().tableFor(&host), attached);

    watched[0] = tool;
    watched[1] = table;
    freed[0] = freed[1] = false;
    plugin.releaseTool(tool);
    const bool toolFreed = freed[0];
    const bool tableFreed = freed[1];
    // The watch ends before the checks, because later allocations may reuse these addresses and
    // their release would set the flags again.
    watched[0] = watched[1] = nullptr;

    QVERIFY2(toolFreed, "releaseTool did not delete the tool");
    QCOMPARE(tableFreed, !attached);
    // Only the shared table may still be read here; the private one has just been freed.
    if (attached)
        QCOMPARE(table->actionFor(1, 0, 1), 1);
#endif
}

QTEST_GUILESS_MAIN(tst_ToolRelease)
#include "tst_toolrelease.moc"
