#include "processend.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

// The helper makes a few system calls and nothing else: it shares the address space of a
// process in the middle of its end, so no library call, no allocation, no lock.
alignas(64) char helperStack[16 * 1024];

// A process descriptor of the host, readable once it is gone.
int hostEnded = -1;

int release(void *)
{
    // Not before: the host's other threads may still use a descriptor while it ends. Should
    // the wait fail, the helper ends first and the host releases everything itself.
    pollfd gone = {hostEnded, POLLIN, 0};
    if (::syscall(SYS_ppoll, &gone, 1, nullptr, nullptr, 0) != 1)
        ::syscall(SYS_exit, 0);
    // The descriptor table and the address space are shared: their last user releases them,
    // here. The descriptors first, so that the window goes before the mappings are undone;
    // without close_range, the exit closes them.
#ifdef SYS_close_range
    ::syscall(SYS_close_range, 0u, UINT_MAX, 0u);
#endif
    ::syscall(SYS_exit, 0);
    return 0;
}

} // namespace

[[noreturn]] void ProcessEnd::now(int status)
{
#ifdef SYS_pidfd_open
    hostEnded = int(::syscall(SYS_pidfd_open, ::getpid(), 0u));
    if (hostEnded >= 0) {
        // Blocked here, blocked in the helper, which runs none of the host's signal handlers.
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
        ::clone(release, helperStack + sizeof helperStack, CLONE_VM | CLONE_FILES | SIGCHLD,
                nullptr);
    }
#endif
    std::_Exit(status);
}
