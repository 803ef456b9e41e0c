#include "dialogtesting.h"
#include "fakehost.h"
#include "recordingsink.h"
#include "settingstree.h"
#include "toolinterface.h"
#include "toolplugininterface.h"
#include "vendorplugininterface.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QPixmapCache>
#include <QPluginLoader>
#include <QtTest>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int Cycles = 50;
// Mappings, descriptors and heap are compared from this cycle on: the first dialog makes Qt load
// fonts and platform state that stay for the life of the process.
constexpr int WarmUpCycles = 10;
constexpr char IconResource[] = ":/images/tarvolt_arrow.png";
constexpr char ModuleName[] = "libos_mouseactionplugin";

// The process's mappings of files (libraries, fonts, caches), one line of /proc/self/maps each.
// Anonymous mappings are left out: allocators and sanitizers add those as they please.
QStringList fileMappings()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int path = line.indexOf(" /");
        if (path >= 0)
            files << QString::fromLocal8Bit(line.mid(path + 1));
    }
    return files;
}

bool moduleMapped()
{
    const QStringList files = fileMappings();
    return std::any_of(files.begin(), files.end(), [](const QString &file) {
        return file.contains(QLatin1String(ModuleName));
    });
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// Bytes the allocator has handed out and not got back; -1 where that cannot be told.
qint64 heapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    return qint64(mallinfo2().uordblks);
#else
    return -1;
#endif
}

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

} // namespace

// Loads, uses and unloads the module again and again in one process, as a host that lets the
// user switch the plugin off and on does: each unload must really drop the library, its
// resources and everything it allocated.
class tst_PluginCycles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadUseUnload();

private:
    // One cycle; failures are reported through QtTest, so the caller checks QTest::currentTestFailed.
    void runCycle(int cycle);

    // The host's description document outlives every load of the plugin, as it does in a host.
    RecordingSink descriptions;
};

void tst_PluginCycles::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(MOUSEACTIONS_PLUGIN_PATH)),
             qPrintable(QStringLiteral("module not built: ") + QStringLiteral(MOUSEACTIONS_PLUGIN_PATH)));
    QVERIFY2(!moduleMapped(), "the module is mapped before the first load");
    QVERIFY2(!QFile::exists(QLatin1String(IconResource)), "the icon resource resolves before the first load");
}

void tst_PluginCycles::runCycle(int cycle)
{
    const QByteArray where = "cycle " + QByteArray::number(cycle) + ": ";
    QPluginLoader loader(QStringLiteral(MOUSEACTIONS_PLUGIN_PATH));
    // Before the load: Qt turns PreventUnloadHint into RTLD_NODELETE when it opens the library,
    // and clearing the hint afterwards cannot take that back.
    loader.setLoadHints({});
    QVERIFY2(loader.load(), qPrintable(where + loader.errorString().toUtf8()));
    QVERIFY2(moduleMapped(), where + "loaded, but not in /proc/self/maps");

    QObject *instance = loader.instance();
    QVERIFY2(instance, where + "no plugin instance");
    auto *factory = qobject_cast<ToolPluginInterface *>(instance);
    auto *vendor = qobject_cast<VendorPluginInterface *>(instance);
    QVERIFY2(factory && vendor, where + "the plugin object does not answer both interface casts");

    // Copies the host keeps after the unload, checked again below.
    const QIcon icon = vendor->icon();
    const QString vendorName = vendor->vendorName();
    const QString legalNotice = vendor->legalNotice();
    const QStringList toolNames = factory->toolNames();
    QCOMPARE(icon.pixmap(QSize(21, 16)).size(), QSize(21, 16));
    QVERIFY2(QFile::exists(QLatin1String(IconResource)), where + "the icon resource does not resolve while loaded");
    vendor->describe(&descriptions);

    FakeToolHost host;
    TVRE::ToolInterface *tool = factory->createTool(QStringLiteral("Mouse actions"), nullptr, nullptr, nullptr);
    QVERIFY2(tool, where + "createTool gave no tool");
    tool->attach(&host);
    // Every load starts a new registry, so the host's table holds the defaults again.
    using namespace TVRE;
    QCOMPARE(tool->actionForEvent(SingleClick, 0, LeftButton), int(ActionCode::Select));
    QCOMPARE(tool->storeAction(SingleClick, 0, LeftButton, ActionCode::Copy), int(ActionCode::Copy));
    QCOMPARE(tool->queryAction(SingleClick, 0, LeftButton), int(ActionCode::Copy));

    RecordingWriter writer;
    tool->save(&writer);
    QCOMPARE(writer.root().children.size(), 1);

    whenModalOpens([](QDialog *dialog) { dialog->reject(); });
    tool->configure(nullptr, nullptr);
    QCOMPARE(host.settingsChangedCount, 0);
    QVERIFY2(!QApplication::activeModalWidget(), where + "the settings dialog is still open");

    factory->releaseTool(tool);

    QVERIFY2(loader.unload(), qPrintable(where + loader.errorString().toUtf8()));
    QVERIFY2(!moduleMapped(), where + "the module is still mapped after unload");
    QVERIFY2(!QFile::exists(QLatin1String(IconResource)), where + "the icon resource still resolves after unload");

    // Whatever the plugin handed over must not point into the unmapped library: use the copies
    // again, and read every description element's attribute names and values.
    QCOMPARE(vendorName, QStringLiteral("Quorvix Ltd"));
    QVERIFY2(legalNotice.contains(QLatin1String("Quorvix Ltd")), qPrintable(legalNotice));
    QCOMPARE(toolNames, QStringList(QStringLiteral("Mouse actions")));
    QPixmapCache::clear();
    QCOMPARE(icon.pixmap(QSize(21, 16)).size(), QSize(21, 16));
    QCOMPARE(descriptions.elements.size(), cycle);
    for (const QDomElement &element : std::as_const(descriptions.elements))
        QCOMPARE(elementText(element), pluginDescriptionText());
}

void tst_PluginCycles::loadUseUnload()
{
    qsizetype mappingsAfterWarmUp = 0;
    int descriptorsAfterWarmUp = 0;
    qint64 heapAfterWarmUp = 0;
    for (int cycle = 1; cycle <= Cycles; ++cycle) {
        runCycle(cycle);
        if (QTest::currentTestFailed())
            return;
        if (cycle == WarmUpCycles) {
            QPixmapCache::clear();
            heapAfterWarmUp = heapInUse();
            mappingsAfterWarmUp = fileMappings().size();
            descriptorsAfterWarmUp = openDescriptors();
        }
    }
    // Qt keeps the pixmaps of every icon it drew, former plugins' included, until its cache is
    // full: that is Qt's memory, not the cycles'. The heap is read before the checks below
    // allocate anything of their own.
    QPixmapCache::clear();
    const qint64 heap = heapInUse();

    const QStringList mappings = fileMappings();
    QVERIFY2(mappings.size() <= mappingsAfterWarmUp,
             qPrintable(QStringLiteral("file mappings grew from %1 to %2 over %3 cycles:\n%4")
                            .arg(mappingsAfterWarmUp).arg(mappings.size()).arg(Cycles - WarmUpCycles)
                            .arg(mappings.join(QLatin1Char('\n')))));
    QCOMPARE(openDescriptors(), descriptorsAfterWarmUp);

    // Leaks are LeakSanitizer's job in the sanitized build, whose allocator this cannot see.
    if (heap < 0 || sanitized())
        return;
    const qint64 growthPerCycle = (heap - heapAfterWarmUp) / (Cycles - WarmUpCycles);
    qInfo("heap in use after cycle %d: %lld bytes, after cycle %d: %lld bytes (%lld per cycle)",
          WarmUpCycles, heapAfterWarmUp, Cycles, heap, growthPerCycle);
    // The allocator's per-thread caches and Qt's font caches count as in use and settle only over
    // a few hundred cycles (about 2 KB a cycle here at first, under 300 bytes later); a leaked
    // dialog is far above this. Small leaks, a table or the registry, are LeakSanitizer's to find.
    QVERIFY2(growthPerCycle < 8192,
             qPrintable(QStringLiteral("the heap grows by %1 bytes per cycle").arg(growthPerCycle)));
}

QTEST_MAIN(tst_PluginCycles)
#include "tst_plugincycles.moc"
