#pragma once

#include <string>
#include <string_view>

namespace TerminalKey {

// Keys that are not text. Function key n is Key(int(Key::Function1) + n - 1). The keypad's
// digits and period are the keys as digits (NumLock on); with NumLock off they are the cursor
// and editing keys they are labelled with.
enum class Key {
    None,
    Enter,
    Tab,
    Backspace,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    KeypadEnter,
    Keypad0,
    Keypad9 = Keypad0 + 9,
    KeypadMultiply,
    KeypadPlus,
    KeypadComma,
    KeypadMinus,
    KeypadPeriod,
    KeypadDivide,
    KeypadEqual,
    // The keypad's middle key with NumLock off.
    Begin,
    Menu,
    Function1 = 0x100,
    Function35 = Function1 + 34,
};

// A mask of these goes with keys, characters and mouse reports.
enum Modifier { ShiftKey = 1, AltKey = 2, ControlKey = 4 };

} // namespace TerminalKey

// What the program asked for, of the modes that change what input becomes.
struct InputModes
{
    enum class MouseTracking {
        Off,
        Press, // 9
        PressRelease, // 1000
        ButtonMotion, // 1002
        AnyMotion, // 1003
    };
    enum class MouseEncoding {
        Default,
        Utf8, // 1005
        Sgr, // 1006
        Urxvt, // 1015
    };

    bool applicationCursorKeys = false; // DECCKM
    bool applicationKeypad = false; // DECKPAM, off by DECKPNM
    bool backarrowSendsBackspace = false; // DECBKM
    MouseTracking mouseTracking = MouseTracking::Off;
    MouseEncoding mouseEncoding = MouseEncoding::Default;
    bool focusEvents = false; // 1004
    bool bracketedPaste = false; // 2004
    bool newline = false; // LNM: LF also returns, Return sends CR LF
    bool vt52 = false; // DECANM reset: the keys send VT52's sequences
};

// A button or motion event at a cell, column and row counted from 0.
struct MouseEvent
{
    enum class Kind { Press, Release, Motion };

    Kind kind = Kind::Press;
    // 1 to 3 left, middle, right; 4 and 5 the wheel up and down; 6 and 7 the wheel left and
    // right; 8 to 11 further buttons. For a motion, the button held (the lowest-numbered when
    // several are), 0 for none.
    int button = 1;
    int column = 0;
    int row = 0;
    int modifiers = 0; // TerminalKey::Modifier
};

// Input as the program reads it, encoded the way xterm does for the modes the program set
// (with the Alt key sending Escape first, as with xterm's metaSendsEscape). Empty when the
// input has no bytes in those modes.
namespace InputEncoder {

std::string keyBytes(TerminalKey::Key key, int modifiers, const InputModes &modes);
std::string characterBytes(char32_t character, int modifiers);
// Nothing for a motion the tracking mode doesn't report: the caller reports a motion only when
// it enters another cell.
std::string mouseBytes(const MouseEvent &event, const InputModes &modes);
std::string focusBytes(bool focused, const InputModes &modes);
std::string pasteBytes(std::string_view text, const InputModes &modes);

} // namespace InputEncoder
