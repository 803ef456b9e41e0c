#pragma once

#include "filedescriptor.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Reads the pty as fast as the program writes, into a buffer the session takes from. It wakes
// the session's thread through an eventfd only when the buffer stops being empty.
// While output streams the reader empties the pty with reads alone and hands on each batch with
// one lock; it waits in poll() only once a read found the pty empty.
class PtyReader
{
public:
    // Chunks the reader reads in, and the session hands on in.
    static constexpr qsizetype ChunkSize = 64 * 1024;

    // master stays the caller's; it must outlive the reader.
    explicit PtyReader(int master);
    ~PtyReader();
    PtyReader(const PtyReader &) = delete;
    PtyReader &operator=(const PtyReader &) = delete;

    // Readable whenever the buffer stopped being empty; acknowledge() before taking.
    int wakeFd() const { return wake.get(); }
    void acknowledge();
    // Swaps out what was read. ended: the pty hung up, nothing more will come.
    void take(QByteArray *into, bool *ended);
    // Ends the thread; with drain, it first reads what the pty still holds.
    void finish(bool drain);

private:
    enum class Drained { Full, Empty, HungUp };

    void run();
    Drained drain(std::vector<char> &chunk, size_t *filled);
    bool publish(const char *bytes, size_t size);
    void signalWake();

    int master;
    FileDescriptor wake;
    FileDescriptor stop;
    std::mutex lock;
    std::condition_variable space;
    QByteArray buffer;
    bool hungUp = false;
    std::atomic<bool> stopping{false};
    std::atomic<bool> draining{false};
    std::thread thread;
};
