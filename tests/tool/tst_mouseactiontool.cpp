/*
 * Exercises the mouse action tool through ToolInterface: fixed answers, lookups, stores, saving,
 * loading, resetting, and which tools share an action table. A test typically builds a tool with
 * newTool, may attach it to a host, changes or reads the table, and then has savedTable write the
 * table out as texts to compare. Tables of attached tools come from a registry that is shared by
 * the whole process and keyed by host address, so tests that expect default content take a new
 * host from freshHost. A tool that was never attached works on a table of its own.
 */
#include "toolslotcases.h"

#include "fakehost.h"
#include "settingstree.h"
#include "tablefixtures.h"

#include "hosttableregistry.h"
#include "hostvocabulary.h"
#include "mouseactiontable.h"
#include "mouseactiontool.h"
#include "toolimplementation.h"

#include <QTest>

#include <cstring>
#include <memory>
#include <new>

using TVRE::MouseActionTool;
using TVRE::ToolInterface;

// The declaration lets QList<SettingsElement> travel through a test data column. It must stand at
// global scope, because the macro specializes a Qt template there.
Q_DECLARE_METATYPE(SettingsElement)

using namespace TVRE::ActionCode;
using TVRE::DoubleClick;
using TVRE::LeftButton;
using TVRE::RightButton;
using TVRE::ShiftBit;
using TVRE::SingleClick;
using namespace RowCodes;

namespace {

using Elements = QList<SettingsElement>;
using ToolChange = void (*)(ToolInterface *);

} // namespace

// Needed for the "change" column. The unnamed namespace is closed before this line and opened
// again after it, since the macro only works at global scope.
Q_DECLARE_METATYPE(ToolChange)

namespace {

// QTest::ignoreMessage compares the whole text, so this must equal the debug line that load
// prints, character for character.
const char LoadMessage[] = "MouseActionTool::load";

// Hands the tool out as ToolInterface, so calls go through the virtual interface as they do for
// the host. The unique_ptr deletes it through that base type, which relies on the interface's
// virtual destructor.
std::unique_ptr<ToolInterface> newTool()
{
    return std::make_unique<MouseActionTool>(nullptr, nullptr);
}

// A stream that stands on the tool's element, holding these children.
SettingsElement toolElement(const Elements &children)
{
    return streamOn("Mouse Actions", children);
}

// The table's elements as the tool saves them, inside "Mouse Actions" / "MouseSettings".
QStringList savedTable(ToolInterface *tool)
{
    RecordingWriter writer;
    tool->save(&writer);
    const SettingsElement &root = writer.root();
    // The two sizes are checked before children[0] is used. An unexpected layout comes back as
    // text, so the caller's QCOMPARE fails and prints the tree instead of indexing into an empty
    // list.
    if (root.children.size() != 1 || root.children[0].children.size() != 1)
        return {QStringLiteral("unexpected layout: ") + root.toString()};
    return root.children[0].children[0].childTexts();
}

// The saved elements with the "Act" after "ID" key changed to action.
QStringList withAction(QStringList elements, int key, int action)
{
    // Whole entries are compared, so "ID=105" would not match "ID=1056". For a key that is not in
    // the list indexOf gives -1 and the list comes back unchanged.
    const int keyIndex = elements.indexOf(QStringLiteral("ID=%1").arg(key));
    if (keyIndex >= 0 && keyIndex + 1 < elements.size())
        elements[keyIndex + 1] = QStringLiteral("Act=%1").arg(action);
    return elements;
}

// Loads the children into the tool from a recording reader. The message has to be announced before
// load runs; QtTest also fails the test if an announced message never arrives, so each call here
// doubles as a check that load logs exactly this text.
void loadInto(ToolInterface *tool, const Elements &children)
{
    RecordingReader reader(toolElement(children));
    QTest::ignoreMessage(QtDebugMsg, LoadMessage);
    tool->load(&reader);
}

// The log entry for reading one element name, for example "name MouseSettings". The load rows join
// it with the entries for enter, leave and next to spell out the full call order.
QStringList nameCalls(const char *name)
{
    return {QStringLiteral("name %1").arg(QLatin1String(name))};
}


// Pattern that the slots' ignored arguments point to; it must survive every call.
constexpr unsigned char Untouched = 0x5A;

} // namespace

// The first group of slots tests a single tool; the second tests how tools, hosts and the registry
// share tables. Each _data function fills the rows that the test of the same name fetches, so
// column names and types must agree in both.
class tst_MouseActionTool : public QObject
{
    Q_OBJECT

private slots:
    void names();
    void fixedSlots_data();
    void fixedSlots();
    void clearingSlots_data();
    void clearingSlots();
    void lookups_data();
    void lookups();
    void storeAction_data();
    void storeAction();
    void noTableAnswerWhileTableExists();
    void save();
    void load_data();
    void load();
    void reset();

    void registryHandsOutOneTablePerHost();
    void toolsOfOneHostShareTheirTable_data();
    void toolsOfOneHostShareTheirTable();
    void tableOutlivesToolsAndHost();
    void nullHostIsAKeyLikeOthers();
    void reattachSwitchesTables();
    void unattachedToolsKeepPrivateTables();

private:
    // A table stays bound to its host's address even after tools and host are gone, so a test that
    // expects defaults needs an address no earlier test has used.
    FakeToolHost *freshHost() { return hosts.next(); }

    FreshHosts hosts;
    // Raw memory in which tableOutlivesToolsAndHost builds two hosts one after the other, to be
    // certain that both have the same address. The alignas is required for placement new of a
    // FakeToolHost.
    alignas(FakeToolHost) unsigned char reusedHostStorage[sizeof(FakeToolHost)];
};

// Compares the pointers as well as the text: repeated calls and a second tool must return the very
// same addresses, so a caller may keep the pointer beyond the next call or the life of one tool.
void tst_MouseActionTool::names()
{
    auto tool = newTool();
    auto other = newTool();
    const char *typeName = tool->typeName();
    const char *displayName = tool->displayName();
    QCOMPARE(QByteArray(typeName), QByteArray("mouse"));
    QCOMPARE(QByteArray(displayName), QByteArray("Mouse Actions"));
    QVERIFY2(tool->typeName() == typeName && other->typeName() == typeName,
             "typeName must return the same constant text each time");
    QVERIFY2(tool->displayName() == displayName && other->displayName() == displayName,
             "displayName must return the same constant text each time");
}

void tst_MouseActionTool::fixedSlots_data()
{
    toolslots::addFixedSlotRows();
    // The one slot the tool base adds to the host's 57.
    QTest::newRow("slot 57: nothing") << toolslots::SlotCall([](ToolInterface *tool, void *arg) {
        // reserved57 lies beyond the slots of ToolInterface, hence the downcast. It is valid
        // because newTool creates nothing but MouseActionTool objects, which are built on
        // ToolImplementation.
        static_cast<TVRE::ToolImplementation *>(tool)->reserved57(arg);
        return toolslots::nothing();
    }) << toolslots::nothing();
}

// Calls one slot per row and checks three things: its answer, that the action table is as before,
// and that the memory behind the pointer argument was not written.
void tst_MouseActionTool::fixedSlots()
{
    QFETCH(toolslots::SlotCall, call);
    QFETCH(QString, answer);

    auto tool = newTool();
    tool->attach(freshHost());
    // Moves the table away from its defaults first. A slot that wrongly reset the table would
    // otherwise leave it looking the same and go unnoticed.
    QCOMPARE(tool->storeAction(SingleClick, 0, LeftButton, SelectWord), int(SelectWord));
    const QStringList before = savedTable(tool.get());

    // The whole buffer is filled and later checked byte by byte, so a write at any offset within
    // these 64 bytes shows up.
    unsigned char ignored[64];
    std::memset(ignored, Untouched, sizeof ignored);
    QCOMPARE(call(tool.get(), ignored), answer);

    QCOMPARE(savedTable(tool.get()), before);
    for (unsigned char byte : ignored)
        QVERIFY2(byte == Untouched, "the slot wrote through a value it must ignore");
}

// Slots 13 and 14 clear what their result pointers point to, and only that: an 8-bit and a
// 32-bit value, and nothing when a pointer is null.
void tst_MouseActionTool::clearingSlots_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("byteGiven");
    QTest::addColumn<bool>("intGiven");

    QTest::newRow("13: byte and int") << 13 << true << true;
    QTest::newRow("13: byte only, null int pointer") << 13 << true << false;
    QTest::newRow("13: int only, null byte pointer") << 13 << false << true;
    QTest::newRow("13: both pointers null") << 13 << false << false;
    QTest::newRow("14: int") << 14 << false << true;
    // byteGiven is false in both rows for slot 14, which has no byte pointer; the byte buffer must
    // therefore keep its fill.
    QTest::newRow("14: null int pointer") << 14 << false << false;
}

void tst_MouseActionTool::clearingSlots()
{
    QFETCH(int, slot);
    QFETCH(bool, byteGiven);
    QFETCH(bool, intGiven);

    // Neither fill value has a zero byte, so even a partial clearing changes what is compared.
    constexpr quint8 ByteFill = 0xAB;
    constexpr qint32 IntFill = 0x12345678;
    // Both buffers are longer than the value the slot may write. The extra elements act as guards
    // behind it.
    quint8 bytes[4] = {ByteFill, ByteFill, ByteFill, ByteFill};
    qint32 ints[2] = {IntFill, IntFill};
    unsigned char ignored[16];
    std::memset(ignored, Untouched, sizeof ignored);

    auto tool = newTool();
    const bool result = slot == 13
        ? tool->reserved13(ignored, byteGiven ? bytes : nullptr, intGiven ? ints : nullptr)
        : tool->reserved14(ignored, intGiven ? ints : nullptr);

    QCOMPARE(result, false);
    QCOMPARE(bytes[0], byteGiven ? quint8(0) : ByteFill);
    // Only the first byte may change. Clearing 32 bits here instead of 8 would turn bytes[1] to
    // bytes[3] into 0 as well.
    QCOMPARE(bytes[1], ByteFill);
    QCOMPARE(bytes[3], ByteFill);
    QCOMPARE(ints[0], intGiven ? 0 : IntFill);
    // Catches a write wider than 32 bits, which would run on into the second integer.
    QCOMPARE(ints[1], IntFill);
    for (unsigned char byte : ignored)
        QVERIFY2(byte == Untouched, "the slot wrote through its first parameter");
}

// Each lookup appears twice, with and without a host, and expects the same action: a host's new
// table and a tool's private table start with the same defaults.
void tst_MouseActionTool::lookups_data()
{
    QTest::addColumn<bool>("attached");
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("action");

    for (bool attached : {false, true}) {
        const char *state = attached ? "attached" : "never attached";
        QTest::addRow("%s: single Left", state)
            << attached << Single << 0 << Left << int(Select);
        QTest::addRow("%s: single Middle", state)
            << attached << Single << 0 << Middle << int(Paste);
        QTest::addRow("%s: double Shift Right", state)
            << attached << Double << Shift << Right << int(SelectWord);
        QTest::addRow("%s: single Alt Left", state)
            << attached << Single << Alt << Left << int(SelectRect);
        QTest::addRow("%s: double Control Left unbound", state)
            << attached << Double << Control << Left << int(None);
        // Click, modifiers and button all 0 must find nothing, rather than match some empty slot
        // of the table.
        QTest::addRow("%s: key 0 unbound", state) << attached << 0 << 0 << 0 << int(None);
    }
}

// actionForEvent and queryAction are separate slots, but both must give the same answer for the
// same click, modifiers and button.
void tst_MouseActionTool::lookups()
{
    QFETCH(bool, attached);
    QFETCH(int, click);
    QFETCH(int, modifiers);
    QFETCH(int, button);
    QFETCH(int, action);

    auto tool = newTool();
    if (attached)
        tool->attach(freshHost());
    QCOMPARE(tool->actionForEvent(quint8(click), quint8(modifiers), quint8(button)), action);
    QCOMPARE(tool->queryAction(quint8(click), quint8(modifiers), quint8(button)), action);
}

// "result" is what storeAction returns, "found" is what both lookups give afterwards. Both are
// needed, since a return value of 0 can mean a refused store as well as a stored action 0.
void tst_MouseActionTool::storeAction_data()
{
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("found");

    QTest::newRow("full table, held key: the new action")
        << Single << 0 << Left << int(Copy) << int(Copy) << int(Copy);
    // The default table has no free slot, so a key it does not hold is refused: the store returns
    // 0 and the lookup still gives None.
    QTest::newRow("full table, new key: 0")
        << Double << 0 << Middle << int(MoveCursor) << 0 << int(None);
    // The action is passed as a signed 8-bit value. It must come back as -1 from the store and
    // from the lookups; reading the byte as unsigned would give 255.
    QTest::newRow("negative action") << Single << 0 << Right << -1 << -1 << -1;
    // This key starts out bound to SelectWord, as lookups_data shows. The lookup giving None
    // afterwards proves that the 0 was stored and not refused.
    QTest::newRow("action 0 for a held key")
        << Double << Shift << Right << int(None) << 0 << int(None);
    // Key 0 cannot be bound: the store answers 0, and a later lookup finds None instead of
    // MoveCursor.
    QTest::newRow("key 0: 0") << 0 << 0 << 0 << int(MoveCursor) << 0 << int(None);
}

void tst_MouseActionTool::storeAction()
{
    QFETCH(int, click);
    QFETCH(int, modifiers);
    QFETCH(int, button);
    QFETCH(int, action);
    QFETCH(int, result);
    QFETCH(int, found);

    auto tool = newTool();
    tool->attach(freshHost());
    // The data columns are int because QtTest prints those as numbers; the casts narrow them to
    // the 8-bit parameters of the slots.
    QCOMPARE(tool->storeAction(quint8(click), quint8(modifiers), quint8(button), qint8(action)),
             result);
    QCOMPARE(tool->queryAction(quint8(click), quint8(modifiers), quint8(button)), found);
    QCOMPARE(tool->actionForEvent(quint8(click), quint8(modifiers), quint8(button)), found);
}

// -2 is reserved for a tool without a table, and a tool always has one.
void tst_MouseActionTool::noTableAnswerWhileTableExists()
{
    auto unattached = newTool();
    auto attached = newTool();
    attached->attach(freshHost());
    // Covers both kinds of table, private and host-owned, with 4 * 32 * 8 = 1024 combinations for
    // each tool. Keys that are not bound are included on purpose, as their answers must also
    // differ from -2.
    for (ToolInterface *tool : {unattached.get(), attached.get()}) {
        for (int click = 0; click < 4; ++click) {
            for (int modifiers = 0; modifiers < 32; ++modifiers) {
                for (int button = 0; button < 8; ++button) {
                    const int query = tool->queryAction(quint8(click), quint8(modifiers),
                                                        quint8(button));
                    const int stored = tool->storeAction(quint8(click), quint8(modifiers),
                                                         quint8(button), 1);
                    // The message names the combination that failed, for example "(1, 0, 4)",
                    // which the loop would otherwise hide.
                    QVERIFY2(query != -2 && stored != -2,
                             qPrintable(QStringLiteral("(%1, %2, %3)")
                                            .arg(click).arg(modifiers).arg(button)));
                }
            }
        }
    }
}

// Compares the complete list of writer calls, so order and nesting count as well as the values.
// Max comes first, then an ID and Act pair for each binding in table order, and both elements are
// closed at the end.
void tst_MouseActionTool::save()
{
    auto tool = newTool();
    RecordingWriter writer;
    tool->save(&writer);

    QStringList expected = {QStringLiteral("begin Mouse Actions"),
                            QStringLiteral("begin MouseSettings"), QStringLiteral("int Max 12")};
    for (const StoredBinding &slot : defaultTable()) {
        expected << QStringLiteral("int ID %1").arg(slot.key)
                 << QStringLiteral("int Act %1").arg(slot.binding.action);
    }
    expected << QStringLiteral("end") << QStringLiteral("end");
    QCOMPARE(writer.calls, expected);
}

// failEnterAt counts enter calls from 1 and names the one that fails, with 0 for none. "calls" is
// the exact sequence the reader must see, and "table" is what a save gives afterwards.
void tst_MouseActionTool::load_data()
{
    QTest::addColumn<Elements>("children");
    QTest::addColumn<int>("failEnterAt");
    QTest::addColumn<bool>("unterminatedNames");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("table");

    const Elements oneSlot = {group("MouseSettings", {integer("Max", 1)})};

    // The first MouseSettings sets the size to 2 and fills both slots, and reading stops there
    // without asking for another name. The second has no Max, so the size stays 2 and filling
    // starts again at the first slot: 2080 replaces 1056, while 1088 remains in the second slot.
    // As one slot is still open, the reader is asked once more and reports no more names.
    QTest::newRow("another child skipped, two MouseSettings loaded in turn")
        << Elements{group("Colours", {integer("Max", 1)}),
                    group("MouseSettings", {integer("Max", 2), integer("ID", 1056),
                                            integer("Act", 3), integer("ID", 1088),
                                            integer("Act", 1)}),
                    group("MouseSettings", {integer("ID", 2080), integer("Act", 5)})}
        << 0 << false
        << QStringList{EnterCall} + skipCalls("Colours") + nameCalls("MouseSettings")
               + QStringList{EnterCall} + readCalls("Max", 2) + pairCalls(1056, 3) + pairCalls(1088, 1)
               + QStringList{LeaveCall, NextCall} + nameCalls("MouseSettings") + QStringList{EnterCall}
               + pairCalls(2080, 5) + QStringList{NoMoreNamesCall, LeaveCall, NextCall, NoMoreNamesCall, LeaveCall}
        << QStringList{"Max=2", "ID=2080", "Act=5", "ID=1088", "Act=1"};
    // If the tool's own element cannot be entered, load must not call leave, which would move the
    // stream out of an element it never went into. The table keeps its defaults.
    QTest::newRow("failed enter: nothing read, no leave")
        << oneSlot << 1 << false << QStringList{EnterCall} << defaultElements();
    // The second enter call fails here. Loading moves on to the next child, and the single leave
    // at the end belongs to the outer element.
    QTest::newRow("failed enter into MouseSettings: that child skipped, no leave for it")
        << oneSlot << 2 << false
        << QStringList{EnterCall} + nameCalls("MouseSettings")
               + QStringList{EnterCall, NextCall, NoMoreNamesCall, LeaveCall}
        << defaultElements();
    // The name must match exactly in case and spaces. The last child shows that a MouseSettings
    // nested one level deeper is not searched for.
    QTest::newRow("names differing from MouseSettings are skipped")
        << Elements{group("mouseSettings", {integer("Max", 1)}),
                    group("MouseSettings ", {integer("Max", 1)}),
                    group("Mouse Settings", {integer("Max", 1)}),
                    group("Mouse Actions", {group("MouseSettings", {integer("Max", 1)})})}
        << 0 << false
        << QStringList{EnterCall} + skipCalls("mouseSettings") + skipCalls("MouseSettings ")
               + skipCalls("Mouse Settings") + skipCalls("Mouse Actions")
               + QStringList{NoMoreNamesCall, LeaveCall}
        << defaultElements();
    // Here the reader's names lack their terminator. Such a name does not count as a match, so the
    // child is skipped and the defaults stay.
    QTest::newRow("unterminated MouseSettings is not taken for it")
        << oneSlot << 0 << true
        << QStringList{EnterCall} + skipCalls("MouseSettings") + QStringList{NoMoreNamesCall, LeaveCall}
        << defaultElements();
    QTest::newRow("no children") << Elements() << 0 << false
                                 << QStringList{EnterCall, NoMoreNamesCall, LeaveCall} << defaultElements();
    // Max 0 leaves a table without slots, and the second element cannot enlarge it: it is entered
    // and left at once, its Max 3 is never read, and a save writes nothing but "Max=0".
    QTest::newRow("after Max 0 a second MouseSettings is entered and left unread")
        << Elements{group("MouseSettings", {integer("Max", 0)}),
                    group("MouseSettings", {integer("Max", 3), integer("ID", 1056),
                                            integer("Act", 1)})}
        << 0 << false
        << QStringList{EnterCall} + nameCalls("MouseSettings") + QStringList{EnterCall}
               + readCalls("Max", 0) + QStringList{LeaveCall, NextCall} + nameCalls("MouseSettings")
               + QStringList{EnterCall, LeaveCall, NextCall, NoMoreNamesCall, LeaveCall}
        << QStringList{"Max=0"};
}

// The failure settings must be in place before load runs, as the reader acts on them during the
// calls. Both the calls and the resulting table are checked, because a wrong call order can still
// give the right table.
void tst_MouseActionTool::load()
{
    QFETCH(Elements, children);
    QFETCH(int, failEnterAt);
    QFETCH(bool, unterminatedNames);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, table);

    auto tool = newTool();
    RecordingReader reader(toolElement(children));
    reader.failEnterAt = failEnterAt;
    reader.unterminatedNames = unterminatedNames;
    QTest::ignoreMessage(QtDebugMsg, LoadMessage);
    tool->load(&reader);

    QCOMPARE(reader.calls, calls);
    QCOMPARE(savedTable(tool.get()), table);
}

void tst_MouseActionTool::reset()
{
    for (bool attached : {false, true}) {
        auto tool = newTool();
        if (attached)
            tool->attach(freshHost());
        // Max 3 replaces the whole default table, and only one of the three slots is filled. The
        // save that follows shows that empty slots are not written, and it makes sure reset has
        // something to undo.
        loadInto(tool.get(), {group("MouseSettings", {integer("Max", 3), integer("ID", 2944),
                                                  integer("Act", 12)})});
        QCOMPARE(savedTable(tool.get()), (QStringList{"Max=3", "ID=2944", "Act=12"}));
        tool->reset();
        QCOMPARE(savedTable(tool.get()), defaultElements());
    }
}

// Asks the registry directly: the same host must give the same pointer each time, another host a
// different one, and the null host a table as well.
void tst_MouseActionTool::registryHandsOutOneTablePerHost()
{
    TVRE::HostTableRegistry &registry = TVRE::HostTableRegistry::instance();
    FakeToolHost *host = freshHost();
    FakeToolHost *otherHost = freshHost();

    TVRE::MouseActionTable *table = registry.tableFor(host);
    QVERIFY2(table, "no table for a host");
    QCOMPARE(registry.tableFor(host), table);
    QVERIFY2(registry.tableFor(otherHost) != table, "two hosts got one table");
    QVERIFY2(registry.tableFor(nullptr), "no table for the null host");
    QCOMPARE(registry.tableFor(nullptr), registry.tableFor(nullptr));
    QCOMPARE(savedElements(*table), defaultElements());

    // An attached tool works on exactly that table.
    auto tool = newTool();
    tool->attach(host);
    // Changes go both ways, from table to tool and from tool to table. A tool that worked on a
    // copy would fail one of the two.
    QCOMPARE(table->setAction(SingleClick, 0, LeftButton, SelectAndCopyRect), int(SelectAndCopyRect));
    QCOMPARE(tool->queryAction(SingleClick, 0, LeftButton), int(SelectAndCopyRect));
    QCOMPARE(tool->storeAction(SingleClick, 0, RightButton, SelectAndCopyWord), int(SelectAndCopyWord));
    QCOMPARE(table->actionFor(SingleClick, 0, RightButton), int(SelectAndCopyWord));
    // Storing an action must not notify the host or query its features; both counters stay at 0.
    QCOMPARE(host->settingsChangedCount, 0);
    QCOMPARE(host->features.calls, 0);
}

// The expected tables include the change that the test makes before it calls "change": the first
// tool has already bound key 1056 to SelectWord. Only the storeAction row keeps that binding;
// reset and load replace the whole table.
void tst_MouseActionTool::toolsOfOneHostShareTheirTable_data()
{
    QTest::addColumn<ToolChange>("change");
    QTest::addColumn<QStringList>("table");

    // The explicit ToolChange turns the lambda into the plain function pointer that the column's
    // type requires.
    QTest::newRow("storeAction") << ToolChange([](ToolInterface *tool) {
        QCOMPARE(tool->storeAction(SingleClick, 0, RightButton, CopyPaste), int(CopyPaste));
    }) << withAction(withAction(defaultElements(), 1056, SelectWord), 1088, CopyPaste);
    QTest::newRow("reset") << ToolChange([](ToolInterface *tool) { tool->reset(); })
                           << defaultElements();
    QTest::newRow("load") << ToolChange([](ToolInterface *tool) {
        loadInto(tool, {group("MouseSettings", {integer("Max", 1), integer("ID", 2080),
                                            integer("Act", 5)})});
    }) << QStringList{"Max=1", "ID=2080", "Act=5"};
}

// A change through one tool is seen at once by the other tools of its host, and by no other.
void tst_MouseActionTool::toolsOfOneHostShareTheirTable()
{
    QFETCH(ToolChange, change);
    QFETCH(QStringList, table);

    FakeToolHost *host = freshHost();
    auto first = newTool();
    auto second = newTool();
    auto elsewhere = newTool();
    first->attach(host);
    second->attach(host);
    elsewhere->attach(freshHost());

    QCOMPARE(first->storeAction(SingleClick, 0, LeftButton, SelectWord), int(SelectWord));
    QCOMPARE(second->queryAction(SingleClick, 0, LeftButton), int(SelectWord));
    QCOMPARE(second->actionForEvent(SingleClick, 0, LeftButton), int(SelectWord));
    QCOMPARE(elsewhere->queryAction(SingleClick, 0, LeftButton), int(Select));

    // A failing QCOMPARE inside the lambda returns from the lambda only, so the failure has to be
    // checked here to stop the test.
    change(second.get());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(savedTable(first.get()), table);
    QCOMPARE(savedTable(second.get()), table);
    QCOMPARE(savedTable(elsewhere.get()), defaultElements());
}

// A table belongs to the host's address, not to a tool or to the host object. The inner blocks
// destroy each tool before the next one is created, so the binding can only have survived in the
// registry.
void tst_MouseActionTool::tableOutlivesToolsAndHost()
{
    FakeToolHost *host = freshHost();
    {
        auto tool = newTool();
        tool->attach(host);
        QCOMPARE(tool->storeAction(SingleClick, 0, LeftButton, CopyPaste), int(CopyPaste));
    }
    {
        auto later = newTool();
        later->attach(host);
        QCOMPARE(later->queryAction(SingleClick, 0, LeftButton), int(CopyPaste));
        // A second key that was never changed still has its default, so the later tool sees the
        // whole table and not just the stored entry.
        QCOMPARE(later->queryAction(SingleClick, ShiftBit, LeftButton), int(ExtendSelection));
    }

    // A host created where a former one was gets the former one's table.
    auto *former = new (reusedHostStorage) FakeToolHost;
    {
        auto tool = newTool();
        tool->attach(former);
        QCOMPARE(tool->storeAction(DoubleClick, 0, LeftButton, SendCr), int(SendCr));
    }
    // An object made by placement new needs its destructor called by hand. The memory belongs to
    // the test object and is not freed, so it can be used again at once.
    former->FakeToolHost::~FakeToolHost();
    auto *successor = new (reusedHostStorage) FakeToolHost;
    QCOMPARE(static_cast<void *>(successor), static_cast<void *>(former));
    auto tool = newTool();
    tool->attach(successor);
    QCOMPARE(tool->queryAction(DoubleClick, 0, LeftButton), int(SendCr));
    // This resets the smart pointer, not the table: the tool is destroyed while the host it is
    // attached to still exists.
    tool.reset();
    successor->FakeToolHost::~FakeToolHost();
}

// Attaching to null is not the same as never attaching. Tools attached to null share one table,
// while the unattached tool at the end still finds the default in its own.
void tst_MouseActionTool::nullHostIsAKeyLikeOthers()
{
    auto first = newTool();
    first->attach(nullptr);
    // The null host's table is process-wide; start it from the defaults.
    first->reset();
    QCOMPARE(first->storeAction(SingleClick, 0, LeftButton, PasteRect), int(PasteRect));

    auto second = newTool();
    second->attach(nullptr);
    QCOMPARE(second->queryAction(SingleClick, 0, LeftButton), int(PasteRect));

    auto hosted = newTool();
    hosted->attach(freshHost());
    QCOMPARE(hosted->queryAction(SingleClick, 0, LeftButton), int(Select));
    auto unattached = newTool();
    QCOMPARE(unattached->queryAction(SingleClick, 0, LeftButton), int(Select));
    QCOMPARE(TVRE::HostTableRegistry::instance().tableFor(nullptr)->actionFor(SingleClick, 0, LeftButton), int(PasteRect));
}

// Attaching to another host only changes which table the tool uses. What was stored for the first
// host is found again on return, and attaching to the same host twice in a row keeps its table.
void tst_MouseActionTool::reattachSwitchesTables()
{
    FakeToolHost *firstHost = freshHost();
    FakeToolHost *secondHost = freshHost();
    auto tool = newTool();

    tool->attach(firstHost);
    QCOMPARE(tool->storeAction(SingleClick, 0, LeftButton, SendToHost), int(SendToHost));
    tool->attach(secondHost);
    QCOMPARE(tool->queryAction(SingleClick, 0, LeftButton), int(Select));
    QCOMPARE(tool->storeAction(SingleClick, 0, LeftButton, SendKeyWordToHost), int(SendKeyWordToHost));
    tool->attach(firstHost);
    QCOMPARE(tool->queryAction(SingleClick, 0, LeftButton), int(SendToHost));
    tool->attach(firstHost);
    QCOMPARE(tool->queryAction(SingleClick, 0, LeftButton), int(SendToHost));

    // A second tool confirms that the later store went into the second host's table, although the
    // first tool has since moved away.
    auto other = newTool();
    other->attach(secondHost);
    QCOMPARE(other->queryAction(SingleClick, 0, LeftButton), int(SendKeyWordToHost));
}

// The SelectAndCopy binding made before attach is not carried over: after it the tool finds
// Select, the host table's default, and shares new stores with the third tool.
void tst_MouseActionTool::unattachedToolsKeepPrivateTables()
{
    auto first = newTool();
    auto second = newTool();
    QCOMPARE(first->storeAction(SingleClick, 0, LeftButton, SelectAndCopy), int(SelectAndCopy));
    QCOMPARE(first->queryAction(SingleClick, 0, LeftButton), int(SelectAndCopy));
    QCOMPARE(second->queryAction(SingleClick, 0, LeftButton), int(Select));

    // Attaching drops the private table: the host's table is what counts from then on.
    FakeToolHost *host = freshHost();
    first->attach(host);
    QCOMPARE(first->queryAction(SingleClick, 0, LeftButton), int(Select));
    QCOMPARE(second->queryAction(SingleClick, 0, LeftButton), int(Select));
    auto third = newTool();
    third->attach(host);
    QCOMPARE(first->storeAction(SingleClick, 0, LeftButton, SelectAndCopyRect), int(SelectAndCopyRect));
    QCOMPARE(third->queryAction(SingleClick, 0, LeftButton), int(SelectAndCopyRect));
}

// The moc output is included below because the class with Q_OBJECT is defined in this source file;
// its definition must come before that include.
QTEST_MAIN(tst_MouseActionTool)
#include "tst_mouseactiontool.moc"
