/*
 * Calls MouseActionPlugin directly, without QPluginLoader, and checks what Qt and a host rely on:
 * its meta-object, its casts, the tools it makes, its entry point, its vendor data and the
 * description it writes. Slots ending in _data fill a table, and QtTest runs the slot of the
 * matching name once per row, where QFETCH reads the values. Slots that need a plugin build their
 * own on the stack, except instance(), which works on the object that qt_plugin_instance hands
 * out. A tool goes back through releaseTool of the plugin object that created it.
 */
#include "recordingsink.h"

#include "hostvocabulary.h"
#include "mouseactionplugin.h"
#include "mouseactiontool.h"

#include <QDomElement>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <cstring>

// The entry point that the plugin export facility defines for MouseActionPlugin.
extern "C" QObject *qt_plugin_instance();

using namespace TVRE::ActionCode;
using TVRE::LeftButton;
using TVRE::MiddleButton;
using TVRE::SingleClick;

namespace {

// Stands for the address a cast must give. The table rows hold this value and not a pointer,
// because casts() builds a new plugin for each row, after the table has been filled.
enum class CastTarget { None, Object, ToolFactory, Vendor };

using Deleter = void (*)(QObject *instance);

const char IconPath[] = ":/images/tarvolt_arrow.png";

// Converting to a base class with static_cast moves the pointer to that base's part of the object.
// Returning it as void pointer keeps the moved address, so callers compare raw addresses with no
// further conversion hiding a difference.
const void *castTargetOf(MouseActionPlugin &plugin, CastTarget target)
{
    switch (target) {
    case CastTarget::None:
        return nullptr;
    case CastTarget::Object:
        return &plugin;
    case CastTarget::ToolFactory:
        return static_cast<ToolPluginInterface *>(&plugin);
    case CastTarget::Vendor:
        return static_cast<VendorPluginInterface *>(&plugin);
    }
    // Reached only by a value outside the enumerators. With no default label above, compilers can
    // warn when a new enumerator has no case.
    return nullptr;
}

// Works on a copy and replaces "/1.0" wherever it occurs, so an identifier ending in "/1.0" ends
// in "/1.1" when that is passed. An identifier without "/1.0" would come back unchanged, still be
// answered, and fail the rows that expect None.
QByteArray withVersion(const char *identifier, const char *version)
{
    QByteArray changed(identifier);
    changed.replace("/1.0", version);
    return changed;
}

} // namespace

// Lets QtTest store the type in a table column and QFETCH read it back. The macro specializes a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CastTarget)
Q_DECLARE_METATYPE(Deleter)

class tst_MouseActionPlugin : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots in the order declared here.
    void metaObject();
    void casts_data();
    void casts();
    void qobjectCasts();
    void toolNames();
    void createTool_data();
    void createTool();
    void createToolPassesItsValuesOn();
    void releaseTool();
    void instance_data();
    void instance();
    void vendorTexts();
    void icon();
    void describe();
};

void tst_MouseActionPlugin::metaObject()
{
    const QMetaObject &meta = MouseActionPlugin::staticMetaObject;
    const QMetaObject &base = QObject::staticMetaObject;
    QCOMPARE(QByteArray(meta.className()), QByteArray("MouseActionPlugin"));
    QCOMPARE(meta.superClass(), &base);
    QCOMPARE(meta.methodCount(), base.methodCount());
    QCOMPARE(meta.propertyCount(), base.propertyCount());
    QCOMPARE(meta.enumeratorCount(), base.enumeratorCount());
    QCOMPARE(meta.classInfoCount(), base.classInfoCount());
    // Unlike the counts above, this one takes in no inherited entries. Zero means that the class
    // cannot be constructed through its meta-object.
    QCOMPARE(meta.constructorCount(), 0);

    MouseActionPlugin plugin;
    QCOMPARE(plugin.metaObject(), &meta);
    QVERIFY2(!plugin.parent(), "the plugin object has no parent");
}

// Names are matched as exact strings: a change of case, a trailing blank, a namespace prefix or
// another version number must each give null.
void tst_MouseActionPlugin::casts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<CastTarget>("target");

    // A default-built QByteArray is null, while the one in the last row is empty but not null.
    // casts() tells them apart, so both a null pointer and an empty string reach the cast.
    QTest::newRow("null") << QByteArray() << CastTarget::None;
    QTest::newRow("MouseActionPlugin") << QByteArray("MouseActionPlugin") << CastTarget::Object;
    QTest::newRow("ToolPluginInterface") << QByteArray("ToolPluginInterface") << CastTarget::ToolFactory;
    QTest::newRow("VendorPluginInterface") << QByteArray("VendorPluginInterface") << CastTarget::Vendor;
    QTest::newRow("tool factory identifier")
        << QByteArray(TOOL_PLUGIN_INTERFACE_IID) << CastTarget::ToolFactory;
    QTest::newRow("vendor identifier") << QByteArray(VENDOR_PLUGIN_INTERFACE_IID) << CastTarget::Vendor;
    QTest::newRow("QObject") << QByteArray("QObject") << CastTarget::Object;

    // A different version may have a different virtual table, so a near match must not be
    // answered.
    QTest::newRow("tool factory identifier, version 1.1")
        << withVersion(TOOL_PLUGIN_INTERFACE_IID, "/1.1") << CastTarget::None;
    QTest::newRow("vendor identifier, version 1.1")
        << withVersion(VENDOR_PLUGIN_INTERFACE_IID, "/1.1") << CastTarget::None;
    QTest::newRow("tool factory identifier, lower case")
        << QByteArray(TOOL_PLUGIN_INTERFACE_IID).toLower() << CastTarget::None;
    QTest::newRow("vendor identifier, upper case")
        << QByteArray(VENDOR_PLUGIN_INTERFACE_IID).toUpper() << CastTarget::None;
    QTest::newRow("toolplugininterface") << QByteArray("toolplugininterface") << CastTarget::None;
    QTest::newRow("mouseactionplugin") << QByteArray("mouseactionplugin") << CastTarget::None;
    QTest::newRow("MouseActionPlugin with a trailing blank")
        << QByteArray("MouseActionPlugin ") << CastTarget::None;
    QTest::newRow("TVRE::MouseActionPlugin") << QByteArray("TVRE::MouseActionPlugin") << CastTarget::None;
    QTest::newRow("empty") << QByteArray("") << CastTarget::None;
}

void tst_MouseActionPlugin::casts()
{
    QFETCH(QByteArray, name);
    QFETCH(CastTarget, target);

    MouseActionPlugin plugin;
    // constData() of a null QByteArray points to an empty string, so the null pointer has to be
    // passed explicitly.
    const void *cast = plugin.qt_metacast(name.isNull() ? nullptr : name.constData());
    QCOMPARE(cast, castTargetOf(plugin, target));
}

// Qt's interface cast asks with the identifier, and the parts are distinct addresses.
void tst_MouseActionPlugin::qobjectCasts()
{
    MouseActionPlugin plugin;
    QObject *object = &plugin;
    // For an interface, qobject_cast takes the address from qt_metacast as it is, without
    // adjusting it. The plugin must therefore return the address of the matching base part, not
    // that of the whole object.
    QCOMPARE(qobject_cast<ToolPluginInterface *>(object),
             static_cast<ToolPluginInterface *>(&plugin));
    QCOMPARE(qobject_cast<VendorPluginInterface *>(object),
             static_cast<VendorPluginInterface *>(&plugin));
    // A cast to a QObject class follows the chain of meta-objects and does not ask qt_metacast.
    QCOMPARE(qobject_cast<MouseActionPlugin *>(object), &plugin);
    QVERIFY2(castTargetOf(plugin, CastTarget::ToolFactory) != castTargetOf(plugin, CastTarget::Object)
                 && castTargetOf(plugin, CastTarget::Vendor) != castTargetOf(plugin, CastTarget::ToolFactory),
             "the interfaces share an address, so the casts above prove nothing");
}

void tst_MouseActionPlugin::toolNames()
{
    MouseActionPlugin plugin;
    QStringList names = plugin.toolNames();
    QCOMPARE(names, QStringList{QStringLiteral("Mouse actions")});
    // The list is returned by value, so changes to the caller's copy must not show up in the next
    // call.
    names.append(QStringLiteral("changed"));
    names[0] = QStringLiteral("changed");
    QCOMPARE(plugin.toolNames(), QStringList{QStringLiteral("Mouse actions")});
}

void tst_MouseActionPlugin::createTool_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("created");

    QTest::newRow("Mouse actions") << QStringLiteral("Mouse actions") << true;
    QTest::newRow("lower case") << QStringLiteral("mouse actions") << false;
    // The factory's key and the tool's display name differ only in the capital A, and only the key
    // creates a tool.
    QTest::newRow("the tool's display name") << QStringLiteral("Mouse Actions") << false;
    QTest::newRow("trailing blank") << QStringLiteral("Mouse actions ") << false;
    QTest::newRow("leading blank") << QStringLiteral(" Mouse actions") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_MouseActionPlugin::createTool()
{
    QFETCH(QString, name);
    QFETCH(bool, created);

    MouseActionPlugin plugin;
    TVRE::ToolInterface *tool = plugin.createTool(name, nullptr, nullptr, nullptr);
    QCOMPARE(tool != nullptr, created);
    // Rows that expect no tool end here; the comparison above has already checked them.
    if (!tool)
        return;
    QCOMPARE(QByteArray(tool->displayName()), QByteArray("Mouse Actions"));
    QVERIFY2(dynamic_cast<TVRE::MouseActionTool *>(tool), "the factory made another kind of tool");
    // A new tool must answer from the default table before it is attached to a host.
    QCOMPARE(tool->actionForEvent(SingleClick, 0, LeftButton), int(Select));
    plugin.releaseTool(tool);
}

// No slot reads the two values back, so they are checked where the tool keeps them: its first
// two fields, right after the vtable pointer.
void tst_MouseActionPlugin::createToolPassesItsValuesOn()
{
#if !defined(__GXX_ABI_VERSION)
    QSKIP("Reads the tool's fields as the Itanium C++ ABI lays them out");
#else
    // Only the addresses of these variables matter, as three distinct pointers that are easy to
    // recognize.
    int hostContext = 0;
    int first = 0;
    int second = 0;
    // The two values as the tool keeps them.
    const auto storedValue = [](TVRE::ToolInterface *tool, int which) {
        // Skips the vtable pointer and then as many fields as asked: with 8-byte pointers, 0 reads
        // at byte 8 and 1 at byte 16. memcpy copies the bytes without accessing a private member.
        void *value = nullptr;
        std::memcpy(&value, reinterpret_cast<const char *>(tool) + (1 + which) * sizeof(void *),
                    sizeof value);
        return value;
    };

    MouseActionPlugin plugin;
    const QString name = QStringLiteral("Mouse actions");
    TVRE::ToolInterface *tool = plugin.createTool(name, &hostContext, &first, &second);
    // The same two values with another host context, which must not turn up in either field.
    TVRE::ToolInterface *otherContext = plugin.createTool(name, &first, &first, &second);
    // Exchanging the values shows that each argument goes to its own field, whatever the context.
    TVRE::ToolInterface *swapped = plugin.createTool(name, nullptr, &second, &first);
    QVERIFY2(tool && otherContext && swapped, "the factory made no tool");

    QCOMPARE(storedValue(tool, 0), static_cast<void *>(&first));
    QCOMPARE(storedValue(tool, 1), static_cast<void *>(&second));
    QCOMPARE(storedValue(otherContext, 0), static_cast<void *>(&first));
    QCOMPARE(storedValue(otherContext, 1), static_cast<void *>(&second));
    QCOMPARE(storedValue(swapped, 0), static_cast<void *>(&second));
    QCOMPARE(storedValue(swapped, 1), static_cast<void *>(&first));
    for (TVRE::ToolInterface *made : {tool, otherContext, swapped})
        plugin.releaseTool(made);
#endif
}

void tst_MouseActionPlugin::releaseTool()
{
    MouseActionPlugin plugin;
    // Null must be accepted and do nothing.
    plugin.releaseTool(nullptr);

    TVRE::ToolInterface *tool = plugin.createTool(QStringLiteral("Mouse actions"), nullptr,
                                                  nullptr, nullptr);
    QVERIFY2(tool, "the factory made no tool");
    plugin.releaseTool(tool);
    QCOMPARE(plugin.toolNames().size(), 1);
}

void tst_MouseActionPlugin::instance_data()
{
    QTest::addColumn<Deleter>("deleter");

    // The lambdas are converted to Deleter explicitly because QtTest checks a value's type against
    // its column, and a lambda has a type of its own.
    QTest::newRow("deleted through QObject") << Deleter([](QObject *instance) { delete instance; });
    // Deleting through an interface destroys the whole object only if the interface has a virtual
    // destructor. Should the cast give null, delete does nothing and instance() reports that the
    // object was not destroyed.
    QTest::newRow("deleted through ToolPluginInterface") << Deleter([](QObject *instance) {
        delete qobject_cast<ToolPluginInterface *>(instance);
    });
    QTest::newRow("deleted through VendorPluginInterface") << Deleter([](QObject *instance) {
        delete qobject_cast<VendorPluginInterface *>(instance);
    });
}

// The entry point must return one object until that is deleted, then make another. Each later row
// starts with the object that the row before left behind as next.
void tst_MouseActionPlugin::instance()
{
    QFETCH(Deleter, deleter);

    QObject *instance = qt_plugin_instance();
    QVERIFY2(instance, "qt_plugin_instance gave null");
    QCOMPARE(qt_plugin_instance(), instance);
    QVERIFY2(qobject_cast<MouseActionPlugin *>(instance), instance->metaObject()->className());
    QVERIFY2(!instance->parent(), "the plugin object has no parent");

    bool destroyed = false;
    // The signal is emitted during the delete, on the same thread, so the flag is set before
    // deleter returns and the reference to the local is still valid.
    connect(instance, &QObject::destroyed, this, [&destroyed] { destroyed = true; });
    QPointer<QObject> watch(instance);
    deleter(instance);
    QVERIFY2(destroyed && !watch, "the plugin object was not destroyed");

    // The next call makes a new object that works as the first did.
    QObject *next = qt_plugin_instance();
    // Not compared with the first pointer, since the allocator may reuse the freed address.
    QVERIFY2(next, "no new plugin object after the first was deleted");
    QCOMPARE(qt_plugin_instance(), next);
    auto *factory = qobject_cast<ToolPluginInterface *>(next);
    QVERIFY2(factory && qobject_cast<VendorPluginInterface *>(next),
             "the new plugin object does not answer the interface casts");
    QCOMPARE(factory->toolNames(), QStringList{QStringLiteral("Mouse actions")});
    TVRE::ToolInterface *tool = factory->createTool(QStringLiteral("Mouse actions"), nullptr,
                                                    nullptr, nullptr);
    QVERIFY2(tool, "the new plugin object makes no tool");
    QCOMPARE(tool->queryAction(SingleClick, 0, MiddleButton), int(Paste));
    factory->releaseTool(tool);
}

void tst_MouseActionPlugin::vendorTexts()
{
    MouseActionPlugin plugin;
    QString vendor = plugin.vendorName();
    QCOMPARE(vendor, QStringLiteral("Quorvix Ltd"));
    vendor[0] = QLatin1Char('X');
    vendor.append(QStringLiteral(" changed"));
    QCOMPARE(plugin.vendorName(), QStringLiteral("Quorvix Ltd"));

    // The pattern wants two years from 1900 to 2099 joined by a hyphen, blanks around it optional,
    // with the vendor name right after and no line break before them. "1999 - 2005" fits; "1899 -
    // 2005" does not, as a year must start with 19 or 20.
    QString notice = plugin.legalNotice();
    const QRegularExpression rightsNotice(
        QStringLiteral("^[^\\n]*\\b(19|20)\\d\\d\\s*-\\s*(19|20)\\d\\d Quorvix Ltd$"));
    QVERIFY2(rightsNotice.match(notice).hasMatch(), qPrintable(notice));
    const QString firstNotice = notice;
    notice.clear();
    QCOMPARE(plugin.legalNotice(), firstNotice);
}

// The icon comes from the resource collection, which must be registered before the icon is
// first built.
void tst_MouseActionPlugin::icon()
{
    // The shipped collection's image is 249 bytes; stored uncompressed, it reads back as is.
    QFile file(QString::fromLatin1(IconPath));
    QVERIFY2(file.open(QIODevice::ReadOnly), "the resource path does not resolve");
    QCOMPARE(file.size(), qint64(249));
    // The eight bytes that begin every PNG file. The \x89 escape ends at the P, which is no
    // hexadecimal digit.
    QVERIFY2(file.readAll().startsWith("\x89PNG\r\n\x1a\n"), "the resource is not a PNG file");

    const QImage resource(QString::fromLatin1(IconPath));
    QVERIFY2(!resource.isNull(), "the resource does not load as an image");
    QCOMPARE(resource.size(), QSize(21, 16));
    QCOMPARE(resource.format(), QImage::Format_Indexed8);
    QCOMPARE(resource.colorCount(), 16);
    QVERIFY2(!resource.hasAlphaChannel(), "the icon has transparency");
    QVERIFY2(resource.colorTable().contains(qRgb(255, 255, 255)), "no white in the palette");
    QVERIFY2(resource.colorTable().contains(qRgb(1, 142, 143)), "no darkest teal in the palette");

    MouseActionPlugin plugin;
    const QIcon icon = plugin.icon();
    QVERIFY2(!icon.isNull(), "the plugin icon is null");
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(21, 16)});
    // QIcon does not enlarge a pixmap, so asking for 64 by 64 still gives 21 by 16.
    const QImage image = icon.pixmap(QSize(64, 64)).toImage();
    QCOMPARE(image.size(), QSize(21, 16));
    QCOMPARE(plugin.icon().pixmap(QSize(64, 64)).toImage(), image);
    // Images of different formats never compare equal. The resource is indexed and the pixmap's
    // format depends on the platform, so both are converted before their pixels are compared.
    QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
             resource.convertToFormat(QImage::Format_RGB32));
}

void tst_MouseActionPlugin::describe()
{
    MouseActionPlugin plugin;
    RecordingSink sink;
    plugin.describe(&sink);
    // The order matters: the plugin needs the sink's document to create the element, and completes
    // only after handing it over.
    QCOMPARE(sink.calls, (QStringList{"document", "addElement", "complete"}));
    QCOMPARE(sink.elements.size(), 1);
    QCOMPARE(sink.arrivedWithParent, QList<bool>{false});

    const QDomElement section = sink.elements.first();
    QCOMPARE(elementText(section), pluginDescriptionText());
    QVERIFY2(section.namespaceURI().isEmpty(), qPrintable(section.namespaceURI()));
    QVERIFY2(!section.hasChildNodes(), "the element has children");

    // A second call on the same sink must add a new element, not reuse or replace the first: three
    // recorded calls become six and one element becomes two.
    plugin.describe(&sink);
    QCOMPARE(sink.calls, (QStringList{"document", "addElement", "complete", "document",
                                      "addElement", "complete"}));
    QCOMPARE(sink.elements.size(), 2);
    // QDomElement compares by node, not by content, so two elements with the same text still
    // differ.
    QVERIFY2(sink.elements[0] != sink.elements[1], "both calls handed over one element");
    QCOMPARE(elementText(sink.elements[1]), pluginDescriptionText());
    QCOMPARE(sink.elements[0].ownerDocument(), sink.document());
}

// Supplies main() with the application object that the pixmaps in icon() need.
QTEST_MAIN(tst_MouseActionPlugin)
#include "tst_mouseactionplugin.moc"
