#include "residentpages.h"

#include <QFile>
#include <QSet>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A mapping's first line: "start-end perms offset dev inode [path]".
bool parseHeader(const QByteArray &line, ResidentPages::Range *range, bool *candidate)
{
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 5)
        return false;
    const int dash = fields[0].indexOf('-');
    if (dash <= 0)
        return false;
    bool startGood = false;
    bool endGood = false;
    const qulonglong start = fields[0].left(dash).toULongLong(&startGood, 16);
    const qulonglong end = fields[0].mid(dash + 1).toULongLong(&endGood, 16);
    const QByteArray &perms = fields[1];
    if (!startGood || !endGood || end <= start || perms.size() != 4)
        return false;
    range->start = std::uintptr_t(start);
    range->length = std::size_t(end - start);
    range->resident = 0;
    range->header = fields.join(' ');
    // A file's (a path, not "[heap]" or an anonymous mapping), never written to.
    *candidate = fields.size() >= 6 && fields[5].startsWith('/') && perms[1] != 'w';
    return true;
}

// "Name:   123 kB"; -1 for another line.
qint64 kilobytes(const QByteArray &line, const char *name)
{
    if (!line.startsWith(name))
        return -1;
    const QList<QByteArray> fields = line.simplified().split(' ');
    bool good = false;
    const qint64 value = fields.size() >= 2 ? fields[1].toLongLong(&good) : -1;
    return good ? value : -1;
}

} // namespace

QList<ResidentPages::Range> ResidentPages::releasable(const QByteArray &smaps)
{
    QList<Range> ranges;
    Range current;
    bool candidate = false;
    bool ownPages = false;
    const auto finish = [&] {
        if (candidate && !ownPages && current.resident > 0)
            ranges.append(current);
        candidate = false;
    };
    // Lines seen in place: an smaps text has some twenty-five a mapping.
    using Size = decltype(smaps.size());
    for (Size from = 0; from < smaps.size();) {
        Size end = smaps.indexOf('\n', from);
        if (end < 0)
            end = smaps.size();
        const QByteArray line = QByteArray::fromRawData(smaps.constData() + from, end - from);
        from = end + 1;
        if (line.isEmpty())
            continue;
        // A field's line starts with its name and a colon, a mapping's with its addresses.
        const int space = line.indexOf(' ');
        if (space <= 0 || line[space - 1] != ':') {
            finish();
            ownPages = false;
            if (!parseHeader(line, &current, &candidate))
                candidate = false;
            continue;
        }
        if (const qint64 anonymous = kilobytes(line, "Anonymous:"); anonymous != -1)
            ownPages = ownPages || anonymous != 0;
        else if (const qint64 resident = kilobytes(line, "Rss:"); resident != -1)
            current.resident = std::size_t(resident) * 1024;
        else if (line.startsWith("VmFlags:") && line.contains(" lo"))
            ownPages = true; // locked: not to be released
    }
    finish();
    return ranges;
}

namespace {

QByteArray readWhole(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read whole before any change, which would change the file under the reading.
    return file.readAll();
}

} // namespace

QList<ResidentPages::Range> ResidentPages::releasableNow()
{
#if defined(__linux__)
    return releasable(readWhole("/proc/self/smaps"));
#else
    return {};
#endif
}

std::size_t ResidentPages::releaseStillMapped(const QList<Range> &ranges)
{
    std::size_t released = 0;
#if defined(__linux__)
    if (ranges.isEmpty())
        return 0;
    QSet<QByteArray> mapped;
    const QByteArray maps = readWhole("/proc/self/maps");
    for (const QByteArray &line : maps.split('\n'))
        mapped.insert(line.simplified());
    for (const Range &range : ranges) {
        if (!mapped.contains(range.header))
            continue;
        if (madvise(reinterpret_cast<void *>(range.start), range.length, MADV_DONTNEED) == 0)
            released += range.resident;
    }
#else
    Q_UNUSED(ranges);
#endif
    return released;
}

std::size_t ResidentPages::release()
{
    const std::size_t released = releaseStillMapped(releasableNow());
    trimHeap();
    return released;
}

void ResidentPages::trimHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
