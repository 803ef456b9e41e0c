#include "terminalscreen.h"

#include <vterm.h>

QByteArray TerminalScreen::capture(const std::function<void()> &encode)
{
    capturing = true;
    captured.clear();
    encode();
    capturing = false;
    return captured;
}

namespace {

static_assert(TerminalScreen::ShiftKey == VTERM_MOD_SHIFT && TerminalScreen::AltKey == VTERM_MOD_ALT
                  && TerminalScreen::ControlKey == VTERM_MOD_CTRL,
              "the screen's modifier mask is libvterm's");

VTermKey vtermKey(TerminalScreen::Key key)
{
    using Key = TerminalScreen::Key;
    const int code = int(key);
    if (code >= int(Key::Function1) && code <= int(Key::Function35))
        return VTermKey(VTERM_KEY_FUNCTION(code - int(Key::Function1) + 1));
    if (code >= int(Key::Keypad0) && code <= int(Key::Keypad9))
        return VTermKey(VTERM_KEY_KP_0 + (code - int(Key::Keypad0)));
    switch (key) {
    case Key::Enter: return VTERM_KEY_ENTER;
    case Key::Tab: return VTERM_KEY_TAB;
    case Key::Backspace: return VTERM_KEY_BACKSPACE;
    case Key::Escape: return VTERM_KEY_ESCAPE;
    case Key::Up: return VTERM_KEY_UP;
    case Key::Down: return VTERM_KEY_DOWN;
    case Key::Left: return VTERM_KEY_LEFT;
    case Key::Right: return VTERM_KEY_RIGHT;
    case Key::Insert: return VTERM_KEY_INS;
    case Key::Delete: return VTERM_KEY_DEL;
    case Key::Home: return VTERM_KEY_HOME;
    case Key::End: return VTERM_KEY_END;
    case Key::PageUp: return VTERM_KEY_PAGEUP;
    case Key::PageDown: return VTERM_KEY_PAGEDOWN;
    case Key::KeypadEnter: return VTERM_KEY_KP_ENTER;
    case Key::KeypadMultiply: return VTERM_KEY_KP_MULT;
    case Key::KeypadPlus: return VTERM_KEY_KP_PLUS;
    case Key::KeypadComma: return VTERM_KEY_KP_COMMA;
    case Key::KeypadMinus: return VTERM_KEY_KP_MINUS;
    case Key::KeypadPeriod: return VTERM_KEY_KP_PERIOD;
    case Key::KeypadDivide: return VTERM_KEY_KP_DIVIDE;
    case Key::KeypadEqual: return VTERM_KEY_KP_EQUAL;
    default: return VTERM_KEY_NONE;
    }
}

} // namespace

QByteArray TerminalScreen::keyBytes(Key key, int modifiers)
{
    return capture([&] {
        vterm_keyboard_key(vt.get(), vtermKey(key), VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
    });
}

QByteArray TerminalScreen::characterBytes(char32_t character, int modifiers)
{
    return capture([&] {
        vterm_keyboard_unichar(vt.get(), uint32_t(character),
                               VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
    });
}

QByteArray TerminalScreen::mouseMoveBytes(int row, int column, int modifiers)
{
    return capture([&] {
        vterm_mouse_move(vt.get(), qBound(0, row, grid.rows() - 1), qBound(0, column, grid.columns() - 1),
                         VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
    });
}

QByteArray TerminalScreen::mouseBytes(int row, int column, int button, bool pressed,
                                      int modifiers)
{
    return capture([&] {
        const VTermModifier mods = VTermModifier(modifiers & VTERM_ALL_MODS_MASK);
        vterm_mouse_move(vt.get(), qBound(0, row, grid.rows() - 1), qBound(0, column, grid.columns() - 1), mods);
        vterm_mouse_button(vt.get(), button, pressed, mods);
    });
}

QByteArray TerminalScreen::pasteBytes(const QByteArray &text) const
{
    static const QByteArray end("\x1b[201~");
    QByteArray body = text;
    // Removing one marker may join the bytes around it into another.
    while (body.contains(end))
        body.replace(end, QByteArray());
    body.replace("\r\n", "\r");
    body.replace('\n', '\r');
    return bracketed ? QByteArray("\x1b[200~") + body + end : body;
}
