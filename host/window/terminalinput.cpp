#include "terminalinput.h"

#include "pluginlink/bindinghints.h"
#include "pluginlink/hostcodes.h"
#include "terminal/inputencoder.h"
#include "terminal/terminalscreen.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

namespace {

using Key = TerminalScreen::Key;

constexpr int WheelStep = 120;
constexpr int LinesPerWheelStep = 3;

int reportButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    // xterm's buttons 8 and 9, which are X's.
    case Qt::BackButton:
        return 8;
    case Qt::ForwardButton:
        return 9;
    default:
        return 0;
    }
}

// A digit or operator of the keypad.
TerminalScreen::Key keypadKey(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return Key(int(Key::Keypad0) + (key - Qt::Key_0));
    switch (key) {
    case Qt::Key_Asterisk:
        return Key::KeypadMultiply;
    case Qt::Key_Plus:
        return Key::KeypadPlus;
    case Qt::Key_Comma:
        return Key::KeypadComma;
    case Qt::Key_Minus:
        return Key::KeypadMinus;
    case Qt::Key_Period:
        return Key::KeypadPeriod;
    case Qt::Key_Slash:
        return Key::KeypadDivide;
    case Qt::Key_Equal:
        return Key::KeypadEqual;
    default:
        return Key::None;
    }
}

TerminalScreen::Key screenKey(const QKeyEvent &event)
{
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    switch (event.key()) {
    case Qt::Key_Return:
        return Key::Enter;
    case Qt::Key_Enter:
        return keypad ? Key::KeypadEnter : Key::Enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return Key::Tab;
    case Qt::Key_Backspace:
        return Key::Backspace;
    case Qt::Key_Escape:
        return Key::Escape;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_Left:
        return Key::Left;
    case Qt::Key_Right:
        return Key::Right;
    case Qt::Key_Insert:
        return Key::Insert;
    case Qt::Key_Delete:
        return Key::Delete;
    case Qt::Key_Home:
        return Key::Home;
    case Qt::Key_End:
        return Key::End;
    case Qt::Key_PageUp:
        return Key::PageUp;
    case Qt::Key_PageDown:
        return Key::PageDown;
    case Qt::Key_Menu:
        return Key::Menu;
    case Qt::Key_Clear: // the keypad's 5 with NumLock off
        return keypad ? Key::Begin : Key::None;
    default:
        break;
    }
    if (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F35)
        return Key(int(Key::Function1) + (event.key() - Qt::Key_F1));
    return keypad ? keypadKey(event.key()) : Key::None;
}

QByteArray characterBytes(char32_t c, int mods)
{
    return QByteArray::fromStdString(InputEncoder::characterBytes(c, mods));
}

} // namespace

TerminalInput::TerminalInput(TerminalScreen *screen, QObject *parent)
    : QObject(parent), screen(screen)
{
}

bool TerminalInput::overriding(Qt::KeyboardModifiers modifiers) const
{
    return BindingHints::overrides(TVRE::modifierBits(modifiers), overrideBit);
}

int TerminalInput::screenModifiers(Qt::KeyboardModifiers modifiers)
{
    int mods = 0;
    if (modifiers & Qt::ShiftModifier)
        mods |= TerminalScreen::ShiftKey;
    if (modifiers & Qt::AltModifier)
        mods |= TerminalScreen::AltKey;
    if (modifiers & Qt::ControlModifier)
        mods |= TerminalScreen::ControlKey;
    return mods;
}

void TerminalInput::send(const QByteArray &bytes)
{
    if (enabled && !bytes.isEmpty())
        emit programBytes(bytes);
}

void TerminalInput::focusChanged(bool focused)
{
    send(screen->focusBytes(focused));
}

void TerminalInput::keyPress(QKeyEvent *event)
{
    event->accept();
    if (!enabled)
        return;
    const int mods = screenModifiers(event->modifiers());
    QByteArray bytes;
    if (const TerminalScreen::Key key = screenKey(*event); key != TerminalScreen::Key::None) {
        bytes = screen->keyBytes(key, mods);
    } else if ((mods & (TerminalScreen::ControlKey | TerminalScreen::AltKey)) && event->key() >= Qt::Key_Space
               && event->key() <= Qt::Key_AsciiTilde) {
        // Control and Alt combinations by the key, since the text of Control+letter differs
        // between platforms. Letters are lower case unless Shift is held with Alt alone.
        char32_t c = char32_t(event->key());
        const QString text = event->text();
        if (c >= U'A' && c <= U'Z' && !((mods & TerminalScreen::ShiftKey) && !(mods & TerminalScreen::ControlKey)))
            c = c - U'A' + U'a';
        else if (!(c >= U'A' && c <= U'Z') && text.size() == 1 && text.at(0).unicode() >= 0x20)
            c = text.at(0).unicode();
        bytes = characterBytes(c, mods);
    } else {
        const QString text = event->text();
        const QVector<uint> codes = text.toUcs4();
        for (const uint code : codes) {
            if (code < 0x20 || code == 0x7f)
                bytes.append(char(code));
            else // the text has Shift in it already: Shift+Space is a space
                bytes += characterBytes(char32_t(code), mods & TerminalScreen::AltKey);
        }
    }
    if (!bytes.isEmpty()) {
        send(bytes);
        emit typed();
    }
}

void TerminalInput::text(const QString &committed)
{
    if (!enabled || committed.isEmpty())
        return;
    send(committed.toUtf8());
    emit typed();
}

// The interval runs from the double click's press, as Qt measures a double click's.
quint8 TerminalInput::clickKind(const QMouseEvent &event, quint8 kind, const TerminalHit &hit)
{
    const quint64 now = quint64(event.timestamp());
    const bool triple = kind == TVRE::SingleClick && lastDouble.armed
                        && event.button() == lastDouble.button && hit.line == lastDouble.line
                        && now >= lastDouble.timestamp
                        && now - lastDouble.timestamp
                               <= quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    lastDouble = LastDouble();
    if (kind == TVRE::DoubleClick)
        lastDouble = {true, now, event.button(), hit.line};
    return triple ? quint8(TVRE::TripleClick) : kind;
}

void TerminalInput::mousePress(QMouseEvent *event, const TerminalHit &hit)
{
    event->accept();
    const int button = reportButton(event->button());
    HostCodes::MouseEventCodes codes = HostCodes::eventCodes(*event);
    codes.click = clickKind(*event, codes.click, hit);
    const BindingHints::Route route =
        BindingHints::route(codes.modifiers, screen->mouseReporting(), overrideBit);
    if (route.toProgram) {
        owner = Owner::Program;
        if (enabled && button) {
            send(screen->mouseBytes(hit.cell.y(), hit.cell.x(), button, true,
                                    screenModifiers(event->modifiers())));
            if (codes.button != 0)
                emit clickToProgram(codes.click, codes.modifiers, codes.button);
        }
        return;
    }
    if (codes.button == 0)
        return;
    owner = Owner::Host;
    emit hostClick(codes.click, route.lookedUp, codes.button, hit);
}

void TerminalInput::mouseMove(QMouseEvent *event, const TerminalHit &hit)
{
    event->accept();
    if (owner == Owner::Host) {
        if (event->buttons() != Qt::NoButton)
            emit hostDrag(hit);
        return;
    }
    // The screen reports only what the program's mode asks for, and only a change of cell.
    const bool held = overriding(event->modifiers());
    if (screen->mouseReporting() && enabled && (owner == Owner::Program || !held))
        send(screen->mouseMoveBytes(hit.cell.y(), hit.cell.x(),
                                    screenModifiers(event->modifiers())));
}

void TerminalInput::dragTo(const TerminalHit &hit)
{
    if (owner == Owner::Host)
        emit hostDrag(hit);
}

void TerminalInput::mouseRelease(QMouseEvent *event, const TerminalHit &hit)
{
    event->accept();
    if (owner == Owner::Program) {
        const int button = reportButton(event->button());
        if (enabled && button)
            send(screen->mouseBytes(hit.cell.y(), hit.cell.x(), button, false,
                                    screenModifiers(event->modifiers())));
    } else if (owner == Owner::Host) {
        emit hostRelease();
    }
    if (event->buttons() == Qt::NoButton)
        owner = Owner::None;
}

void TerminalInput::wheel(QWheelEvent *event, const TerminalHit &hit)
{
    event->accept();
    wheelRemainder += event->angleDelta();
    // Whole notches only (QPoint's division rounds), the rest kept for the next event.
    const QPoint steps(wheelRemainder.x() / WheelStep, wheelRemainder.y() / WheelStep);
    wheelRemainder -= steps * WheelStep;
    if (steps.isNull())
        return;
    if (screen->mouseReporting() && !overriding(event->modifiers())) {
        const int mods = screenModifiers(event->modifiers());
        QByteArray bytes;
        for (int i = 0; i < qAbs(steps.y()); ++i)
            bytes += screen->mouseBytes(hit.cell.y(), hit.cell.x(), steps.y() > 0 ? 4 : 5, true,
                                        mods);
        // A wheel tilted left or right is xterm's buttons 6 and 7, which, unlike 4 and 5, go
        // up again.
        const int sideways = steps.x() > 0 ? 6 : 7;
        for (int i = 0; i < qAbs(steps.x()); ++i) {
            bytes += screen->mouseBytes(hit.cell.y(), hit.cell.x(), sideways, true, mods);
            bytes += screen->mouseBytes(hit.cell.y(), hit.cell.x(), sideways, false, mods);
        }
        send(bytes);
        return;
    }
    // Nothing scrolls sideways.
    if (steps.y() == 0)
        return;
    // The alternate screen has no scrollback: as other terminals do, the wheel moves a
    // full-screen program's cursor there, which scrolls less, man and the like, unless the
    // program turned that off (mode 1007).
    if (screen->altScreen() && screen->modes().alternateScroll
        && !(event->modifiers() & Qt::ShiftModifier)) {
        const QByteArray key = screen->keyBytes(steps.y() > 0 ? Key::Up : Key::Down, 0);
        send(key.repeated(qAbs(steps.y()) * LinesPerWheelStep));
        return;
    }
    emit hostScroll(steps.y() * LinesPerWheelStep);
}
