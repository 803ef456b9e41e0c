#pragma once

#include <QString>

class QPluginLoader;
class ToolPluginInterface;

// The built plugin module, loaded once for the benchmarks that use the tool (as a host keeps it).
ToolPluginInterface *loadedToolFactory();

// True when no file of that name is mapped into the process: an unload that really unloaded.
bool libraryUnmapped(const QString &fileName);
