#include "startwarmup.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#ifdef MOUSEACTIONS_HAVE_QTDBUS
#include <QDBusConnection>
#endif

#include <system_error>

#ifdef MOUSEACTIONS_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

// The configuration's files and the font caches, and the match for the view's family: the
// toolkit's fixed font, "monospace" where no desktop names another.
void loadFontconfig()
{
#ifdef MOUSEACTIONS_HAVE_FONTCONFIG
    if (!FcInit())
        return;
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("monospace"));
    if (!pattern)
        return;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern *match = FcFontMatch(nullptr, pattern, &result))
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
#endif
}

// Both are shared by every thread and guarded by the toolkit.
void loadToolkitParts()
{
#ifdef MOUSEACTIONS_HAVE_QTDBUS
    // The accessibility bridge and the menu bar ask the session bus; its first connection waits
    // for the bus, or for the attempt to start one where there is none. Made here, they find it
    // made, connected or not.
    QDBusConnection::sessionBus();
#endif
    // An image read from its content asks every image format plugin whether it can read it,
    // loading each: the menu bar's extension icon does, from the toolkit's resources.
    static const char pngSignature[] = "\x89PNG\r\n\x1a\n";
    QByteArray bytes = QByteArray::fromRawData(pngSignature, sizeof pngSignature - 1);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader(&buffer).format();
}

} // namespace

StartWarmup::StartWarmup()
{
    try {
        thread = std::thread(&StartWarmup::run, this);
    } catch (const std::system_error &) {
        // No thread: the toolkit does the same work where it first needs it.
        fontsLoaded = true;
    }
}

StartWarmup::~StartWarmup()
{
    finish();
}

void StartWarmup::run()
{
    loadFontconfig();
    std::unique_lock<std::mutex> lock(mutex);
    fontsLoaded = true;
    changed.notify_all();
    changed.wait(lock, [this] { return ready || finishing; });
    if (finishing && !ready)
        return;
    lock.unlock();
    loadToolkitParts();
}

void StartWarmup::applicationReady()
{
    const std::lock_guard<std::mutex> lock(mutex);
    ready = true;
    changed.notify_all();
}

void StartWarmup::waitForFonts()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return fontsLoaded; });
}

void StartWarmup::finish()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        finishing = true;
        changed.notify_all();
    }
    if (thread.joinable())
        thread.join();
}
