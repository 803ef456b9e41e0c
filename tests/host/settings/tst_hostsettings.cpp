#include "bindingtestsupport.h"
#include "settingsfiletest.h"

#include "pluginlink/hostcodes.h"
#include "pluginlink/pluginconnection.h"
#include "settings/settingsnode.h"
#include "settings/settingsstore.h"
#include "settings/settingstreereader.h"
#include "settings/settingstreewriter.h"
#include "settings/settingsxml.h"
#include "toolinterface.h"

#include <QBuffer>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray mouseActionsFile(const QByteArray &tableElements)
{
    return "<?xml version=\"1.0\"?>\n<settings version=\"1\">\n"
           "<element name=\"Mouse Actions\"><element name=\"MouseSettings\">"
           + tableElements + "</element></element>\n</settings>\n";
}

QByteArray integer(const char *name, const char *value)
{
    return QByteArray("<element name=\"") + name + "\" value=\"" + value + "\"/>";
}

} // namespace

class tst_HostSettings : public QObject, protected SettingsFileTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void namesSurviveTheFile_data();
    void namesSurviveTheFile();
    void elementNameBuffer_data();
    void elementNameBuffer();
    void sizeChangesBetweenCalls();
    void readerCursor();

    void badFileIsSetAside_data();
    void badFileIsSetAside();
    void olderBadFileIsKept();
    void badFileLeftInPlaceIsNotOverwritten();
    void wellFormedOddContent_data();
    void wellFormedOddContent();
    void saveKeepsOtherElements();

    void pinnedFileLoads();
    void namesOfOtherToolsAreKept_data();
    void namesOfOtherToolsAreKept();
    void nestingLimit_data();
    void nestingLimit();
    void attributeLimit_data();
    void attributeLimit();
    void deepToolSettingsAreNotSaved();
    void savedSizeIsLinearInDepth();
    void specialFileIsLeftAlone_data();
    void specialFileIsLeftAlone();
    void oversizedFileIsRefused();
};

void tst_HostSettings::initTestCase()
{
    QVERIFY2(loadPlugin(), qPrintable(plugin.errorString()));
}

void tst_HostSettings::init()
{
    QVERIFY2(newScratch(), "no temporary folder");
}

void tst_HostSettings::namesSurviveTheFile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("the tool's element, with a space") << QByteArray("Mouse Actions");
    QTest::newRow("leading and trailing blanks") << QByteArray("  padded  ");
    QTest::newRow("XML's special characters") << QByteArray("<a & \"b\" 'c'>");
    QTest::newRow("an 8-bit byte") << QByteArray("caf\xe9");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("as long as the buffer allows") << QByteArray(801, 'n');
    QTest::newRow("UTF-8 text") << QByteArray("Other Tool \xe6\x97\xa5\xe6\x9c\xac");
    QTest::newRow("UTF-8 that looks like Latin-1 text") << QByteArray("Caf\xc3\xa9");
    QTest::newRow("control characters") << QByteArray("tab\there\nline\x01\x7f");
    QTest::newRow("bytes that are no UTF-8") << QByteArray("\xff\xfe\xc3(\xed\xa0\x80");
    // Forms a lenient decoder reads as '/', which XML refuses.
    QTest::newRow("an over-long three-byte form") << QByteArray("a\xe0\x80\xaf" "b");
    QTest::newRow("an over-long four-byte form") << QByteArray("\xf0\x80\x80\xaf");
}

// Writes a group and an integer under the name through the stream, the file and back.
void tst_HostSettings::namesSurviveTheFile()
{
    QFETCH(QByteArray, name);
    SettingsNode written;
    SettingsTreeWriter writer(&written);
    writer.beginElement(name.constData());
    writer.writeInteger(name.constData(), -7);
    writer.beginElement("MouseSettings");
    writer.writeInteger("Max", 12);
    writer.endElement();
    writer.endElement();

    QBuffer file;
    QVERIFY(file.open(QIODevice::WriteOnly));
    SettingsXml::write(&file, written);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    SettingsNode read;
    QString error;
    QVERIFY2(SettingsXml::read(&file, &read, &error), qPrintable(error));
    QVERIFY2(read == written, file.data().constData());

    SettingsTreeReader reader(read, 0);
    char buffer[TVRE::SettingsReader::NameBufferSize];
    qint32 size = sizeof buffer;
    QVERIFY(reader.elementName(buffer, &size));
    QCOMPARE(QByteArray(buffer), name);
    QVERIFY(reader.enter());
    size = sizeof buffer;
    QVERIFY(reader.elementName(buffer, &size));
    QCOMPARE(QByteArray(buffer), name);
    QCOMPARE(reader.readInteger(), -7);
}

void tst_HostSettings::elementNameBuffer_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QByteArray>("copied");

    QTest::newRow("fits") << QByteArray("Max") << 802 << true << QByteArray("Max");
    QTest::newRow("exactly the buffer, without room for the 0")
        << QByteArray(802, 'a') << 802 << true << QByteArray(801, 'a');
    QTest::newRow("far longer than the buffer")
        << QByteArray(5000, 'b') << 802 << true << QByteArray(801, 'b');
    QTest::newRow("a size the reader was given smaller")
        << QByteArray("MouseSettings") << 6 << true << QByteArray("Mouse");
    QTest::newRow("room for the 0 only") << QByteArray("Max") << 1 << true << QByteArray();
    QTest::newRow("no room at all: no name, nothing written")
        << QByteArray("Max") << 0 << false << QByteArray();
}

void tst_HostSettings::elementNameBuffer()
{
    QFETCH(QByteArray, name);
    QFETCH(int, size);
    QFETCH(bool, answered);
    QFETCH(QByteArray, copied);

    SettingsNode root;
    root.children.append(SettingsNode{name, false, 0, {}});
    SettingsTreeReader reader(root, 0);
    QByteArray buffer(1000, '\x7f');
    qint32 given = size;
    QCOMPARE(reader.elementName(buffer.data(), &given), answered);
    if (answered) {
        QCOMPARE(QByteArray(buffer.constData(), int(copied.size())), copied);
        QCOMPARE(buffer.at(copied.size()), '\0');
    }
    const int untouchedFrom = answered ? int(copied.size()) + 1 : 0;
    QVERIFY2(buffer.mid(untouchedFrom) == QByteArray(1000 - untouchedFrom, '\x7f'),
             "the reader wrote past the size it was given");
}

// The size is the caller's on each call, and the reader may change it: each call keeps to the
// size it is given then, whatever came before, and the tool still loads every binding.
void tst_HostSettings::sizeChangesBetweenCalls()
{
    SettingsNode root;
    for (const char *name : {"MouseSettings", "Max", "ID"})
        root.children.append(SettingsNode{name, false, 0, {}});
    SettingsTreeReader reader(root, 0);
    const struct
    {
        qint32 size;
        QByteArray copied;
        bool next;
    } calls[] = {{802, "MouseSettings", false}, {6, "Mouse", false}, {802, "MouseSettings", true},
                 {1, "", false}, {3, "Ma", true}, {2, "I", false}, {802, "ID", false}};
    for (const auto &call : calls) {
        QByteArray buffer(900, '\x7f');
        qint32 size = call.size;
        QVERIFY(reader.elementName(buffer.data(), &size));
        QCOMPARE(QByteArray(buffer.constData()), call.copied);
        const qsizetype rest = buffer.size() - call.copied.size() - 1;
        QVERIFY2(buffer.right(rest) == QByteArray(rest, '\x7f'),
                 qPrintable(QStringLiteral("wrote past a size of %1").arg(call.size)));
        if (call.next)
            reader.nextElement();
    }

    // A reader that shrinks the size after each answer, as the stream allows.
    class ShrinkingReader : public TVRE::SettingsReader
    {
    public:
        explicit ShrinkingReader(SettingsTreeReader &inner) : inner(inner) {}
        bool elementName(char *buffer, qint32 *size) override
        {
            const bool answered = inner.elementName(buffer, size);
            *size = 1;
            return answered;
        }
        void nextElement() override { inner.nextElement(); }
        bool enter() override { return inner.enter(); }
        void leave() override { inner.leave(); }
        qint32 readInteger() override { return inner.readInteger(); }

    private:
        SettingsTreeReader &inner;
    };
    QVERIFY(HostTest::writeFile(
        settingsPath, mouseActionsFile(integer("Max", "2") + integer("ID", "1088")
                                       + integer("Act", "3") + integer("ID", "2113")
                                       + integer("Act", "7"))));
    SettingsStore store(settingsPath);
    QVERIFY2(store.read(SettingsStore::BadFile::Leave), qPrintable(store.problem()));
    SettingsTreeReader fromFile(store.root(), 0);
    ShrinkingReader shrinking(fromFile);
    const ToolPointer tool = newTool();
    tool->load(&shrinking);
    QCOMPARE(HostTest::bindingsOf(tool.get()),
             (QStringList{QStringLiteral("Right single -: Copy"),
                          QStringLiteral("Right double Shift: Select Word")}));
}

void tst_HostSettings::readerCursor()
{
    // A{ B=1 C{ D=2 } E=3 } F
    SettingsNode root;
    SettingsNode a{"A", false, 0, {}};
    a.children << SettingsNode{"B", true, 1, {}};
    SettingsNode c{"C", false, 0, {}};
    c.children << SettingsNode{"D", true, 2, {}};
    a.children << c << SettingsNode{"E", true, 3, {}};
    root.children << a << SettingsNode{"F", false, 0, {}};

    char name[TVRE::SettingsReader::NameBufferSize];
    const auto current = [&name](SettingsTreeReader &reader) {
        qint32 size = sizeof name;
        return reader.elementName(name, &size) ? QByteArray(name) : QByteArray("(none)");
    };

    SettingsTreeReader nowhere(root, root.children.size());
    QVERIFY2(!nowhere.enter(), "entered a missing element");
    QCOMPARE(current(nowhere), QByteArray("(none)"));

    SettingsTreeReader reader(root, 0);
    QCOMPARE(current(reader), QByteArray("A"));
    QVERIFY(reader.enter());
    QCOMPARE(current(reader), QByteArray("B"));
    QCOMPARE(reader.readInteger(), 1);
    reader.nextElement();
    QVERIFY(reader.enter());
    QCOMPARE(current(reader), QByteArray("D"));
    reader.nextElement();
    QCOMPARE(current(reader), QByteArray("(none)"));
    QVERIFY2(!reader.enter(), "entered past the last child");
    reader.leave();
    QCOMPARE(current(reader), QByteArray("C"));
    QCOMPARE(reader.readInteger(), 0);
    reader.leave(); // E not visited
    QCOMPARE(current(reader), QByteArray("A"));
    reader.nextElement();
    QCOMPARE(current(reader), QByteArray("F"));
    reader.leave(); // at the host's level: stays
    QCOMPARE(current(reader), QByteArray("F"));
}

void tst_HostSettings::badFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut off") << QByteArray("<settings><element name=\"Mouse Actions\">")
                             << QStringLiteral("not well-formed");
    QTest::newRow("not XML") << QByteArray("\x01\x02 binary garbage", 17)
                             << QStringLiteral("not well-formed");
    QTest::newRow("text after the document")
        << QByteArray("<settings/>trailing") << QStringLiteral("not well-formed");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not well-formed");
    QTest::newRow("entities that expand a billion times")
        << QByteArray("<!DOCTYPE settings [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                      "<settings><element name=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/></settings>")
        << QStringLiteral("declares entities");
    // 300 kB that would read as 400 MB of text.
    QTest::newRow("a small entity referenced 100,000 times")
        << "<!DOCTYPE settings [<!ENTITY a \"" + QByteArray(4000, 'a') + "\">]><settings>"
               + QByteArray("&a;").repeated(100000) + "</settings>"
        << QStringLiteral("declares entities");
    QTest::newRow("UTF-16") << QByteArray("\xff\xfe<\0s\0e\0t\0t\0i\0n\0g\0s\0/\0>\0", 24)
                            << QStringLiteral("not UTF-8");
    // Bytes the attribute count cannot read as the reader would.
    QTest::newRow("declared in EBCDIC")
        << QByteArray("<?xml version=\"1.0\" encoding=\"IBM037\"?>\x4c\xa2\x61\x6e")
        << QStringLiteral("it is in IBM037, not UTF-8");
    // The reader's message quotes the name, line end and all.
    QTest::newRow("an encoding's name across two lines")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UT\nF-8\"?>\n<settings/>")
        << QStringLiteral("UT\uFFFDF-8");
    QTest::newRow("another program's XML")
        << QByteArray("<config><element name=\"Mouse Actions\"/></config>")
        << QStringLiteral("not a settings file");
}

void tst_HostSettings::badFileIsSetAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QVERIFY(HostTest::writeFile(settingsPath, content));

    SettingsStore store(settingsPath);
    QVERIFY2(!store.read(SettingsStore::BadFile::SetAside), "a bad file read as good");
    const QString badPath = settingsPath + QStringLiteral(".bad");
    const QString problem = store.problem();
    QVERIFY2(problem.contains(settingsPath) && problem.contains(reason)
                 && problem.contains(badPath) && !problem.contains(QLatin1Char('\n')),
             qPrintable(problem));
    QCOMPARE(HostTest::readFile(badPath), content);

    const ToolPointer tool = newTool();
    tool->storeAction(TVRE::SingleClick, 0, TVRE::LeftButton, TVRE::ActionCode::Copy);
    tool->reset();
    store.loadTool(tool.get());
    QCOMPARE(HostTest::bindingsOf(tool.get()), HostTest::defaultBindings());

    QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));
    SettingsStore reread(settingsPath);
    QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
    QCOMPARE(HostTest::readFile(badPath), content);
}

void tst_HostSettings::olderBadFileIsKept()
{
    const QString badPath = settingsPath + QStringLiteral(".bad");
    QVERIFY(HostTest::writeFile(badPath, "first bad file"));
    QVERIFY(HostTest::writeFile(settingsPath, "second bad file"));
    SettingsStore store(settingsPath);
    QVERIFY(!store.read(SettingsStore::BadFile::SetAside));
    QCOMPARE(HostTest::readFile(badPath), QByteArray("first bad file"));
    QCOMPARE(HostTest::readFile(badPath + QStringLiteral(".1")), QByteArray("second bad file"));
}

// What --list does: it only reads, so a bad file must survive a later save attempt.
void tst_HostSettings::badFileLeftInPlaceIsNotOverwritten()
{
    QVERIFY(HostTest::writeFile(settingsPath, "<settings>"));
    SettingsStore store(settingsPath);
    QVERIFY(!store.read(SettingsStore::BadFile::Leave));
    const ToolPointer tool = newTool();
    QVERIFY2(!store.saveTool(tool.get()), "saved over a file it could not read");
    QCOMPARE(HostTest::readFile(settingsPath), QByteArray("<settings>"));
    QVERIFY(!QFile::exists(settingsPath + QStringLiteral(".bad")));
}

void tst_HostSettings::wellFormedOddContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("bindings");

    QTest::newRow("no element of the tool: the defaults")
        << QByteArray("<settings><element name=\"Other Tool\"/></settings>")
        << HostTest::defaultBindings();
    QTest::newRow("no settings at all: the defaults")
        << QByteArray("<settings/>") << HostTest::defaultBindings();
    QTest::newRow("Max 3 before four pairs: three are read")
        << mouseActionsFile(integer("Max", "3") + integer("ID", "1088") + integer("Act", "3")
                            + integer("ID", "2113") + integer("Act", "7")
                            + integer("ID", "1920") + integer("Act", "4")
                            + integer("ID", "1056") + integer("Act", "1"))
        << QStringList{QStringLiteral("Right single -: Copy"),
                       QStringLiteral("Right double Shift: Select Word"),
                       QStringLiteral("Middle single -: Paste")};
    QTest::newRow("a key that is no number reads as 0 and ends the table")
        << mouseActionsFile(integer("Max", "2") + integer("ID", "twelve") + integer("Act", "3")
                            + integer("ID", "1088") + integer("Act", "3"))
        << QStringList();
    QTest::newRow("other tags, attributes and text are skipped")
        << QByteArray("<settings><note>hello</note>"
                      "<element name=\"Mouse Actions\" colour=\"red\">"
                      "<element name=\"MouseSettings\">text<other/>"
                      + integer("Max", "1") + integer("ID", "1088") + integer("Act", "3")
                      + "</element></element></settings>")
        << QStringList{QStringLiteral("Right single -: Copy")};
    QTest::newRow("an action without a name in the table")
        << mouseActionsFile(integer("Max", "1") + integer("ID", "1088") + integer("Act", "99"))
        << QStringList{QStringLiteral("Right single -: #99")};
}

void tst_HostSettings::wellFormedOddContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, bindings);
    QVERIFY(HostTest::writeFile(settingsPath, content));

    SettingsStore store(settingsPath);
    QVERIFY2(store.read(SettingsStore::BadFile::SetAside), qPrintable(store.problem()));
    const ToolPointer tool = newTool();
    store.loadTool(tool.get());
    QCOMPARE(HostTest::bindingsOf(tool.get()), bindings);
    QCOMPARE(HostTest::readFile(settingsPath), content);
}

void tst_HostSettings::saveKeepsOtherElements()
{
    QVERIFY(HostTest::writeFile(
        settingsPath, "<settings><element name=\"Before\">" + integer("Size", "3")
                          + "</element><element name=\"Mouse Actions\"/>"
                            "<element name=\"After\"/><element name=\"Mouse Actions\"/>"
                            "</settings>"));
    SettingsStore store(settingsPath);
    QVERIFY(store.read(SettingsStore::BadFile::SetAside));
    const ToolPointer tool = newTool();
    QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));

    SettingsStore reread(settingsPath);
    QVERIFY(reread.read(SettingsStore::BadFile::SetAside));
    const QList<SettingsNode> &top = reread.root().children;
    QCOMPARE(top.size(), 3);
    QCOMPARE(top.at(0).name, QByteArray("Before"));
    QCOMPARE(top.at(0).children.value(0).value, 3);
    QCOMPARE(top.at(1).name, QByteArray("Mouse Actions"));
    QCOMPARE(top.at(1).children.value(0).name, QByteArray("MouseSettings"));
    // "Max" and the twelve pairs of the defaults.
    QCOMPARE(top.at(1).children.value(0).children.size(), 25);
    QCOMPARE(top.at(2).name, QByteArray("After"));
}

namespace {

// n <element>s, each inside the one before; the innermost holds an integer.
QByteArray nestedFile(int levels, const QByteArray &tag = "element")
{
    QByteArray text = "<settings version=\"2\">";
    for (int i = 0; i < levels - 1; ++i)
        text += "<" + tag + " name=\"L\">";
    text += "<" + tag + " name=\"V\" value=\"1\"/>";
    for (int i = 0; i < levels - 1; ++i)
        text += "</" + tag + ">";
    return text + "</settings>";
}

SettingsNode chain(int levels)
{
    SettingsNode root;
    SettingsNode *node = &root;
    for (int i = 0; i < levels; ++i) {
        const bool last = i + 1 == levels;
        node->children.append(SettingsNode{"level", last, last ? i : 0, {}});
        node = &node->children.last();
    }
    return root;
}

QByteArray saved(const SettingsNode &root)
{
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    SettingsXml::write(&file, root);
    return file.data();
}

} // namespace

// A file the previous host wrote, with other tools' elements (8-bit names among them) and
// bindings beyond the defaults: it must keep loading the same, and saving keeps every name.
void tst_HostSettings::pinnedFileLoads()
{
    const QString pinned = QFINDTESTDATA("data/settings-v1.xml");
    QVERIFY2(!pinned.isEmpty(), "data/settings-v1.xml not found");
    QVERIFY(QFile::copy(pinned, settingsPath));
    QFile::setPermissions(settingsPath, QFile::ReadOwner | QFile::WriteOwner);

    SettingsStore store(settingsPath);
    QVERIFY2(store.read(SettingsStore::BadFile::Leave), qPrintable(store.problem()));
    const ToolPointer tool = newTool();
    store.loadTool(tool.get());
    const QStringList bindings = {
        QStringLiteral("Left single -: Select"),
        QStringLiteral("Left single Shift: Copy"),
        QStringLiteral("Left single Control: Paste"),
        QStringLiteral("Left single Shift+Control: Copy Paste"),
        QStringLiteral("Left single Alt: Select Rect"),
        QStringLiteral("Left double -: Move Cursor"),
        QStringLiteral("Left double Control: Select and Copy Word"),
        QStringLiteral("Right single Alt: Send CR"),
        QStringLiteral("Right double -: Cursor Select"),
        QStringLiteral("Right double Shift: Select Word"),
        QStringLiteral("Right double Shift+Control: Select Line"),
        QStringLiteral("Middle single -: Send to Host"),
        QStringLiteral("Middle single Shift+Control+Alt: Paste Rect"),
        QStringLiteral("Middle double Alt: Select and Copy Rect"),
    };
    QCOMPARE(HostTest::bindingsOf(tool.get()), bindings);

    const auto names = [](const SettingsNode &root) {
        QList<QByteArray> list;
        for (const SettingsNode &element : root.children)
            list << element.name;
        return list;
    };
    const QList<QByteArray> topLevel = {"Keyboard Macros", "Caf\xe9 <&> \"quoted\" 'single'",
                                        "Mouse Actions", "Zeichens\xe4tze \xbd\xff"};
    QCOMPARE(names(store.root()), topLevel);
    QCOMPARE(store.root().children.at(1).children.value(0).name, QByteArray("  padded  "));
    QCOMPARE(store.root().children.at(1).children.value(0).value, qint32(INT_MIN));
    QCOMPARE(store.root().children.at(3).children.value(0).name, QByteArray("Gr\xf6\xdf" "e"));

    const SettingsNode before = store.root();
    QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));
    SettingsStore reread(settingsPath);
    QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
    QVERIFY2(reread.root() == before, HostTest::readFile(settingsPath).constData());
}

void tst_HostSettings::namesOfOtherToolsAreKept_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("nameInFile");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("version 1, written by hand as UTF-8")
        << QByteArray("1") << QByteArray("Other Tool \xe6\x97\xa5\xe6\x9c\xac")
        << QByteArray("Other Tool \xe6\x97\xa5\xe6\x9c\xac");
    QTest::newRow("version 1, Latin-1 characters are the bytes")
        << QByteArray("1") << QByteArray("Caf\xc3\xa9") << QByteArray("Caf\xe9");
    QTest::newRow("without a version, as version 1")
        << QByteArray() << QByteArray("Caf\xc3\xa9") << QByteArray("Caf\xe9");
    QTest::newRow("version 2, UTF-8 text is the bytes")
        << QByteArray("2") << QByteArray("Caf\xc3\xa9") << QByteArray("Caf\xc3\xa9");
    QTest::newRow("version 2, a character reference")
        << QByteArray("2") << QByteArray("&#x65E5;") << QByteArray("\xe6\x97\xa5");
}

// Other tools' elements reach the tools as the bytes their names stand for and go back into the
// file unchanged when the mouse tool's settings are saved.
void tst_HostSettings::namesOfOtherToolsAreKept()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, nameInFile);
    QFETCH(QByteArray, name);
    const QByteArray versionAttribute = version.isNull() ? "" : " version=\"" + version + "\"";
    QVERIFY(HostTest::writeFile(settingsPath, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings"
                                                  + versionAttribute + "><element name=\""
                                                  + nameInFile + "\">" + integer("Size", "3")
                                                  + "</element></settings>"));
    SettingsStore store(settingsPath);
    QVERIFY2(store.read(SettingsStore::BadFile::Leave), qPrintable(store.problem()));
    QCOMPARE(store.root().children.value(0).name, name);

    SettingsTreeReader reader(store.root(), 0);
    char buffer[TVRE::SettingsReader::NameBufferSize];
    qint32 size = sizeof buffer;
    QVERIFY(reader.elementName(buffer, &size));
    QCOMPARE(QByteArray(buffer), name);

    const SettingsNode before = store.root();
    const ToolPointer tool = newTool();
    QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));
    SettingsStore reread(settingsPath);
    QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
    QCOMPARE(reread.root().children.value(0), before.children.value(0));
    QCOMPARE(reread.root().children.value(1).name, QByteArray("Mouse Actions"));
}

void tst_HostSettings::nestingLimit_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("good");
    QTest::newRow("64 levels") << nestedFile(64) << true;
    QTest::newRow("65 levels") << nestedFile(65) << false;
    QTest::newRow("65 levels of a skipped tag") << nestedFile(65, "note") << false;
    QTest::newRow("60,000 levels") << nestedFile(60000) << false;
    QTest::newRow("60,000 levels, cut off") << nestedFile(60000).left(60000 * 19) << false;
}

// Depth can neither crash the reader nor load: a file too deep is set aside like any malformed
// one, and the next start finds no file.
void tst_HostSettings::nestingLimit()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, good);
    QVERIFY(HostTest::writeFile(settingsPath, content));
    SettingsStore store(settingsPath);
    QCOMPARE(store.read(SettingsStore::BadFile::SetAside), good);
    if (good) {
        QCOMPARE(SettingsXml::depthOf(store.root()), 64);
        const ToolPointer tool = newTool();
        QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));
        SettingsStore reread(settingsPath);
        QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
        QCOMPARE(SettingsXml::depthOf(reread.root()), 64);
        return;
    }
    const QString problem = store.problem();
    QVERIFY2(problem.contains(QStringLiteral("deeper than 64 levels"))
                 || problem.contains(QStringLiteral("not well-formed")),
             qPrintable(problem));
    QVERIFY2(!problem.contains(QLatin1Char('\n')), qPrintable(problem));
    QCOMPARE(HostTest::readFile(settingsPath + QStringLiteral(".bad")), content);
    QVERIFY(!QFile::exists(settingsPath));
    QVERIFY(store.root().children.isEmpty());
}

namespace {

QByteArray crowdedFile(int attributes, const QByteArray &tag = "element",
                       const QByteArray &value = "1", const QByteArray &before = QByteArray())
{
    QByteArray text = before + "<settings version=\"2\"><" + tag + " name=\"N\"";
    // name is the first.
    for (int i = 1; i < attributes; ++i)
        text += " a" + QByteArray::number(i) + "=\"" + value + "\"";
    return text + "/></settings>";
}

} // namespace

void tst_HostSettings::attributeLimit_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("good");
    QTest::newRow("64 attributes") << crowdedFile(64) << true;
    QTest::newRow("65 attributes") << crowdedFile(65) << false;
    // 2.3 MB, well under the size limit: the reader alone took half a minute over it.
    QTest::newRow("200,000 attributes") << crowdedFile(200000) << false;
    QTest::newRow("200,000 attributes of a skipped tag") << crowdedFile(200000, "note") << false;
    QTest::newRow("200,000 attributes whose values hold '>'")
        << crowdedFile(200000, "element", "&gt;>") << false;
    QTest::newRow("200,000 attributes after a literal that looks like a comment")
        << crowdedFile(200000, "element", "1", "<!DOCTYPE settings SYSTEM \"<!--\">") << false;
    QTest::newRow("values holding '=' are one attribute each")
        << crowdedFile(60, "element", "a=b=c=d") << true;
    QTest::newRow("'=' in a comment, a processing instruction and CDATA")
        << "<settings><!--" + QByteArray(500, '=') + "--><?pi " + QByteArray(500, '=')
               + "?><note><![CDATA[" + QByteArray(500, '=') + "]]></note></settings>"
        << true;
}

// Like depth, the attributes of a tag are bounded before the XML reader, which checks them in
// time that grows with their square, ever sees them: a file with too many is set aside.
void tst_HostSettings::attributeLimit()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, good);
    QVERIFY(HostTest::writeFile(settingsPath, content));
    SettingsStore store(settingsPath);
    QCOMPARE(store.read(SettingsStore::BadFile::SetAside), good);
    if (good) {
        QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));
        return;
    }
    const QString problem = store.problem();
    QVERIFY2(problem.contains(QStringLiteral("a tag has more than 64 attributes (line 1, column "))
                 && !problem.contains(QLatin1Char('\n')),
             qPrintable(problem));
    QCOMPARE(HostTest::readFile(settingsPath + QStringLiteral(".bad")), content);
    QVERIFY(!QFile::exists(settingsPath));
    QVERIFY(store.root().children.isEmpty());
}

namespace {

// A tool whose save nests deeper than the file can hold.
class DeepTool
{
public:
    static void save(TVRE::SettingsWriter *writer, int levels)
    {
        for (int i = 0; i < levels; ++i)
            writer->beginElement("deeper");
        writer->writeInteger("bottom", 1);
        for (int i = 0; i < levels; ++i)
            writer->endElement();
    }
};

} // namespace

void tst_HostSettings::deepToolSettingsAreNotSaved()
{
    SettingsNode written;
    SettingsTreeWriter writer(&written);
    DeepTool::save(&writer, 100000);
    QVERIFY(writer.tooDeep());
    QCOMPARE(SettingsXml::depthOf(written), SettingsXml::MaximumDepth);
    // Ends past the dropped levels close the kept ones again.
    writer.beginElement("after");
    QCOMPARE(written.children.size(), 2);

    SettingsNode fits;
    SettingsTreeWriter fitting(&fits);
    DeepTool::save(&fitting, SettingsXml::MaximumDepth - 1);
    QVERIFY(!fitting.tooDeep());
    QCOMPARE(SettingsXml::depthOf(fits), SettingsXml::MaximumDepth);
}

// Saving grows with the number of elements, not with their depth, and is the same every time.
void tst_HostSettings::savedSizeIsLinearInDepth()
{
    const QByteArray flat = saved(chain(1));
    const QByteArray deep = saved(chain(SettingsXml::MaximumDepth));
    const qsizetype perLevel = (deep.size() - flat.size()) / (SettingsXml::MaximumDepth - 1);
    QVERIFY2(perLevel < 80, qPrintable(QStringLiteral("%1 bytes a level").arg(perLevel)));
    QCOMPARE(saved(chain(SettingsXml::MaximumDepth)), deep);

    QBuffer file;
    file.setData(deep);
    QVERIFY(file.open(QIODevice::ReadOnly));
    SettingsNode read;
    QString error;
    QVERIFY2(SettingsXml::read(&file, &read, &error), qPrintable(error));
    QVERIFY(read == chain(SettingsXml::MaximumDepth));
}

void tst_HostSettings::specialFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << QStringLiteral("FIFO");
    QTest::newRow("socket") << QStringLiteral("socket");
    QTest::newRow("symbolic link to a character device") << QStringLiteral("character device");
    QTest::newRow("folder, as a configuration folder given for the file")
        << QStringLiteral("folder");
    QTest::newRow("symbolic link to a folder") << QStringLiteral("linked folder");
}

// A FIFO would block a plain open for ever, a device would never end, a folder may be the user's
// whole configuration: none is read, renamed or replaced by a saved file.
void tst_HostSettings::specialFileIsLeftAlone()
{
    QFETCH(QString, kind);
    const QByteArray path = QFile::encodeName(settingsPath);
    int socketFd = -1;
    if (kind == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    } else if (kind == QLatin1String("socket")) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketFd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path)
            QSKIP("the scratch folder's path is too long for a socket address");
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(settingsPath));
        QVERIFY(HostTest::writeFile(settingsPath + QStringLiteral("/kept"), "kept"));
    } else if (kind == QLatin1String("linked folder")) {
        QVERIFY(QDir().mkpath(scratch->filePath(QStringLiteral("config"))));
        QVERIFY(HostTest::writeFile(scratch->filePath(QStringLiteral("config/kept")), "kept"));
        QVERIFY(QFile::link(scratch->filePath(QStringLiteral("config")), settingsPath));
        kind = QStringLiteral("folder");
    } else {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), settingsPath));
    }
    const auto closeSocket = qScopeGuard([socketFd] {
        if (socketFd >= 0)
            ::close(socketFd);
    });

    struct stat before;
    QCOMPARE(::lstat(path.constData(), &before), 0);
    SettingsStore store(settingsPath);
    QVERIFY(!store.read(SettingsStore::BadFile::SetAside));
    const QString problem = store.problem();
    QVERIFY2(problem.contains(settingsPath) && problem.contains(kind)
                 && problem.contains(QStringLiteral("not a regular file")),
             qPrintable(problem));
    QVERIFY(!QFileInfo::exists(settingsPath + QStringLiteral(".bad")));

    const ToolPointer tool = newTool();
    QVERIFY2(!store.saveTool(tool.get()), "saved over a special file");
    struct stat after;
    QCOMPARE(::lstat(path.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QVERIFY2(!QFileInfo::exists(settingsPath + QStringLiteral(".lock")), "a lock was put beside it");
    if (QFileInfo(settingsPath).isDir()) {
        const QDir::Filters all = QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden;
        QCOMPARE(QDir(settingsPath).entryList(all), QStringList{QStringLiteral("kept")});
    }
}

void tst_HostSettings::oversizedFileIsRefused()
{
    const QByteArray start = "<settings version=\"2\"><element name=\"Mouse Actions\"/><!--";
    QFile file(settingsPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(start);
    // Sparse: a file one byte over the limit costs no disk space.
    QVERIFY(file.resize(SettingsStore::MaximumFileSize + 1));
    file.close();

    SettingsStore store(settingsPath);
    QVERIFY(!store.read(SettingsStore::BadFile::SetAside));
    QVERIFY2(store.problem().contains(QStringLiteral("over 16 MB")), qPrintable(store.problem()));
    QCOMPARE(QFileInfo(settingsPath + QStringLiteral(".bad")).size(),
             SettingsStore::MaximumFileSize + 1);

    // Exactly at the limit the file is read (and found cut off).
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(start);
    QVERIFY(file.resize(SettingsStore::MaximumFileSize));
    file.close();
    QVERIFY(!store.read(SettingsStore::BadFile::Leave));
    QVERIFY2(store.problem().contains(QStringLiteral("not well-formed")), qPrintable(store.problem()));
}

QTEST_GUILESS_MAIN(tst_HostSettings)
#include "tst_hostsettings.moc"
