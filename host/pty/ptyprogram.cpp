#include "ptyprogram.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isExecutableFile(const QByteArray &path)
{
    struct stat info = {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode)
           && ::access(path.constData(), X_OK) == 0;
}

QByteArray passwordShell()
{
    // getpwuid may consult network services; a failure is just no answer.
    const passwd *entry = ::getpwuid(::getuid());
    return entry && entry->pw_shell ? QByteArray(entry->pw_shell) : QByteArray();
}

QByteArray baseName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

PtyProgram PtyProgram::userShell(bool login)
{
    QByteArray shell = qgetenv("SHELL");
    if (!shell.startsWith('/') || !isExecutableFile(shell))
        shell = passwordShell();
    if (!shell.startsWith('/') || !isExecutableFile(shell))
        shell = "/bin/sh";
    PtyProgram program;
    program.file = shell;
    program.arguments = {(login ? QByteArray("-") : QByteArray()) + baseName(shell)};
    return program;
}

PtyProgram PtyProgram::shellCommand(const QByteArray &text)
{
    PtyProgram program;
    program.file = "/bin/sh";
    program.arguments = {"sh", "-c", text};
    return program;
}

PtyProgram PtyProgram::command(const QByteArrayList &argv)
{
    PtyProgram program;
    if (!argv.isEmpty())
        program.file = argv.constFirst();
    program.arguments = argv;
    return program;
}

QByteArray PtyProgram::resolvedFile() const
{
    if (file.isEmpty())
        return QByteArray();
    if (file.contains('/'))
        return file;
    QByteArray path = qgetenv("PATH");
    if (path.isEmpty())
        path = "/usr/local/bin:/usr/bin:/bin";
    for (const QByteArray &folder : path.split(':')) {
        // An empty entry is the current folder, as the shell takes it.
        const QByteArray candidate = (folder.isEmpty() ? QByteArray(".") : folder) + '/' + file;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return QByteArray();
}

QByteArray PtyProgram::displayName() const
{
    const QByteArray first = arguments.isEmpty() ? file : arguments.constFirst();
    QByteArray name = baseName(first);
    if (name.startsWith('-'))
        name.remove(0, 1);
    return name;
}
