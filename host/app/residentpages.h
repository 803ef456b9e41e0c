#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

// The pages of the libraries and fonts a start mapped, given back once the first frame is up.
// Reading a file's page maps its neighbours too, so a start leaves most of Qt's code mapped
// though an idle window runs little of it; the kernel unmaps every mapped page at the exit.
// Only read-only mappings of files that hold no page of the process's own are released: their
// pages are the file's, in the page cache, and come back unchanged when next read.
// The list may be read on any thread, but the release must run on the thread that maps and
// unmaps files (the GUI thread: fonts, plugins), so that no range it checked as still the same
// mapping can be unmapped and reused before its pages are dropped.
namespace ResidentPages {

struct Range
{
    std::uintptr_t start = 0;
    std::size_t length = 0;
    // Resident bytes when the list was read.
    std::size_t resident = 0;
    // The mapping's line in /proc/PID/maps, spaces collapsed: it must still be there as it was.
    QByteArray header;
};

// The releasable mappings in the text of a /proc/PID/smaps.
QList<Range> releasable(const QByteArray &smaps);
// This process's releasable mappings now.
QList<Range> releasableNow();
// Releases those of ranges whose mapping is still in this process's maps as it was; returns
// the resident bytes given back.
std::size_t releaseStillMapped(const QList<Range> &ranges);
// Both at once, on the calling thread.
std::size_t release();
// Gives back to the system the heap freed so far, in every thread's arena.
void trimHeap();

} // namespace ResidentPages
