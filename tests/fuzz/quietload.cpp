// Both fuzz targets load settings through the tool, which says "MouseActionTool::load" at every
// load: millions of lines that would bury what the fuzzer reports.

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

void silenceLoadMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && message == QLatin1String("MouseActionTool::load"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    previousHandler = qInstallMessageHandler(silenceLoadMessage);
    return 0;
}
