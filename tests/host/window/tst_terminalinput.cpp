#include "terminalinput.h"
#include "terminalscreen.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest>

// Keys as a program on the terminal receives them: libvterm's encoding, except where programs
// written for TERM=xterm-256color expect the bytes xterm sends.
class tst_TerminalInput : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
};

void tst_TerminalInput::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text"); // as the X11 platform gives it
    QTest::addColumn<QByteArray>("bytes");

    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const auto row = [](const char *name, int key, int modifiers, const QString &text,
                        const QByteArray &bytes) {
        QTest::newRow(name) << key << modifiers << text << bytes;
    };
    row("a letter", Qt::Key_A, 0, QStringLiteral("a"), "a");
    row("an accented letter", Qt::Key_Eacute, 0, QStringLiteral("\u00e9"), "\xc3\xa9");
    row("Shift+Space is a space", Qt::Key_Space, shift, QStringLiteral(" "), " ");
    row("Alt+Shift+Space", Qt::Key_Space, alt | shift, QStringLiteral(" "), "\x1b ");
    row("Control+A", Qt::Key_A, control, QStringLiteral("\x01"), "\x01");
    row("Control+Shift+A", Qt::Key_A, control | shift, QStringLiteral("\x01"), "\x01");
    row("Control+I is Tab", Qt::Key_I, control, QStringLiteral("\t"), "\t");
    row("Control+J is Line Feed", Qt::Key_J, control, QStringLiteral("\n"), "\n");
    row("Control+M is Return", Qt::Key_M, control, QStringLiteral("\r"), "\r");
    row("Control+[ is Escape", Qt::Key_BracketLeft, control, QStringLiteral("\x1b"), "\x1b");
    row("Control+Alt+[", Qt::Key_BracketLeft, control | alt, QStringLiteral("\x1b"), "\x1b\x1b");
    row("Control+]", Qt::Key_BracketRight, control, QStringLiteral("\x1d"), "\x1d");
    row("Control+/ is ^_", Qt::Key_Slash, control, QStringLiteral("\x1f"), "\x1f");
    row("Control+? is Delete", Qt::Key_Question, control | shift, QStringLiteral("\x7f"), "\x7f");
    row("Control+@ is NUL", Qt::Key_At, control | shift, QString(QChar(0)), QByteArray(1, '\0'));
    row("Control+Space is NUL", Qt::Key_Space, control, QString(QChar(0)), QByteArray(1, '\0'));
    row("Control+2 is NUL", Qt::Key_2, control, QString(QChar(0)), QByteArray(1, '\0'));
    row("Control+3 is Escape", Qt::Key_3, control, QStringLiteral("\x1b"), "\x1b");
    row("Control+8 is Delete", Qt::Key_8, control, QStringLiteral("\x7f"), "\x7f");
    row("Control+1 is 1", Qt::Key_1, control, QStringLiteral("1"), "1");
    row("Control+. is .", Qt::Key_Period, control, QStringLiteral("."), ".");
    row("Alt+b", Qt::Key_B, alt, QStringLiteral("b"), "\x1b" "b");
    row("Alt+Shift+B", Qt::Key_B, alt | shift, QStringLiteral("B"), "\x1b" "B");
    row("Return", Qt::Key_Return, 0, QStringLiteral("\r"), "\r");
    row("Shift+Return", Qt::Key_Return, shift, QStringLiteral("\r"), "\r");
    row("Control+Return", Qt::Key_Return, control, QStringLiteral("\r"), "\r");
    row("Alt+Return", Qt::Key_Return, alt, QStringLiteral("\r"), "\x1b\r");
    row("Control+Tab", Qt::Key_Tab, control, QStringLiteral("\t"), "\t");
    row("Shift+Tab", Qt::Key_Backtab, shift, QString(), "\x1b[Z");
    row("Backspace", Qt::Key_Backspace, 0, QStringLiteral("\x08"), "\x7f");
    row("Shift+Backspace", Qt::Key_Backspace, shift, QStringLiteral("\x08"), "\x7f");
    row("Control+Backspace", Qt::Key_Backspace, control, QStringLiteral("\x08"), "\x08");
    row("Alt+Backspace", Qt::Key_Backspace, alt, QStringLiteral("\x08"), "\x1b\x7f");
    row("Shift+Escape", Qt::Key_Escape, shift, QStringLiteral("\x1b"), "\x1b");
    row("Control+Left", Qt::Key_Left, control, QString(), "\x1b[1;5D");
    row("Shift+Up", Qt::Key_Up, shift, QString(), "\x1b[1;2A");
    row("F5", Qt::Key_F5, 0, QString(), "\x1b[15~");
}

void tst_TerminalInput::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    TerminalScreen screen(24, 80);
    TerminalInput input(&screen);
    QSignalSpy sent(&input, &TerminalInput::programBytes);
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    input.keyPress(&event);
    QByteArray got;
    for (const QList<QVariant> &arguments : sent)
        got += arguments.at(0).toByteArray();
    QCOMPARE(got, bytes);
}

QTEST_MAIN(tst_TerminalInput)
#include "tst_terminalinput.moc"
