#pragma once

#include "terminalhit.h"

#include "hostvocabulary.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class TerminalScreen;

// Where input goes. Keys become the bytes the screen encodes for the program's modes. A click
// goes to the program when it asked for mouse reports, else it is for the host to look up in
// the plugin's bindings; the override modifier (Shift unless set) overrides the program's claim,
// and the host then looks the click up without it. Every later move and the release of a
// gesture go where its press went. The wheel scrolls the scrollback, but goes to a program
// that asked for the mouse, and on the alternate screen becomes Up and Down keys; with Shift it
// scrolls the scrollback always, and with the override modifier when a program has the mouse.
// Only a program that asked for the mouse hears of a wheel tilted sideways.
// A press of the same button on the same line within the double-click interval of a double
// click is a triple click; Qt knows none.
class TerminalInput : public QObject
{
    Q_OBJECT

public:
    explicit TerminalInput(TerminalScreen *screen, QObject *parent = nullptr);

    // Off once the program ended: keys and mouse reports are dropped, clicks still reach the
    // host.
    void setEnabled(bool on) { enabled = on; }
    bool isEnabled() const { return enabled; }

    // hit is where the pointer is.
    void keyPress(QKeyEvent *event);
    void text(const QString &committed);
    void mousePress(QMouseEvent *event, const TerminalHit &hit);
    void mouseMove(QMouseEvent *event, const TerminalHit &hit);
    void mouseRelease(QMouseEvent *event, const TerminalHit &hit);
    void wheel(QWheelEvent *event, const TerminalHit &hit);

    static int screenModifiers(Qt::KeyboardModifiers modifiers);
    // The modifier bit that takes a click back from a program that has the mouse; 0: none does.
    void setOverrideModifier(TVRE::ModifierBits bit) { overrideBit = bit; }
    TVRE::ModifierBits overrideModifier() const { return overrideBit; }

    // Whether a gesture of the host's is under way, and a move of it that no mouse event
    // brought: the view scrolled under a pointer held past its edge.
    bool draggingForHost() const { return owner == Owner::Host; }
    // The view took or lost the focus: the program hears of it when it asked (mode 1004).
    void focusChanged(bool focused);
    void dragTo(const TerminalHit &hit);

signals:
    void programBytes(const QByteArray &bytes);
    // A key that reached the program: the view goes back to the live screen.
    void typed();
    // codes as the plugin's actionForEvent takes them. A click the program asked for goes to it,
    // and clickToProgram says so.
    void clickToProgram(quint8 click, quint8 modifiers, quint8 button);
    void hostClick(quint8 click, quint8 modifiers, quint8 button, const TerminalHit &hit);
    void hostDrag(const TerminalHit &hit);
    void hostRelease();
    // Lines to scroll back (positive) or forward.
    void hostScroll(int lines);

private:
    enum class Owner { None, Program, Host };
    void send(const QByteArray &bytes);
    bool overriding(Qt::KeyboardModifiers modifiers) const;
    quint8 clickKind(const QMouseEvent &event, quint8 kind, const TerminalHit &hit);

    TerminalScreen *screen;
    bool enabled = true;
    Owner owner = Owner::None;
    TVRE::ModifierBits overrideBit = TVRE::ShiftBit;
    QPoint wheelRemainder;
    // The last double click, while a third press may still make it a triple one.
    struct LastDouble
    {
        bool armed = false;
        quint64 timestamp = 0;
        Qt::MouseButton button = Qt::NoButton;
        qint64 line = 0;
    } lastDouble;
};
