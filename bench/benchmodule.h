#pragma once

#include <QString>

class ToolPluginInterface;

// The built plugin module, loaded once for the benchmarks that use the tool (as a host keeps it).
ToolPluginInterface *loadedToolFactory();
// The same module built as before its lookup was aligned, when scripts/bench built one and named
// it in MOUSEACTIONS_BENCH_BEFORE_PLUGIN; null otherwise.
ToolPluginInterface *loadedBeforeFactory();

// True when no file of that name is mapped into the process: an unload that really unloaded.
bool libraryUnmapped(const QString &fileName);
// True when a library whose file name starts with prefix (e.g. "libQt6Xml.so") is mapped.
bool libraryMapped(const QString &prefix);
