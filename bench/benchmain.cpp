#include "harness.h"

#include <QApplication>

namespace {

QtMessageHandler previousHandler = nullptr;

// Every load of the tool reports itself; thousands of iterations would bury the results.
void dropLoadMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && message == QLatin1String("MouseActionTool::load"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// The dialog benchmarks need a QApplication; offscreen, so that a run needs no display.
int main(int argc, char **argv)
{
    previousHandler = qInstallMessageHandler(dropLoadMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return Bench::runRegistered(argc, argv);
}
