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
namespace ResidentPages {

struct Range
{
    std::uintptr_t start = 0;
    std::size_t length = 0;
    // Resident bytes when the list was read.
    std::size_t resident = 0;
};

// The releasable mappings in the text of a /proc/PID/smaps.
QList<Range> releasable(const QByteArray &smaps);
// Releases this process's; returns the resident bytes given back.
std::size_t release();

} // namespace ResidentPages
