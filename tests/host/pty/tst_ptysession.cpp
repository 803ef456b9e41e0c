#include "hosttestsupport.h"

#include "pty/ptysession.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Sets an environment variable for the life of the object, or unsets it for a null value.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    const char *name;
    bool had;
    QByteArray old;
};

QByteArray passwordShell()
{
    const passwd *entry = ::getpwuid(::getuid());
    const QByteArray shell = entry && entry->pw_shell ? QByteArray(entry->pw_shell) : QByteArray();
    return shell.startsWith('/') && ::access(shell.constData(), X_OK) == 0 ? shell
                                                                           : QByteArray("/bin/sh");
}

// Gone, or a zombie nobody reaps: either way it runs no more.
bool processEnded(qint64 pid)
{
    const QByteArray stat = HostTest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return stat.isEmpty() || (close > 0 && stat.mid(close + 2, 1) == "Z");
}

// pid (name) state ppid pgrp ...: the fields after the name.
QList<QByteArray> processFields(qint64 pid)
{
    const QByteArray stat = HostTest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

QByteArray processState(qint64 pid)
{
    return processFields(pid).value(0);
}

qint64 processGroup(qint64 pid)
{
    const QList<QByteArray> fields = processFields(pid);
    return fields.size() > 2 ? fields.at(2).toLongLong() : -1;
}

// Kills a process a test left running, at the test's end whatever its outcome.
struct LeftRunning
{
    ~LeftRunning()
    {
        if (pid > 0 && !processEnded(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
    qint64 pid = 0;
};

// Children of this process that ended and were not reaped.
int zombieChildren()
{
    int zombies = 0;
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QList<QByteArray> fields = processFields(entry.toLongLong());
        if (fields.size() > 1 && fields.at(0) == "Z" && fields.at(1) == self)
            ++zombies;
    }
    return zombies;
}

// A session whose output is kept as the program wrote it. The output outlives the session,
// which may hand out the last of it while it ends.
struct RecordedSession
{
    RecordedSession()
    {
        QObject::connect(&session, &PtySession::received,
                         [this](const char *bytes, qsizetype size) { shown.append(bytes, size); });
    }

    QByteArray shown;
    PtySession session;
};

} // namespace

// The session alone: a real program on a real pseudo-terminal.
class tst_PtySession : public QObject
{
    Q_OBJECT

private slots:
    void outputAndExit_data();
    void outputAndExit();
    void childEnvironment();
    void inputAndResize();
    void eraseTakesAWholeCharacter();
    void quietSpellsAndStreams();
    void badStart();
    void programCannotStart_data();
    void programCannotStart();
    void programBytes_data();
    void programBytes();
    void inheritedVariables();
    void userShell_data();
    void userShell();
    void hangUpEndsTheGroup();
    void hangUpReachesTheSession_data();
    void hangUpReachesTheSession();
};

void tst_PtySession::outputAndExit_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("crashed");
    QTest::newRow("exit 0") << QStringLiteral("printf 'a\\nb'") << QByteArray("a\r\nb") << 0 << false;
    QTest::newRow("exit 7") << QStringLiteral("printf x; exit 7") << QByteArray("x") << 7 << false;
    QTest::newRow("a signal") << QStringLiteral("printf x; kill -TERM $$") << QByteArray("x") << 15
                              << true;
    QTest::newRow("a background job keeps the pty open")
        << QStringLiteral("sleep 600 & printf x") << QByteArray("x") << 0 << false;
    QTest::newRow("a lot of output, all of it read")
        << QStringLiteral("head -c 300000 /dev/zero | tr '\\0' a; printf z")
        << QByteArray(300000, 'a') + 'z' << 0 << false;
}

void tst_PtySession::outputAndExit()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, output);
    QFETCH(int, code);
    QFETCH(bool, crashed);
    RecordedSession recorded;
    PtySession &session = recorded.session;
    const QByteArray &got = recorded.shown;
    QSignalSpy finished(&session, &PtySession::finished);
    QVERIFY2(session.start(command, 24, 80), qPrintable(session.errorString()));
    QVERIFY(session.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(finished.at(0).at(0).toInt(), code);
    QCOMPARE(finished.at(0).at(1).toBool(), crashed);
    QCOMPARE(got, output);
    QVERIFY(!session.isRunning());
    session.write(QByteArray("ignored")); // after the end: dropped
}

// TERM, and no descriptor of the host's: the master is close-on-exec, nothing else leaks.
void tst_PtySession::childEnvironment()
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("probe"));
    // A descriptor of ours without close-on-exec must not reach the child either.
    const int leak = ::open("/dev/null", O_RDONLY);
    QVERIFY(leak > 2);
    PtySession session;
    QVERIFY(session.start(QStringLiteral("'%1' '%2' fds").arg(HostTest::probeExecutable(), out), 24, 80));
    ::close(leak);
    QVERIFY(::fcntl(session.masterFd(), F_GETFD) & FD_CLOEXEC);
    QTRY_COMPARE(HostTest::readFile(out + QStringLiteral(".term")), QByteArray("xterm-256color\n"));
    QTRY_COMPARE(HostTest::readFile(out + QStringLiteral(".fds")), QByteArray("none\n"));
}

void tst_PtySession::inputAndResize()
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("probe"));
    RecordedSession recorded;
    PtySession &session = recorded.session;
    const QByteArray &shown = recorded.shown;
    QVERIFY(session.start(QStringLiteral("'%1' '%2'").arg(HostTest::probeExecutable(), out), 30, 100));
    QTRY_VERIFY(shown.endsWith("ready> "));
    QCOMPARE(HostTest::readFile(out + QStringLiteral(".size")), QByteArray("30x100\n"));
    // More than a pty takes at once: the rest waits for the program to read.
    const QByteArray big(200000, 'k');
    session.write(big);
    session.write(QByteArray("\x03\x1b[A"));
    QTRY_COMPARE_WITH_TIMEOUT(QByteArray::fromHex(HostTest::readFile(out)), big + "\x03\x1b[A", 20000);
    session.resize(12, 40);
    QTRY_COMPARE(HostTest::readFile(out + QStringLiteral(".size")), QByteArray("30x100\n12x40\n"));
}

// The line discipline edits a line the program reads in UTF-8, as the screen shows it: one
// erase takes the whole of é, not its last byte.
void tst_PtySession::eraseTakesAWholeCharacter()
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("line"));
    RecordedSession recorded;
    PtySession &session = recorded.session;
    const QByteArray &shown = recorded.shown;
    QVERIFY(session.start(QStringLiteral("echo ready; head -n 1 > '%1'").arg(out), 24, 80));
    QTRY_VERIFY(shown.contains("ready"));
    session.write(QByteArray("a\xc3\xa9\x7f" "b\r"));
    QTRY_COMPARE(HostTest::readFile(out), QByteArray("ab\n"));
}

// Short output between streams, each stream read in batches of many turns of the event loop:
// every byte arrives once and in order through each change.
void tst_PtySession::quietSpellsAndStreams()
{
    RecordedSession recorded;
    PtySession &session = recorded.session;
    const QByteArray &got = recorded.shown;
    QSignalSpy finished(&session, &PtySession::finished);
    // Each line the program reads asks for a short line or a stream; each answer ends with a
    // line of its own, so the test knows when it is all there.
    QVERIFY2(session.start(QStringLiteral("stty -echo; printf 'ready\\n'; "
                                          "while read what; do case $what in "
                                          "short) printf 'short\\n' ;; "
                                          "stream) seq 1 60000 ;; "
                                          "*) exit 3 ;; esac; printf 'done\\n'; done"),
                           24, 80),
             qPrintable(session.errorString()));
    QByteArray expected = "ready\r\n";
    QTRY_COMPARE(got, expected);
    QByteArray stream;
    for (int i = 1; i <= 60000; ++i)
        stream += QByteArray::number(i) + "\r\n";
    const QList<QByteArray> asked = {"short", "stream", "short", "stream", "stream", "short"};
    for (const QByteArray &what : asked) {
        session.write(what + '\n');
        expected += (what == "short" ? QByteArray("short\r\n") : stream) + "done\r\n";
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), expected.size(), 20000);
        QCOMPARE(got, expected);
    }
    session.write(QByteArray("end\n"));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 3);
    QCOMPARE(got, expected);
}

void tst_PtySession::badStart()
{
    PtySession session;
    QSignalSpy finished(&session, &PtySession::finished);
    // A missing program is the shell's failure to run it: an exit status, as in any terminal.
    QVERIFY(session.start(QStringLiteral("/nonexistent/program"), 24, 80));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 127);
    QVERIFY(!session.start(QStringLiteral("true"), 24, 80));
    QVERIFY(!session.errorString().isEmpty());
    // A program named without a folder is looked up in PATH before the fork.
    PtySession named;
    QSignalSpy namedFinished(&named, &PtySession::finished);
    QVERIFY(named.start(PtyProgram::command({"sh", "-c", "exit 4"}), 24, 80));
    QTRY_COMPARE(namedFinished.count(), 1);
    QCOMPARE(namedFinished.at(0).at(0).toInt(), 4);
    PtySession missing;
    QVERIFY(!missing.start(PtyProgram::command({"no-such-program-anywhere"}), 24, 80));
    QVERIFY2(missing.errorString().contains(QLatin1String("no-such-program-anywhere")),
             qPrintable(missing.errorString()));
}

// What the exec or the change of folder in the child said, as a failed start with the shell's
// status, not as a program that ran.
void tst_PtySession::programCannotStart_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("folder"); // empty: the host's
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a name nowhere in PATH: 127")
        << QByteArray("no-such-program-anywhere") << QByteArray() << 127
        << QStringLiteral("no program 'no-such-program-anywhere' found in PATH");
    QTest::newRow("a path to no file: 127")
        << QByteArray("/nonexistent/program") << QByteArray() << 127
        << QStringLiteral("cannot run '/nonexistent/program': No such file or directory");
    QTest::newRow("a file that is not executable: 126")
        << QByteArray("/etc/passwd") << QByteArray() << 126
        << QStringLiteral("cannot run '/etc/passwd': Permission denied");
    QTest::newRow("a folder as the program: 126")
        << QByteArray("/") << QByteArray() << 126 << QStringLiteral("cannot run '/'");
    QTest::newRow("a folder that is gone: 127")
        << QByteArray("/bin/sh") << QByteArray("/nonexistent/folder") << 127
        << QStringLiteral("cannot change to the folder '/nonexistent/folder': No such file");
    QTest::newRow("a file as the folder: 126")
        << QByteArray("/bin/sh") << QByteArray("/etc/passwd") << 126
        << QStringLiteral("cannot change to the folder '/etc/passwd': Not a directory");
}

void tst_PtySession::programCannotStart()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, folder);
    QFETCH(int, status);
    QFETCH(QString, reason);
    PtySession session;
    QSignalSpy finished(&session, &PtySession::finished);
    PtyProgram program = PtyProgram::command({file});
    program.workingDirectory = folder;
    QVERIFY(!session.start(program, 24, 80));
    QVERIFY2(session.errorString().contains(reason), qPrintable(session.errorString()));
    QCOMPARE(session.startFailureStatus(), status);
    QVERIFY(!session.isRunning());
    QCOMPARE(session.masterFd(), -1);
    // The child was reaped at once.
    QCOMPARE(zombieChildren(), 0);
    // And a session whose start failed can start again.
    QVERIFY(session.start(PtyProgram::command({"sh", "-c", "exit 5"}), 24, 80));
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 5);
}

// The command line reaches the program byte for byte, in the folder it names.
void tst_PtySession::programBytes_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("inFolder");
    QTest::newRow("plain words") << QByteArrayList{"a", "b c"} << false;
    QTest::newRow("invalid UTF-8 and an empty word")
        << QByteArrayList{"\xff\xfe", "", "caf\xc3\xa9", "\xc3"} << false;
    QTest::newRow("in another folder") << QByteArrayList{"x"} << true;
}

void tst_PtySession::programBytes()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, inFolder);
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("probe"));
    PtyProgram program = PtyProgram::command(
        QByteArrayList{HostTest::probeExecutable().toLocal8Bit(), out.toLocal8Bit()} + arguments);
    const QString start = inFolder ? folder.filePath(QStringLiteral("start")) : QDir::currentPath();
    if (inFolder) {
        QVERIFY(QDir().mkpath(start));
        program.workingDirectory = start.toLocal8Bit();
    }
    PtySession session;
    QVERIFY2(session.start(program, 24, 80), qPrintable(session.errorString()));
    QByteArray expected;
    for (const QByteArray &argument : arguments)
        expected += argument.toHex() + '\n';
    QTRY_COMPARE(HostTest::readFile(out + QStringLiteral(".argv")), expected);
    QTRY_COMPARE(HostTest::readFile(out + QStringLiteral(".cwd")), start.toLocal8Bit() + '\n');
}

// What describes the host's own terminal or window is not the program's: not its size, its
// termcap entry or its window, only what the host hands on.
void tst_PtySession::inheritedVariables()
{
    const ScopedVariable columns("COLUMNS", "7");
    const ScopedVariable lines("LINES", "3");
    const ScopedVariable termcap("TERMCAP", "xx|stale:co#7:");
    const ScopedVariable window("WINDOWID", "99");
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("probe"));
    const QByteArray probe = HostTest::probeExecutable().toLocal8Bit();

    PtySession handedOn;
    PtyProgram program = PtyProgram::command({probe, out.toLocal8Bit()});
    program.environment = {"WINDOWID=42"};
    QVERIFY(handedOn.start(program, 24, 80));
    QTRY_COMPARE(HostTest::readFile(out + QStringLiteral(".env")),
                 QByteArray("TERM=xterm-256color\nCOLUMNS unset\nLINES unset\nTERMCAP unset\n"
                            "WINDOWID=42\n"));

    const QString bare = out + QStringLiteral("-bare");
    PtySession none;
    QVERIFY(none.start(PtyProgram::command({probe, bare.toLocal8Bit()}), 24, 80));
    QTRY_VERIFY(HostTest::readFile(bare + QStringLiteral(".env")).endsWith("WINDOWID unset\n"));
}

void tst_PtySession::userShell_data()
{
    QTest::addColumn<QByteArray>("shellVariable"); // null: unset
    QTest::addColumn<bool>("login");
    QTest::addColumn<QByteArray>("file");  // null: the password database's
    QTest::addColumn<QByteArray>("zeroth"); // null: the file's last part
    QTest::newRow("$SHELL") << QByteArray("/bin/sh") << false << QByteArray("/bin/sh")
                            << QByteArray("sh");
    QTest::newRow("a login shell") << QByteArray("/bin/sh") << true << QByteArray("/bin/sh")
                                   << QByteArray("-sh");
    QTest::newRow("no $SHELL: the password database")
        << QByteArray() << false << QByteArray() << QByteArray();
    QTest::newRow("a relative $SHELL is not taken")
        << QByteArray("sh") << false << QByteArray() << QByteArray();
    QTest::newRow("a $SHELL that is no program is not taken")
        << QByteArray("/nonexistent/shell") << false << QByteArray() << QByteArray();
}

void tst_PtySession::userShell()
{
    QFETCH(QByteArray, shellVariable);
    QFETCH(bool, login);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, zeroth);
    const ScopedVariable shell("SHELL", shellVariable);
    if (file.isNull())
        file = passwordShell();
    if (zeroth.isNull())
        zeroth = file.mid(file.lastIndexOf('/') + 1);
    const PtyProgram program = PtyProgram::userShell(login);
    QCOMPARE(program.file, file);
    QCOMPARE(program.arguments, QByteArrayList{zeroth});
}

// A program that ignores the hang-up does not outlive the session, nor does its group.
void tst_PtySession::hangUpEndsTheGroup()
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath(QStringLiteral("pid"));
    auto session = std::make_unique<PtySession>();
    QSignalSpy finished(session.get(), &PtySession::finished);
    QVERIFY(session->start(
        QStringLiteral("trap '' HUP; sleep 1000 & echo $! > '%1'; wait").arg(pidFile), 24, 80));
    QTRY_VERIFY(HostTest::readFile(pidFile).endsWith('\n'));
    const qint64 child = session->processId();
    const qint64 member = HostTest::readFile(pidFile).trimmed().toLongLong();
    QVERIFY(member > 0 && !processEnded(member));
    session.reset();
    QVERIFY(processEnded(child));
    QTRY_VERIFY(processEnded(member));
    QCOMPARE(finished.count(), 0);
}

// Every process of the session is hung up before the kill, whatever group it is in and
// whether or not its shell passes the hang-up on; only one that ignores it, as nohup makes
// it, outlives the terminal.
void tst_PtySession::hangUpReachesTheSession_data()
{
    QTest::addColumn<QString>("command"); // %1 the probe, %2 where it writes
    QTest::addColumn<bool>("ownGroup"); // the member is in a group other than the program's
    QTest::addColumn<bool>("hungUp"); // else it outlives the session
    QTest::addColumn<bool>("stopped"); // the member is stopped, as by Control+Z
    QTest::newRow("in the program's group, the leader ignoring the hang-up")
        << QStringLiteral("'%1' '%2' hangup & trap '' HUP; wait") << false << true << false;
    // A shell with job control puts each job in a group of its own; sh never passes the
    // hang-up on to its jobs, and bash now and then does not on a busy machine.
    QTest::newRow("a job in a group of its own, the shell not passing the hang-up on")
        << QStringLiteral("set -m; '%1' '%2' hangup & trap '' HUP; exec sleep 1000") << true << true
        << false;
    QTest::newRow("a job that ignores the hang-up, as under nohup")
        << QStringLiteral("set -m; '%1' '%2' nohup & trap '' HUP; exec sleep 1000") << true << false
        << false;
    // Continued, as a shell does, so that it takes the hang-up before the kill. (Its parent
    // outlives the terminal, so the group is not orphaned, which would have the system
    // continue it.)
    QTest::newRow("a stopped job, its parent under nohup")
        << QStringLiteral("set -m; '%1' '%2' parent & trap '' HUP; exec sleep 1000") << true << true
        << true;
}

void tst_PtySession::hangUpReachesTheSession()
{
    QFETCH(QString, command);
    QFETCH(bool, ownGroup);
    QFETCH(bool, hungUp);
    QFETCH(bool, stopped);
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("probe"));
    auto session = std::make_unique<PtySession>();
    QVERIFY(session->start(command.arg(HostTest::probeExecutable(), out), 24, 80));
    QTRY_VERIFY(HostTest::readFile(out + QStringLiteral(".pid")).endsWith('\n'));
    LeftRunning member;
    member.pid = HostTest::readFile(out + QStringLiteral(".pid")).trimmed().toLongLong();
    LeftRunning parent;
    parent.pid = HostTest::readFile(out + QStringLiteral(".parent")).trimmed().toLongLong();
    QVERIFY(member.pid > 0 && !processEnded(member.pid));
    QCOMPARE(processGroup(member.pid) != session->processId(), ownGroup);
    if (stopped) {
        ::kill(pid_t(member.pid), SIGSTOP);
        QTRY_COMPARE(processState(member.pid), QByteArray("T"));
    }
    session.reset();
    if (hungUp) {
        QTRY_VERIFY(processEnded(member.pid));
        QCOMPARE(HostTest::readFile(out + QStringLiteral(".hup")), QByteArray("hup\n"));
    } else {
        // A kill sent before would end it before it takes the signal.
        ::kill(pid_t(member.pid), SIGUSR1);
        QTRY_COMPARE(HostTest::readFile(out + QStringLiteral(".alive")), QByteArray("alive\n"));
    }
}

QTEST_GUILESS_MAIN(tst_PtySession)
#include "tst_ptysession.moc"
