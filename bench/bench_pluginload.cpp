// From nothing loaded to the first answer, as a host starts: QPluginLoader load, instance, the
// interface casts, createTool, attach and one lookup; against the same steps for the smallest
// plugin Qt can load, alone and with the tool plugin's library dependencies. Every iteration really loads and unloads (the hints are cleared before
// the load, or Qt would open the library with RTLD_NODELETE).

#include "benchmodule.h"
#include "fakehost.h"
#include "toolinterface.h"
#include "toolplugininterface.h"
#include "trivialplugin/trivialinterface.h"
#include "vendorplugininterface.h"

#include <QPluginLoader>

#include <benchmark/benchmark.h>

namespace {

void checkUnloaded(benchmark::State &state, QPluginLoader &loader, const QString &path)
{
    if (!loader.unload() || !libraryUnmapped(path))
        state.SkipWithError("the library stayed loaded");
}

void toolPluginToFirstAnswer(benchmark::State &state)
{
    const QString path = QStringLiteral(MOUSEACTIONS_PLUGIN_PATH);
    FakeToolHost host;
    for (auto _ : state) {
        QPluginLoader loader(path);
        loader.setLoadHints({});
        QObject *instance = loader.instance();
        auto *factory = qobject_cast<ToolPluginInterface *>(instance);
        auto *vendor = qobject_cast<VendorPluginInterface *>(instance);
        benchmark::DoNotOptimize(vendor);
        TVRE::ToolInterface *tool = factory->createTool(QStringLiteral("Mouse actions"), nullptr, nullptr, nullptr);
        tool->attach(&host);
        int action = tool->actionForEvent(1, 0, 1);
        benchmark::DoNotOptimize(action);

        state.PauseTiming();
        factory->releaseTool(tool);
        checkUnloaded(state, loader, path);
        state.ResumeTiming();
    }
}

void trivialPluginToFirstAnswer(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        QPluginLoader loader(path);
        loader.setLoadHints({});
        auto *trivial = qobject_cast<TrivialInterface *>(loader.instance());
        int answer = trivial->answer(1);
        benchmark::DoNotOptimize(answer);

        state.PauseTiming();
        checkUnloaded(state, loader, path);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(toolPluginToFirstAnswer)->Name("plugin/load-to-answer/tool")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(trivialPluginToFirstAnswer, trivial, QStringLiteral(MOUSEACTIONS_TRIVIAL_PLUGIN_PATH))
    ->Name("plugin/load-to-answer/trivial")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(trivialPluginToFirstAnswer, trivialDeps, QStringLiteral(MOUSEACTIONS_TRIVIAL_DEPS_PLUGIN_PATH))
    ->Name("plugin/load-to-answer/trivial-same-deps")
    ->Unit(benchmark::kMicrosecond);
