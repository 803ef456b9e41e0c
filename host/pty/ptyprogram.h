#pragma once

#include <QByteArray>
#include <QByteArrayList>

// What a session runs, as bytes: the command line reaches the program unchanged, whatever its
// encoding.
struct PtyProgram
{
    // An absolute path, or a name looked up in PATH when the session starts.
    QByteArray file;
    // argv, the zeroth included.
    QByteArrayList arguments;
    // Empty: the host's own.
    QByteArray workingDirectory;
    // NAME=VALUE entries the program gets on top of the host's environment.
    QByteArrayList environment;

    // The user's shell: $SHELL when it is an absolute path to a program, else the one in the
    // password database, else /bin/sh. A login shell's zeroth argument starts with '-'.
    static PtyProgram userShell(bool login = false);
    // text run by /bin/sh -c.
    static PtyProgram shellCommand(const QByteArray &text);
    // argv as given; its first word names the program.
    static PtyProgram command(const QByteArrayList &argv);

    // The file to execute: file itself when it holds a slash, else the first executable of that
    // name in PATH. Empty when there is none.
    QByteArray resolvedFile() const;
    // The name a user knows the program by: the last part of argv's first word.
    QByteArray displayName() const;
};
