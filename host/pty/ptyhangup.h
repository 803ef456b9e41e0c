#pragma once

#include <sys/types.h>

// Hangs up every process group of the session leader leads, and after graceMilliseconds kills
// what is left of them but a job that ignores the hang-up. Blocks for at most about the grace.
void hangUpSession(pid_t leader, int graceMilliseconds);
