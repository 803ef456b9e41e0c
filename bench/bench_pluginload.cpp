// From nothing loaded to the first answer, as a host starts: QPluginLoader load, instance, the
// interface casts, createTool, attach and one lookup; against the same steps for a trivial plugin
// needing exactly the tool plugin's libraries, and for one needing QtCore only. The executable
// keeps QtWidgets, QtGui and QtXml loaded throughout, as the host does, so a load pays only for
// what a host would pay. Every load really loads and unloads (the hints are cleared before the
// load, or Qt would open the library with RTLD_NODELETE); the unload is left out of the clock.

#include "benchmodule.h"
#include "harness.h"
#include "hostvocabulary.h"
#include "toolhost.h"
#include "toolinterface.h"
#include "toolplugininterface.h"
#include "trivialplugin/trivialinterface.h"
#include "vendorplugininterface.h"

#include <QDomDocument>
#include <QIcon>
#include <QPluginLoader>
#include <QWidget>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// A terminal window that reports no features: all a load to the first answer asks of a host.
// The process links nothing of the tests, so that it holds exactly the host's libraries.
class LoadingHost : public TVRE::ToolHost
{
public:
    void settingsChanged() override {}
    TVRE::HostFeatures *featureSource(int) override { return nullptr; }
};

double nanosecondsSince(Clock::time_point start)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

void unload(QPluginLoader &loader)
{
    if (!loader.unload() || !libraryUnmapped(loader.fileName()))
        Bench::fail("the library stayed loaded: " + loader.fileName().toStdString());
}

double toolPluginToFirstAnswer(long n)
{
    static LoadingHost host;
    double total = 0;
    for (long i = 0; i < n; ++i) {
        QPluginLoader loader(QStringLiteral(MOUSEACTIONS_PLUGIN_PATH));
        loader.setLoadHints({});
        const auto start = Clock::now();
        QObject *instance = loader.instance();
        auto *factory = qobject_cast<ToolPluginInterface *>(instance);
        auto *vendor = qobject_cast<VendorPluginInterface *>(instance);
        Bench::keep(vendor);
        TVRE::ToolInterface *tool = factory->createTool(QStringLiteral("Mouse actions"), nullptr, nullptr, nullptr);
        tool->attach(&host);
        int action = tool->actionForEvent(TVRE::SingleClick, 0, TVRE::LeftButton);
        Bench::keep(action);
        total += nanosecondsSince(start);

        factory->releaseTool(tool);
        unload(loader);
    }
    return total;
}

double trivialPluginToFirstAnswer(const QString &path, long n)
{
    double total = 0;
    for (long i = 0; i < n; ++i) {
        QPluginLoader loader(path);
        loader.setLoadHints({});
        const auto start = Clock::now();
        auto *trivial = qobject_cast<TrivialInterface *>(loader.instance());
        int answer = trivial->answer(1);
        Bench::keep(answer);
        total += nanosecondsSince(start);
        unload(loader);
    }
    return total;
}

// The host links these and keeps them; a load must find them already there.
void checkHostLibraries()
{
    // A use of each, so that no linker drops them as unneeded.
    QDomDocument document;
    Bench::keep(document);
    QIcon icon;
    Bench::keep(icon);
    const QMetaObject *widget = &QWidget::staticMetaObject;
    Bench::keep(widget);
    const QString major = QString::number(QT_VERSION_MAJOR);
    for (const char *name : {"Core", "Gui", "Widgets", "Xml"}) {
        if (!libraryMapped(QLatin1String("libQt") + major + QLatin1String(name) + QLatin1String(".so")))
            Bench::fail(std::string("the benchmark does not keep Qt") + name + " loaded");
    }
}

const bool registered = [] {
    Bench::registerCase("plugin/load-to-answer", [] {
        checkHostLibraries();
        Bench::Case c;
        c.sampleMilliseconds = 20;
        c.variants = {{"tool", toolPluginToFirstAnswer},
                      {"trivial-same-libraries",
                       [](long n) {
                           return trivialPluginToFirstAnswer(
                               QStringLiteral(MOUSEACTIONS_TRIVIAL_DEPS_PLUGIN_PATH), n);
                       }},
                      {"trivial-qtcore",
                       [](long n) {
                           return trivialPluginToFirstAnswer(QStringLiteral(MOUSEACTIONS_TRIVIAL_PLUGIN_PATH), n);
                       }}};
        c.ratios = {{"tool", "trivial-same-libraries", "tool plugin / trivial plugin, same libraries", 1.15},
                    {"tool", "trivial-qtcore", "tool plugin / trivial plugin, QtCore only", 0}};
        return c;
    });
    return true;
}();

} // namespace
