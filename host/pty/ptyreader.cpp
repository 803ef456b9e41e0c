/*
 * Runs a background thread that cycles between parking in waitForTurn(), filling a chunk with
 * drain(), appending it with publish() and polling for more. The mutex guards the buffer and the
 * state flags; two condition variables park the thread, and two eventfds carry wake-ups, one to
 * the session and one into poll(). The session acknowledges, takes, and calls resume() again once
 * a take reports HandedBack.
 */
#include "ptyreader.h"

#include <cerrno>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Output read but not yet taken; past this the reader waits, and so does the program.
constexpr qsizetype ReaderLimit = 4 * 1024 * 1024;

} // namespace

PtyReader::PtyReader(int master)
    : master(master),
      wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      stop(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    thread = std::thread([this] { run(); });
}

PtyReader::~PtyReader()
{
    finish(false);
}

void PtyReader::acknowledge()
{
    // Reading resets the counter to zero, so several signals collapse into one wake-up.
    eventfd_t count;
    ::eventfd_read(wake.get(), &count);
}

void PtyReader::resume()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        handedBack = false;
    }
    resumed.notify_one();
}

PtyReader::Reading PtyReader::take(QByteArray *into)
{
    Reading reading;
    {
        std::lock_guard<std::mutex> guard(lock);
        into->swap(buffer);
        buffer.clear();
        // Read under the same lock as the swap, so a reported end or hand-back never leaves bytes
        // behind in the buffer.
        reading = hungUp ? Reading::HungUp : handedBack ? Reading::HandedBack : Reading::Reads;
    }
    space.notify_one();
    return reading;
}

void PtyReader::finish(bool drain)
{
    // A second call, such as the destructor's after an explicit finish, does nothing.
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        draining = drain;
        stopping = true;
    }
    // The thread may be blocked on either condition or in poll(), so all three are woken before
    // the join.
    space.notify_one();
    resumed.notify_one();
    ::eventfd_write(stop.get(), 1);
    thread.join();
}

void PtyReader::signalWake()
{
    ::eventfd_write(wake.get(), 1);
}

void PtyReader::run()
{
    std::vector<char> chunk(static_cast<size_t>(ChunkSize));
    for (;;) {
        if (!waitForTurn())
            return;
        size_t filled = 0;
        const Drained state = drain(master, chunk.data(), chunk.size(), &filled);
        // Published before the state is acted on: if drain() read 100 bytes and then met the
        // hang-up, those 100 are in the buffer before hungUp is set.
        if (filled > 0 && !publish(chunk.data(), filled))
            return;
        if (state == Drained::HungUp) {
            {
                std::lock_guard<std::mutex> guard(lock);
                hungUp = true;
            }
            signalWake();
            return;
        }
        if (state == Drained::Full)
            continue;
        if (stopping)
            return; // drained
        pollfd fds[2] = {{master, POLLIN, 0}, {stop.get(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, QuietMilliseconds);
        if (ready < 0 && errno != EINTR)
            return;
        // Ten milliseconds passed without output; the next waitForTurn() parks the thread until
        // resume() or finish().
        if (ready == 0) {
            {
                std::lock_guard<std::mutex> guard(lock);
                handedBack = true;
            }
            signalWake();
        }
    }
}

// Waits while reading is the session's. False once the reader is to end without draining.
bool PtyReader::waitForTurn()
{
    std::unique_lock<std::mutex> guard(lock);
    resumed.wait(guard, [this] { return !handedBack || stopping; });
    return !stopping || draining;
}

PtyReader::Drained PtyReader::drain(int pty, char *into, size_t capacity, size_t *filled)
{
    while (*filled < capacity) {
        const ssize_t got = ::read(pty, into + *filled, capacity - *filled);
        if (got > 0) {
            *filled += size_t(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Drained::Empty;
        return Drained::HungUp; // EOF or EIO: every slave descriptor is closed
    }
    return Drained::Full;
}

// Appends to the buffer; past the limit it waits for the session to take some. False when the
// session stops the reader meanwhile.
bool PtyReader::publish(const char *bytes, size_t size)
{
    bool wasEmpty;
    {
        std::unique_lock<std::mutex> guard(lock);
        wasEmpty = buffer.isEmpty();
        buffer.append(bytes, qsizetype(size));
        if (buffer.size() >= ReaderLimit) {
            if (wasEmpty)
                signalWake();
            wasEmpty = false;
            // The limit is checked after appending, so the buffer can reach 4194303 + 65536 =
            // 4259839 bytes. While draining at the end this wait returns at once, and the buffer
            // may grow further.
            space.wait(guard, [this] { return buffer.size() < ReaderLimit || stopping; });
            if (stopping && !draining)
                return false;
        }
    }
    if (wasEmpty)
        signalWake();
    return true;
}
