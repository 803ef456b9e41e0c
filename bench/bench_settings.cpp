// save and load of a full table (49 slots, 48 bindings) through the reference host's settings
// file, per operation, against writing and reading the same bytes with QSaveFile and QFile: the
// file work any file-backed stream must do. The in-memory variants show the tool's own share.
// Uses of the host's settings API: SettingsStore(path), read(BadFile::Leave), saveTool,
// loadTool; SettingsNode, SettingsTreeWriter(SettingsNode *), SettingsTreeReader(node, 0).

#include "benchmodule.h"
#include "fakehost.h"
#include "harness.h"
#include "mouseaction.h"
#include "settings/settingsnode.h"
#include "settings/settingsstore.h"
#include "settingstree.h"
#include "settings/settingstreereader.h"
#include "settings/settingstreewriter.h"
#include "toolinterface.h"
#include "toolplugininterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <string>

namespace {

// In memory where the system offers a file system there: the figures are about the work of
// saving and loading, not about the disk, which other processes share and which makes a save's
// flush to it vary by a factor of two from run to run.
QString folderTemplate()
{
    const QString memory = QStringLiteral("/dev/shm");
    if (QFileInfo(memory).isDir() && QFileInfo(memory).isWritable())
        return memory + QStringLiteral("/mouseactions-bench-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/mouseactions-bench-XXXXXX");
}

struct SettingsFixture
{
    QTemporaryDir folder{folderTemplate()};
    QString path;
    FakeToolHost host;
    TVRE::ToolInterface *tool = nullptr;
    QByteArray fileContent;
};

SettingsFixture &fixture()
{
    static SettingsFixture made;
    if (made.tool)
        return made;
    made.path = made.folder.filePath(QStringLiteral("settings.xml"));
    made.tool = loadedToolFactory()->createTool(QStringLiteral("Mouse actions"), nullptr, nullptr, nullptr);
    made.tool->attach(&made.host);
    QList<SettingsElement> elements{SettingsElement::integer("Max", 49)};
    int action = TVRE::ActionCode::Select;
    for (const TVRE::MouseButtonCode button : TVRE::MouseButtonCodes) {
        for (int modifiers = 0; modifiers < TVRE::ModifierCombinations; ++modifiers) {
            for (const TVRE::ClickKind click : {TVRE::SingleClick, TVRE::DoubleClick}) {
                elements << SettingsElement::integer("ID", TVRE::packMouseEventKey(click, quint8(modifiers), button))
                         << SettingsElement::integer("Act", action);
                action = action % (TVRE::MouseActionCount - 1) + 1;
            }
        }
    }
    RecordingReader reader(SettingsElement::group(
        "root", {SettingsElement::group("Mouse Actions", {SettingsElement::group("MouseSettings", elements)})}));
    made.tool->load(&reader);

    SettingsStore store(made.path);
    store.saveTool(made.tool);
    QFile file(made.path);
    if (file.open(QIODevice::ReadOnly))
        made.fileContent = file.readAll();
    return made;
}

// Each variant's n operations in one sample; a failure ends the sample's loop.
void saveThroughHost(long n)
{
    SettingsFixture &f = fixture();
    SettingsStore store(f.path);
    store.read(SettingsStore::BadFile::Leave);
    for (long i = 0; i < n; ++i) {
        if (!store.saveTool(f.tool))
            return Bench::fail("the host could not save");
    }
}

void saveBytes(long n)
{
    SettingsFixture &f = fixture();
    const QString path = f.folder.filePath(QStringLiteral("bytes.xml"));
    for (long i = 0; i < n; ++i) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(f.fileContent) != f.fileContent.size()
            || !file.commit())
            return Bench::fail("cannot write the file");
    }
}

void loadThroughHost(long n)
{
    SettingsFixture &f = fixture();
    for (long i = 0; i < n; ++i) {
        SettingsStore store(f.path);
        if (!store.read(SettingsStore::BadFile::Leave))
            return Bench::fail("the host could not read its file");
        store.loadTool(f.tool);
    }
}

void loadBytes(long n)
{
    SettingsFixture &f = fixture();
    for (long i = 0; i < n; ++i) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly))
            return Bench::fail("cannot read the file");
        QByteArray content = file.readAll();
        Bench::keep(content);
    }
}

// The tool's part alone: its save and load against the host's in-memory tree.
void saveInMemory(long n)
{
    SettingsFixture &f = fixture();
    for (long i = 0; i < n; ++i) {
        SettingsNode root;
        SettingsTreeWriter writer(&root);
        f.tool->save(&writer);
        Bench::keep(root);
    }
}

void loadInMemory(long n)
{
    SettingsFixture &f = fixture();
    SettingsNode root;
    SettingsTreeWriter writer(&root);
    f.tool->save(&writer);
    for (long i = 0; i < n; ++i) {
        SettingsTreeReader reader(root, 0);
        f.tool->load(&reader);
    }
}

const bool registered = [] {
    Bench::registerCase("settings/save", [] {
        Bench::Case c;
        c.sampleMilliseconds = 20;
        c.variants = {{"host-file", Bench::timedLoop(saveThroughHost)},
                      {"bytes", Bench::timedLoop(saveBytes)},
                      {"tool-in-memory", Bench::timedLoop(saveInMemory)}};
        c.ratios = {{"host-file", "bytes", "host file save / the same bytes written", 0},
                    {"tool-in-memory", "host-file", "tool's save / host file save", 0}};
        return c;
    });
    Bench::registerCase("settings/load", [] {
        Bench::Case c;
        c.sampleMilliseconds = 20;
        c.variants = {{"host-file", Bench::timedLoop(loadThroughHost)},
                      {"bytes", Bench::timedLoop(loadBytes)},
                      {"tool-in-memory", Bench::timedLoop(loadInMemory)}};
        c.ratios = {{"host-file", "bytes", "host file load / the same bytes read", 0},
                    {"tool-in-memory", "host-file", "tool's load / host file load", 0}};
        return c;
    });
    return true;
}();

} // namespace
