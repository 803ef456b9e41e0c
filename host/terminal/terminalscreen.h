#pragma once

#include "inputencoder.h"
#include "terminalcore.h"
#include "terminalgrid.h"
#include "terminalselection.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>

// What a program on the terminal shows: our own core parses its output and keeps the cells,
// the scrollback and the modes it sets. Lines are numbered from the top of the screen, 0 to
// rows() - 1; the scrollback's lines are -1 (the newest) down to -scrollbackLines(). It paints
// nothing and decides nothing about input: the *Bytes functions only encode input the way
// xterm does for the program's current modes, for the caller to send.
class TerminalScreen : public QObject
{
    Q_OBJECT

public:
    static constexpr int ScrollbackLimit = TerminalGrid::ScrollbackLimit;
    static constexpr int ReplyBudget = TerminalCore::ReplyBudget;
    static constexpr char32_t WideTail = TerminalCell::WideTail;
    // 0xffRRGGBB, the layout of Rgb, which needs no more than QtCore here.
    using Rgb = quint32;
    static constexpr Rgb rgbOf(int red, int green, int blue)
    {
        return 0xff000000u | quint32(red & 0xff) << 16 | quint32(green & 0xff) << 8
               | quint32(blue & 0xff);
    }

    using ClipboardTarget = TerminalCore::ClipboardTarget;
    static constexpr ClipboardTarget Clipboard = TerminalCore::Clipboard;
    static constexpr ClipboardTarget PrimarySelection = TerminalCore::PrimarySelection;
    using Colour = TerminalColour;
    using Cell = TerminalCell;
    using Attribute = TerminalCell::Attribute;
    static constexpr Attribute Bold = TerminalCell::Bold;
    static constexpr Attribute Italic = TerminalCell::Italic;
    static constexpr Attribute Underline = TerminalCell::Underline;
    static constexpr Attribute Reverse = TerminalCell::Reverse;
    static constexpr Attribute Strike = TerminalCell::Strike;
    static constexpr Attribute Blink = TerminalCell::Blink;
    static constexpr Attribute Protected = TerminalCell::Protected;
    static constexpr Attribute Dim = TerminalCell::Dim;
    static constexpr Attribute Concealed = TerminalCell::Concealed;
    using CursorShape = TerminalCore::CursorShape;

    TerminalScreen(int rows, int columns, QObject *parent = nullptr);
    ~TerminalScreen() override;

    // The program's output.
    void write(const char *bytes, qsizetype size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    void resize(int rows, int columns);

    int rows() const { return grid().rows(); }
    int columns() const { return grid().columns(); }
    int scrollbackLines() const { return grid().scrollbackLines(); }
    // Every line that ever went into the scrollback, also those it dropped since: line l is
    // absolute line linesScrolledOff() + l, which stays with its text as the screen scrolls.
    qint64 linesScrolledOff() const { return grid().linesScrolledOff(); }

    // The stored cells of a line, count of them; cells beyond count are empty. Null for a line
    // that is not there.
    const Cell *lineCells(int line, int *count) const;
    Cell cell(int line, int column) const;
    // The columns up to the last one that is not blank.
    int lineLength(int line) const;
    // Whether the text of a line goes on on the next one because it reached the last column
    // (rather than a line break).
    bool lineWraps(int line) const;
    // The text of the cells [from, to) of a line, without the blanks after its last character.
    QString text(int line, int from, int to) const;
    // The cells and their marks, for the selection and the line helpers of terminallines.h.
    const TerminalGrid &grid() const { return core.grid(); }

    // (column, row).
    QPoint cursor() const { return QPoint(core.cursorColumn(), core.cursorRow()); }
    bool cursorVisible() const { return core.modes().cursorVisible; }
    CursorShape cursorShape() const { return core.modes().cursorShape; }
    bool cursorBlinks() const { return core.modes().cursorBlinks; }
    QString title() const { return core.title(); }
    bool altScreen() const { return core.alternate(); }
    bool reverseVideo() const { return core.modes().reverseVideo; }
    // Whether the program asked for mouse reports (modes 9, 1000, 1002, 1003).
    bool mouseReporting() const
    {
        return core.modes().input.mouseTracking != TerminalCore::MouseTracking::Off;
    }
    // Whether the program turned bracketed paste (mode 2004) on.
    bool bracketedPaste() const { return core.modes().input.bracketedPaste; }
    const TerminalCore::Modes &modes() const { return core.modes(); }
    // The scrolling region and the left and right margins.
    TerminalCore::Region region() const { return core.region(); }

    // What is selected. Output over any of its lines clears it: that text is no longer what
    // was selected.
    const TerminalSelection &selection() const { return selected; }
    void setSelection(const TerminalSelection &selection);

    // The answers to the program's queries not taken yet, at most ReplyBudget bytes: while
    // nobody takes them, further ones are dropped.
    const QByteArray &pendingReplies() const { return core.pendingReplies(); }
    QByteArray takeReplies() { return core.takeReplies(); }

    Rgb defaultForeground() const { return core.palette().defaultForeground(); }
    Rgb defaultBackground() const { return core.palette().defaultBackground(); }
    // The cursor's colour, when the program chose one (OSC 12): else the cursor swaps colours.
    bool cursorColourSet() const { return core.palette().cursorColourSet(); }
    Rgb cursorColour() const { return core.palette().cursorColour(); }
    Rgb rgb(const Colour &colour, bool foreground) const
    {
        return core.palette().rgb(colour, foreground);
    }

    using Key = TerminalKey::Key;
    using KeyModifier = TerminalKey::Modifier;
    static constexpr KeyModifier ShiftKey = TerminalKey::ShiftKey;
    static constexpr KeyModifier AltKey = TerminalKey::AltKey;
    static constexpr KeyModifier ControlKey = TerminalKey::ControlKey;

    // Input for the program, encoded for its current modes.
    QByteArray keyBytes(Key key, int modifiers);
    QByteArray characterBytes(char32_t character, int modifiers);
    // row and column on the screen; button 1 to 3, 4 and 5 for the wheel.
    QByteArray mouseBytes(int row, int column, int button, bool pressed, int modifiers);
    QByteArray mouseMoveBytes(int row, int column, int modifiers);
    // Focus in or out, when the program asked for them (mode 1004).
    QByteArray focusBytes(bool focused) const;
    // text as pasted: line breaks become carriage returns, and when bracketed paste is on it
    // is wrapped in its start and end markers; Escape and the other controls xterm keeps out
    // of a paste become spaces, so a paste cannot end early or run the rest as typed
    // commands.
    QByteArray pasteBytes(const QByteArray &text) const;

signals:
    // Once per write() or resize() that changed what is shown.
    void changed();
    void titleChanged(const QString &title);
    // By setSelection(); output that clears the selection says changed().
    void selectionChanged();
    void bell();
    // The program switched the screen to this many columns (DECCOLM): the window may follow.
    void columnsSwitched(int columns);
    // Answers to the program's queries wait in pendingReplies().
    void repliesPending();
    // The program put text on the selections of targets (ClipboardTarget bits); empty text
    // clears them.
    void clipboardSet(const QString &text, int targets);

private:
    void flushSignals();
    void emitClipboard(quint8 targets);
    const InputModes &inputModes() const { return core.modes().input; }

    TerminalCore core;
    TerminalSelection selected;
    bool alternateAtFlush = false; // which screen was shown at the last flushSignals()
    // What the mouse did last: the buttons held (bit 0 for button 1) and the cell of the last
    // report, for motion reports only when the mouse enters another cell.
    unsigned heldButtons = 0;
    QPoint reportedCell{-1, -1};
};
