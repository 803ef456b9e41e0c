#include "app/processend.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The state letter of a process (R, S, D, Z...), or 0 once it is gone.
char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name >= 0 && name + 2 < line.size() ? line.at(name + 2) : 0;
}

bool readable(int fd, int timeout)
{
    pollfd wanted = {fd, POLLIN, 0};
    return ::poll(&wanted, 1, timeout) == 1;
}

void *waitForever(void *)
{
    for (;;)
        ::pause();
}

} // namespace

class tst_ProcessEnd : public QObject
{
    Q_OBJECT

private slots:
    void endsWithItsStatusThenReleases_data();
    void endsWithItsStatusThenReleases();
};

void tst_ProcessEnd::endsWithItsStatusThenReleases_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("asTheHostEnds"); // with another thread and a settings file's watch

    QTest::newRow("0, descriptors only") << 0 << false;
    QTest::newRow("3, another thread running and a folder watched") << 3 << true;
    QTest::newRow("255, another thread running and a folder watched") << 255 << true;
}

// The parent sees the status the process ended with, and every descriptor the process held is
// closed afterwards, not before: its threads might still use one. The process is held at its
// end (traced) until what would release a descriptor early has had its chance.
void tst_ProcessEnd::endsWithItsStatusThenReleases()
{
    QFETCH(int, status);
    QFETCH(bool, asTheHostEnds);
    int held[2];
    int go[2];
    QCOMPARE(::pipe(held), 0);
    QCOMPARE(::pipe(go), 0);
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(held[0]);
        ::close(go[1]);
        char byte;
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(100);
        if (asTheHostEnds) {
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ::inotify_add_watch(watch, folder.constData(), IN_CREATE | IN_MOVED_TO);
            pthread_t thread;
            ::pthread_create(&thread, nullptr, waitForever, nullptr);
        }
        ProcessEnd::now(status);
    }
    ::close(held[1]);
    ::close(go[0]);
    bool reaped = false;
    const auto cleanUp = qScopeGuard([&] {
        ::close(held[0]);
        ::close(go[1]);
        if (!reaped) {
            ::kill(child, SIGKILL);
            ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
            ::waitpid(child, nullptr, 0);
        }
    });
    if (::ptrace(PTRACE_SEIZE, child, nullptr, PTRACE_O_TRACEEXIT) != 0)
        QSKIP("cannot trace a child here, so nothing holds its end");
    QCOMPARE(::write(go[1], "g", 1), ssize_t(1));
    int wait = 0;
    QCOMPARE(::waitpid(child, &wait, 0), child);
    QVERIFY2(WIFSTOPPED(wait) && (wait >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)),
             "the process did not reach its end");

    // The helper, once it waits or is done.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(child));
    QVERIFY(children.open(QIODevice::ReadOnly));
    const pid_t helper = children.readAll().trimmed().toInt();
    QVERIFY2(helper > 0, "no helper");
    QTRY_VERIFY2(QByteArrayLiteral("SZX").contains(stateOf(helper)) || stateOf(helper) == 0,
                 "the helper neither waits nor ends");
    QVERIFY2(!readable(held[0], 0), "released before the process ended");

    QCOMPARE(::ptrace(PTRACE_CONT, child, nullptr, nullptr), 0L);
    QCOMPARE(::waitpid(child, &wait, 0), child);
    reaped = true;
    QVERIFY2(WIFEXITED(wait), "ended by a signal");
    QCOMPARE(WEXITSTATUS(wait), status);
    char byte;
    QVERIFY2(readable(held[0], 30'000) && ::read(held[0], &byte, 1) == 0,
             "what the process held was not released");
}

QTEST_GUILESS_MAIN(tst_ProcessEnd)
#include "tst_processend.moc"
