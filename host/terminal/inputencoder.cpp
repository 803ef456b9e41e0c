#include "inputencoder.h"

namespace {

using TerminalKey::Key;
using MouseTracking = InputModes::MouseTracking;
using MouseEncoding = InputModes::MouseEncoding;

constexpr char Escape = '\x1b';
constexpr std::string_view Csi = "\x1b[";
constexpr std::string_view Ss3 = "\x1bO";
constexpr int ModifierMask = TerminalKey::ShiftKey | TerminalKey::AltKey | TerminalKey::ControlKey;

// The parameter xterm adds for modifiers: 1 plus Shift 1, Alt 2, Control 4, which is our mask.
int modifierParameter(int modifiers)
{
    return 1 + (modifiers & ModifierMask);
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// CSI 1 ; m final with modifiers, else the unmodified prefix and the final.
std::string cursorStyle(std::string_view prefix, char final, int modifiers)
{
    if (modifiers & ModifierMask)
        return std::string(Csi) + "1;" + std::to_string(modifierParameter(modifiers)) + final;
    return std::string(prefix) + final;
}

// CSI n ~, CSI n ; m ~ with modifiers.
std::string tildeStyle(int number, int modifiers)
{
    std::string out(Csi);
    out += std::to_string(number);
    if (modifiers & ModifierMask)
        out += ';' + std::to_string(modifierParameter(modifiers));
    return out + '~';
}

// The numbers of F5 and on; F1 to F4 are SS3 P to S.
int functionKeyNumber(int n)
{
    static constexpr int upToF20[] = {15, 17, 18, 19, 20, 21, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    if (n <= 20)
        return upToF20[n - 5];
    return 42 + (n - 21);
}

// The keypad's keys: the character in numeric mode, whatever the modifiers (as xterm sends
// them), and SS3 with the final, modifiers as a parameter after SS3, in application mode.
std::string keypadBytes(char numeric, char application, int modifiers, const InputModes &modes)
{
    if (!modes.applicationKeypad)
        return std::string(1, numeric);
    if (modes.vt52)
        return std::string("\x1b?") + application;
    std::string out(Ss3);
    if (modifiers & ModifierMask)
        out += std::to_string(modifierParameter(modifiers));
    return out + application;
}

std::string altPrefixed(int modifiers, std::string bytes)
{
    return (modifiers & TerminalKey::AltKey) ? Escape + bytes : bytes;
}

// Return sends CR LF in newline mode.
std::string returnBytes(std::string bytes, const InputModes &modes)
{
    if (modes.newline && !bytes.empty() && bytes.back() == '\r')
        bytes += '\n';
    return bytes;
}

// The byte Control makes of a character, -1 for none: xterm's table, which also has the digits
// 2 to 8 of the old terminals' keyboards.
int controlByte(char32_t c)
{
    if (c >= U'@' && c <= U'~')
        return c == U'?' ? 0x7f : int(c & 0x1f);
    switch (c) {
    case U' ':
    case U'2':
        return 0x00;
    case U'3':
    case U'4':
    case U'5':
    case U'6':
    case U'7':
        return int(c - U'3') + 0x1b;
    case U'/':
        return 0x1f;
    case U'8':
    case U'?':
    case 0x7f:
        return 0x7f;
    default:
        return -1;
    }
}

bool isCharacter(char32_t c)
{
    return c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff);
}

// xterm's largest coordinate for the one-byte and the UTF-8 encodings; past it the
// coordinate is sent as a 0 byte, xterm's marker for "beyond the end".
constexpr int DefaultLimit = 255 - 32;
constexpr int Utf8Limit = 2047 - 32;

void appendCoordinate(std::string &out, int position, MouseEncoding encoding)
{
    const int limit = encoding == MouseEncoding::Utf8 ? Utf8Limit : DefaultLimit;
    if (position > limit)
        out += '\0';
    else if (encoding == MouseEncoding::Utf8)
        appendUtf8(out, char32_t(32 + position));
    else
        out += char(32 + position);
}

// The button's part of the event code, -1 for a button the protocol has no code for.
int buttonCode(int button)
{
    if (button >= 1 && button <= 3)
        return button - 1;
    if (button >= 4 && button <= 7)
        return 64 + (button - 4);
    if (button >= 8 && button <= 11)
        return 128 + (button - 8);
    return -1;
}

int modifierBits(int modifiers)
{
    int bits = 0;
    if (modifiers & TerminalKey::ShiftKey)
        bits |= 4;
    if (modifiers & TerminalKey::AltKey)
        bits |= 8;
    if (modifiers & TerminalKey::ControlKey)
        bits |= 16;
    return bits;
}

// Return, Tab, Backspace, Escape and the keypad's operators; empty for any other key.
std::string editingKeyBytes(Key key, int modifiers, const InputModes &modes)
{
    switch (key) {
    // Shift and Control leave Return, Tab, Backspace and Escape as they are, which is what
    // programs for this terminal type know of them.
    case Key::Enter:
        return returnBytes(altPrefixed(modifiers, "\r"), modes);
    case Key::Tab:
        if (modifiers & TerminalKey::ShiftKey)
            return std::string(Csi) + 'Z';
        return altPrefixed(modifiers, "\t");
    case Key::Backspace: {
        // Control sends the other of Backspace and Delete.
        const bool backspace = modes.backarrowSendsBackspace != bool(modifiers & TerminalKey::ControlKey);
        return altPrefixed(modifiers, backspace ? "\b" : "\x7f");
    }
    case Key::Escape:
        return altPrefixed(modifiers, "\x1b");
    case Key::KeypadEnter:
        return returnBytes(keypadBytes('\r', 'M', modifiers, modes), modes);
    case Key::KeypadMultiply:
        return keypadBytes('*', 'j', modifiers, modes);
    case Key::KeypadPlus:
        return keypadBytes('+', 'k', modifiers, modes);
    case Key::KeypadComma:
        return keypadBytes(',', 'l', modifiers, modes);
    case Key::KeypadMinus:
        return keypadBytes('-', 'm', modifiers, modes);
    case Key::KeypadPeriod:
        return keypadBytes('.', 'n', modifiers, modes);
    case Key::KeypadDivide:
        return keypadBytes('/', 'o', modifiers, modes);
    case Key::KeypadEqual:
        return keypadBytes('=', 'X', modifiers, modes);
    default:
        return {};
    }
}

// Whether the program's tracking mode asks for this event at all.
bool reported(const MouseEvent &event, MouseTracking tracking)
{
    const bool motion = event.kind == MouseEvent::Kind::Motion;
    const bool release = event.kind == MouseEvent::Kind::Release;
    switch (tracking) {
    case MouseTracking::Off:
        return false;
    case MouseTracking::Press:
        if (event.kind != MouseEvent::Kind::Press || event.button < 1 || event.button > 3)
            return false;
        break;
    case MouseTracking::PressRelease:
        if (motion)
            return false;
        break;
    case MouseTracking::ButtonMotion:
        if (motion && event.button == 0)
            return false;
        break;
    case MouseTracking::AnyMotion:
        break;
    }
    // The wheel has no release; the other buttons past the third do.
    if (release && (event.button == 4 || event.button == 5))
        return false;
    return !(motion && (event.button < 0 || event.button > 3));
}

} // namespace

namespace InputEncoder {

std::string keyBytes(Key key, int modifiers, const InputModes &modes)
{
    const std::string_view cursorPrefix = modes.applicationCursorKeys ? Ss3 : Csi;
    const int code = int(key);
    // VT52 mode: ESC and the letter, without modifiers, for the cursor keys, Home and PF1 to
    // PF4, as xterm sends them; the other keys as in ANSI mode.
    if (modes.vt52) {
        const char final = key == Key::Up ? 'A' : key == Key::Down ? 'B' : key == Key::Right ? 'C'
                           : key == Key::Left ? 'D' : key == Key::Home ? 'H' : 0;
        if (final)
            return std::string("\x1b") + final;
        if (code >= int(Key::Function1) && code <= int(Key::Function1) + 3)
            return std::string("\x1b") + char('P' + code - int(Key::Function1));
    }
    if (code >= int(Key::Function1) && code <= int(Key::Function35)) {
        const int n = code - int(Key::Function1) + 1;
        if (n <= 4)
            return cursorStyle(Ss3, char('P' + n - 1), modifiers);
        return tildeStyle(functionKeyNumber(n), modifiers);
    }
    if (code >= int(Key::Keypad0) && code <= int(Key::Keypad9)) {
        const int digit = code - int(Key::Keypad0);
        return keypadBytes(char('0' + digit), char('p' + digit), modifiers, modes);
    }
    switch (key) {
    case Key::Up:
        return cursorStyle(cursorPrefix, 'A', modifiers);
    case Key::Down:
        return cursorStyle(cursorPrefix, 'B', modifiers);
    case Key::Right:
        return cursorStyle(cursorPrefix, 'C', modifiers);
    case Key::Left:
        return cursorStyle(cursorPrefix, 'D', modifiers);
    case Key::Begin:
        return cursorStyle(cursorPrefix, 'E', modifiers);
    case Key::Home:
        return cursorStyle(cursorPrefix, 'H', modifiers);
    case Key::End:
        return cursorStyle(cursorPrefix, 'F', modifiers);
    case Key::Insert:
        return tildeStyle(2, modifiers);
    case Key::Delete:
        return tildeStyle(3, modifiers);
    case Key::PageUp:
        return tildeStyle(5, modifiers);
    case Key::PageDown:
        return tildeStyle(6, modifiers);
    case Key::Menu: // xterm's, the code of F16
        return tildeStyle(29, modifiers);
    default:
        return editingKeyBytes(key, modifiers, modes);
    }
}

std::string characterBytes(char32_t character, int modifiers)
{
    if (!isCharacter(character))
        return {};
    std::string out;
    if (modifiers & TerminalKey::AltKey)
        out += Escape;
    // Control on a character without a control byte is dropped, as xterm does, and Shift is in
    // the character already.
    const int control = (modifiers & TerminalKey::ControlKey) ? controlByte(character) : -1;
    if (control >= 0)
        out += char(control);
    else
        appendUtf8(out, character);
    return out;
}

std::string mouseBytes(const MouseEvent &event, const InputModes &modes)
{
    const bool motion = event.kind == MouseEvent::Kind::Motion;
    const bool release = event.kind == MouseEvent::Kind::Release;
    if (!reported(event, modes.mouseTracking))
        return {};

    int code = (motion && event.button == 0) ? 3 : buttonCode(event.button);
    if (code < 0)
        return {};
    const bool sgr = modes.mouseEncoding == MouseEncoding::Sgr;
    // Only SGR says which button went up.
    if (release && !sgr)
        code = 3;
    if (motion)
        code += 32;
    // The first protocol has no modifiers.
    if (modes.mouseTracking != MouseTracking::Press)
        code += modifierBits(event.modifiers);

    const int column = event.column < 0 ? 1 : event.column + 1;
    const int row = event.row < 0 ? 1 : event.row + 1;
    std::string out(Csi);
    switch (modes.mouseEncoding) {
    case MouseEncoding::Sgr:
        out += '<' + std::to_string(code) + ';' + std::to_string(column) + ';'
               + std::to_string(row) + (release ? 'm' : 'M');
        break;
    case MouseEncoding::Urxvt:
        out += std::to_string(32 + code) + ';' + std::to_string(column) + ';'
               + std::to_string(row) + 'M';
        break;
    case MouseEncoding::Default:
    case MouseEncoding::Utf8:
        out += 'M';
        if (modes.mouseEncoding == MouseEncoding::Utf8)
            appendUtf8(out, char32_t(32 + code));
        else
            out += char(32 + code);
        appendCoordinate(out, column, modes.mouseEncoding);
        appendCoordinate(out, row, modes.mouseEncoding);
        break;
    }
    return out;
}

std::string focusBytes(bool focused, const InputModes &modes)
{
    if (!modes.focusEvents)
        return {};
    return std::string(Csi) + (focused ? 'I' : 'O');
}

std::string pasteBytes(std::string_view text, const InputModes &modes)
{
    static constexpr std::string_view start = "\x1b[200~";
    static constexpr std::string_view end = "\x1b[201~";
    std::string out;
    out.reserve(text.size() + start.size() + end.size());
    if (modes.bracketedPaste)
        out += start;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Line breaks are sent as the Return key sends them.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (c == '\r' || c == '\n')
            out += '\r';
        // The controls xterm keeps out of a paste (its disallowedPasteControls) become
        // spaces, as there: an Escape can neither end a bracketed paste early nor leave a
        // program's insert mode and run the rest as typed commands.
        else if (c == '\0' || c == '\x04' || c == '\x05' || c == '\b' || c == Escape
                 || c == '\x7f')
            out += ' ';
        else
            out += c;
    }
    if (modes.bracketedPaste)
        out += end;
    return out;
}

} // namespace InputEncoder
