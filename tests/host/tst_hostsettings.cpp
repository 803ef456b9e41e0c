/*
 * Runs Qt Test cases on how the host stores settings: the tree written and read through the
 * settings streams, its XML form, and the store that moves a tool's mouse bindings between the
 * tool and a file. The early tests work in memory, passing nodes through writer, XML and reader.
 * The later ones put chosen bytes at a path in a fresh temporary folder, let a store read them,
 * and check the tool's bindings and what is left on disk. Tools come from one plugin that is
 * loaded before the first test and shared by them.
 */
#include "hosttestsupport.h"

#include "hostcodes.h"
#include "pluginconnection.h"
#include "settingsnode.h"
#include "settingsstore.h"
#include "settingstreereader.h"
#include "settingstreewriter.h"
#include "settingsxml.h"
#include "toolinterface.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps the given elements in the two levels that the tool's table sits in. The text is pasted in
// as it stands, without escaping, so callers must pass well-formed XML.
QByteArray mouseActionsFile(const QByteArray &tableElements)
{
    return "<?xml version=\"1.0\"?>\n<settings version=\"1\">\n"
           "<element name=\"Mouse Actions\"><element name=\"MouseSettings\">"
           + tableElements + "</element></element>\n</settings>\n";
}

// The value is text, not a number, so that a test can also write something that is no integer,
// such as "twelve".
QByteArray integer(const char *name, const char *value)
{
    return QByteArray("<element name=\"") + name + "\" value=\"" + value + "\"/>";
}

} // namespace

// Qt Test calls initTestCase() once and init() before each test function, and again before each
// row of a test that has data. The tests can therefore run in any order, as none of them sees
// files left by another.
class TestHostSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // Qt Test pairs a function with its rows by name: the one ending in _data fills the table, and
    // the other runs once for each row.
    void namesSurviveTheFile_data();
    void namesSurviveTheFile();
    void elementNameBuffer_data();
    void elementNameBuffer();
    void readerCursor();

    void badFileIsSetAside_data();
    void badFileIsSetAside();
    void olderBadFileIsKept();
    void badFileLeftInPlaceIsNotOverwritten();
    void wellFormedOddContent_data();
    void wellFormedOddContent();
    void saveKeepsOtherElements();

private:
    // Needs the plugin to be loaded. The tests hold the result in a local variable, so it is gone
    // before the plugin member is destroyed.
    ToolPointer newTool() const { return plugin.createTool(); }

    PluginConnection plugin;
    // Replacing the pointer in init() destroys the previous QTemporaryDir, which removes its
    // folder with the files in it.
    std::unique_ptr<QTemporaryDir> scratch;
    QString settingsPath;
};

void TestHostSettings::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so they need not check that the plugin
    // is there.
    QVERIFY2(plugin.load(HostTest::pluginPath()), qPrintable(plugin.errorString()));
}

void TestHostSettings::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    QVERIFY2(scratch->isValid(), "no temporary folder");
    // Only the path is set. No file exists yet, and each test writes the content it needs.
    settingsPath = scratch->filePath(QStringLiteral("settings.xml"));
}

void TestHostSettings::namesSurviveTheFile_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("the tool's element, with a space") << QByteArray("Mouse Actions");
    QTest::newRow("leading and trailing blanks") << QByteArray("  padded  ");
    QTest::newRow("XML's special characters") << QByteArray("<a & \"b\" 'c'>");
    // The byte 0xE9 on its own is not valid UTF-8, so it must be carried through the XML as a
    // character and come back as the same single byte.
    QTest::newRow("an 8-bit byte") << QByteArray("caf\xe9");
    QTest::newRow("empty") << QByteArray();
    // 801 characters and the closing 0 fill 802 bytes. One character more would come back cut off
    // and fail the comparison.
    QTest::newRow("as long as the buffer allows") << QByteArray(801, 'n');
}

// Writes a group and an integer under the name through the stream, the file and back.
void TestHostSettings::namesSurviveTheFile()
{
    QFETCH(QByteArray, name);
    SettingsNode written;
    SettingsTreeWriter writer(&written);
    // Each beginElement() needs its endElement(). The result is one top element holding the
    // integer -7 under the same name, followed by MouseSettings with Max inside it.
    writer.beginElement(name.constData());
    writer.writeInteger(name.constData(), -7);
    writer.beginElement("MouseSettings");
    writer.writeInteger("Max", 12);
    writer.endElement();
    writer.endElement();

    QBuffer file;
    QVERIFY(file.open(QIODevice::WriteOnly));
    SettingsXml::write(&file, written);
    // Closing and reopening puts the position back at the start; the bytes stay in the buffer.
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    SettingsNode read;
    QString error;
    QVERIFY2(SettingsXml::read(&file, &read, &error), qPrintable(error));
    // The whole tree is compared first, so a failure here lies in the XML step and a later one in
    // the reader. The message shows the XML that was written.
    QVERIFY2(read == written, file.data().constData());

    SettingsTreeReader reader(read, 0);
    char buffer[TVRE::SettingsReader::NameBufferSize];
    qint32 size = sizeof buffer;
    QVERIFY(reader.elementName(buffer, &size));
    QCOMPARE(QByteArray(buffer), name);
    QVERIFY(reader.enter());
    // The size is passed by pointer, so it is set again before each call.
    size = sizeof buffer;
    QVERIFY(reader.elementName(buffer, &size));
    QCOMPARE(QByteArray(buffer), name);
    QCOMPARE(reader.readInteger(), -7);
}

void TestHostSettings::elementNameBuffer_data()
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
    // With a size of 6, five characters and the closing 0 fit, which leaves "Mouse" of
    // "MouseSettings".
    QTest::newRow("a size the reader was given smaller")
        << QByteArray("MouseSettings") << 6 << true << QByteArray("Mouse");
    QTest::newRow("room for the 0 only") << QByteArray("Max") << 1 << true << QByteArray();
    QTest::newRow("no room at all: no name, nothing written")
        << QByteArray("Max") << 0 << false << QByteArray();
}

void TestHostSettings::elementNameBuffer()
{
    QFETCH(QByteArray, name);
    QFETCH(int, size);
    QFETCH(bool, answered);
    QFETCH(QByteArray, copied);

    SettingsNode root;
    root.children.append(SettingsNode{name, false, 0, {}});
    SettingsTreeReader reader(root, 0);
    // The array is larger than the biggest size in the rows, 802, so a write past the given size
    // lands in filler bytes, where it can be seen, and not outside the array.
    QByteArray buffer(1000, '\x7f');
    qint32 given = size;
    QCOMPARE(reader.elementName(buffer.data(), &given), answered);
    if (answered) {
        QCOMPARE(QByteArray(buffer.constData(), int(copied.size())), copied);
        QCOMPARE(buffer.at(copied.size()), '\0');
    }
    // For "Mouse" the name takes bytes 0 to 4 and the 0 takes byte 5, so bytes 6 to 999 must still
    // be filler. This also forbids padding the rest of the given size with zeros. Without an
    // answer the whole array must be unchanged.
    const int untouchedFrom = answered ? int(copied.size()) + 1 : 0;
    QVERIFY2(buffer.mid(untouchedFrom) == QByteArray(1000 - untouchedFrom, '\x7f'),
             "the reader wrote past the size it was given");
}

// Walks a small tree to fix the cursor's rules: enter() goes to the first child, nextElement() to
// the next sibling or past the last one, and leave() back to the parent without moving on from it.
void TestHostSettings::readerCursor()
{
    // A{ B=1 C{ D=2 } E=3 } F
    SettingsNode root;
    SettingsNode a{"A", false, 0, {}};
    a.children << SettingsNode{"B", true, 1, {}};
    SettingsNode c{"C", false, 0, {}};
    c.children << SettingsNode{"D", true, 2, {}};
    // Appending copies the node, so D had to be in c before this line, just as a must be complete
    // before it goes into root.
    a.children << c << SettingsNode{"E", true, 3, {}};
    root.children << a << SettingsNode{"F", false, 0, {}};

    char name[TVRE::SettingsReader::NameBufferSize];
    const auto current = [&name](SettingsTreeReader &reader) {
        qint32 size = sizeof name;
        // "(none)" keeps a refused call apart from an element whose name is empty.
        return reader.elementName(name, &size) ? QByteArray(name) : QByteArray("(none)");
    };

    // The index equals the number of top elements, 2, so the cursor starts one past the last.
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
    // D is the only child of C, so the cursor now stands on no element. It still knows its parent,
    // which is why leave() gets back to C.
    reader.nextElement();
    QCOMPARE(current(reader), QByteArray("(none)"));
    QVERIFY2(!reader.enter(), "entered past the last child");
    reader.leave();
    QCOMPARE(current(reader), QByteArray("C"));
    // C carries no integer, and reading one from it gives 0.
    QCOMPARE(reader.readInteger(), 0);
    reader.leave(); // E not visited
    QCOMPARE(current(reader), QByteArray("A"));
    // leave() stopped on A itself, so this step is needed to reach F.
    reader.nextElement();
    QCOMPARE(current(reader), QByteArray("F"));
    reader.leave(); // at the host's level: stays
    QCOMPARE(current(reader), QByteArray("F"));
}

void TestHostSettings::badFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut off") << QByteArray("<settings><element name=\"Mouse Actions\">")
                             << QStringLiteral("not well-formed");
    // The space after \x02 matters: b is a hex digit and would otherwise become part of the
    // escape.
    QTest::newRow("not XML") << QByteArray("\x01\x02 binary garbage", 17)
                             << QStringLiteral("not well-formed");
    QTest::newRow("text after the document")
        << QByteArray("<settings/>trailing") << QStringLiteral("not well-formed");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("not well-formed");
    // This one is well-formed XML, but its root is not "settings", so it is turned down for a
    // different reason.
    QTest::newRow("another program's XML")
        << QByteArray("<config><element name=\"Mouse Actions\"/></config>")
        << QStringLiteral("not a settings file");
}

void TestHostSettings::badFileIsSetAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QVERIFY(HostTest::writeFile(settingsPath, content));

    SettingsStore store(settingsPath);
    QVERIFY2(!store.read(SettingsStore::BadFile::SetAside), "a bad file read as good");
    const QString badPath = settingsPath + QStringLiteral(".bad");
    const QString problem = store.problem();
    // The message must name the file, the cause and the new place, all on one line.
    QVERIFY2(problem.contains(settingsPath) && problem.contains(reason)
                 && problem.contains(badPath) && !problem.contains(QLatin1Char('\n')),
             qPrintable(problem));
    QCOMPARE(HostTest::readFile(badPath), content);

    const ToolPointer tool = newTool();
    // The tool is changed and reset before loading, so the defaults are checked on a used tool and
    // not just on a fresh one.
    tool->storeAction(1, 0, 1, TVRE::ActionCode::Copy);
    tool->reset();
    store.loadTool(tool.get());
    QCOMPARE(HostTest::bindingsOf(tool.get()), HostTest::defaultBindings());

    // Saving works because the bad file was moved away and the path is free. A second store then
    // reads the result from disk, and the moved file must be unchanged.
    QVERIFY2(store.saveTool(tool.get()), qPrintable(store.problem()));
    SettingsStore reread(settingsPath);
    QVERIFY2(reread.read(SettingsStore::BadFile::Leave), qPrintable(reread.problem()));
    QCOMPARE(HostTest::readFile(badPath), content);
}

void TestHostSettings::olderBadFileIsKept()
{
    const QString badPath = settingsPath + QStringLiteral(".bad");
    QVERIFY(HostTest::writeFile(badPath, "first bad file"));
    QVERIFY(HostTest::writeFile(settingsPath, "second bad file"));
    SettingsStore store(settingsPath);
    QVERIFY(!store.read(SettingsStore::BadFile::SetAside));
    QCOMPARE(HostTest::readFile(badPath), QByteArray("first bad file"));
    // The name .bad was taken, so a number is added instead of replacing the earlier file.
    QCOMPARE(HostTest::readFile(badPath + QStringLiteral(".1")), QByteArray("second bad file"));

    // A folder where the file should be is set aside as well.
    QVERIFY(QDir().mkpath(settingsPath));
    // The folder could be made only because the read before had moved the file away. With .bad and
    // .bad.1 both taken, it ends up as .bad.2.
    QVERIFY(!store.read(SettingsStore::BadFile::SetAside));
    QVERIFY2(store.problem().contains(QStringLiteral("folder")), qPrintable(store.problem()));
    QVERIFY2(QFileInfo(badPath + QStringLiteral(".2")).isDir(), qPrintable(store.problem()));
}

// What --list does: it only reads, so a bad file must survive a later save attempt.
void TestHostSettings::badFileLeftInPlaceIsNotOverwritten()
{
    QVERIFY(HostTest::writeFile(settingsPath, "<settings>"));
    SettingsStore store(settingsPath);
    QVERIFY(!store.read(SettingsStore::BadFile::Leave));
    const ToolPointer tool = newTool();
    // The store remembers that its read failed and left the file there, so it refuses to save. The
    // file keeps its bytes and no .bad copy appears.
    QVERIFY2(!store.saveTool(tool.get()), "saved over a file it could not read");
    QCOMPARE(HostTest::readFile(settingsPath), QByteArray("<settings>"));
    QVERIFY(!QFile::exists(settingsPath + QStringLiteral(".bad")));
}

void TestHostSettings::wellFormedOddContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("bindings");

    QTest::newRow("no element of the tool: the defaults")
        << QByteArray("<settings><element name=\"Other Tool\"/></settings>")
        << HostTest::defaultBindings();
    QTest::newRow("no settings at all: the defaults")
        << QByteArray("<settings/>") << HostTest::defaultBindings();
    // Max limits the pairs that are read: 1088 with 3, 2113 with 7 and 1920 with 4 give the three
    // bindings in that order, and the pair 1056 with 1 is ignored.
    QTest::newRow("Max 3 before four pairs: three are read")
        << mouseActionsFile(integer("Max", "3") + integer("ID", "1088") + integer("Act", "3")
                            + integer("ID", "2113") + integer("Act", "7")
                            + integer("ID", "1920") + integer("Act", "4")
                            + integer("ID", "1056") + integer("Act", "1"))
        << QStringList{QStringLiteral("Right single -: Copy"),
                       QStringLiteral("Right double Shift: Select Word"),
                       QStringLiteral("Middle single -: Paste")};
    // The first ID reads as 0, so the valid pair after it is not reached. The result is an empty
    // table and not the defaults, because the tool's element is present.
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
    // The unknown action is kept and shown by its number rather than dropped.
    QTest::newRow("an action without a name in the table")
        << mouseActionsFile(integer("Max", "1") + integer("ID", "1088") + integer("Act", "99"))
        << QStringList{QStringLiteral("Right single -: #99")};
}

void TestHostSettings::wellFormedOddContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, bindings);
    QVERIFY(HostTest::writeFile(settingsPath, content));

    SettingsStore store(settingsPath);
    QVERIFY2(store.read(SettingsStore::BadFile::SetAside), qPrintable(store.problem()));
    const ToolPointer tool = newTool();
    store.loadTool(tool.get());
    QCOMPARE(HostTest::bindingsOf(tool.get()), bindings);
    // The read was allowed to set a bad file aside, so finding the same bytes here shows that odd
    // content does not count as bad and that loading writes nothing.
    QCOMPARE(HostTest::readFile(settingsPath), content);
}

void TestHostSettings::saveKeepsOtherElements()
{
    // The tool's element appears twice among four. Saving must fill the first in its place and
    // drop the second, which leaves three, with Before and After still around it.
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
    // A failed comparison ends the test function, so the at() calls below stay within the list.
    QCOMPARE(top.size(), 3);
    QCOMPARE(top.at(0).name, QByteArray("Before"));
    // value(0) gives a default node when the list is empty, so a lost child shows up as a failed
    // comparison and not as an access out of range.
    QCOMPARE(top.at(0).children.value(0).value, 3);
    QCOMPARE(top.at(1).name, QByteArray("Mouse Actions"));
    QCOMPARE(top.at(1).children.value(0).name, QByteArray("MouseSettings"));
    // "Max" and the twelve pairs of the defaults.
    QCOMPARE(top.at(1).children.value(0).children.size(), 25);
    QCOMPARE(top.at(2).name, QByteArray("After"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHostSettings)
#include "tst_hostsettings.moc"
