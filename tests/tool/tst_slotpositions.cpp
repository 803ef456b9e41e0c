/*
 * Checks that each virtual operation shared with the host sits at its agreed vtable position.
 * slotPositions_data turns every member pointer into an index with vtableIndex and pairs it with
 * the expected entry, and slotPositions compares the two. The destructor checks support the rule
 * used for the expected entries, and callByPosition confirms the arithmetic by calling through a
 * real vtable. Without the Itanium C++ ABI only the destructor checks do any work; the other tests
 * are skipped.
 */
#include "descriptionsink.h"
#include "helpviewer.h"
#include "hostfeaturesource.h"
#include "settingsreader.h"
#include "settingswriter.h"
#include "toolhost.h"
#include "toolplugininterface.h"
#include "vendorplugininterface.h"

#include "mouseactiontool.h"
#include "toolimplementation.h"

#include <QTest>

#include <cstdint>
#include <cstring>
#include <type_traits>

// The host calls every one of these classes by slot number, so a declaration moved by one line
// breaks the host without a compiler noticing. The vtable index of a virtual operation is read
// from its pointer to member: under the Itanium C++ ABI that holds the byte offset of the entry
// (plus 1 to mark it virtual; the ARM variant marks it in the adjustment instead).
#if defined(__GXX_ABI_VERSION)
#define ITANIUM_ABI 1
#endif

namespace {

#ifdef ITANIUM_ABI
// Returns the vtable entry of a virtual member function, or -1 for a function that is not virtual.
// As no expected position is negative, an operation that lost its virtual keyword fails its row.
// The function must not be overloaded, or its type could not be deduced from its name.
template <typename MemberFunction>
int vtableIndex(MemberFunction function)
{
    // Mirrors the two words of a member function pointer, in this order: the function address or
    // vtable offset, then the adjustment of the object pointer.
    struct Representation
    {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    };
    // Stops the build if member pointers have another size here, since the copy below would then
    // read the wrong bytes.
    static_assert(sizeof(MemberFunction) == sizeof(Representation));
    Representation raw;
    // Copies the bytes, because reading the member pointer through a cast to another type would be
    // undefined behaviour.
    std::memcpy(&raw, &function, sizeof raw);
#if defined(__arm__) || defined(__aarch64__)
    // On ARM the lowest bit of the adjustment marks a virtual function, so the first word holds
    // the plain offset: 16 with 8-byte pointers gives entry 2.
    if ((raw.adjustment & 1) == 0)
        return -1;
    return int(raw.pointer / sizeof(void *));
#else
    if ((raw.pointer & 1) == 0)
        return -1;
    // The mark has to be taken off before dividing. With 8-byte pointers typeName is stored as 17,
    // and (17 - 1) / 8 gives entry 2, which is slot 1 after the two destructor entries.
    return int((raw.pointer - 1) / sizeof(void *));
#endif
}
#endif

} // namespace

// slotPositions and callByPosition depend on each other's assumptions: the first reads offsets
// without calling anything, and the second calls a few slots to show that those offsets lead to
// the right functions.
class tst_SlotPositions : public QObject
{
    Q_OBJECT

private slots:
    void destructors_data();
    void destructors();
    void slotPositions_data();
    void slotPositions();
    void callByPosition();
};

// A virtual destructor takes two vtable entries (complete and deleting) at slot 0, which moves
// every later slot one entry on; the host objects the plugin is handed have none.
void tst_SlotPositions::destructors_data()
{
    QTest::addColumn<bool>("isVirtual");
    QTest::addColumn<bool>("expected");

    // These values are fixed at compile time and need no knowledge of the vtable layout, so this
    // test gives a real answer on every platform.
    QTest::newRow("ToolInterface") << std::has_virtual_destructor_v<TVRE::ToolInterface> << true;
    QTest::newRow("ToolPluginInterface")
        << std::has_virtual_destructor_v<ToolPluginInterface> << true;
    QTest::newRow("VendorPluginInterface")
        << std::has_virtual_destructor_v<VendorPluginInterface> << true;
    QTest::newRow("ToolHost") << std::has_virtual_destructor_v<TVRE::ToolHost> << false;
    QTest::newRow("HostFeatureSource")
        << std::has_virtual_destructor_v<TVRE::HostFeatureSource> << false;
    QTest::newRow("SettingsWriter") << std::has_virtual_destructor_v<TVRE::SettingsWriter> << false;
    QTest::newRow("SettingsReader") << std::has_virtual_destructor_v<TVRE::SettingsReader> << false;
    QTest::newRow("HelpViewer") << std::has_virtual_destructor_v<TVRE::HelpViewer> << false;
    QTest::newRow("DescriptionSink")
        << std::has_virtual_destructor_v<TVRE::DescriptionSink> << false;
}

void tst_SlotPositions::destructors()
{
    QFETCH(bool, isVirtual);
    QFETCH(bool, expected);
    QCOMPARE(isVirtual, expected);
}

void tst_SlotPositions::slotPositions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expected");

#ifdef ITANIUM_ABI
    // Slot N >= 1 of a class with a virtual destructor is entry N + 1; without one, entry N.
#define AFTER_DESTRUCTOR(Class, slot, name)                                                        \
    QTest::newRow(#Class " " #slot " " #name) << vtableIndex(&Class::name) << (slot) + 1
// The row name is built from the arguments, for example "ToolHost 2 settingsChanged", so a failure
// names the class, slot and operation. The closing semicolon comes from the line that uses the
// macro.
#define AT_SLOT(Class, slot, name)                                                                 \
    QTest::newRow(#Class " " #slot " " #name) << vtableIndex(&Class::name) << (slot)

    using TVRE::ToolInterface;
    // Slots 1 to 56 are listed without a gap, each expected one entry later, so slot 56 is entry
    // 57. A declaration inserted in the middle shifts everything after it, and the first failing
    // row points to the place.
    AFTER_DESTRUCTOR(ToolInterface, 1, typeName);
    AFTER_DESTRUCTOR(ToolInterface, 2, reserved2);
    AFTER_DESTRUCTOR(ToolInterface, 3, reserved3);
    AFTER_DESTRUCTOR(ToolInterface, 4, reserved4);
    AFTER_DESTRUCTOR(ToolInterface, 5, reserved5);
    AFTER_DESTRUCTOR(ToolInterface, 6, reserved6);
    AFTER_DESTRUCTOR(ToolInterface, 7, actionForEvent);
    AFTER_DESTRUCTOR(ToolInterface, 8, attach);
    AFTER_DESTRUCTOR(ToolInterface, 9, reserved9);
    AFTER_DESTRUCTOR(ToolInterface, 10, configure);
    AFTER_DESTRUCTOR(ToolInterface, 11, save);
    AFTER_DESTRUCTOR(ToolInterface, 12, load);
    AFTER_DESTRUCTOR(ToolInterface, 13, reserved13);
    AFTER_DESTRUCTOR(ToolInterface, 14, reserved14);
    AFTER_DESTRUCTOR(ToolInterface, 15, reserved15);
    AFTER_DESTRUCTOR(ToolInterface, 16, reserved16);
    AFTER_DESTRUCTOR(ToolInterface, 17, reset);
    AFTER_DESTRUCTOR(ToolInterface, 18, reserved18);
    AFTER_DESTRUCTOR(ToolInterface, 19, reserved19);
    AFTER_DESTRUCTOR(ToolInterface, 20, displayName);
    AFTER_DESTRUCTOR(ToolInterface, 21, reserved21);
    AFTER_DESTRUCTOR(ToolInterface, 22, reserved22);
    AFTER_DESTRUCTOR(ToolInterface, 23, reserved23);
    AFTER_DESTRUCTOR(ToolInterface, 24, reserved24);
    AFTER_DESTRUCTOR(ToolInterface, 25, reserved25);
    AFTER_DESTRUCTOR(ToolInterface, 26, reserved26);
    AFTER_DESTRUCTOR(ToolInterface, 27, reserved27);
    AFTER_DESTRUCTOR(ToolInterface, 28, reserved28);
    AFTER_DESTRUCTOR(ToolInterface, 29, reserved29);
    AFTER_DESTRUCTOR(ToolInterface, 30, reserved30);
    AFTER_DESTRUCTOR(ToolInterface, 31, reserved31);
    AFTER_DESTRUCTOR(ToolInterface, 32, reserved32);
    AFTER_DESTRUCTOR(ToolInterface, 33, reserved33);
    AFTER_DESTRUCTOR(ToolInterface, 34, reserved34);
    AFTER_DESTRUCTOR(ToolInterface, 35, reserved35);
    AFTER_DESTRUCTOR(ToolInterface, 36, reserved36);
    AFTER_DESTRUCTOR(ToolInterface, 37, reserved37);
    AFTER_DESTRUCTOR(ToolInterface, 38, reserved38);
    AFTER_DESTRUCTOR(ToolInterface, 39, reserved39);
    AFTER_DESTRUCTOR(ToolInterface, 40, reserved40);
    AFTER_DESTRUCTOR(ToolInterface, 41, reserved41);
    AFTER_DESTRUCTOR(ToolInterface, 42, reserved42);
    AFTER_DESTRUCTOR(ToolInterface, 43, reserved43);
    AFTER_DESTRUCTOR(ToolInterface, 44, reserved44);
    AFTER_DESTRUCTOR(ToolInterface, 45, reserved45);
    AFTER_DESTRUCTOR(ToolInterface, 46, reserved46);
    AFTER_DESTRUCTOR(ToolInterface, 47, reserved47);
    AFTER_DESTRUCTOR(ToolInterface, 48, reserved48);
    AFTER_DESTRUCTOR(ToolInterface, 49, reserved49);
    AFTER_DESTRUCTOR(ToolInterface, 50, reserved50);
    AFTER_DESTRUCTOR(ToolInterface, 51, storeAction);
    AFTER_DESTRUCTOR(ToolInterface, 52, queryAction);
    AFTER_DESTRUCTOR(ToolInterface, 53, reserved53);
    AFTER_DESTRUCTOR(ToolInterface, 54, reserved54);
    AFTER_DESTRUCTOR(ToolInterface, 55, reserved55);
    AFTER_DESTRUCTOR(ToolInterface, 56, reserved56);
    using TVRE::ToolImplementation;
    // The tool base may add operations only after the interface's last one. Slot 57 becomes entry
    // 58, directly behind entry 57 of slot 56, so the host's positions stay as they are.
    AFTER_DESTRUCTOR(ToolImplementation, 57, reserved57);

    // The two plugin interfaces have virtual destructors too, so their first named operation is
    // also expected at entry 2.
    AFTER_DESTRUCTOR(ToolPluginInterface, 1, toolNames);
    AFTER_DESTRUCTOR(ToolPluginInterface, 2, createTool);
    AFTER_DESTRUCTOR(ToolPluginInterface, 3, releaseTool);
    AFTER_DESTRUCTOR(VendorPluginInterface, 1, icon);
    AFTER_DESTRUCTOR(VendorPluginInterface, 2, vendorName);
    AFTER_DESTRUCTOR(VendorPluginInterface, 3, legalNotice);
    AFTER_DESTRUCTOR(VendorPluginInterface, 4, describe);

    using TVRE::ToolHost;
    // From here on the classes have no virtual destructor, so slot and entry are the same number
    // and counting starts at 0. Adding a virtual destructor to one of them would break its rows
    // here as well as its row in destructors_data.
    AT_SLOT(ToolHost, 0, reserved0);
    AT_SLOT(ToolHost, 1, reserved1);
    AT_SLOT(ToolHost, 2, settingsChanged);
    AT_SLOT(ToolHost, 3, featureSource);
    using TVRE::HostFeatureSource;
    AT_SLOT(HostFeatureSource, 0, reserved0);
    AT_SLOT(HostFeatureSource, 1, reserved1);
    AT_SLOT(HostFeatureSource, 2, reserved2);
    AT_SLOT(HostFeatureSource, 3, featureFlags);
    using TVRE::SettingsWriter;
    // The reserved operations are checked like the used ones, because they hold the places in
    // between: without reserved0 to reserved7, beginElement would not be entry 8.
    AT_SLOT(SettingsWriter, 0, reserved0);
    AT_SLOT(SettingsWriter, 1, reserved1);
    AT_SLOT(SettingsWriter, 2, reserved2);
    AT_SLOT(SettingsWriter, 3, reserved3);
    AT_SLOT(SettingsWriter, 4, reserved4);
    AT_SLOT(SettingsWriter, 5, reserved5);
    AT_SLOT(SettingsWriter, 6, reserved6);
    AT_SLOT(SettingsWriter, 7, reserved7);
    AT_SLOT(SettingsWriter, 8, beginElement);
    AT_SLOT(SettingsWriter, 9, endElement);
    AT_SLOT(SettingsWriter, 10, reserved10);
    AT_SLOT(SettingsWriter, 11, reserved11);
    AT_SLOT(SettingsWriter, 12, reserved12);
    AT_SLOT(SettingsWriter, 13, reserved13);
    AT_SLOT(SettingsWriter, 14, reserved14);
    AT_SLOT(SettingsWriter, 15, writeInteger);
    using TVRE::SettingsReader;
    AT_SLOT(SettingsReader, 0, reserved0);
    AT_SLOT(SettingsReader, 1, reserved1);
    AT_SLOT(SettingsReader, 2, reserved2);
    AT_SLOT(SettingsReader, 3, elementName);
    AT_SLOT(SettingsReader, 4, nextElement);
    AT_SLOT(SettingsReader, 5, reserved5);
    AT_SLOT(SettingsReader, 6, enter);
    AT_SLOT(SettingsReader, 7, leave);
    AT_SLOT(SettingsReader, 8, reserved8);
    AT_SLOT(SettingsReader, 9, reserved9);
    AT_SLOT(SettingsReader, 10, reserved10);
    AT_SLOT(SettingsReader, 11, readInteger);
    using TVRE::HelpViewer;
    AT_SLOT(HelpViewer, 0, openHelpPage);
    using TVRE::DescriptionSink;
    AT_SLOT(DescriptionSink, 0, reserved0);
    AT_SLOT(DescriptionSink, 1, complete);
    AT_SLOT(DescriptionSink, 2, reserved2);
    AT_SLOT(DescriptionSink, 3, reserved3);
    AT_SLOT(DescriptionSink, 4, addElement);
    AT_SLOT(DescriptionSink, 5, document);

#undef AT_SLOT
#undef AFTER_DESTRUCTOR
#else
    // Gives the two columns one row of equal values where offsets cannot be read. slotPositions is
    // skipped before it fetches them.
    QTest::newRow("not the Itanium C++ ABI") << 0 << 0;
#endif
}

void tst_SlotPositions::slotPositions()
{
#ifndef ITANIUM_ABI
    // QSKIP leaves the function, so the comparison below is not reached and the row counts as
    // skipped, not as passed.
    QSKIP("Reads vtable offsets from pointers to members as the Itanium C++ ABI lays them out");
#endif
    QFETCH(int, index);
    QFETCH(int, expected);
    QCOMPARE(index, expected);
}

// The host's own way in: a raw function pointer taken from the vtable at the slot's entry. This
// checks the reading of the offsets above against what a call by position actually reaches.
void tst_SlotPositions::callByPosition()
{
#ifndef ITANIUM_ABI
    QSKIP("Calls through vtable entries as the Itanium C++ ABI lays them out");
#else
    TVRE::MouseActionTool tool(nullptr, nullptr);
    // The conversion to ToolInterface matters: the vtable pointer is read from this address, and
    // the same pointer is passed as the object in every call below.
    TVRE::ToolInterface *base = &tool;
    // The first word of the object is its pointer to the vtable, whose first entry is the first
    // virtual function.
    void *const *vtable = *reinterpret_cast<void *const *const *>(base);
    // Adds the one entry by which the destructor pair shifts later slots: slot 7 is read from
    // vtable[8], the same rule as in AFTER_DESTRUCTOR.
    const auto entry = [vtable](int slot) { return vtable[slot + 1]; };

    using TextSlot = const char *(*)(TVRE::ToolInterface *);
    using LookupSlot = int (*)(TVRE::ToolInterface *, quint8, quint8, quint8);
    using IntSlot = int (*)(TVRE::ToolInterface *);
    using IntFromPointerSlot = int (*)(TVRE::ToolInterface *, void *);
    using VoidSlot = void (*)(TVRE::ToolInterface *, void *);

    // The object is passed as an ordinary first argument. Each cast must match the real signature
    // of its slot, since the compiler can no longer check it.
    QCOMPARE(QByteArray(reinterpret_cast<TextSlot>(entry(1))(base)), QByteArray("mouse"));
    // This tool was never attached, so both lookups, here and in slot 52, are answered from the
    // default table. The expected actions are written as plain numbers, as a caller by position
    // would receive them.
    QCOMPARE(reinterpret_cast<LookupSlot>(entry(7))(base, 2, 1, 2), 7);
    QCOMPARE(QByteArray(reinterpret_cast<TextSlot>(entry(20))(base)), QByteArray("Mouse Actions"));
    QCOMPARE(reinterpret_cast<IntSlot>(entry(21))(base), 30);
    // A null pointer is passed on purpose; the slot answers -1 without needing a value behind it.
    QCOMPARE(reinterpret_cast<IntFromPointerSlot>(entry(44))(base, nullptr), -1);
    QCOMPARE(reinterpret_cast<LookupSlot>(entry(52))(base, 1, 0, 4), 4);
    // The last call reaches vtable[58], the entry added by the tool base. It returns nothing, so
    // the check is that the call comes back.
    reinterpret_cast<VoidSlot>(entry(57))(base, nullptr);
#endif
}

// No application object is created, as the tests only inspect types and call a tool directly.
QTEST_APPLESS_MAIN(tst_SlotPositions)
#include "tst_slotpositions.moc"
