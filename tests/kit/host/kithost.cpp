/*
 * Tries a built plugin from outside, in a process without a GUI application: the metadata decides
 * whether the module is a tool plugin, its factory makes a tool, and the tool answers for one
 * click. Findings go to stdout and errors to stderr; wrong usage ends with 2.
 */
#include "hostapi/hostvocabulary.h"
#include "hostapi/toolinterface.h"
#include "hostapi/toolplugininterface.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPluginLoader>

#include <cstdio>

// kithost PLUGIN: reads the module's metadata, loads it, creates the tool "Mouse actions" and
// prints what a plain Left click does. Status 0 only when that is Select, the default binding.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kithost PLUGIN\n");
        return 2;
    }
    QPluginLoader loader(QString::fromLocal8Bit(argv[1]));
    // Metadata is read without running the module's code, so a wrong file is turned away before
    // instance() loads it.
    const QJsonObject metaData = loader.metaData();
    if (metaData.value(QLatin1String("IID")).toString()
        != QLatin1String(TOOL_PLUGIN_INTERFACE_IID)) {
        std::fprintf(stderr, "kithost: not a tool plugin: %s\n",
                     qPrintable(loader.errorString()));
        return 1;
    }
    const QJsonObject own = metaData.value(QLatin1String("MetaData")).toObject();
    std::printf("plugin: %s %s by %s\n",
                qPrintable(own.value(QLatin1String("name")).toString()),
                qPrintable(own.value(QLatin1String("version")).toString()),
                qPrintable(own.value(QLatin1String("vendor")).toString()));

    // instance() gives null when loading fails and qobject_cast passes null on, so one check
    // covers that and an object of another type.
    auto *factory = qobject_cast<ToolPluginInterface *>(loader.instance());
    if (!factory) {
        std::fprintf(stderr, "kithost: %s\n", qPrintable(loader.errorString()));
        return 1;
    }
    TVRE::ToolInterface *tool =
        factory->createTool(QStringLiteral("Mouse actions"), nullptr, nullptr, nullptr);
    if (!tool) {
        std::fprintf(stderr, "kithost: no tool \"Mouse actions\"\n");
        return 1;
    }
    const int action = tool->actionForEvent(TVRE::SingleClick, 0, TVRE::LeftButton);
    factory->releaseTool(tool);
    std::printf("action: %d\n", action);
    return action == TVRE::ActionCode::Select ? 0 : 1;
}
