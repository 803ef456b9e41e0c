#include "toolslotcases.h"

#include "fakehost.h"
#include "recordingsink.h"
#include "settingstree.h"

#include "hostvocabulary.h"
#include "toolinterface.h"
#include "toolplugininterface.h"
#include "vendorplugininterface.h"

#include <QDomElement>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QJsonObject>
#include <QLibrary>
#include <QPixmap>
#include <QPluginLoader>
#include <QSet>
#include <QTest>

#include <cstring>

#if defined(Q_OS_LINUX)
#include <elf.h>
#endif

// The module as a host sees it: loaded by Qt's plugin loader and driven only through the host's
// interfaces. This test links none of the plugin's own code.

using namespace TVRE::ActionCode;
using TVRE::ControlBit;
using TVRE::DoubleClick;
using TVRE::LeftButton;
using TVRE::MiddleButton;
using TVRE::RightButton;
using TVRE::ShiftBit;
using TVRE::SingleClick;

namespace {

const char IconPath[] = ":/images/tarvolt_arrow.png";
const char ToolName[] = "Mouse actions";

#if defined(Q_OS_LINUX)
// Copies a T out of the file image and returns false if it would run past the end. The copy avoids
// alignment trouble, since an offset in a file need not suit T.
template <typename T>
bool readAt(const QByteArray &file, quint64 offset, T *value)
{
    // The offset is tested first so that the subtraction cannot wrap, and nothing is added that
    // could overflow. With 100 bytes and offset 96, 4 bytes remain, so an 8-byte read is refused.
    if (offset > quint64(file.size()) || quint64(file.size()) - offset < sizeof(T))
        return false;
    std::memcpy(value, file.constData() + offset, sizeof(T));
    return true;
}

// The names a 64-bit ELF file defines in its dynamic symbol table, or an error text.
QStringList definedDynamicSymbols(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    const QByteArray data = file.readAll();
    Elf64_Ehdr header;
    // The magic and class are checked before any other header field is used, because the Elf64
    // structures would misread a 32-bit file.
    if (!readAt(data, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64) {
        *error = QStringLiteral("not a 64-bit ELF file");
        return {};
    }
    QStringList names;
    for (quint64 section = 0; section < header.e_shnum; ++section) {
        Elf64_Shdr symbols;
        Elf64_Shdr strings;
        // A zero entry size is skipped here because the symbol count below divides by it.
        if (!readAt(data, header.e_shoff + section * header.e_shentsize, &symbols)
            || symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize == 0)
            continue;
        if (!readAt(data, header.e_shoff + symbols.sh_link * header.e_shentsize, &strings)) {
            *error = QStringLiteral("no string table");
            return {};
        }
        // Entry 0 of an ELF symbol table is the reserved null symbol, so counting starts at 1. A
        // section of 240 bytes with 24-byte entries gives indexes 1 to 9.
        for (quint64 index = 1; index < symbols.sh_size / symbols.sh_entsize; ++index) {
            Elf64_Sym symbol;
            if (!readAt(data, symbols.sh_offset + index * symbols.sh_entsize, &symbol)) {
                *error = QStringLiteral("truncated symbol table");
                return {};
            }
            const int binding = ELF64_ST_BIND(symbol.st_info);
            // SHN_UNDEF marks a symbol the module imports. Local symbols are dropped too, which
            // leaves the global, weak and unique definitions that other modules can bind to.
            if (symbol.st_shndx == SHN_UNDEF
                || (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE))
                continue;
            const quint64 nameOffset = strings.sh_offset + symbol.st_name;
            if (nameOffset >= quint64(data.size())) {
                *error = QStringLiteral("symbol name out of the file");
                return {};
            }
            // The name is read up to its terminating zero. QByteArray keeps a zero after its last
            // byte, so even an unterminated name ends with the data.
            names << QString::fromLatin1(data.constData() + nameOffset);
        }
    }
    return names;
}
#endif

} // namespace


class tst_PluginLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void metaData();
    void interfaces();
    void toolThroughItsSlots();
    void fixedSlots_data();
    void fixedSlots();
    void saveLoadRoundTrip();
    void vendorOperations();
    void verificationData();
    void exportedSymbols();
    void unloadUnregistersResources();

private:
    // Makes an unattached tool under the factory's name for it. The result can be null, and the
    // caller gives it back with factory->releaseTool().
    TVRE::ToolInterface *newTool()
    {
        return factory->createTool(QString::fromLatin1(ToolName), nullptr, nullptr, nullptr);
    }
    FakeToolHost *freshHost() { return hosts.next(); }

    QPluginLoader loader;
    QObject *root = nullptr;
    ToolPluginInterface *factory = nullptr;
    VendorPluginInterface *vendor = nullptr;
    FreshHosts hosts;
    QJsonObject metaDataBeforeLoad;
};

void tst_PluginLoader::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(MOUSEACTIONS_PLUGIN_PATH)), MOUSEACTIONS_PLUGIN_PATH);
    QVERIFY2(!QFile::exists(QString::fromLatin1(IconPath)),
             "the icon resolves before the module is loaded");

    loader.setFileName(QStringLiteral(MOUSEACTIONS_PLUGIN_PATH));
    // Qt's loader keeps plugins mapped by default; this test unloads the module for real.
    loader.setLoadHints(QLibrary::LoadHints());
    // What a host reads before it decides to load the module.
    metaDataBeforeLoad = loader.metaData();
    QVERIFY2(!loader.isLoaded(), "reading the metadata loaded the module");
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    root = loader.instance();
    QVERIFY2(root, qPrintable(loader.errorString()));
    factory = qobject_cast<ToolPluginInterface *>(root);
    vendor = qobject_cast<VendorPluginInterface *>(root);
    QVERIFY2(factory, "no cast to the tool factory interface");
    QVERIFY2(vendor, "no cast to the vendor interface");
}

void tst_PluginLoader::metaData()
{
    const QJsonObject metaData = loader.metaData();
    QCOMPARE(metaData.value(QLatin1String("IID")).toString(),
             QStringLiteral(TOOL_PLUGIN_INTERFACE_IID));
    QCOMPARE(metaData.value(QLatin1String("className")).toString(),
             QStringLiteral("MouseActionPlugin"));
    QCOMPARE(metaDataBeforeLoad, metaData);

    // The plugin's own metadata: its name, this build's version and the vendor it names.
    const QJsonObject own = metaDataBeforeLoad.value(QLatin1String("MetaData")).toObject();
    QCOMPARE(own.value(QLatin1String("name")).toString(), QString::fromLatin1(ToolName));
    QCOMPARE(own.value(QLatin1String("version")).toString(),
             QStringLiteral(MOUSEACTIONS_VERSION));
    QCOMPARE(own.value(QLatin1String("vendor")).toString(), vendor->vendorName());
}

void tst_PluginLoader::interfaces()
{
    QCOMPARE(loader.instance(), root);
    QCOMPARE(QByteArray(root->metaObject()->className()), QByteArray("MouseActionPlugin"));
    QCOMPARE(root->metaObject()->superClass(), &QObject::staticMetaObject);
    QVERIFY2(!root->parent(), "the plugin object has a parent");
    // The expected values are the pointers qobject_cast gave for each interface. With several base
    // classes these can differ from the address of root, so each name is compared with its own
    // pointer.
    QCOMPARE(root->qt_metacast("ToolPluginInterface"), static_cast<void *>(factory));
    QCOMPARE(root->qt_metacast("VendorPluginInterface"), static_cast<void *>(vendor));
    QCOMPARE(root->qt_metacast("MouseActionPlugin"), static_cast<void *>(root));
    QVERIFY2(!root->qt_metacast(nullptr), "a cast with a null name answered");
    QVERIFY2(!root->qt_metacast("ToolPluginInterface/1.0"), "a cast with an unknown name answered");
}

void tst_PluginLoader::toolThroughItsSlots()
{
    QCOMPARE(factory->toolNames(), QStringList{QString::fromLatin1(ToolName)});
    // The lookup is case-sensitive: "Mouse actions" names the tool for the factory, while "Mouse
    // Actions" is only the text it displays.
    QVERIFY2(!factory->createTool(QStringLiteral("Mouse Actions"), nullptr, nullptr, nullptr),
             "the factory made a tool for the display name");
    // Releasing null has to be harmless; a crash here would end the whole test run.
    factory->releaseTool(nullptr);

    TVRE::ToolInterface *tool = newTool();
    QVERIFY2(tool, "the factory made no tool");
    QCOMPARE(QByteArray(tool->typeName()), QByteArray("mouse"));
    QCOMPARE(QByteArray(tool->displayName()), QByteArray("Mouse Actions"));
    // Before attach() the tool has no host, yet it already answers from the default bindings.
    QCOMPARE(tool->actionForEvent(SingleClick, 0, LeftButton), int(Select));
    QCOMPARE(tool->actionForEvent(SingleClick, 0, MiddleButton), int(Paste));

    FakeToolHost *host = freshHost();
    tool->attach(host);
    QCOMPARE(tool->actionForEvent(DoubleClick, ShiftBit, RightButton), int(SelectWord));
    QCOMPARE(tool->queryAction(DoubleClick, 0, RightButton), int(CursorSelect));
    // A combination with no binding gives 0, the same value that None has in the save test.
    QCOMPARE(tool->queryAction(DoubleClick, ControlBit, LeftButton), 0);
    QCOMPARE(tool->storeAction(SingleClick, 0, LeftButton, Copy), int(Copy));
    // A double middle click is not among the default bindings, so storing an action for it is
    // refused with 0. The all-zero event on the next line is refused in the same way.
    QCOMPARE(tool->storeAction(DoubleClick, 0, MiddleButton, MoveCursor), 0);
    QCOMPARE(tool->storeAction(0, 0, 0, MoveCursor), 0);

    TVRE::ToolInterface *second = newTool();
    QVERIFY2(second, "the factory made no second tool");
    // Both tools are attached to one host and therefore share its bindings. The second tool sees
    // the Copy stored through the first, and its reset() brings the first back to Select.
    second->attach(host);
    QCOMPARE(second->queryAction(SingleClick, 0, LeftButton), int(Copy));
    second->reset();
    QCOMPARE(tool->queryAction(SingleClick, 0, LeftButton), int(Select));
    TVRE::ToolInterface *elsewhere = newTool();
    // A different host has its own bindings, so CopyPaste stored there must leave the first host's
    // tool at Select.
    elsewhere->attach(freshHost());
    QCOMPARE(elsewhere->storeAction(SingleClick, 0, LeftButton, CopyPaste), int(CopyPaste));
    QCOMPARE(tool->queryAction(SingleClick, 0, LeftButton), int(Select));

    // Slots 13 and 14 with and without result pointers.
    quint8 byteResult = 0xAB;
    qint32 intResult = 77;
    QCOMPARE(tool->reserved13(nullptr, &byteResult, &intResult), false);
    QCOMPARE(byteResult, quint8(0));
    QCOMPARE(intResult, 0);
    intResult = 77;
    QCOMPARE(tool->reserved14(nullptr, &intResult), false);
    QCOMPARE(intResult, 0);
    QCOMPARE(tool->reserved13(nullptr, nullptr, nullptr), false);
    QCOMPARE(tool->reserved14(nullptr, nullptr), false);

    for (TVRE::ToolInterface *made : {tool, second, elsewhere})
        factory->releaseTool(made);
    // Storing, resetting and releasing must not have reported a settings change to the host.
    QCOMPARE(host->settingsChangedCount, 0);
}

void tst_PluginLoader::fixedSlots_data()
{
    toolslots::addFixedSlotRows();
}

// Runs one slot per data row and compares its answer as text. The results are collected first and
// the tool is released before any comparison, because a failing QCOMPARE returns at once and would
// leak it.
void tst_PluginLoader::fixedSlots()
{
    QFETCH(toolslots::SlotCall, call);
    QFETCH(QString, answer);

    TVRE::ToolInterface *tool = newTool();
    QVERIFY2(tool, "the factory made no tool");
    unsigned char ignored[64];
    // The known fill pattern reveals a write by the slot to any of the 64 bytes, checked one by
    // one at the end.
    std::memset(ignored, 0x5A, sizeof ignored);
    const QString actual = call(tool, ignored);
    // The plain left click must still give its default action, 1, which shows that the slot call
    // did not disturb the bindings.
    const int lookup = tool->queryAction(SingleClick, 0, LeftButton);
    factory->releaseTool(tool);

    QCOMPARE(actual, answer);
    QCOMPARE(lookup, 1);
    for (unsigned char byte : ignored)
        QVERIFY2(byte == 0x5A, "the slot wrote through a value it must ignore");
}

void tst_PluginLoader::saveLoadRoundTrip()
{
    TVRE::ToolInterface *tool = newTool();
    QVERIFY2(tool, "the factory made no tool");
    tool->attach(freshHost());
    QCOMPARE(tool->storeAction(SingleClick, 0, LeftButton, SelectAndCopyWord), int(SelectAndCopyWord));
    // Storing None clears a binding that exists, and the 0 returned is the action now in force.
    QCOMPARE(tool->storeAction(SingleClick, 0, MiddleButton, None), 0);

    RecordingWriter writer;
    tool->save(&writer);
    // The count is two begins, one Max, an ID and Act pair for each of 11 bindings, and two ends:
    // 27 calls. The cleared middle click is left out, although Max still gives the capacity of 12.
    QCOMPARE(writer.calls.size(), 2 + 1 + 2 * 11 + 2);
    // ID 1056 is 0x420, the plain left click, now with action 18. The last pair is 1060, or 0x424,
    // the left click with Alt, so the entries keep their table order.
    QCOMPARE(writer.calls.mid(0, 5),
             (QStringList{"begin Mouse Actions", "begin MouseSettings", "int Max 12",
                          "int ID 1056", "int Act 18"}));
    QCOMPARE(writer.calls.mid(writer.calls.size() - 4),
             (QStringList{"int ID 1060", "int Act 6", "end", "end"}));

    // Going back to the defaults first ensures that the values found after load() come from the
    // saved tree and not from the earlier stores.
    tool->reset();
    QCOMPARE(tool->queryAction(SingleClick, 0, LeftButton), int(Select));
    QCOMPARE(tool->queryAction(SingleClick, 0, MiddleButton), int(Paste));

    // The writer's tree holds the tool's element first, where a reader starts.
    RecordingReader reader(writer.root());
    // This has to be registered before load() runs. Qt Test also fails the function if the
    // announced message never arrives.
    QTest::ignoreMessage(QtDebugMsg, "MouseActionTool::load");
    tool->load(&reader);
    QCOMPARE(reader.calls.first(), QStringLiteral("enter"));
    // Two leaves balance the two nested elements, so the reader ends up where it started.
    QCOMPARE(reader.leaveCount, 2);
    QCOMPARE(tool->queryAction(SingleClick, 0, LeftButton), int(SelectAndCopyWord));
    // The reset had restored Paste here, so 0 shows that load() replaces the whole set instead of
    // laying the saved bindings over the defaults.
    QCOMPARE(tool->queryAction(SingleClick, 0, MiddleButton), 0);
    QCOMPARE(tool->queryAction(DoubleClick, ShiftBit, RightButton), int(SelectWord));

    RecordingWriter again;
    tool->save(&again);
    // Saving again must give the same calls in the same order, so a round trip neither loses nor
    // rearranges anything.
    QCOMPARE(again.calls, writer.calls);
    factory->releaseTool(tool);
}

void tst_PluginLoader::vendorOperations()
{
    QCOMPARE(vendor->vendorName(), QStringLiteral("Quorvix Ltd"));
    const QString notice = vendor->legalNotice();
    QVERIFY2(notice.endsWith(QLatin1String(" Quorvix Ltd")) && !notice.contains(QLatin1Char('\n')),
             qPrintable(notice));

    const QImage resource(QString::fromLatin1(IconPath));
    QCOMPARE(resource.size(), QSize(21, 16));
    const QIcon icon = vendor->icon();
    QVERIFY2(!icon.isNull(), "the plugin icon is null");
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(21, 16)});
    // QIcon does not scale a pixmap up, so asking for 64 by 64 still gives the 21 by 16 original.
    QCOMPARE(icon.pixmap(QSize(64, 64)).size(), QSize(21, 16));
    // Both images are brought to one format first, because QImage compares unequal when formats
    // differ.
    QCOMPARE(vendor->icon().pixmap(QSize(21, 16)).toImage().convertToFormat(QImage::Format_RGB32),
             resource.convertToFormat(QImage::Format_RGB32));

    RecordingSink sink;
    vendor->describe(&sink);
    QCOMPARE(sink.calls, (QStringList{"document", "addElement", "complete"}));
    QCOMPARE(sink.arrivedWithParent, QList<bool>{false});
    // value(0) gives a null element if nothing arrived, so the comparison fails instead of the
    // access going out of range.
    QCOMPARE(elementText(sink.elements.value(0)), pluginDescriptionText());
}

void tst_PluginLoader::verificationData()
{
    // Shares the loader's handle; unloading it here would take the module away from the loader.
    QLibrary library(QStringLiteral(MOUSEACTIONS_PLUGIN_PATH));
    using RecordQuery = const char *(*)();
    using InstanceQuery = QObject *(*)();
    const auto query = reinterpret_cast<RecordQuery>(
        library.resolve("qt_plugin_query_verification_data"));
    const auto instance = reinterpret_cast<InstanceQuery>(library.resolve("qt_plugin_instance"));
    QVERIFY2(query && instance, qPrintable(library.errorString()));

    const char *record = query();
    // QCOMPARE compares C strings by content, so this asks for the same text on a second call, not
    // for the same address.
    QCOMPARE(query(), record);
    const QList<QByteArray> lines = QByteArray(record).split('\n');
    // Exactly four lines also means that no newline follows the last one, as split() would then
    // add an empty fifth.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QByteArray("pattern=QT_PLUGIN_VERIFICATION_DATA"));
    QCOMPARE(lines[1], QByteArray("version=" QT_VERSION_STR));
#ifdef QT_NO_DEBUG
    QCOMPARE(lines[2], QByteArray("debug=false"));
#else
    QCOMPARE(lines[2], QByteArray("debug=true"));
#endif
    // sizeof counts the terminating zero, so the prefix is 10 - 1 = 9 characters and the line must
    // be longer than that: the key may not be empty.
    QVERIFY2(lines[3].startsWith("buildkey=") && lines[3].size() > int(sizeof "buildkey=") - 1,
             lines[3].constData());

    // The exported entry point must hand out the object the loader already holds, not a second
    // instance.
    QCOMPARE(instance(), root);
}

void tst_PluginLoader::exportedSymbols()
{
#if !defined(Q_OS_LINUX)
    QSKIP("Reads the module's ELF dynamic symbol table");
#else
    QString error;
    const QStringList exported = definedDynamicSymbols(QStringLiteral(MOUSEACTIONS_PLUGIN_PATH),
                                                       &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The two entry points, and the metadata query through which Qt's loader reads the IID.
    const QStringList expected = {
        QStringLiteral("qt_plugin_instance"),
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        QStringLiteral("qt_plugin_query_metadata_v2"),
#else
        QStringLiteral("qt_plugin_query_metadata"),
#endif
        QStringLiteral("qt_plugin_query_verification_data"),
    };
    // Removing each expected name from a copy leaves the surplus, so the test catches both missing
    // and additional exports.
    QStringList unexpected = exported;
    for (const QString &name : expected) {
        QVERIFY2(exported.contains(name), qPrintable(name));
        unexpected.removeAll(name);
    }
    QVERIFY2(unexpected.isEmpty(),
             qPrintable(QStringLiteral("%1 more exported symbols, among them: %2")
                            .arg(unexpected.size())
                            .arg(unexpected.mid(0, 8).join(QLatin1String(", ")))));
#endif
}

void tst_PluginLoader::unloadUnregistersResources()
{
    // Unloading destroys the plugin object and unmaps its code, so these pointers are cleared
    // before they can dangle.
    root = nullptr;
    factory = nullptr;
    vendor = nullptr;
    QVERIFY2(loader.unload(), qPrintable(loader.errorString()));
    QVERIFY2(!QFile::exists(QString::fromLatin1(IconPath)),
             "the icon still resolves after the module was unloaded");
}

QTEST_MAIN(tst_PluginLoader)
#include "tst_pluginloader.moc"
