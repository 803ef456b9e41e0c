#pragma once

#include "inputencoder.h"
#include "terminalgrid.h"
#include "terminalpalette.h"
#include "vtparser.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <deque>
#include <vector>

// What a program's output does to a terminal, as xterm does it: the parser's actions applied to
// the grid, the cursor and the modes. Replies to the program's queries wait in a buffer of
// ReplyBudget bytes until taken; while nobody takes them, later ones are dropped.
class TerminalCore final : public VtHandler
{
public:
    static constexpr int ReplyBudget = 1024;
    static constexpr int TitleLimit = 256;
    // The titles CSI 22 t keeps for CSI 23 t; a push beyond drops the oldest.
    static constexpr int TitleStackDepth = 10;
    using Cell = TerminalCell;

    using MouseTracking = InputModes::MouseTracking;
    using MouseEncoding = InputModes::MouseEncoding;
    enum class CursorShape : quint8 { Block, Underline, Bar };
    // The selections an OSC 52 write can reach, as bits: those of xterm's a Qt host has.
    enum ClipboardTarget : quint8 { Clipboard = 1, PrimarySelection = 2 };
    struct Modes
    {
        // What input becomes, as the input encoder reads it.
        InputModes input;
        bool insert = false; // IRM
        bool autowrap = true; // DECAWM
        bool origin = false; // DECOM
        bool reverseVideo = false; // DECSCNM
        bool cursorVisible = true; // DECTCEM
        bool cursorBlinks = false;
        bool reverseWrap = false; // 45: BS and CUB go back over the line's start
        bool reverseWrapExtended = false; // 1045: and from the top to the bottom
        // On by default, where xterm's is off: less, man and the like then scroll with the wheel.
        bool alternateScroll = true;
        bool allowColumnSwitch = false; // mode 40: DECCOLM is taken
        bool leftRightMargins = false; // DECLRMM: CSI s sets the margins (DECSLRM)
        CursorShape cursorShape = CursorShape::Block;
    };
    // What happened since the last call of takeEvents().
    struct Events
    {
        bool changed = false;
        bool title = false;
        bool bell = false;
        quint8 clipboard = 0; // the ClipboardTarget bits written
        bool replies = false;
        int columns = 0; // DECCOLM switched the screen to this many columns
    };

    TerminalCore(int rows, int columns);
    ~TerminalCore() override;

    void feed(const char *bytes, size_t size) { parser.feed(bytes, size); }
    void resize(int rows, int columns);

    const TerminalGrid &grid() const { return cells; }
    TerminalGrid &grid() { return cells; }
    int cursorRow() const { return cursor.row; }
    int cursorColumn() const { return cursor.column; }
    const Modes &modes() const { return mode; }
    // The scrolling region: rows [top, bottom) and, within the left and right margins,
    // columns [left, right).
    struct Region
    {
        int top;
        int bottom;
        int left;
        int right;
    };
    Region region() const { return {scrollTop, scrollBottom, marginLeft, marginRight}; }
    bool alternate() const { return cells.alternate(); }
    const QString &title() const { return windowTitle; }
    // What the program last put on one selection (OSC 52); it can never read it.
    const QByteArray &clipboard(ClipboardTarget which) const
    {
        return clipboardText[which == Clipboard ? 0 : 1];
    }
    Events takeEvents();
    const QByteArray &pendingReplies() const { return replies; }
    QByteArray takeReplies();

    const TerminalPalette &palette() const { return colours; }

    // VtHandler
    void print(const char32_t *chars, std::size_t count) override;
    void execute(unsigned char control) override;
    void csi(const VtParams &params, const VtIntermediates &intermediates, char final) override;
    void esc(const VtIntermediates &intermediates, char final) override;
    void osc(std::string_view payload, bool endedByBell) override;
    void dcs(const VtParams &params, const VtIntermediates &intermediates, char final,
             std::string_view payload) override;
    void cursorAddress(int row, int column) override;

    // The conformance level DECSCL chose: 1 (VT100) to 4 (VT420, xterm's); 0 in VT52 mode.
    int conformanceLevel() const { return level; }

private:
    // DA1: xterm's level (VT420) with the features of it the core has: 132 columns (1),
    // selective erase (6), horizontal scrolling (21: the left and right margins), ANSI colour
    // (22) and rectangular editing (28).
    static constexpr char PrimaryAttributes[] = "\x1b[?64;1;6;21;22;28c";

    // Which character set each of G0-G3 is, by TerminalCharsets' codes.
    struct Charsets
    {
        std::array<char, 4> designated{{'B', 'B', 'B', 'B'}};
        quint8 shifted = 0; // the set in GL: 0 after SI, 1 after SO, 2 and 3 by LS2, LS3
    };
    struct Cursor
    {
        int row = 0;
        int column = 0;
        // A character filled the last column: the next one goes to the next line first.
        bool pendingWrap = false;
        Cell pen; // the attributes and colours new characters take; ch unused
        Charsets charsets;
        bool origin = false;
    };

    // terminalcore.cpp: characters and controls.
    void printSlow(char32_t c);
    void printNarrow(const char32_t *chars, size_t count);
    void putWide(char32_t c, int width);
    void addMark(char32_t mark);
    // terminalcoreclusters.cpp: emoji sequences that take one cell pair.
    bool joinCluster(char32_t c);
    void widenCluster(int column);
    void wrapNow();
    Cell penCell() const;
    void clearWideAt(TerminalGrid::Row &row, int column);
    void clearTailAt(TerminalGrid::Row &row, int column);
    void lineFeed();
    void reverseIndex();
    void tab(int count);
    void executeC1(unsigned char control);
    void resetState(bool full);
    void changed() { events.changed = true; }

    // terminalcorecsi.cpp: the control sequences.
    void dispatchCsi(const VtParams &params, char final);
    void dispatchPrivateCsi(const VtParams &params, char marker, char final);
    void dispatchIntermediateCsi(const VtParams &params, char intermediate, char final);
    void moveTo(int row, int column);
    void moveBy(int rows, int columns);
    int top() const { return scrollTop; }
    int bottom() const { return scrollBottom; }
    bool insideRegion() const { return cursor.row >= scrollTop && cursor.row < scrollBottom; }
    bool insideMargins() const
    {
        return cursor.column >= marginLeft && cursor.column < marginRight;
    }
    void eraseDisplay(int how, bool selective);
    void eraseLine(int how, bool selective);
    void eraseCharacters(int count);
    void insertCharacters(int count);
    void deleteCharacters(int count);
    void insertLines(int count);
    void deleteLines(int count);
    void setRegion(int first, int last);
    void tabClear(int how);
    void repeat(int count);
    void alignmentTest();
    void deviceStatus(int which, bool dec);
    void cursorBack(int count);
    void titleStack(const VtParams &params);

    // terminalcoremargins.cpp: the left and right margins.
    void setMargins(int first, int last);
    void resetMargins();
    void carriageReturn();
    int rightEdge() const;
    void scrollRegion(int top, int count, bool intoScrollback);

    // terminalcoremodes.cpp: modes, attributes, the saved cursor and the alternate screen.
    struct ModeEntry;
    struct SavedMode
    {
        const ModeEntry *entry;
        bool on;
    };
    static const ModeEntry *findMode(int number, bool dec);
    int modeState(const ModeEntry *entry) const;
    void setMode(const ModeEntry *entry, bool on);
    void setModes(const VtParams &params, bool dec, bool on);
    void saveModes(const VtParams &params);
    void restoreModes(const VtParams &params);
    void reportMode(int mode, bool dec);
    void selectGraphics(const VtParams &params);
    int selectGraphic(const VtParams &params, int index);
    void setUnderline(int style);
    int extendedColour(const VtParams &params, int index, TerminalColour *colour) const;
    void saveCursor();
    void restoreCursor();
    void switchScreen(bool alternateOn, bool clear);
    void setCursorStyle(int style);

    // terminalcorerect.cpp: rectangles, columns and the protected cells.
    TerminalGrid::Rect editBounds() const;
    bool rectangle(const VtParams &params, int index, TerminalGrid::Rect *area) const;
    bool rectangleCsi(const VtParams &params, char intermediate, char final);
    void copyRectangle(const VtParams &params);
    void fillRectangle(const VtParams &params);
    void changeRectangle(const VtParams &params, bool reverse);
    void shiftRegion(int left, int count);
    void backIndex();
    void forwardIndex();
    void eraseSpared(int top, int bottom, int left, int right, bool selective);
    void protect(quint16 attribute);
    // terminalcorelevels.cpp: VT52 mode, the conformance levels and 132 columns.
    void vt52Escape(char final);
    void setVt52(bool on);
    void selectConformance(const VtParams &params);
    void switchColumns(bool wide);

    // terminalcorestrings.cpp: OSC and DCS strings and replies.
    void reply(const QByteArray &bytes);
    void setTitle(std::string_view text);
    void clipboardCommand(std::string_view text);
    void hyperlink(std::string_view text);
    void promptMark(std::string_view text);

    // terminalcorereports.cpp: the settings DECRQSS tells.
    void requestSetting(std::string_view setting);

    TerminalGrid cells;
    VtParser parser{*this};
    Cursor cursor;
    // The cursors DECSC saved, one for each screen, as xterm keeps them.
    Cursor saved[2];
    Modes mode;
    int scrollTop = 0;
    int scrollBottom = 0; // past the last row of the region
    int marginLeft = 0;
    int marginRight = 0; // past the last column of the margins
    std::vector<bool> tabStops;
    // The character a REP repeats; 0 when the last action was not printing one.
    char32_t lastGraphic = 0;
    // DECSACE 2: DECCARA and DECRARA change a rectangle, not the text from corner to corner.
    bool attributeRectangle = false;
    // Whether a cell may be protected: until then the erases need not look.
    bool protectionUsed = false;
    // A single shift (SS2, SS3): the set the next character comes from, or -1.
    int singleShift = -1;
    // The primary screen's cursor rows while the alternate screen is shown (for resizes).
    TerminalGrid::Cursors hiddenCursors;

    int level = 4;
    bool columns132 = false; // DECCOLM, as DECRQM tells it
    // The cell of the last character printed, row -1 once the cursor moved: a combining mark
    // goes on that character, else on the one under the cursor, as in xterm.
    struct
    {
        int row = -1;
        int column = -1;
    } lastPrinted;

    // The private modes XTSAVE saved, at most one each.
    std::vector<SavedMode> savedModes;

    QString windowTitle;
    std::deque<QString> titles; // pushed by CSI 22 t, the newest last
    std::array<QByteArray, 2> clipboardText; // the clipboard, the primary selection
    QByteArray replies;
    Events events;
    TerminalPalette colours;
};
