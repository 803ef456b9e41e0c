#include "terminal/inputencoder.h"

#include <QtTest>

// Input as a program reads it, compared with what xterm (metaSendsEscape set) sends for the
// same key, character or mouse event in the same modes.
class tst_InputEncoder : public QObject
{
    Q_OBJECT

private slots:
    void cursorKeys_data();
    void cursorKeys();
    void editingKeys_data();
    void editingKeys();
    void newlineMode_data();
    void newlineMode();
    void functionKeys_data();
    void functionKeys();
    void vt52Keys_data();
    void vt52Keys();
    void keypad_data();
    void keypad();
    void characters_data();
    void characters();
    void mouse_data();
    void mouse();
    void focus_data();
    void focus();
    void paste_data();
    void paste();
};

namespace {

using TerminalKey::Key;
using Tracking = InputModes::MouseTracking;
using Encoding = InputModes::MouseEncoding;

constexpr int shift = TerminalKey::ShiftKey;
constexpr int alt = TerminalKey::AltKey;
constexpr int control = TerminalKey::ControlKey;

QByteArray bytesOf(const std::string &bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

Key functionKey(int n)
{
    return Key(int(Key::Function1) + n - 1);
}

// The columns of a table of keys: the key, its modifiers, whether the table's application mode
// is set, and the bytes it sends.
void addKeyColumns()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("application");
    QTest::addColumn<QByteArray>("bytes");
}

void keyRow(const char *name, Key key, int modifiers, bool application, const QByteArray &bytes)
{
    QTest::newRow(name) << int(key) << modifiers << application << bytes;
}

} // namespace

void tst_InputEncoder::cursorKeys_data()
{
    addKeyColumns(); // application: DECCKM
    const auto row = keyRow;
    // Normal mode: CSI.
    row("Up", Key::Up, 0, false, "\x1b[A");
    row("Down", Key::Down, 0, false, "\x1b[B");
    row("Right", Key::Right, 0, false, "\x1b[C");
    row("Left", Key::Left, 0, false, "\x1b[D");
    row("Home", Key::Home, 0, false, "\x1b[H");
    row("End", Key::End, 0, false, "\x1b[F");
    row("Begin", Key::Begin, 0, false, "\x1b[E");
    // Application mode: SS3.
    row("application Up", Key::Up, 0, true, "\x1bOA");
    row("application Down", Key::Down, 0, true, "\x1bOB");
    row("application Right", Key::Right, 0, true, "\x1bOC");
    row("application Left", Key::Left, 0, true, "\x1bOD");
    row("application Home", Key::Home, 0, true, "\x1bOH");
    row("application End", Key::End, 0, true, "\x1bOF");
    row("application Begin", Key::Begin, 0, true, "\x1bOE");
    // Modified: CSI 1 ; m in either mode.
    row("Shift+Up", Key::Up, shift, false, "\x1b[1;2A");
    row("Alt+Up", Key::Up, alt, false, "\x1b[1;3A");
    row("Control+Left", Key::Left, control, false, "\x1b[1;5D");
    row("Control+Alt+Shift+Right", Key::Right, control | alt | shift, false, "\x1b[1;8C");
    row("Shift+Home", Key::Home, shift, false, "\x1b[1;2H");
    row("Control+End", Key::End, control, false, "\x1b[1;5F");
    row("Shift+Begin", Key::Begin, shift, true, "\x1b[1;2E");
    row("application Shift+Up is CSI", Key::Up, shift, true, "\x1b[1;2A");
    row("application Control+End is CSI", Key::End, control, true, "\x1b[1;5F");
}

void tst_InputEncoder::cursorKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, application);
    QFETCH(QByteArray, bytes);
    InputModes modes;
    modes.applicationCursorKeys = application;
    // The keypad's mode leaves the cursor keys alone.
    for (const bool keypad : {false, true}) {
        modes.applicationKeypad = keypad;
        QCOMPARE(bytesOf(InputEncoder::keyBytes(Key(key), modifiers, modes)), bytes);
    }
}

void tst_InputEncoder::editingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("backarrow"); // DECBKM
    QTest::addColumn<QByteArray>("bytes");

    const auto row = [](const char *name, Key key, int modifiers, bool backarrow,
                        const QByteArray &bytes) {
        QTest::newRow(name) << int(key) << modifiers << backarrow << bytes;
    };
    // The 6-key editing pad: CSI n ~, modifiers as a second parameter.
    row("Insert", Key::Insert, 0, false, "\x1b[2~");
    row("Delete", Key::Delete, 0, false, "\x1b[3~");
    row("PageUp", Key::PageUp, 0, false, "\x1b[5~");
    row("PageDown", Key::PageDown, 0, false, "\x1b[6~");
    row("Shift+Insert", Key::Insert, shift, false, "\x1b[2;2~");
    row("Control+Delete", Key::Delete, control, false, "\x1b[3;5~");
    row("Alt+PageUp", Key::PageUp, alt, false, "\x1b[5;3~");
    row("Control+Shift+PageDown", Key::PageDown, control | shift, false, "\x1b[6;6~");
    // The Menu key as xterm 379 sends it: F16's code, modifiers as with the others.
    row("Menu", Key::Menu, 0, false, "\x1b[29~");
    row("Shift+Menu", Key::Menu, shift, false, "\x1b[29;2~");
    row("Control+Menu", Key::Menu, control, false, "\x1b[29;5~");
    row("Alt+Menu", Key::Menu, alt, false, "\x1b[29;3~");
    // Return, Tab, Backspace and Escape: their own bytes; Alt puts Escape first.
    row("Return", Key::Enter, 0, false, "\r");
    row("Shift+Return", Key::Enter, shift, false, "\r");
    row("Control+Return", Key::Enter, control, false, "\r");
    row("Alt+Return", Key::Enter, alt, false, "\x1b\r");
    row("Tab", Key::Tab, 0, false, "\t");
    row("Control+Tab", Key::Tab, control, false, "\t");
    row("Alt+Tab", Key::Tab, alt, false, "\x1b\t");
    row("Shift+Tab is backtab", Key::Tab, shift, false, "\x1b[Z");
    row("Control+Shift+Tab", Key::Tab, control | shift, false, "\x1b[Z");
    row("Alt+Shift+Tab", Key::Tab, alt | shift, false, "\x1b[Z");
    row("Backspace is Delete", Key::Backspace, 0, false, "\x7f");
    row("Shift+Backspace", Key::Backspace, shift, false, "\x7f");
    row("Control+Backspace is ^H", Key::Backspace, control, false, "\b");
    row("Control+Shift+Backspace", Key::Backspace, control | shift, false, "\b");
    row("Alt+Backspace", Key::Backspace, alt, false, "\x1b\x7f");
    row("Control+Alt+Backspace", Key::Backspace, control | alt, false, "\x1b\b");
    row("backarrow mode: Backspace is ^H", Key::Backspace, 0, true, "\b");
    row("backarrow mode: Control+Backspace", Key::Backspace, control, true, "\x7f");
    row("backarrow mode: Alt+Backspace", Key::Backspace, alt, true, "\x1b\b");
    row("Escape", Key::Escape, 0, false, "\x1b");
    row("Shift+Escape", Key::Escape, shift, false, "\x1b");
    row("Control+Escape", Key::Escape, control, false, "\x1b");
    row("Alt+Escape", Key::Escape, alt, false, "\x1b\x1b");
    row("no key", Key::None, 0, false, "");
}

void tst_InputEncoder::editingKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, backarrow);
    QFETCH(QByteArray, bytes);
    InputModes modes;
    modes.backarrowSendsBackspace = backarrow;
    // Neither application mode changes these keys.
    for (const bool application : {false, true}) {
        modes.applicationCursorKeys = application;
        modes.applicationKeypad = application;
        QCOMPARE(bytesOf(InputEncoder::keyBytes(Key(key), modifiers, modes)), bytes);
    }
}

// Newline mode (LNM) makes Return CR LF, whatever key sends the CR; the other keys stay.
void tst_InputEncoder::newlineMode_data()
{
    addKeyColumns(); // application: DECKPAM
    const auto row = keyRow;
    row("Return", Key::Enter, 0, false, "\r\n");
    row("Shift+Return", Key::Enter, shift, false, "\r\n");
    row("Alt+Return", Key::Enter, alt, false, "\x1b\r\n");
    row("application keypad: Return", Key::Enter, 0, true, "\r\n");
    row("numeric Enter", Key::KeypadEnter, 0, false, "\r\n");
    row("numeric Alt+Enter", Key::KeypadEnter, alt, false, "\r\n");
    row("application Enter is SS3 M", Key::KeypadEnter, 0, true, "\x1bOM");
    row("Tab", Key::Tab, 0, false, "\t");
    row("Control+Backspace", Key::Backspace, control, false, "\b");
    row("Down", Key::Down, 0, false, "\x1b[B");
}

void tst_InputEncoder::newlineMode()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, application);
    QFETCH(QByteArray, bytes);
    InputModes modes;
    modes.applicationKeypad = application;
    modes.newline = true;
    QCOMPARE(bytesOf(InputEncoder::keyBytes(Key(key), modifiers, modes)), bytes);
}

void tst_InputEncoder::functionKeys_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("bytes");

    const auto row = [](const char *name, int number, int modifiers, const QByteArray &bytes) {
        QTest::newRow(name) << number << modifiers << bytes;
    };
    row("F1", 1, 0, "\x1bOP");
    row("F2", 2, 0, "\x1bOQ");
    row("F3", 3, 0, "\x1bOR");
    row("F4", 4, 0, "\x1bOS");
    row("Shift+F1 is CSI", 1, shift, "\x1b[1;2P");
    row("Alt+F2", 2, alt, "\x1b[1;3Q");
    row("Control+F4", 4, control, "\x1b[1;5S");
    // F5 and on skip the numbers the old keyboards left out.
    row("F5", 5, 0, "\x1b[15~");
    row("F6 skips 16", 6, 0, "\x1b[17~");
    row("F7", 7, 0, "\x1b[18~");
    row("F8", 8, 0, "\x1b[19~");
    row("F9", 9, 0, "\x1b[20~");
    row("F10", 10, 0, "\x1b[21~");
    row("F11 skips 22", 11, 0, "\x1b[23~");
    row("F12", 12, 0, "\x1b[24~");
    row("F13", 13, 0, "\x1b[25~");
    row("F14", 14, 0, "\x1b[26~");
    row("F15 skips 27", 15, 0, "\x1b[28~");
    row("F16", 16, 0, "\x1b[29~");
    row("F17 skips 30", 17, 0, "\x1b[31~");
    row("F18", 18, 0, "\x1b[32~");
    row("F19", 19, 0, "\x1b[33~");
    row("F20", 20, 0, "\x1b[34~");
    row("F21 goes on at 42", 21, 0, "\x1b[42~");
    row("F24", 24, 0, "\x1b[45~");
    row("F30", 30, 0, "\x1b[51~");
    row("F35", 35, 0, "\x1b[56~");
    row("Shift+F5", 5, shift, "\x1b[15;2~");
    row("Control+F12", 12, control, "\x1b[24;5~");
    row("Shift+F13", 13, shift, "\x1b[25;2~");
    row("Control+Alt+Shift+F35", 35, control | alt | shift, "\x1b[56;8~");
}

void tst_InputEncoder::functionKeys()
{
    QFETCH(int, number);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, bytes);
    InputModes modes;
    for (const bool application : {false, true}) {
        modes.applicationCursorKeys = application;
        modes.applicationKeypad = application;
        QCOMPARE(bytesOf(InputEncoder::keyBytes(functionKey(number), modifiers, modes)), bytes);
    }
}

// In VT52 mode, as xterm 379 sends them: modifiers are dropped, the cursor keys' and the
// keypad's modes change nothing but the keypad's own keys.
void tst_InputEncoder::vt52Keys_data()
{
    addKeyColumns(); // application: DECKPAM and DECCKM
    const auto row = keyRow;
    row("Up", Key::Up, 0, false, "\x1b" "A");
    row("Down", Key::Down, 0, false, "\x1b" "B");
    row("Right", Key::Right, 0, false, "\x1b" "C");
    row("Left", Key::Left, 0, false, "\x1b" "D");
    row("Home", Key::Home, 0, false, "\x1bH");
    row("application Up", Key::Up, 0, true, "\x1b" "A");
    row("Shift+Up", Key::Up, shift, false, "\x1b" "A");
    row("F1", functionKey(1), 0, false, "\x1bP");
    row("Control+F1", functionKey(1), control, true, "\x1bP");
    row("F4", functionKey(4), 0, false, "\x1bS");
    row("F5 as in ANSI mode", functionKey(5), 0, false, "\x1b[15~");
    row("numeric 1", Key(int(Key::Keypad0) + 1), 0, false, "1");
    row("application 1", Key(int(Key::Keypad0) + 1), 0, true, "\x1b?q");
    row("application -", Key::KeypadMinus, 0, true, "\x1b?m");
    row("application Enter", Key::KeypadEnter, 0, true, "\x1b?M");
}

void tst_InputEncoder::vt52Keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, application);
    QFETCH(QByteArray, bytes);
    InputModes modes;
    modes.vt52 = true;
    modes.applicationKeypad = modes.applicationCursorKeys = application;
    QCOMPARE(bytesOf(InputEncoder::keyBytes(Key(key), modifiers, modes)), bytes);
}

void tst_InputEncoder::keypad_data()
{
    addKeyColumns(); // application: DECKPAM
    const auto row = keyRow;
    const auto digit = [](int n) { return Key(int(Key::Keypad0) + n); };
    // Numeric mode: the characters, whatever the modifiers; Enter is Return.
    row("numeric 0", digit(0), 0, false, "0");
    row("numeric 5", digit(5), 0, false, "5");
    row("numeric 9", digit(9), 0, false, "9");
    row("numeric .", Key::KeypadPeriod, 0, false, ".");
    row("numeric *", Key::KeypadMultiply, 0, false, "*");
    row("numeric +", Key::KeypadPlus, 0, false, "+");
    row("numeric ,", Key::KeypadComma, 0, false, ",");
    row("numeric -", Key::KeypadMinus, 0, false, "-");
    row("numeric /", Key::KeypadDivide, 0, false, "/");
    row("numeric =", Key::KeypadEqual, 0, false, "=");
    row("numeric Enter", Key::KeypadEnter, 0, false, "\r");
    row("numeric Alt+Enter has no Escape", Key::KeypadEnter, alt, false, "\r");
    row("numeric Alt+-", Key::KeypadMinus, alt, false, "-");
    row("numeric Control+*", Key::KeypadMultiply, control, false, "*");
    // Application mode: SS3 and a letter, modifiers as a parameter after SS3.
    row("application 0", digit(0), 0, true, "\x1bOp");
    row("application 1", digit(1), 0, true, "\x1bOq");
    row("application 5", digit(5), 0, true, "\x1bOu");
    row("application 9", digit(9), 0, true, "\x1bOy");
    row("application .", Key::KeypadPeriod, 0, true, "\x1bOn");
    row("application *", Key::KeypadMultiply, 0, true, "\x1bOj");
    row("application +", Key::KeypadPlus, 0, true, "\x1bOk");
    row("application ,", Key::KeypadComma, 0, true, "\x1bOl");
    row("application -", Key::KeypadMinus, 0, true, "\x1bOm");
    row("application /", Key::KeypadDivide, 0, true, "\x1bOo");
    row("application =", Key::KeypadEqual, 0, true, "\x1bOX");
    row("application Enter", Key::KeypadEnter, 0, true, "\x1bOM");
    row("application Shift+Enter", Key::KeypadEnter, shift, true, "\x1bO2M");
    row("application Alt+-", Key::KeypadMinus, alt, true, "\x1bO3m");
    row("application Control+/", Key::KeypadDivide, control, true, "\x1bO5o");
    row("application Control+*", Key::KeypadMultiply, control, true, "\x1bO5j");
}

void tst_InputEncoder::keypad()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, application);
    QFETCH(QByteArray, bytes);
    InputModes modes;
    modes.applicationKeypad = application;
    // The cursor keys' mode leaves the keypad alone.
    for (const bool cursor : {false, true}) {
        modes.applicationCursorKeys = cursor;
        QCOMPARE(bytesOf(InputEncoder::keyBytes(Key(key), modifiers, modes)), bytes);
    }
}

void tst_InputEncoder::characters_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("bytes");

    const auto row = [](const char *name, char32_t character, int modifiers,
                        const QByteArray &bytes) {
        QTest::newRow(name) << uint(character) << modifiers << bytes;
    };
    // UTF-8.
    row("a", U'a', 0, "a");
    row("space", U' ', 0, " ");
    row("e acute", U'\u00e9', 0, "\xc3\xa9");
    row("euro sign", U'\u20ac', 0, "\xe2\x82\xac");
    row("emoji", U'\U0001f600', 0, "\xf0\x9f\x98\x80");
    row("Shift is in the character", U'A', shift, "A");
    row("a surrogate is no character", char32_t(0xd800), 0, "");
    row("past U+10FFFF is no character", char32_t(0x110000), 0, "");
    // Alt: Escape first.
    row("Alt+b", U'b', alt, "\x1b" "b");
    row("Alt+Shift+B", U'B', alt | shift, "\x1b" "B");
    row("Alt+space", U' ', alt, "\x1b ");
    row("Alt+e acute", U'\u00e9', alt, "\x1b\xc3\xa9");
    row("Alt+1", U'1', alt, "\x1b" "1");
    row("Alt+[", U'[', alt, "\x1b[");
    // Control: xterm's control bytes.
    row("Control+a", U'a', control, "\x01");
    row("Control+A", U'A', control, "\x01");
    row("Control+z", U'z', control, "\x1a");
    row("Control+i is Tab", U'i', control, "\t");
    row("Control+j is Line Feed", U'j', control, "\n");
    row("Control+m is Return", U'm', control, "\r");
    row("Control+@ is NUL", U'@', control, QByteArray(1, '\0'));
    row("Control+` is NUL", U'`', control, QByteArray(1, '\0'));
    row("Control+space is NUL", U' ', control, QByteArray(1, '\0'));
    row("Control+2 is NUL", U'2', control, QByteArray(1, '\0'));
    row("Control+[ is Escape", U'[', control, "\x1b");
    row("Control+{ is Escape", U'{', control, "\x1b");
    row("Control+3 is Escape", U'3', control, "\x1b");
    row("Control+\\", U'\\', control, "\x1c");
    row("Control+|", U'|', control, "\x1c");
    row("Control+4", U'4', control, "\x1c");
    row("Control+]", U']', control, "\x1d");
    row("Control+}", U'}', control, "\x1d");
    row("Control+5", U'5', control, "\x1d");
    row("Control+^", U'^', control, "\x1e");
    row("Control+~", U'~', control, "\x1e");
    row("Control+6", U'6', control, "\x1e");
    row("Control+_", U'_', control, "\x1f");
    row("Control+/ is ^_", U'/', control, "\x1f");
    row("Control+7", U'7', control, "\x1f");
    row("Control+? is Delete", U'?', control, "\x7f");
    row("Control+8 is Delete", U'8', control, "\x7f");
    row("Control+1 is 1", U'1', control, "1");
    row("Control+9 is 9", U'9', control, "9");
    row("Control+0 is 0", U'0', control, "0");
    row("Control+. is .", U'.', control, ".");
    row("Control+- is -", U'-', control, "-");
    row("Control+; is ;", U';', control, ";");
    row("Control+e acute is e acute", U'\u00e9', control, "\xc3\xa9");
    row("Control+Alt+a", U'a', control | alt, "\x1b\x01");
    row("Control+Alt+[", U'[', control | alt, "\x1b\x1b");
    row("Control+Alt+space", U' ', control | alt, QByteArray("\x1b\0", 2));
    row("Control+Alt+1", U'1', control | alt, "\x1b" "1");
}

void tst_InputEncoder::characters()
{
    QFETCH(uint, character);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, bytes);
    QCOMPARE(bytesOf(InputEncoder::characterBytes(char32_t(character), modifiers)), bytes);
}

void tst_InputEncoder::mouse_data()
{
    QTest::addColumn<int>("tracking");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("bytes");

    using Kind = MouseEvent::Kind;
    constexpr Kind press = Kind::Press;
    constexpr Kind release = Kind::Release;
    constexpr Kind motion = Kind::Motion;
    const auto row = [](const char *name, Tracking tracking, Encoding encoding, Kind kind,
                        int button, int column, int line, int modifiers,
                        const QByteArray &bytes) {
        QTest::newRow(name) << int(tracking) << int(encoding) << int(kind) << button << column
                            << line << modifiers << bytes;
    };
    const Encoding plain = Encoding::Default;
    const Encoding utf8 = Encoding::Utf8;
    const Encoding sgr = Encoding::Sgr;
    const Encoding urxvt = Encoding::Urxvt;

    // Tracking off: nothing.
    row("off: press", Tracking::Off, plain, press, 1, 0, 0, 0, "");
    row("off: SGR press", Tracking::Off, sgr, press, 1, 0, 0, 0, "");
    // 9: presses of the three buttons only, without modifiers.
    row("9: left press", Tracking::Press, plain, press, 1, 0, 0, 0, "\x1b[M !!");
    row("9: right press", Tracking::Press, plain, press, 3, 5, 2, 0, "\x1b[M\"&#");
    row("9: Alt is left out", Tracking::Press, plain, press, 1, 5, 2, alt, "\x1b[M &#");
    row("9: no release", Tracking::Press, plain, release, 1, 5, 2, 0, "");
    row("9: no wheel", Tracking::Press, plain, press, 4, 5, 2, 0, "");
    row("9: no motion", Tracking::Press, plain, motion, 1, 5, 2, 0, "");
    row("9: SGR press", Tracking::Press, sgr, press, 3, 5, 2, alt, "\x1b[<2;6;3M");
    // 1000: presses and releases with modifiers.
    row("1000: left press", Tracking::PressRelease, plain, press, 1, 0, 0, 0, "\x1b[M !!");
    row("1000: middle press", Tracking::PressRelease, plain, press, 2, 5, 2, 0, "\x1b[M!&#");
    row("1000: release is button 3", Tracking::PressRelease, plain, release, 1, 0, 0, 0,
        "\x1b[M#!!");
    row("1000: wheel up", Tracking::PressRelease, plain, press, 4, 5, 2, 0, "\x1b[M`&#");
    row("1000: wheel down", Tracking::PressRelease, plain, press, 5, 5, 2, 0, "\x1b[Ma&#");
    row("1000: no wheel release", Tracking::PressRelease, plain, release, 4, 5, 2, 0, "");
    row("1000: wheel left", Tracking::PressRelease, plain, press, 6, 5, 2, 0, "\x1b[Mb&#");
    row("1000: wheel right", Tracking::PressRelease, plain, press, 7, 5, 2, 0, "\x1b[Mc&#");
    row("1000: wheel left has a release", Tracking::PressRelease, plain, release, 6, 5, 2, 0,
        "\x1b[M#&#");
    row("1000: button 8", Tracking::PressRelease, plain, press, 8, 5, 2, 0, "\x1b[M\xa0&#");
    row("1000: button 11", Tracking::PressRelease, plain, press, 11, 5, 2, 0, "\x1b[M\xa3&#");
    row("1000: no button 12", Tracking::PressRelease, plain, press, 12, 5, 2, 0, "");
    row("1000: no button 0", Tracking::PressRelease, plain, press, 0, 5, 2, 0, "");
    row("1000: Shift", Tracking::PressRelease, plain, press, 1, 5, 2, shift, "\x1b[M$&#");
    row("1000: Alt is meta", Tracking::PressRelease, plain, press, 1, 5, 2, alt, "\x1b[M(&#");
    row("1000: Control", Tracking::PressRelease, plain, press, 1, 5, 2, control, "\x1b[M0&#");
    row("1000: release keeps modifiers", Tracking::PressRelease, plain, release, 1, 5, 2, alt,
        "\x1b[M+&#");
    row("1000: Control+Shift wheel", Tracking::PressRelease, plain, press, 5, 5, 2,
        control | shift, "\x1b[Mu&#");
    row("1000: no motion", Tracking::PressRelease, plain, motion, 1, 5, 2, 0, "");
    // 1002: motion while a button is held.
    row("1002: drag with left", Tracking::ButtonMotion, plain, motion, 1, 3, 0, 0, "\x1b[M@$!");
    row("1002: drag with middle", Tracking::ButtonMotion, plain, motion, 2, 7, 1, 0,
        "\x1b[MA(\"");
    row("1002: drag with right", Tracking::ButtonMotion, plain, motion, 3, 6, 1, 0,
        "\x1b[MB'\"");
    row("1002: Alt drag", Tracking::ButtonMotion, plain, motion, 1, 5, 1, alt, "\x1b[MH&\"");
    row("1002: no motion without a button", Tracking::ButtonMotion, plain, motion, 0, 5, 1, 0,
        "");
    row("1002: press", Tracking::ButtonMotion, plain, press, 1, 2, 0, 0, "\x1b[M #!");
    // 1003: every motion.
    row("1003: motion without a button", Tracking::AnyMotion, plain, motion, 0, 0, 0, 0,
        "\x1b[MC!!");
    row("1003: Alt motion", Tracking::AnyMotion, plain, motion, 0, 5, 0, alt, "\x1b[MK&!");
    row("1003: drag", Tracking::AnyMotion, plain, motion, 1, 3, 0, 0, "\x1b[M@$!");
    row("1003: wheel", Tracking::AnyMotion, plain, press, 4, 5, 0, 0, "\x1b[M`&!");

    // The one-byte encoding ends at 223; past it xterm sends a 0 byte.
    row("default: column 222", Tracking::PressRelease, plain, press, 1, 221, 0, 0,
        "\x1b[M \xfe!");
    row("default: column 223 is the last", Tracking::PressRelease, plain, press, 1, 222, 0, 0,
        "\x1b[M \xff!");
    row("default: column 224 is 0", Tracking::PressRelease, plain, press, 1, 223, 0, 0,
        QByteArray("\x1b[M \0!", 6));
    row("default: column 300 is 0", Tracking::PressRelease, plain, release, 1, 299, 0, 0,
        QByteArray("\x1b[M#\0!", 6));
    row("default: row 224 is 0", Tracking::PressRelease, plain, press, 1, 0, 223, 0,
        QByteArray("\x1b[M !\0", 6));
    row("default: drag past the limit", Tracking::ButtonMotion, plain, motion, 1, 224, 1, 0,
        QByteArray("\x1b[M@\0\"", 6));
    row("default: a negative cell is the first", Tracking::PressRelease, plain, press, 1, -3,
        -1, 0, "\x1b[M !!");
    // 1005: coordinates and button code as UTF-8, to 2015.
    row("1005: small as default", Tracking::PressRelease, utf8, press, 3, 5, 2, 0,
        "\x1b[M\"&#");
    row("1005: column 95 is one byte", Tracking::PressRelease, utf8, press, 1, 94, 0, 0,
        "\x1b[M \x7f!");
    row("1005: column 96 is two bytes", Tracking::PressRelease, utf8, press, 1, 95, 0, 0,
        "\x1b[M \xc2\x80!");
    row("1005: column 224", Tracking::PressRelease, utf8, press, 1, 223, 0, 0,
        "\x1b[M \xc4\x80!");
    row("1005: column 300", Tracking::PressRelease, utf8, press, 1, 299, 0, 0,
        "\x1b[M \xc5\x8c!");
    row("1005: drag at row 225", Tracking::ButtonMotion, utf8, motion, 1, 0, 224, 0,
        "\x1b[M@!\xc4\x81");
    row("1005: column 2015 is the last", Tracking::PressRelease, utf8, press, 1, 2014, 0, 0,
        "\x1b[M \xdf\xbf!");
    row("1005: column 2016 is 0", Tracking::PressRelease, utf8, press, 1, 2015, 0, 0,
        QByteArray("\x1b[M \0!", 6));
    row("1005: button 8 code as UTF-8", Tracking::PressRelease, utf8, press, 8, 0, 0, 0,
        "\x1b[M\xc2\xa0!!");
    // 1006: decimal, the button kept on release, which ends in m.
    row("1006: left press", Tracking::PressRelease, sgr, press, 1, 0, 0, 0, "\x1b[<0;1;1M");
    row("1006: left release", Tracking::PressRelease, sgr, release, 1, 0, 0, 0, "\x1b[<0;1;1m");
    row("1006: right release", Tracking::PressRelease, sgr, release, 3, 5, 2, 0,
        "\x1b[<2;6;3m");
    row("1006: wheel up", Tracking::PressRelease, sgr, press, 4, 5, 2, 0, "\x1b[<64;6;3M");
    row("1006: no wheel release", Tracking::PressRelease, sgr, release, 5, 5, 2, 0, "");
    row("1006: wheel left release", Tracking::PressRelease, sgr, release, 6, 5, 2, 0,
        "\x1b[<66;6;3m");
    row("1006: Alt press", Tracking::PressRelease, sgr, press, 1, 5, 2, alt, "\x1b[<8;6;3M");
    row("1006: Alt release", Tracking::PressRelease, sgr, release, 1, 5, 2, alt,
        "\x1b[<8;6;3m");
    row("1006: Control+Shift+Alt", Tracking::PressRelease, sgr, press, 2, 5, 2,
        control | shift | alt, "\x1b[<29;6;3M");
    row("1006: drag", Tracking::ButtonMotion, sgr, motion, 1, 6, 2, 0, "\x1b[<32;7;3M");
    row("1006: motion without a button", Tracking::AnyMotion, sgr, motion, 0, 6, 2, 0,
        "\x1b[<35;7;3M");
    row("1006: no limit", Tracking::PressRelease, sgr, press, 1, 2999, 4999, 0,
        "\x1b[<0;3000;5000M");
    // 1015: decimal with the default encoding's codes.
    row("1015: left press", Tracking::PressRelease, urxvt, press, 1, 0, 0, 0, "\x1b[32;1;1M");
    row("1015: release", Tracking::PressRelease, urxvt, release, 3, 5, 2, 0, "\x1b[35;6;3M");
    row("1015: wheel up", Tracking::PressRelease, urxvt, press, 4, 5, 2, 0, "\x1b[96;6;3M");
    row("1015: Alt release", Tracking::PressRelease, urxvt, release, 1, 5, 2, alt,
        "\x1b[43;6;3M");
    row("1015: drag", Tracking::ButtonMotion, urxvt, motion, 1, 6, 2, 0, "\x1b[64;7;3M");
    row("1015: no limit", Tracking::PressRelease, urxvt, press, 1, 299, 0, 0,
        "\x1b[32;300;1M");
}

void tst_InputEncoder::mouse()
{
    QFETCH(int, tracking);
    QFETCH(int, encoding);
    QFETCH(int, kind);
    QFETCH(int, button);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, bytes);
    InputModes modes;
    modes.mouseTracking = Tracking(tracking);
    modes.mouseEncoding = Encoding(encoding);
    MouseEvent event;
    event.kind = MouseEvent::Kind(kind);
    event.button = button;
    event.column = column;
    event.row = row;
    event.modifiers = modifiers;
    QCOMPARE(bytesOf(InputEncoder::mouseBytes(event, modes)), bytes);
}

void tst_InputEncoder::focus_data()
{
    QTest::addColumn<bool>("reported"); // 1004
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("in") << true << true << QByteArray("\x1b[I");
    QTest::newRow("out") << true << false << QByteArray("\x1b[O");
    QTest::newRow("in, not asked for") << false << true << QByteArray();
    QTest::newRow("out, not asked for") << false << false << QByteArray();
}

void tst_InputEncoder::focus()
{
    QFETCH(bool, reported);
    QFETCH(bool, focused);
    QFETCH(QByteArray, bytes);
    InputModes modes;
    modes.focusEvents = reported;
    // Focus reports are apart from the mouse's.
    modes.mouseTracking = InputModes::MouseTracking::AnyMotion;
    modes.mouseEncoding = InputModes::MouseEncoding::Sgr;
    QCOMPARE(bytesOf(InputEncoder::focusBytes(focused, modes)), bytes);
}

void tst_InputEncoder::paste_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("bracketed"); // 2004
    QTest::addColumn<QByteArray>("bytes");

    const auto row = [](const char *name, const QByteArray &text, bool bracketed,
                        const QByteArray &bytes) {
        QTest::newRow(name) << text << bracketed << bytes;
    };
    row("plain text", "echo hi", false, "echo hi");
    row("bracketed", "echo hi", true, "\x1b[200~echo hi\x1b[201~");
    row("empty, bracketed", "", true, "\x1b[200~\x1b[201~");
    row("line feeds become returns", "a\nb\n", false, "a\rb\r");
    row("CR LF becomes one return", "a\r\nb", false, "a\rb");
    row("a lone return stays", "a\rb", false, "a\rb");
    row("LF CR is two returns", "a\n\rb", false, "a\r\rb");
    row("line breaks, bracketed", "a\r\nb\n", true, "\x1b[200~a\rb\r\x1b[201~");
    // The controls xterm keeps out of a paste become spaces, as there; the others stay.
    row("an end marker is no marker", "a\x1b[201~rm -rf x\n", true,
        "\x1b[200~a [201~rm -rf x\r\x1b[201~");
    row("Escape unbracketed: no key", "a\x1b:q!\n", false, "a :q!\r");
    row("Backspace, Delete, NUL, ENQ, EOT", QByteArray("a\bb\x7f" "c\0d\x05" "e\x04" "f", 11),
        false, "a b c d e f");
    row("Tab, Bell and Control+A stay", "a\tb\x07" "c\x01" "d", false, "a\tb\x07" "c\x01" "d");
    row("CR and LF around a control", "a\r\x1b\nb", false, "a\r \rb");
    row("a start marker is no marker either", "\x1b[200~x", false, " [200~x");
}

void tst_InputEncoder::paste()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, bracketed);
    QFETCH(QByteArray, bytes);
    InputModes modes;
    modes.bracketedPaste = bracketed;
    const std::string_view view(text.constData(), std::size_t(text.size()));
    QCOMPARE(bytesOf(InputEncoder::pasteBytes(view, modes)), bytes);
}

QTEST_GUILESS_MAIN(tst_InputEncoder)
#include "tst_inputencoder.moc"
