#pragma once

#include "filedescriptor.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstddef>
#include <thread>

// Reads the pty as fast as the program writes, into a buffer the session takes from, while
// output streams. It wakes the session's thread through an eventfd only when the buffer stops
// being empty. While output streams the reader empties the pty with reads alone and hands on
// each batch with one lock; it waits in poll() only once a read found the pty empty. Once the
// pty stayed empty for a quiet spell the reader hands reading back to the session and waits
// for resume(): output after a quiet spell, an echo say, then costs no hop between threads.
class PtyReader
{
public:
    // Chunks the reader reads in, and the session hands on in.
    static constexpr qsizetype ChunkSize = 64 * 1024;
    // How long the pty stays empty before the reader hands reading back.
    static constexpr int QuietMilliseconds = 10;

    enum class Reading { Reads, HandedBack, HungUp };
    enum class Drained { Full, Empty, HungUp };

    // Reads pty (non-blocking) into [into + *filled, into + capacity) until the pty is empty
    // or the space is full; *filled grows by what was read.
    static Drained drain(int pty, char *into, size_t capacity, size_t *filled);

    // master stays the caller's; it must outlive the reader. The reader reads nothing before
    // the first resume().
    explicit PtyReader(int master);
    ~PtyReader();
    PtyReader(const PtyReader &) = delete;
    PtyReader &operator=(const PtyReader &) = delete;

    // Readable whenever the buffer stopped being empty or reading was handed back;
    // acknowledge() before taking.
    int wakeFd() const { return wake.get(); }
    void acknowledge();
    // Hands reading to the reader; the caller reads the pty no more until take() says
    // HandedBack.
    void resume();
    // Swaps out what was read. HandedBack: the reader no longer reads, and all it read is in
    // into; HungUp: the pty hung up, nothing more will come.
    Reading take(QByteArray *into);
    // Ends the thread; with drain, it first reads what the pty still holds, handed back or not.
    void finish(bool drain);

private:
    void run();
    bool waitForTurn();
    bool publish(const char *bytes, size_t size);
    void signalWake();

    int master;
    FileDescriptor wake;
    FileDescriptor stop;
    std::mutex lock;
    std::condition_variable space;
    std::condition_variable resumed;
    QByteArray buffer;
    bool hungUp = false;
    bool handedBack = true;
    std::atomic<bool> stopping{false};
    std::atomic<bool> draining{false};
    std::thread thread;
};
