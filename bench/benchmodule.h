#pragma once

#include <QString>

class ToolPluginInterface;

// The built plugin module, loaded once for the benchmarks that use the tool (as a host keeps it).
ToolPluginInterface *loadedToolFactory();
// Another build of the module, when scripts/bench made one and named its file in the environment
// variable (e.g. the build of an earlier revision); null otherwise.
ToolPluginInterface *loadedFactoryNamedBy(const char *variable);

// True when no file of that name is mapped into the process: an unload that really unloaded.
bool libraryUnmapped(const QString &fileName);
// True when a library whose file name starts with prefix (e.g. "libQt6Xml.so") is mapped.
bool libraryMapped(const QString &prefix);
