#include "hosttestsupport.h"

#include "ptysession.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// The session alone: a real program on a real pseudo-terminal.
class tst_PtySession : public QObject
{
    Q_OBJECT

private slots:
    void outputAndExit_data();
    void outputAndExit();
    void childEnvironment();
    void inputAndResize();
    void badStart();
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
    PtySession session;
    QByteArray got;
    connect(&session, &PtySession::received, this,
            [&got](const char *bytes, qsizetype size) { got.append(bytes, size); });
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
    PtySession session;
    QByteArray shown;
    connect(&session, &PtySession::received, this,
            [&shown](const char *bytes, qsizetype size) { shown.append(bytes, size); });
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
}

QTEST_GUILESS_MAIN(tst_PtySession)
#include "tst_ptysession.moc"
