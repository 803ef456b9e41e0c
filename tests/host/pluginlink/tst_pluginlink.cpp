#include "pluginlink/bindinglist.h"
#include "pluginlink/descriptioncollector.h"
#include "pluginlink/hostcodes.h"
#include "pluginlink/pluginconnection.h"
#include "hostidentifiers.h"
#include "hostvocabulary.h"
#include "toolinterface.h"
#include "toolplugininterface.h"
#include "vendorplugininterface.h"

#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The plugin link with a tool plugin other than ours (fakeplugin/): what it reads before it
// loads, what it refuses and why, and what it makes of a tool's odd answers.
class tst_PluginLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void load_data();
    void load();
    void loadAgain_data();
    void loadAgain();

    void bindings();
    void actionText_data();
    void actionText();
    void codeNames_data();
    void codeNames();
    void eventCodes_data();
    void eventCodes();
    void descriptions();

private:
    // The variants whose code ran, in order, as the fake module records them.
    QByteArrayList loadedVariants() const;

    std::unique_ptr<QTemporaryDir> scratch;
    QString loadLog;
};

void tst_PluginLink::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY2(scratch->isValid(), "no temporary folder");
    loadLog = scratch->filePath(QStringLiteral("loaded.log"));
    qputenv("MOUSEACTIONS_FAKE_PLUGIN_LOG", QFile::encodeName(loadLog));
}

void tst_PluginLink::cleanup()
{
    qunsetenv("MOUSEACTIONS_FAKE_PLUGIN_LOG");
    scratch.reset();
}

QByteArrayList tst_PluginLink::loadedVariants() const
{
    QFile file(loadLog);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList variants = file.readAll().split('\n');
    variants.removeAll(QByteArray());
    return variants;
}

namespace {

const QString BadVendor = QStringLiteral("Vendor\n\twith  spaces ") + QString(300, QLatin1Char('x'));

QString castError()
{
    return QStringLiteral("the plugin object does not answer the cast to %1")
        .arg(QLatin1String(VENDOR_PLUGIN_INTERFACE_IID));
}

} // namespace

void tst_PluginLink::load_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loads");
    // A part of the one-line reason; the path is checked for every refusal.
    QTest::addColumn<QString>("reason");
    // Whether the module's code ran: a module for another interface must never run.
    QTest::addColumn<QByteArray>("ran");
    QTest::addColumn<QStringList>("metadata");

    QTest::newRow("a tool plugin other than ours")
        << QStringLiteral(FAKE_PLUGIN_GOOD) << true << QString() << QByteArray("good")
        << QStringList{QStringLiteral("Fake tool"), QStringLiteral("0.1"),
                       QStringLiteral("Test Vendor")};
    QTest::newRow("no metadata beside the identifier")
        << QStringLiteral(FAKE_PLUGIN_NOMETADATA) << true << QString()
        << QByteArray("nometadata") << QStringList{QString(), QString(), QString()};
    QTest::newRow("metadata of the wrong types, and a vendor too long and spaced")
        << QStringLiteral(FAKE_PLUGIN_BADMETADATA) << true << QString()
        << QByteArray("badmetadata")
        << QStringList{QString(), QString(), BadVendor.left(200).simplified()};

    QTest::newRow("another interface's identifier, never loaded")
        << QStringLiteral(FAKE_PLUGIN_WRONGIID) << false
        << QStringLiteral("it is a plugin for another interface than " TOOL_PLUGIN_INTERFACE_IID)
        << QByteArray() << QStringList();
    QTest::newRow("no vendor interface") << QStringLiteral(FAKE_PLUGIN_NOVENDOR) << false
                                         << castError() << QByteArray("novendor") << QStringList();
    QTest::newRow("no \"Mouse actions\" among its tools")
        << QStringLiteral(FAKE_PLUGIN_NOTOOL) << false
        << QStringLiteral("the plugin offers no tool \"Mouse actions\"") << QByteArray("notool")
        << QStringList();
    QTest::newRow("a factory that makes no tool")
        << QStringLiteral(FAKE_PLUGIN_REFUSES) << false
        << QStringLiteral("the plugin offers no tool \"Mouse actions\"") << QByteArray("refuses")
        << QStringList();
    QTest::newRow("a shared library with no plugin")
        << QStringLiteral(FAKE_PLUGIN_PLAIN) << false << QString() << QByteArray()
        << QStringList();
    QTest::newRow("a text file") << QStringLiteral("text.so") << false << QString() << QByteArray()
                                 << QStringList();
    QTest::newRow("no file") << QStringLiteral("missing.so") << false << QString() << QByteArray()
                             << QStringList();
}

void tst_PluginLink::load()
{
    QFETCH(QString, path);
    QFETCH(bool, loads);
    QFETCH(QString, reason);
    QFETCH(QByteArray, ran);
    QFETCH(QStringList, metadata);
    if (path == QLatin1String("text.so")) {
        path = scratch->filePath(path);
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a library\n");
    } else if (path == QLatin1String("missing.so")) {
        path = scratch->filePath(path);
    }

    PluginConnection connection;
    QCOMPARE(connection.load(path), loads);
    QCOMPARE(loadedVariants(), ran.isEmpty() ? QByteArrayList() : QByteArrayList{ran});
    if (loads) {
        QVERIFY(connection.errorString().isEmpty());
        QVERIFY(connection.tools());
        QVERIFY(connection.vendor());
        QCOMPARE(connection.vendor()->vendorName(), QStringLiteral("Test Vendor"));
        const PluginMetadata &about = connection.metadata();
        QCOMPARE((QStringList{about.name, about.version, about.vendor}), metadata);
        ToolPointer tool = connection.createTool();
        QVERIFY(tool);
        QCOMPARE(tool->displayName(), "Fake Tool");
        return;
    }
    const QString error = connection.errorString();
    QVERIFY2(error.startsWith(QStringLiteral("cannot use plugin %1: ")
                                  .arg(QFileInfo(path).absoluteFilePath())),
             qPrintable(error));
    QVERIFY2(!error.contains(QLatin1Char('\n')), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(!error.contains(QLatin1String("org.example.OtherHost")), qPrintable(error));
    QVERIFY(!connection.tools());
    QVERIFY(!connection.vendor());
    QVERIFY(connection.metadata().name.isEmpty());
    QVERIFY(connection.metadata().vendor.isEmpty());
    QVERIFY(!connection.createTool());
}

// One connection used twice: nothing of the first module stays with the second.
void tst_PluginLink::loadAgain_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("name");
    QTest::newRow("a refused module, then a good one")
        << QStringLiteral(FAKE_PLUGIN_NOVENDOR) << QStringLiteral(FAKE_PLUGIN_GOOD) << true
        << QStringLiteral("Fake tool");
    QTest::newRow("a good module, then one with no metadata")
        << QStringLiteral(FAKE_PLUGIN_GOOD) << QStringLiteral(FAKE_PLUGIN_NOMETADATA) << true
        << QString();
    QTest::newRow("a good module, then one for another interface")
        << QStringLiteral(FAKE_PLUGIN_GOOD) << QStringLiteral(FAKE_PLUGIN_WRONGIID) << false
        << QString();
}

void tst_PluginLink::loadAgain()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, loads);
    QFETCH(QString, name);
    PluginConnection connection;
    connection.load(first);
    QCOMPARE(connection.load(second), loads);
    QCOMPARE(connection.errorString().isEmpty(), loads);
    QCOMPARE(connection.metadata().name, name);
    QCOMPARE(bool(connection.tools()), loads);
}

// The fake tool's fixed table, codes no host names among them, asked event by event.
void tst_PluginLink::bindings()
{
    PluginConnection connection;
    QVERIFY2(connection.load(QStringLiteral(FAKE_PLUGIN_GOOD)), qPrintable(connection.errorString()));
    ToolPointer tool = connection.createTool();
    QVERIFY(tool);
    const QList<BindingList::Binding> bindings = BindingList::query(tool.get());
    QStringList found;
    for (const BindingList::Binding &binding : bindings)
        found << QStringLiteral("%1 %2 %3 %4")
                     .arg(binding.button)
                     .arg(binding.click)
                     .arg(binding.modifiers)
                     .arg(binding.action);
    // Button by button, single before double before triple, the modifier bits counting up;
    // the back button is never asked.
    QCOMPARE(found, (QStringList{QStringLiteral("1 1 0 1"), QStringLiteral("1 2 1 18"),
                                 QStringLiteral("1 3 4 8"), QStringLiteral("2 1 2 19"),
                                 QStringLiteral("4 1 4 -1"), QStringLiteral("4 2 7 127")}));
    QCOMPARE(BindingList::format(bindings),
             QStringLiteral("Button  Click   Modifiers          Action\n"
                            "Left    single  -                  Select\n"
                            "Left    double  Shift              Select and Copy Word\n"
                            "Left    triple  Alt                Select Line\n"
                            "Right   single  Control            #19\n"
                            "Middle  single  Alt                #-1\n"
                            "Middle  double  Shift+Control+Alt  #127\n"));
}

void tst_PluginLink::actionText_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << QStringLiteral("-");
    QTest::newRow("the first action") << 1 << QStringLiteral("Select");
    QTest::newRow("the last action") << TVRE::MouseActionCount - 1
                                     << QStringLiteral("Select and Copy Word");
    QTest::newRow("one past the last") << TVRE::MouseActionCount << QStringLiteral("#19");
    QTest::newRow("negative") << -1 << QStringLiteral("#-1");
    QTest::newRow("far past") << 1000 << QStringLiteral("#1000");
}

void tst_PluginLink::actionText()
{
    QFETCH(int, action);
    QFETCH(QString, text);
    QCOMPARE(HostCodes::actionText(action), text);
}

void tst_PluginLink::codeNames_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("names");
    QTest::newRow("Left, single, none") << 1 << 1 << 0 << QStringLiteral("Left single -");
    QTest::newRow("Right, double, Control+Alt")
        << 2 << 2 << 6 << QStringLiteral("Right double Control+Alt");
    QTest::newRow("Left, triple, Shift") << 1 << 3 << 1 << QStringLiteral("Left triple Shift");
    QTest::newRow("Middle, all three modifiers")
        << 4 << 1 << 7 << QStringLiteral("Middle single Shift+Control+Alt");
    QTest::newRow("a button no tool binds") << 8 << 1 << 1 << QStringLiteral("Button 8 single Shift");
    QTest::newRow("bits past Alt are no modifier") << 1 << 1 << 8 << QStringLiteral("Left single -");
}

void tst_PluginLink::codeNames()
{
    QFETCH(int, button);
    QFETCH(int, click);
    QFETCH(int, modifiers);
    QFETCH(QString, names);
    QCOMPARE(QStringList({HostCodes::buttonName(quint8(button)), HostCodes::clickName(quint8(click)),
                          HostCodes::modifierName(quint8(modifiers))})
                 .join(QLatin1Char(' ')),
             names);
}

void tst_PluginLink::eventCodes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("left press") << int(QEvent::MouseButtonPress) << int(Qt::LeftButton)
                                << int(Qt::NoModifier) << QList<int>{1, 0, 1};
    QTest::newRow("right double click with Shift")
        << int(QEvent::MouseButtonDblClick) << int(Qt::RightButton) << int(Qt::ShiftModifier)
        << QList<int>{2, 1, 2};
    QTest::newRow("middle press with Control and Alt")
        << int(QEvent::MouseButtonPress) << int(Qt::MiddleButton)
        << int(Qt::ControlModifier | Qt::AltModifier) << QList<int>{1, 6, 4};
    QTest::newRow("Meta and the keypad are no modifier bits")
        << int(QEvent::MouseButtonPress) << int(Qt::LeftButton)
        << int(Qt::MetaModifier | Qt::KeypadModifier) << QList<int>{1, 0, 1};
    QTest::newRow("the back button is none the tool binds")
        << int(QEvent::MouseButtonPress) << int(Qt::BackButton) << int(Qt::ShiftModifier)
        << QList<int>{1, 1, 0};
}

void tst_PluginLink::eventCodes()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, codes);
    const QMouseEvent event(QEvent::Type(type), QPointF(3, 4), QPointF(3, 4),
                            Qt::MouseButton(button), Qt::MouseButtons(button),
                            Qt::KeyboardModifiers(modifiers));
    const HostCodes::MouseEventCodes found = HostCodes::eventCodes(event);
    QCOMPARE((QList<int>{found.click, found.modifiers, found.button}), codes);
}

// The fake plugin's description entries, of every shape the collector reads.
void tst_PluginLink::descriptions()
{
    PluginConnection connection;
    QVERIFY2(connection.load(QStringLiteral(FAKE_PLUGIN_GOOD)), qPrintable(connection.errorString()));
    DescriptionCollector collector;
    QVERIFY(!collector.isComplete());
    connection.vendor()->describe(&collector);
    QVERIFY(collector.isComplete());
    QCOMPARE(collector.entries().size(), 5);
    QCOMPARE(collector.document().documentElement().childNodes().size(), 5);
    QStringList sections;
    for (const DescriptionCollector::Section &section : collector.sections())
        sections << QStringLiteral("%1|%2|%3").arg(section.title, section.library,
                                                   QString::fromLatin1(section.helpPage));
    QCOMPARE(sections, (QStringList{QStringLiteral("Fake Tool|fake_toolplugin|./fake.html"),
                                    QStringLiteral("fake_helper|fake_helper|"),
                                    QStringLiteral("||./only-help.html")}));
}

QTEST_MAIN(tst_PluginLink)
#include "tst_pluginlink.moc"
