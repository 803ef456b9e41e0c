#pragma once

#include <QString>

#include <chrono>

#include <sys/types.h>

// FILE.lock, held while a save reads and replaces the file. It holds the owner's process id,
// program and machine, one a line. It is written beside its place first and linked there
// whole, so a lock in use is never empty: an empty or unreadable lock, one naming a process of
// this machine that is gone, and one older than the stale time are taken at once.
class SettingsLock
{
public:
    enum class Result { Locked, Held, Failed };

    SettingsLock(const QString &lockPath, std::chrono::milliseconds staleTime);
    ~SettingsLock();
    SettingsLock(const SettingsLock &) = delete;
    SettingsLock &operator=(const SettingsLock &) = delete;

    // One attempt, never waiting. Held: a live owner has it; Failed: the lock could not be
    // made. reason() says why in either case.
    Result tryLock();
    void unlock();
    QString reason() const { return why; }

private:
    bool takeIfStale();

    QString path;
    std::chrono::milliseconds staleTime;
    QString why;
    bool locked = false;
    dev_t device = 0;
    ino_t inode = 0;
};
