/*
 * Checks which mappings of a process can give back their resident pages, first on made-up smaps
 * text and then on real mappings of the test process. The text rows go through the parser alone,
 * and the starts and lengths it lists are compared. The two live tests map a temporary file: one
 * releases and reads Rss back with a small smaps reader of its own, the other releases a list that
 * has gone stale. Both touch pages before listing or releasing, since a mapping with nothing
 * resident is not listed.
 */
#include "app/residentpages.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

// The Rss of the mapping holding address, in kB; -1 when there is none.
qint64 residentKilobytes(const void *address)
{
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QByteArray &first = fields.constFirst();
        // A mapping's header starts with "start-end" in hex, while its field lines start with a
        // name ending in a colon. The header sets inside for all the fields that follow, up to the
        // next header; the end address is exclusive.
        if (!first.endsWith(':') && first.contains('-')) {
            const QList<QByteArray> range = first.split('-');
            inside = range.size() == 2 && range[0].toULongLong(nullptr, 16) <= wanted
                     && wanted < range[1].toULongLong(nullptr, 16);
        } else if (inside && first == "Rss:") {
            return fields.value(1).toLongLong();
        }
    }
    return -1;
}

} // namespace

class tst_ResidentPages : public QObject
{
    Q_OBJECT

private slots:
    void releasable_data();
    void releasable();
    void releasesOnlyTheFilesPages();
    void releasesOnlyWhatIsStillMapped();
};

void tst_ResidentPages::releasable_data()
{
    QTest::addColumn<QByteArray>("smaps");
    QTest::addColumn<QList<qulonglong>>("ranges"); // start, length of each

    // Passes every test for release: 8 kB resident, nothing anonymous, no lock flag. The kept rows
    // below each change one thing.
    const QByteArray fields = "Size:                 16 kB\nRss:                   8 kB\n"
                              "Anonymous:             0 kB\nVmFlags: rd ex mr mw me\n";
    const QByteArray code = "7f0000000000-7f0000004000 r-xp 00001000 08:01 42   /usr/lib/libx.so\n";
    // 0x7f0000004000 - 0x7f0000000000 = 0x4000, the 16 kB of Size.
    const QList<qulonglong> codeRange = {0x7f0000000000ull, 0x4000};

    QTest::newRow("released: a library's code") << code + fields << codeRange;
    QTest::newRow("released: a shared font, a path with a colon and spaces")
        << "7f0000000000-7f0000004000 r--s 00000000 00:01 7    /memfd:font x (deleted)\n" + fields
        << codeRange;
    QTest::newRow("released: each of several")
        << code + fields + "7f0000008000-7f0000009000 r--p 00000000 08:01 42   /usr/lib/libx.so\n"
               + fields
        << QList<qulonglong>{0x7f0000000000ull, 0x4000, 0x7f0000008000ull, 0x1000};

    QTest::newRow("kept: writable")
        << "7f0000000000-7f0000004000 rw-p 00005000 08:01 42   /usr/lib/libx.so\n" + fields
        << QList<qulonglong>();
    QTest::newRow("kept: read-only but relocated, pages of its own")
        << code + QByteArray(fields).replace("Anonymous:             0", "Anonymous:             4")
        << QList<qulonglong>();
    // All three are read-only with resident, non-anonymous pages; what they lack is a file, shown
    // by device 00:00 and inode 0.
    QTest::newRow("kept: the heap, an anonymous mapping, the vdso")
        << "55d000000000-55d000004000 r--p 00000000 00:00 0    [heap]\n" + fields
               + "7f0000000000-7f0000004000 r--p 00000000 00:00 0 \n" + fields
               + "7ffd00000000-7ffd00002000 r-xp 00000000 00:00 0    [vdso]\n" + fields
        << QList<qulonglong>();
    QTest::newRow("kept: locked")
        << code + QByteArray(fields).replace("me\n", "me lo\n") << QList<qulonglong>();
    QTest::newRow("nothing resident, nothing to give back")
        << code + QByteArray(fields).replace("Rss:                   8", "Rss:                   0")
        << QList<qulonglong>();

    // In turn: a start that is not hex, an end below its start, and a header cut after the
    // permissions. Each has valid fields, which must not be credited to any range.
    QTest::newRow("garbage: a bad header stops nothing after it")
        << "zz-7f0000004000 r-xp 0 08:01 42 /usr/lib/libx.so\n" + fields
               + "7f0000005000-7f0000004000 r-xp 0 08:01 42 /usr/lib/libx.so\n" + fields
               + "7f0000000000-7f0000004000 r-xp\n" + fields + code + fields
        << codeRange;
    QTest::newRow("garbage: a field cut short") << code + "Rss:\nAnonymous: x kB\n"
                                                << QList<qulonglong>();
}

void tst_ResidentPages::releasable()
{
    QFETCH(QByteArray, smaps);
    QFETCH(QList<qulonglong>, ranges);

    QList<qulonglong> found;
    for (const ResidentPages::Range &range : ResidentPages::releasable(smaps))
        found << qulonglong(range.start) << qulonglong(range.length);
    QCOMPARE(found, ranges);
}

// A real file mapped twice: read-only, whose pages go and come back as they were, and private
// and written to, whose written page must stay.
void tst_ResidentPages::releasesOnlyTheFilesPages()
{
    const long page = sysconf(_SC_PAGESIZE);
    const int length = int(16 * page);
    QByteArray contents(length, '\0');
    // The letters repeat every 26 bytes, which does not divide a page: with 4096 bytes the second
    // page starts at 'o', so a page coming back from the wrong offset would show.
    for (int i = 0; i < length; ++i)
        contents[i] = char('a' + i % 26);
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(contents), qint64(length));
    // The mapping sees only what has reached the file; touching a page past its end would raise
    // SIGBUS.
    QVERIFY(file.flush());

    void *readOnly = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.handle(), 0);
    void *written = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0);
    QVERIFY(readOnly != MAP_FAILED && written != MAP_FAILED);
    QCOMPARE(QByteArray(static_cast<const char *>(readOnly), length), contents);
    // Writing to a private mapping gives the page a copy that exists only in memory. Dropping it
    // would bring back the file's "abcdefghi".
    std::memcpy(written, "own bytes", 9);
    QVERIFY2(residentKilobytes(readOnly) > 0, "the read pages are not mapped");

    QVERIFY(ResidentPages::release() > 0);

    // Rss has to be read before the contents, because comparing them faults the pages in again.
    QCOMPARE(residentKilobytes(readOnly), 0);
    QCOMPARE(QByteArray(static_cast<const char *>(readOnly), length), contents);
    QCOMPARE(QByteArray(static_cast<const char *>(written), 9), QByteArray("own bytes"));
    munmap(readOnly, length);
    munmap(written, length);
}

// A mapping listed, then unmapped and its range reused for memory of the process's own before
// the release: the new memory keeps what was written to it.
void tst_ResidentPages::releasesOnlyWhatIsStillMapped()
{
    const long page = sysconf(_SC_PAGESIZE);
    const int length = int(4 * page);
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(QByteArray(length, 'f')), qint64(length));
    QVERIFY(file.flush());
    void *mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.handle(), 0);
    QVERIFY(mapped != MAP_FAILED);
    QCOMPARE(static_cast<const char *>(mapped)[page], 'f');

    QList<ResidentPages::Range> listed;
    for (const ResidentPages::Range &range : ResidentPages::releasableNow()) {
        // The list covers the whole process; keeping this mapping alone makes the count of 0 below
        // speak for it.
        if (range.start == reinterpret_cast<std::uintptr_t>(mapped))
            listed << range;
    }
    QCOMPARE(listed.size(), 1);

    // MAP_FIXED replaces the old mapping at the same address in one call, so the listed range now
    // names anonymous memory.
    void *reused = mmap(mapped, length, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    QCOMPARE(reused, mapped);
    std::memset(reused, 'o', length);

    QCOMPARE(ResidentPages::releaseStillMapped(listed), std::size_t(0));
    // Dropped anonymous pages would read as zeros and the file's as 'f', so 'o' throughout means
    // nothing was touched.
    QCOMPARE(QByteArray(static_cast<const char *>(reused), length), QByteArray(length, 'o'));
    munmap(reused, length);
}

QTEST_GUILESS_MAIN(tst_ResidentPages)
#include "tst_residentpages.moc"
