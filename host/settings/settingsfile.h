#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

#include <sys/types.h>

struct stat;

// The settings file on disk, through system calls whose every result is checked.
namespace SettingsFile {

// What the path names, as open found it. A folder is Special: it is never read or replaced.
enum class FileKind { Missing, Regular, Special, Unreadable };

// Which version of the file was read or written: a save by rename changes the inode, a write in
// place the time or the size.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;

    bool operator==(const FileStamp &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
               && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

// Opens the path without blocking, then asks the opened file what it is, and reads a regular
// file of at most maximumSize bytes into *bytes. Anything else gives a one-line *reason.
FileKind read(const QString &path, qint64 maximumSize, QByteArray *bytes, FileStamp *stamp,
              QString *reason);
// What the path names now, without opening it: Missing, Regular or Special (with *reason).
FileKind kindOf(const QString &path, QString *reason);
// The stamp of what the path names now; a missing file has the default stamp.
FileStamp stampOf(const QString &path);

// The calls replace makes once its temporary file is open: a test puts failing ones in place.
struct SystemCalls
{
    ssize_t (*write)(int fd, const void *data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char *from, const char *to);

    static SystemCalls real();
};

// Writes bytes to a new file beside path, syncs it to the disk and renames it over path, so path
// holds either its former bytes or all of the new ones. False, with the system's reason in
// *error ("No space left on device"), when any step failed; the new file is gone then and path
// is as it was. A file in place keeps its permissions; *stamp is the new file's.
bool replace(const QString &path, const QByteArray &bytes, FileStamp *stamp, QString *error,
             const SystemCalls &calls = SystemCalls::real());

// Puts a new file holding bytes at path, only when nothing is there: written beside it first
// and linked into place, so no other program ever finds it empty or cut short. False, with the
// system's error in *error (EEXIST when path is taken), otherwise; *made is the new file's.
bool place(const QString &path, const QByteArray &bytes, struct stat *made, int *error);

// Whether the file's mode lets this process write it, judged by its permission bits alone, so
// that a file made read-only stays so for the superuser too, who may write any file.
bool isWritable(const QString &path);

// Whether the file name is one of replace's temporary files for path.
bool isTemporaryOf(const QString &path, const QString &fileName);
// Removes replace's temporary files for path that were last changed longer ago than age: what a
// save killed before its rename left behind. Returns how many it removed.
int removeStaleTemporaries(const QString &path, std::chrono::milliseconds age);

} // namespace SettingsFile
