#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Work the window's construction needs, done on a thread of its own that is started first
// thing, so that it overlaps the toolkit's start rather than waits in the window's
// constructor: fontconfig's first load beside the application object's construction, then,
// once that object exists, the toolkit's first session bus connection and its image format
// plugins beside the window's construction. A thread started later would start too late: a new
// thread takes a millisecond or more to run here.
class StartWarmup
{
public:
    StartWarmup();
    ~StartWarmup();
    StartWarmup(const StartWarmup &) = delete;
    StartWarmup &operator=(const StartWarmup &) = delete;

    // The application object exists: the toolkit's part may start.
    void applicationReady();
    // Before the first font lookup: threads that race to fontconfig's first load each make one.
    void waitForFonts();
    // Before the application object goes; the toolkit's part is skipped if it did not start.
    void finish();

private:
    void run();

    std::mutex mutex;
    std::condition_variable changed;
    bool fontsLoaded = false;
    bool ready = false;
    bool finishing = false;
    std::thread thread;
};
