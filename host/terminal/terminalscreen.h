#pragma once

#include "inputencoder.h"
#include "terminalgrid.h"
#include "terminalselection.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// What a program on the terminal shows: libvterm parses its output, and this keeps the cells,
// the scrollback and the modes it sets. Lines are numbered from the top of the screen, 0 to
// rows() - 1; the scrollback's lines are -1 (the newest) down to -scrollbackLines(). It paints
// nothing and decides nothing about input: the *Bytes functions only encode input the way
// libvterm does for the program's current modes, for the caller to send.
class TerminalScreen : public QObject
{
    Q_OBJECT

public:
    static constexpr int ScrollbackLimit = TerminalGrid::ScrollbackLimit;
    static constexpr char32_t WideTail = TerminalCell::WideTail;
    // 0xffRRGGBB, the layout of Rgb, which needs no more than QtCore here.
    using Rgb = quint32;
    static constexpr Rgb rgbOf(int red, int green, int blue)
    {
        return 0xff000000u | quint32(red & 0xff) << 16 | quint32(green & 0xff) << 8
               | quint32(blue & 0xff);
    }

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

    TerminalScreen(int rows, int columns, QObject *parent = nullptr);
    ~TerminalScreen() override;

    // The program's output.
    void write(const char *bytes, qsizetype size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    void resize(int rows, int columns);

    int rows() const { return grid.rows(); }
    int columns() const { return grid.columns(); }
    int scrollbackLines() const { return grid.scrollbackLines(); }
    // Every line that ever went into the scrollback, also those it dropped since: line l is
    // absolute line linesScrolledOff() + l, which stays with its text as the screen scrolls.
    qint64 linesScrolledOff() const { return grid.linesScrolledOff(); }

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
    static QString cellText(const Cell &cell);

    // (column, row).
    QPoint cursor() const { return cursorPosition; }
    bool cursorVisible() const { return cursorShown; }
    QString title() const { return windowTitle; }
    bool altScreen() const { return alternate; }
    bool reverseVideo() const { return reversed; }
    // Whether the program asked for mouse reports (modes 1000, 1002, 1003).
    bool mouseReporting() const { return mouseMode != 0; }
    // Whether the program turned bracketed paste (mode 2004) on.
    bool bracketedPaste() const { return bracketed; }

    // What is selected. Output over any of its lines clears it: that text is no longer what
    // was selected.
    const TerminalSelection &selection() const { return selected; }
    void setSelection(const TerminalSelection &selection);

    Rgb defaultForeground() const { return foregroundRgb; }
    Rgb defaultBackground() const { return backgroundRgb; }
    Rgb rgb(const Colour &colour, bool foreground) const;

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
    // text as pasted: line breaks become carriage returns, and when bracketed paste is on it
    // is wrapped in its start and end markers; an end marker inside text is dropped always, so
    // a paste cannot end early and run the rest as typed commands.
    QByteArray pasteBytes(const QByteArray &text) const;

signals:
    // Once per write() or resize() that changed what is shown.
    void changed();
    void titleChanged(const QString &title);
    // By setSelection(); output that clears the selection says changed().
    void selectionChanged();
    void bell();
    // libvterm's answers to the program's queries (cursor position, device attributes).
    void reply(const QByteArray &bytes);

private:
    using Row = TerminalGrid::Row;
    struct Callbacks;
    class ModeScanner;

    void flushSignals();
    void finishReset();
    static qsizetype completePart(const char *bytes, qsizetype size);
    QByteArray capture(const std::function<void()> &encode);

    struct VTermDeleter
    {
        void operator()(struct VTerm *vt) const;
    };
    std::unique_ptr<struct VTerm, VTermDeleter> vt;
    struct VTermState *state = nullptr;
    std::unique_ptr<ModeScanner> scanner;

    TerminalGrid grid;

    Cell pen;
    // The last glyph filled the last column of wrapRow, and the cursor has not moved since: a
    // glyph at the start of the next row continues that line.
    bool wrapNext = false;
    int wrapRow = 0;
    int wrapColumn = 0;
    QPoint cursorPosition;
    bool cursorShown = true;
    bool alternate = false;
    // While the alternate screen is shown: the row libvterm saved the primary screen's cursor
    // on, and the row that cursor's line is on now.
    TerminalGrid::Cursors hiddenCursors;
    bool reversed = false;
    int mouseMode = 0;
    bool bracketed = false;
    QString windowTitle;
    Rgb palette[256];
    Rgb foregroundRgb;
    Rgb backgroundRgb;

    bool dirty = false;
    TerminalSelection selected;
    bool titleDirty = false;
    bool rang = false;
    bool capturing = false;
    QByteArray captured;
    QByteArray replies;
    QByteArray heldBack;
};
