#pragma once

#include <QString>

// Where the host's own files are: the help pages and the icon, and the licence. Installed, those
// are share/mouseactions-host and share/doc/mouseactions-host/copyright beside the executable's
// folder, found from the running executable so the installed tree can move; a host in the build
// tree has copies beside itself.
namespace HostData {

QString folder();
QString licenceFile();
QString iconFile();

} // namespace HostData
