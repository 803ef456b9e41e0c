// save and load of a full table (49 slots, 48 bindings) through the reference host's settings
// file, per operation, against writing and reading the same bytes with QSaveFile and QFile: the
// file work any file-backed stream must do. The in-memory variants show the tool's own share.

#include "benchmodule.h"
#include "fakehost.h"
#include "settingsnode.h"
#include "settingsstore.h"
#include "settingstree.h"
#include "settingstreereader.h"
#include "settingstreewriter.h"
#include "toolinterface.h"
#include "toolplugininterface.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct SettingsFixture
{
    QTemporaryDir folder;
    QString path;
    FakeToolHost host;
    TVRE::ToolInterface *tool = nullptr;
    QByteArray fileContent;
};

SettingsFixture &fixture()
{
    static SettingsFixture made = [] {
        SettingsFixture f;
        f.path = f.folder.filePath(QStringLiteral("settings.xml"));
        f.tool = loadedToolFactory()->createTool(QStringLiteral("Mouse actions"), nullptr, nullptr, nullptr);
        f.tool->attach(&f.host);
        QList<SettingsElement> elements{SettingsElement::integer("Max", 49)};
        int action = 1;
        for (const quint8 button : {1, 2, 4}) {
            for (int modifiers = 0; modifiers < 8; ++modifiers) {
                for (const int click : {1, 2}) {
                    elements << SettingsElement::integer("ID", modifiers | (click << 10)
                                                                   | (button == 4 ? 0x380 : button << 5))
                             << SettingsElement::integer("Act", action);
                    action = action % 18 + 1;
                }
            }
        }
        RecordingReader reader(SettingsElement::group(
            "root", {SettingsElement::group("Mouse Actions", {SettingsElement::group("MouseSettings", elements)})}));
        f.tool->load(&reader);
        return f;
    }();
    if (made.fileContent.isEmpty()) {
        SettingsStore store(made.path);
        store.saveTool(made.tool);
        QFile file(made.path);
        if (file.open(QIODevice::ReadOnly))
            made.fileContent = file.readAll();
    }
    return made;
}

void saveThroughHost(benchmark::State &state)
{
    SettingsFixture &f = fixture();
    SettingsStore store(f.path);
    store.read(SettingsStore::BadFile::Leave);
    for (auto _ : state) {
        if (!store.saveTool(f.tool))
            state.SkipWithError("the host could not save");
    }
    state.counters["bytes"] = double(f.fileContent.size());
}

void saveBytes(benchmark::State &state)
{
    SettingsFixture &f = fixture();
    const QString path = f.folder.filePath(QStringLiteral("bytes.xml"));
    for (auto _ : state) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(f.fileContent) != f.fileContent.size()
            || !file.commit())
            state.SkipWithError("cannot write the file");
    }
}

void loadThroughHost(benchmark::State &state)
{
    SettingsFixture &f = fixture();
    for (auto _ : state) {
        SettingsStore store(f.path);
        if (!store.read(SettingsStore::BadFile::Leave))
            state.SkipWithError("the host could not read its file");
        store.loadTool(f.tool);
    }
}

void loadBytes(benchmark::State &state)
{
    SettingsFixture &f = fixture();
    for (auto _ : state) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read the file");
        QByteArray content = file.readAll();
        benchmark::DoNotOptimize(content);
    }
}

// The tool's part alone: its save and load against the host's in-memory tree.
void saveInMemory(benchmark::State &state)
{
    SettingsFixture &f = fixture();
    for (auto _ : state) {
        SettingsNode root;
        SettingsTreeWriter writer(&root);
        f.tool->save(&writer);
        benchmark::DoNotOptimize(root);
    }
}

void loadInMemory(benchmark::State &state)
{
    SettingsFixture &f = fixture();
    SettingsNode root;
    SettingsTreeWriter writer(&root);
    f.tool->save(&writer);
    for (auto _ : state) {
        SettingsTreeReader reader(root, 0);
        f.tool->load(&reader);
    }
}

} // namespace

BENCHMARK(saveThroughHost)->Name("settings/save/host-file")->Unit(benchmark::kMicrosecond);
BENCHMARK(saveBytes)->Name("settings/save/bytes")->Unit(benchmark::kMicrosecond);
BENCHMARK(saveInMemory)->Name("settings/save/tool-in-memory")->Unit(benchmark::kMicrosecond);
BENCHMARK(loadThroughHost)->Name("settings/load/host-file")->Unit(benchmark::kMicrosecond);
BENCHMARK(loadBytes)->Name("settings/load/bytes")->Unit(benchmark::kMicrosecond);
BENCHMARK(loadInMemory)->Name("settings/load/tool-in-memory")->Unit(benchmark::kMicrosecond);
