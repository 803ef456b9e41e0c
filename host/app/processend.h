#pragma once

// The process's end once nothing is left for it to do: the parent sees the status at once.
namespace ProcessEnd {

// Ends the process with status, as _Exit does, but leaves the kernel's teardown that would
// hold the parent's wait up to a helper that outlives it: the address space (milliseconds for
// hundreds of library mappings) and the last close of each descriptor (an inotify instance's
// waits for a machine-wide grace period, up to tens of milliseconds). The helper releases them
// once the process is gone, then ends; where the kernel lacks what it needs, plain _Exit.
[[noreturn]] void now(int status);

} // namespace ProcessEnd
