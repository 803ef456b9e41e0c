#include "window/terminalinput.h"
#include "terminal/terminalscreen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

TerminalHit hitOn(const QPoint &cell)
{
    TerminalHit hit;
    hit.cell = cell;
    hit.line = cell.y();
    return hit;
}

// A mouse event on a cell: Press, Release or Move, with the buttons held after it.
struct MouseStep
{
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    QPoint cell;
};

void sendMouse(TerminalInput &input, const MouseStep &step, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(step.cell.x() * 8 + 4, step.cell.y() * 16 + 8);
    QMouseEvent event(step.type, at, at, step.button, step.held, modifiers);
    if (step.type == QEvent::MouseButtonPress)
        input.mousePress(&event, hitOn(step.cell));
    else if (step.type == QEvent::MouseMove)
        input.mouseMove(&event, hitOn(step.cell));
    else
        input.mouseRelease(&event, hitOn(step.cell));
}

QByteArray allBytes(const QSignalSpy &sent)
{
    QByteArray got;
    for (const QList<QVariant> &arguments : sent)
        got += arguments.at(0).toByteArray();
    return got;
}

} // namespace

Q_DECLARE_METATYPE(MouseStep)

// Keys as a program on the terminal receives them: the bytes xterm sends, which programs written
// for TERM=xterm-256color expect; the wheel and the mouse between the program and the host.
class tst_TerminalInput : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void wheelNotches_data();
    void wheelNotches();
    void motionAfterShiftSelection();
    void mouseReports_data();
    void mouseReports();
    void overrideModifier_data();
    void overrideModifier();
};

void tst_TerminalInput::keys_data()
{
    QTest::addColumn<QByteArray>("modes"); // what the program wrote before
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text"); // as the X11 platform gives it
    QTest::addColumn<QByteArray>("bytes");

    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const int keypad = Qt::KeypadModifier;
    const auto inModes = [](const char *name, const QByteArray &modes, int key, int modifiers,
                            const QString &text, const QByteArray &bytes) {
        QTest::newRow(name) << modes << key << modifiers << text << bytes;
    };
    const auto row = [&](const char *name, int key, int modifiers, const QString &text,
                         const QByteArray &bytes) {
        inModes(name, QByteArray(), key, modifiers, text, bytes);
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
    row("Control+` is NUL", Qt::Key_QuoteLeft, control, QString(QChar(0)), QByteArray(1, '\0'));
    row("Control+~ is ^^", Qt::Key_AsciiTilde, control | shift, QStringLiteral("\x1e"), "\x1e");
    row("Control+{ is Escape", Qt::Key_BraceLeft, control | shift, QStringLiteral("\x1b"), "\x1b");
    row("Control+8 is Delete", Qt::Key_8, control, QStringLiteral("\x7f"), "\x7f");
    row("Control+1 is 1", Qt::Key_1, control, QStringLiteral("1"), "1");
    row("Control+. is .", Qt::Key_Period, control, QStringLiteral("."), ".");
    row("Alt+b", Qt::Key_B, alt, QStringLiteral("b"), "\x1b" "b");
    row("Alt+Shift+B", Qt::Key_B, alt | shift, QStringLiteral("B"), "\x1b" "B");
    row("Return", Qt::Key_Return, 0, QStringLiteral("\r"), "\r");
    row("Shift+Return", Qt::Key_Return, shift, QStringLiteral("\r"), "\r");
    row("Control+Return", Qt::Key_Return, control, QStringLiteral("\r"), "\r");
    row("Alt+Return", Qt::Key_Return, alt, QStringLiteral("\r"), "\x1b\r");
    row("keypad Enter is Return", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), "\r");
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
    row("Menu", Qt::Key_Menu, 0, QString(), "\x1b[29~");
    row("Shift+Menu", Qt::Key_Menu, shift, QString(), "\x1b[29;2~");
    row("keypad 5 without NumLock", Qt::Key_Clear, keypad, QString(), "\x1b[E");
    row("keypad Home without NumLock", Qt::Key_Home, keypad, QString(), "\x1b[H");
    row("keypad 5", Qt::Key_5, keypad, QStringLiteral("5"), "5");
    row("keypad Enter", Qt::Key_Enter, keypad, QStringLiteral("\r"), "\r");
    // The program's modes.
    inModes("application cursor keys: Up", "\x1b[?1h", Qt::Key_Up, 0, QString(), "\x1bOA");
    inModes("application cursor keys: keypad 5 without NumLock", "\x1b[?1h", Qt::Key_Clear,
            keypad, QString(), "\x1bOE");
    inModes("application cursor keys: Control+Up", "\x1b[?1h", Qt::Key_Up, control, QString(),
            "\x1b[1;5A");
    inModes("application keypad: 5", "\x1b=", Qt::Key_5, keypad, QStringLiteral("5"), "\x1bOu");
    inModes("application keypad: Enter", "\x1b=", Qt::Key_Enter, keypad, QStringLiteral("\r"),
            "\x1bOM");
    inModes("application keypad: Return", "\x1b=", Qt::Key_Return, 0, QStringLiteral("\r"), "\r");
    inModes("application keypad: a digit", "\x1b=", Qt::Key_5, 0, QStringLiteral("5"), "5");
    inModes("newline mode: Return", "\x1b[20h", Qt::Key_Return, 0, QStringLiteral("\r"), "\r\n");
    inModes("newline mode: keypad Enter", "\x1b[20h", Qt::Key_Enter, keypad,
            QStringLiteral("\r"), "\r\n");
    inModes("backarrow mode: Backspace", "\x1b[?67h", Qt::Key_Backspace, 0,
            QStringLiteral("\x08"), "\x08");
    inModes("backarrow mode: Control+Backspace", "\x1b[?67h", Qt::Key_Backspace, control,
            QStringLiteral("\x08"), "\x7f");
}

void tst_TerminalInput::keys()
{
    QFETCH(QByteArray, modes);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    TerminalScreen screen(24, 80);
    screen.write(modes);
    TerminalInput input(&screen);
    QSignalSpy sent(&input, &TerminalInput::programBytes);
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    input.keyPress(&event);
    QCOMPARE(allBytes(sent), bytes);
}

void tst_TerminalInput::wheelNotches_data()
{
    QTest::addColumn<QList<int>>("deltas"); // of the wheel events, in eighths of a degree
    QTest::addColumn<QList<int>>("scrolled"); // lines back, by each scroll there is

    QTest::newRow("notch by notch: 3, 3, then back 3")
        << QList<int>{120, 120, -120} << QList<int>{3, 3, -3};
    QTest::newRow("half notches add up") << QList<int>{60, 60, 60} << QList<int>{3};
    QTest::newRow("the remainder carried over")
        << QList<int>{150, 90, -120} << QList<int>{3, 3, -3};
    QTest::newRow("turning back takes the remainder first")
        << QList<int>{180, -60, -120} << QList<int>{3, -3};
    QTest::newRow("two notches in one event") << QList<int>{240} << QList<int>{6};
}

// The scrollback scrolls 3 lines a notch, and parts of notches count towards the next.
void tst_TerminalInput::wheelNotches()
{
    QFETCH(QList<int>, deltas);
    QFETCH(QList<int>, scrolled);
    TerminalScreen screen(24, 80);
    TerminalInput input(&screen);
    QSignalSpy scrolls(&input, &TerminalInput::hostScroll);
    for (const int delta : deltas) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        input.wheel(&event, hitOn(QPoint(1, 1)));
    }
    QList<int> got;
    for (const QList<QVariant> &arguments : scrolls)
        got.append(arguments.at(0).toInt());
    QCOMPARE(got, scrolled);
}

// A Shift+drag selects for the host; once it is over, a program that asked for every motion
// (mode 1003) gets its reports again.
void tst_TerminalInput::motionAfterShiftSelection()
{
    TerminalScreen screen(24, 80);
    screen.write("\x1b[?1003h\x1b[?1006h");
    QVERIFY(screen.mouseReporting());
    TerminalInput input(&screen);
    QSignalSpy sent(&input, &TerminalInput::programBytes);
    QSignalSpy drags(&input, &TerminalInput::hostDrag);
    QSignalSpy releases(&input, &TerminalInput::hostRelease);
    const auto mouse = [&input](QEvent::Type type, const QPoint &cell, Qt::MouseButton button,
                                Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
        sendMouse(input, {type, button, held, cell}, modifiers);
    };
    mouse(QEvent::MouseButtonPress, QPoint(2, 1), Qt::LeftButton, Qt::LeftButton,
          Qt::ShiftModifier);
    mouse(QEvent::MouseMove, QPoint(6, 1), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, QPoint(6, 1), Qt::LeftButton, Qt::NoButton,
          Qt::ShiftModifier);
    QCOMPARE(drags.count(), 1);
    QCOMPARE(releases.count(), 1);
    QCOMPARE(allBytes(sent), QByteArray());

    mouse(QEvent::MouseMove, QPoint(9, 3), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCOMPARE(allBytes(sent), QByteArray("\x1b[<35;10;4M"));
}

void tst_TerminalInput::mouseReports_data()
{
    QTest::addColumn<QByteArray>("modes");
    QTest::addColumn<QList<MouseStep>>("steps");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray buttonMotion("\x1b[?1002h\x1b[?1006h");
    const QByteArray anyMotion("\x1b[?1003h\x1b[?1006h");
    const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
    const MouseStep pressLeft{QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1}};
    const QByteArray leftDown("\x1b[<0;2;2M");
    const QByteArray rightDown("\x1b[<2;2;2M");
    const QByteArray rightUp("\x1b[<2;2;2m");
    QTest::newRow("Left held, Right pressed and released: the motion is Left's")
        << buttonMotion
        << QList<MouseStep>{pressLeft,
                            {QEvent::MouseButtonPress, Qt::RightButton, both, {1, 1}},
                            {QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, {1, 1}},
                            {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {5, 1}}}
        << leftDown + rightDown + rightUp + "\x1b[<32;6;2M";
    QTest::newRow("Right held, Left pressed and released: the motion is Right's")
        << buttonMotion
        << QList<MouseStep>{{QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {1, 1}},
                            {QEvent::MouseButtonPress, Qt::LeftButton, both, {1, 1}},
                            {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::RightButton, {1, 1}},
                            {QEvent::MouseMove, Qt::NoButton, Qt::RightButton, {5, 1}}}
        << rightDown + leftDown + "\x1b[<0;2;2m" + "\x1b[<34;6;2M";
    QTest::newRow("Right, then Left held: the motion is Left's, the lowest")
        << buttonMotion
        << QList<MouseStep>{{QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {1, 1}},
                            {QEvent::MouseButtonPress, Qt::LeftButton, both, {1, 1}},
                            {QEvent::MouseMove, Qt::NoButton, both, {5, 1}}}
        << rightDown + leftDown + "\x1b[<32;6;2M";
    QTest::newRow("both released: a motion with no button, in any-motion mode")
        << anyMotion
        << QList<MouseStep>{pressLeft,
                            {QEvent::MouseButtonPress, Qt::RightButton, both, {1, 1}},
                            {QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, {1, 1}},
                            {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {1, 1}},
                            {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {5, 1}}}
        << leftDown + rightDown + rightUp + "\x1b[<0;2;2m" + "\x1b[<35;6;2M";
    QTest::newRow("Back and Forward: buttons 8 and 9, each pressed and released")
        << buttonMotion
        << QList<MouseStep>{{QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, {1, 1}},
                            {QEvent::MouseButtonRelease, Qt::BackButton, Qt::NoButton, {1, 1}},
                            {QEvent::MouseButtonPress, Qt::ForwardButton, Qt::ForwardButton, {1, 1}},
                            {QEvent::MouseButtonRelease, Qt::ForwardButton, Qt::NoButton, {1, 1}}}
        << QByteArray("\x1b[<128;2;2M\x1b[<128;2;2m\x1b[<129;2;2M\x1b[<129;2;2m");
    QTest::newRow("both released: no motion reported in button-motion mode")
        << buttonMotion
        << QList<MouseStep>{pressLeft,
                            {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {1, 1}},
                            {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {5, 1}}}
        << leftDown + "\x1b[<0;2;2m";
}

// Mouse reports as xterm sends them: a motion names the lowest-numbered button still held, and
// the side buttons are 8 and 9.
void tst_TerminalInput::mouseReports()
{
    QFETCH(QByteArray, modes);
    QFETCH(QList<MouseStep>, steps);
    QFETCH(QByteArray, bytes);
    TerminalScreen screen(24, 80);
    screen.write(modes);
    TerminalInput input(&screen);
    QSignalSpy sent(&input, &TerminalInput::programBytes);
    for (const MouseStep &step : steps)
        sendMouse(input, step, Qt::NoModifier);
    QCOMPARE(allBytes(sent), bytes);
}

void tst_TerminalInput::overrideModifier_data()
{
    QTest::addColumn<int>("overrideBit"); // 0: none
    QTest::addColumn<bool>("wheel");       // else a Left click
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("host");
    QTest::addColumn<int>("lookedUp"); // of a click the host takes
    QTest::addColumn<QByteArray>("bytes");

    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const QByteArray none;
    const auto row = [](const char *name, int overrideBit, bool wheel, int modifiers, bool host,
                        int lookedUp, const QByteArray &bytes) {
        QTest::newRow(name) << overrideBit << wheel << modifiers << host << lookedUp << bytes;
    };
    row("Shift override: Shift+click looked up plain", TVRE::ShiftBit, false, shift, true, 0,
        none);
    row("Shift override: Control+click to the program", TVRE::ShiftBit, false, control, false, 0,
        "\x1b[<16;2;2M\x1b[<16;2;2m");
    row("Control override: Control+click looked up plain", TVRE::ControlBit, false, control,
        true, 0, none);
    row("Control override: Shift+click to the program", TVRE::ControlBit, false, shift, false, 0,
        "\x1b[<4;2;2M\x1b[<4;2;2m");
    row("Control override: Shift+Control+click looked up as Shift", TVRE::ControlBit, false,
        shift | control, true, TVRE::ShiftBit, none);
    row("Alt override: Alt+click looked up plain", TVRE::AltBit, false, alt, true, 0, none);
    row("no override: Shift+click to the program", 0, false, shift, false, 0,
        "\x1b[<4;2;2M\x1b[<4;2;2m");
    row("no override: a plain click to the program", 0, false, 0, false, 0,
        "\x1b[<0;2;2M\x1b[<0;2;2m");
    row("Control override: Control+wheel scrolls the scrollback", TVRE::ControlBit, true, control,
        true, 0, none);
    row("Control override: Shift+wheel to the program", TVRE::ControlBit, true, shift, false, 0,
        "\x1b[<68;2;2M");
    row("Shift override: Shift+wheel scrolls the scrollback", TVRE::ShiftBit, true, shift, true,
        0, none);
    row("no override: Shift+wheel to the program", 0, true, shift, false, 0, "\x1b[<68;2;2M");
}

// While a program has the mouse, the override modifier alone takes a click or the wheel back
// for the host, and the host looks the click up without it.
void tst_TerminalInput::overrideModifier()
{
    QFETCH(int, overrideBit);
    QFETCH(bool, wheel);
    QFETCH(int, modifiers);
    QFETCH(bool, host);
    QFETCH(int, lookedUp);
    QFETCH(QByteArray, bytes);
    TerminalScreen screen(24, 80);
    screen.write("\x1b[?1000h\x1b[?1006h");
    TerminalInput input(&screen);
    input.setOverrideModifier(quint8(overrideBit));
    QSignalSpy sent(&input, &TerminalInput::programBytes);
    QSignalSpy clicks(&input, &TerminalInput::hostClick);
    QSignalSpy scrolls(&input, &TerminalInput::hostScroll);
    const auto held = Qt::KeyboardModifiers(modifiers);
    if (wheel) {
        QWheelEvent event(QPointF(12, 24), QPointF(12, 24), QPoint(), QPoint(0, 120),
                          Qt::NoButton, held, Qt::NoScrollPhase, false);
        input.wheel(&event, hitOn(QPoint(1, 1)));
    } else {
        sendMouse(input, {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {1, 1}}, held);
        sendMouse(input, {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {1, 1}}, held);
    }
    QCOMPARE(allBytes(sent), bytes);
    QCOMPARE(int((wheel ? scrolls : clicks).count()), host ? 1 : 0);
    if (host && !wheel)
        QCOMPARE(clicks.at(0).at(1).toInt(), lookedUp);
}

QTEST_MAIN(tst_TerminalInput)
#include "tst_terminalinput.moc"
