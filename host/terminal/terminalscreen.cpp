#include "terminalscreen.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>

#include <string.h>

namespace {

constexpr int TitleLimit = 256;

TerminalScreen::Colour fromVTerm(const VTermColor &colour)
{
    TerminalScreen::Colour result;
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return result;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        result.kind = TerminalScreen::Colour::Indexed;
        result.red = colour.indexed.idx;
    } else {
        result.kind = TerminalScreen::Colour::Rgb;
        result.red = colour.rgb.red;
        result.green = colour.rgb.green;
        result.blue = colour.rgb.blue;
    }
    return result;
}

TerminalScreen::Rgb toRgb(const VTermColor &colour)
{
    return TerminalScreen::rgbOf(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// Program output becomes the title shown by the window manager: no control characters, and
// no title long enough to be a nuisance.
QString cleanTitle(const char *text)
{
    QString title = QString::fromUtf8(text);
    QString clean;
    for (const QChar c : title) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        clean += c;
        if (clean.size() >= TitleLimit)
            break;
    }
    return clean;
}

bool isBlank(const TerminalScreen::Cell &cell)
{
    return cell.ch == 0 && cell.background.kind == TerminalScreen::Colour::Default
           && !(cell.attributes & TerminalScreen::Reverse);
}

} // namespace

// libvterm 0.1.4 parses CSI ? 2004 h but keeps no state for it, so the modes it does not keep
// are followed here, on the same bytes, across writes that split a sequence.
class TerminalScreen::ModeScanner
{
public:
    // Calls set(mode, on) for each DEC private mode set or reset, and reset(end) for RIS, end
    // being the index in bytes just after it.
    template <typename SetMode, typename Reset>
    void scan(const char *bytes, qsizetype size, SetMode set, Reset reset)
    {
        const char *at = bytes;
        const char *end = bytes + size;
        while (at < end) {
            if (phase == Ground) {
                const void *escape = std::memchr(at, 0x1b, size_t(end - at));
                if (!escape)
                    return;
                at = static_cast<const char *>(escape) + 1;
                phase = Escape;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(*at++);
            if (c == 0x18 || c == 0x1a) {
                phase = Ground;
                continue;
            }
            if (c == 0x1b) {
                phase = Escape;
                continue;
            }
            switch (phase) {
            case Escape:
                if (c == '[') {
                    phase = Csi;
                    length = 0;
                    privateMode = false;
                    broken = false;
                } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                    phase = String;
                } else {
                    if (c == 'c')
                        reset(at - bytes);
                    phase = Ground;
                }
                break;
            case Csi:
                if (c == '?' && length == 0 && !privateMode) {
                    privateMode = true;
                } else if ((c >= '0' && c <= '9') || c == ';' || c == ':') {
                    if (length < int(sizeof params) - 1)
                        params[length++] = char(c);
                    else
                        broken = true;
                } else if (c >= 0x40 && c <= 0x7e) {
                    if (privateMode && !broken && (c == 'h' || c == 'l'))
                        finish(set, c == 'h');
                    phase = Ground;
                } else if (c >= 0x20) {
                    broken = true; // intermediates: some other sequence
                }
                break;
            case String:
                if (c == 0x07)
                    phase = Ground;
                break;
            case Ground:
                break;
            }
        }
    }

private:
    template <typename SetMode>
    void finish(SetMode set, bool on)
    {
        int value = 0;
        bool any = false;
        for (int i = 0; i <= length; ++i) {
            if (i == length || params[i] == ';') {
                if (any)
                    set(value, on);
                value = 0;
                any = false;
            } else if (params[i] >= '0' && params[i] <= '9') {
                value = qMin(value * 10 + (params[i] - '0'), 1000000);
                any = true;
            }
        }
    }

    enum Phase { Ground, Escape, Csi, String } phase = Ground;
    char params[64];
    int length = 0;
    bool privateMode = false;
    bool broken = false;
};

// The cells are kept here, on libvterm's state layer, rather than in its screen layer: that one
// moves every cell of the screen for each line that scrolls, which makes bulk output several
// times slower than the parsing itself.
struct TerminalScreen::Callbacks
{
    static TerminalScreen *self(void *user) { return static_cast<TerminalScreen *>(user); }

    static int putglyph(VTermGlyphInfo *info, VTermPos pos, void *user)
    {
        TerminalScreen *s = self(user);
        if (pos.row < 0 || pos.row >= s->height || pos.col < 0 || pos.col >= s->width)
            return 1;
        Row &row = s->rowAt(pos.row);
        Cell &cell = row.cells[size_t(pos.col)];
        cell = s->pen;
        cell.ch = info->chars[0];
        cell.combining = info->chars[0] ? info->chars[1] : 0;
        cell.width = quint8(qBound(1, info->width, 2));
        if (info->protected_cell)
            cell.attributes |= Protected;
        int last = pos.col + 1;
        if (cell.width == 2 && pos.col + 1 < s->width) {
            Cell &tail = row.cells[size_t(pos.col + 1)];
            tail = cell;
            tail.ch = WideTail;
            tail.combining = 0;
            last = pos.col + 2;
        }
        row.used = std::max(row.used, last);
        if (pos.col == 0 && pos.row > 0 && s->wrapNext && pos.row == s->wrapRow + 1)
            s->rowAt(pos.row - 1).wraps = true;
        s->wrapNext = last >= s->width;
        s->wrapRow = pos.row;
        s->wrapColumn = pos.col;
        s->damage(pos.row, pos.row);
        s->dirty = true;
        return 1;
    }

    static int movecursor(VTermPos pos, VTermPos, int visible, void *user)
    {
        TerminalScreen *s = self(user);
        // Only the move that ends a run of text stays on the glyph it put last.
        if (pos.row != s->wrapRow || pos.col != s->wrapColumn)
            s->wrapNext = false;
        s->cursorPosition = QPoint(pos.col, pos.row);
        s->cursorShown = visible;
        s->dirty = true;
        return 1;
    }

    // Whole-width scrolls, the common case, move rows rather than cells; the rest is left to
    // libvterm, which breaks it into moverect and erase.
    static int scrollrect(VTermRect rect, int downward, int rightward, void *user)
    {
        TerminalScreen *s = self(user);
        if (rightward != 0 || rect.start_col != 0 || rect.end_col != s->width || downward == 0)
            return 0;
        const int top = qBound(0, rect.start_row, s->height);
        const int bottom = qBound(top, rect.end_row, s->height);
        const int span = bottom - top;
        if (span == 0)
            return 1;
        const int count = std::min(std::abs(downward), span);
        s->dirty = true;
        if (downward > 0 && top == 0 && !s->alternate) {
            for (int i = 0; i < count; ++i)
                s->pushLine(s->rowAt(i));
        }
        if (top <= s->wrapRow && s->wrapRow < bottom)
            s->wrapRow += downward > 0 ? -count : count;
        if (span == s->height) {
            int &first = *s->gridTop;
            if (downward > 0) {
                first = (first + count) % s->height;
                for (int i = span - count; i < span; ++i)
                    s->blank(s->rowAt(i), 0, s->width, false);
            } else {
                first = (first - count + s->height) % s->height;
                for (int i = 0; i < count; ++i)
                    s->blank(s->rowAt(i), 0, s->width, false);
            }
            return 1;
        }
        // A scrolling region: rotate the rows within it, the rows themselves do not move.
        s->damage(top, bottom - 1);
        std::vector<Row> moved;
        moved.reserve(size_t(span));
        for (int i = top; i < bottom; ++i)
            moved.push_back(std::move(s->rowAt(i)));
        if (downward > 0)
            std::rotate(moved.begin(), moved.begin() + count, moved.end());
        else
            std::rotate(moved.begin(), moved.end() - count, moved.end());
        for (int i = top; i < bottom; ++i)
            s->rowAt(i) = std::move(moved[size_t(i - top)]);
        const int clearFrom = downward > 0 ? bottom - count : top;
        for (int i = clearFrom; i < clearFrom + count; ++i)
            s->blank(s->rowAt(i), 0, s->width, false);
        return 1;
    }

    static int moverect(VTermRect dest, VTermRect src, void *user)
    {
        TerminalScreen *s = self(user);
        const int height = src.end_row - src.start_row;
        const int width = src.end_col - src.start_col;
        if (height <= 0 || width <= 0)
            return 1;
        std::vector<Cell> copy(size_t(height) * size_t(width));
        for (int r = 0; r < height; ++r) {
            const Row &row = s->rowAt(src.start_row + r);
            std::copy_n(row.cells.begin() + src.start_col, width,
                        copy.begin() + std::ptrdiff_t(r) * width);
        }
        for (int r = 0; r < height; ++r) {
            Row &row = s->rowAt(dest.start_row + r);
            std::copy_n(copy.begin() + std::ptrdiff_t(r) * width, width,
                        row.cells.begin() + dest.start_col);
            row.used = std::max(row.used, dest.start_col + width);
        }
        s->damage(dest.start_row, dest.end_row - 1);
        s->dirty = true;
        return 1;
    }

    static int erase(VTermRect rect, int selective, void *user)
    {
        TerminalScreen *s = self(user);
        for (int r = std::max(0, rect.start_row); r < std::min(rect.end_row, s->height); ++r)
            s->blank(s->rowAt(r), std::max(0, rect.start_col), std::min(rect.end_col, s->width),
                     selective);
        s->damage(rect.start_row, rect.end_row - 1);
        s->dirty = true;
        return 1;
    }

    static int initpen(void *user)
    {
        self(user)->pen = Cell();
        return 1;
    }

    static int setpenattr(VTermAttr attribute, VTermValue *value, void *user)
    {
        Cell &pen = self(user)->pen;
        const auto flag = [&pen](quint8 bit, bool on) {
            pen.attributes = on ? quint8(pen.attributes | bit) : quint8(pen.attributes & ~bit);
        };
        switch (attribute) {
        case VTERM_ATTR_BOLD:
            flag(Bold, value->boolean);
            break;
        case VTERM_ATTR_UNDERLINE:
            flag(Underline, value->number != 0);
            break;
        case VTERM_ATTR_ITALIC:
            flag(Italic, value->boolean);
            break;
        case VTERM_ATTR_BLINK:
            flag(Blink, value->boolean);
            break;
        case VTERM_ATTR_REVERSE:
            flag(Reverse, value->boolean);
            break;
        case VTERM_ATTR_STRIKE:
            flag(Strike, value->boolean);
            break;
        case VTERM_ATTR_FOREGROUND:
            pen.foreground = fromVTerm(value->color);
            break;
        case VTERM_ATTR_BACKGROUND:
            pen.background = fromVTerm(value->color);
            break;
        default:
            break;
        }
        return 1;
    }

    static int settermprop(VTermProp property, VTermValue *value, void *user)
    {
        TerminalScreen *s = self(user);
        switch (property) {
        case VTERM_PROP_CURSORVISIBLE:
            s->cursorShown = value->boolean;
            break;
        case VTERM_PROP_ALTSCREEN:
            // libvterm clears the alternate screen itself when it is entered, and saves the
            // cursor for the way back (mode 1049; ESC 7 before mode 47 or 1047 does the same).
            if (value->boolean && !s->alternate)
                s->savedCursorRow = s->primaryCursorRow = s->cursorPosition.y();
            s->alternate = value->boolean;
            s->grid = s->alternate ? &s->alternateRows : &s->primaryRows;
            s->gridTop = s->alternate ? &s->alternateTop : &s->primaryTop;
            break;
        case VTERM_PROP_TITLE:
            s->windowTitle = cleanTitle(value->string);
            s->titleDirty = true;
            break;
        case VTERM_PROP_REVERSE:
            s->reversed = value->boolean;
            break;
        case VTERM_PROP_MOUSE:
            s->mouseMode = value->number;
            break;
        default:
            break;
        }
        s->dirty = true;
        return 1;
    }

    static int bell(void *user)
    {
        self(user)->rang = true;
        return 1;
    }

    // No reflow: a narrower screen cuts its lines, a lower one sends its top lines to the
    // scrollback as far as it takes to keep the cursor's line, and a higher one takes lines
    // back from the scrollback.
    //
    // While the alternate screen is shown, libvterm keeps the primary screen's cursor as it
    // was saved on entry and, on the way back, only clamps it to the screen. So the primary
    // screen's lines are moved to match: its cursor's line ends up on the saved row, or on
    // the last row when the screen is lower than that.
    static int resize(int rows, int columns, VTermPos *delta, void *user)
    {
        TerminalScreen *s = self(user);
        const auto linear = [](std::vector<Row> &ring, int top) {
            std::rotate(ring.begin(), ring.begin() + top, ring.end());
        };
        linear(s->primaryRows, s->primaryTop);
        linear(s->alternateRows, s->alternateTop);
        s->primaryTop = s->alternateTop = 0;

        // The most recent line of the scrollback back on top of a ring, or a blank line.
        const auto restore = [s](std::vector<Row> *ring) {
            Row row;
            if (s->scrollbackCount > 0) {
                const int index = (s->scrollbackFirst + s->scrollbackCount - 1) % ScrollbackLimit;
                row.cells = std::move(s->scrollback[size_t(index)]);
                s->scrollback[size_t(index)].clear();
                row.wraps = s->scrollbackWraps[size_t(index)];
                row.used = int(row.cells.size());
                --s->scrollbackCount;
                --s->pushedTotal;
            }
            ring->insert(ring->begin(), std::move(row));
        };

        int shift = 0;
        for (std::vector<Row> *ring : {&s->primaryRows, &s->alternateRows}) {
            const bool current = ring == s->grid;
            const bool primary = ring == &s->primaryRows;
            const bool hiddenPrimary = primary && !current;
            const int cursorRow = hiddenPrimary ? s->primaryCursorRow
                                  : current     ? s->cursorPosition.y()
                                                : 0;
            int moved = 0; // how far the cursor's line goes down
            if (rows < s->height) {
                int drop = s->height - rows;
                // Lines off the top, at most as many as keep the cursor's line on the screen.
                int fromTop;
                if (hiddenPrimary) {
                    fromTop = std::max(0, cursorRow + 1 - rows);
                } else {
                    // Blank lines below the cursor go first.
                    int below = s->height - 1;
                    int blankBelow = 0;
                    while (blankBelow < drop && below > cursorRow
                           && ring->at(size_t(below)).used == 0) {
                        --below;
                        ++blankBelow;
                    }
                    fromTop = std::min(drop - blankBelow, std::max(0, cursorRow));
                }
                fromTop = std::min(fromTop, drop);
                if (primary) {
                    for (int i = 0; i < fromTop; ++i)
                        s->pushLine(ring->at(size_t(i)));
                }
                ring->erase(ring->begin(), ring->begin() + fromTop);
                drop -= fromTop;
                ring->resize(ring->size() - size_t(drop)); // the rest off the bottom
                moved = -fromTop;
            } else if (rows > s->height) {
                const int add = rows - s->height;
                int back = 0;
                if (primary && current)
                    back = std::min(add, s->scrollbackCount);
                else if (hiddenPrimary)
                    back = std::max(0, std::min(s->savedCursorRow, rows - 1) - cursorRow);
                for (int i = 0; i < back; ++i)
                    restore(ring);
                moved = back;
            }
            ring->resize(size_t(rows));
            for (Row &row : *ring) {
                row.cells.resize(size_t(columns));
                row.used = std::min(row.used, columns);
                if (columns < s->width && row.used > 0 && row.cells[size_t(row.used - 1)].width == 2)
                    row.cells[size_t(row.used - 1)] = Cell();
            }
            if (current)
                shift = moved;
            if (hiddenPrimary)
                s->primaryCursorRow = qBound(0, cursorRow + moved, rows - 1);
        }
        s->height = rows;
        s->width = columns;
        delta->row = shift;
        s->dirty = true;
        return 1;
    }

    static int setlineinfo(int, const VTermLineInfo *, const VTermLineInfo *, void *)
    {
        return 1;
    }

    // What libvterm leaves to its user. Programs ask for the default colours (OSC 10 and 11)
    // to tell a dark background from a light one; without an answer vim takes it for light
    // and draws its selection in light grey under this light grey text.
    static int osc(const char *command, size_t length, void *user)
    {
        TerminalScreen *s = self(user);
        const QByteArray text(command, qsizetype(length));
        if (text != "10;?" && text != "11;?")
            return 0;
        const Rgb colour = text.startsWith("10") ? s->foregroundRgb : s->backgroundRgb;
        const auto channel = [](int value) {
            return QByteArray::number(value * 0x101, 16).rightJustified(4, '0');
        };
        s->replies += "\x1b]" + text.left(2) + ";rgb:" + channel((colour >> 16) & 0xff) + '/'
                      + channel((colour >> 8) & 0xff) + '/' + channel(colour & 0xff) + "\x1b\\";
        return 1;
    }

    static void output(const char *bytes, size_t size, void *user)
    {
        TerminalScreen *s = self(user);
        (s->capturing ? s->captured : s->replies).append(bytes, qsizetype(size));
    }
};

void TerminalScreen::VTermDeleter::operator()(VTerm *terminal) const
{
    vterm_free(terminal);
}

TerminalScreen::TerminalScreen(int rows, int columns, QObject *parent)
    : QObject(parent),
      scanner(new ModeScanner),
      height(qMax(1, rows)),
      width(qMax(1, columns)),
      primaryRows(size_t(height)),
      alternateRows(size_t(height)),
      grid(&primaryRows),
      gridTop(&primaryTop),
      scrollback(size_t(ScrollbackLimit)),
      scrollbackWraps(size_t(ScrollbackLimit))
{
    for (std::vector<Row> *ring : {&primaryRows, &alternateRows}) {
        for (Row &row : *ring)
            row.cells.resize(size_t(width));
    }
    vt.reset(vterm_new(height, width));
    vterm_set_utf8(vt.get(), 1);
    vterm_output_set_callback(vt.get(), &Callbacks::output, this);
    state = vterm_obtain_state(vt.get());

    static const VTermStateCallbacks callbacks = {
        &Callbacks::putglyph, &Callbacks::movecursor, &Callbacks::scrollrect,
        &Callbacks::moverect, &Callbacks::erase,      &Callbacks::initpen,
        &Callbacks::setpenattr, &Callbacks::settermprop, &Callbacks::bell,
        &Callbacks::resize,   &Callbacks::setlineinfo,
    };
    vterm_state_set_callbacks(state, &callbacks, this);
    static const VTermParserCallbacks fallbacks = {
        nullptr, nullptr, nullptr, nullptr, &Callbacks::osc, nullptr, nullptr,
    };
    vterm_state_set_unrecognised_fallbacks(state, &fallbacks, this);

    VTermColor foreground;
    VTermColor background;
    vterm_color_rgb(&foreground, 0xd8, 0xd8, 0xd8);
    vterm_color_rgb(&background, 0x1c, 0x1c, 0x1c);
    vterm_state_set_default_colors(state, &foreground, &background);
    foregroundRgb = toRgb(foreground);
    backgroundRgb = toRgb(background);
    // The first sixteen colours readable on the dark background; bold text takes the bright
    // ones, as most programs that print bold colours expect.
    static const quint8 basic[16][3] = {
        {0x00, 0x00, 0x00}, {0xcd, 0x31, 0x31}, {0x0d, 0xbc, 0x79}, {0xe5, 0xe5, 0x10},
        {0x24, 0x72, 0xc8}, {0xbc, 0x3f, 0xbc}, {0x11, 0xa8, 0xcd}, {0xe5, 0xe5, 0xe5},
        {0x66, 0x66, 0x66}, {0xf1, 0x4c, 0x4c}, {0x23, 0xd1, 0x8b}, {0xf5, 0xf5, 0x43},
        {0x3b, 0x8e, 0xea}, {0xd6, 0x70, 0xd6}, {0x29, 0xb8, 0xdb}, {0xff, 0xff, 0xff},
    };
    for (int i = 0; i < 16; ++i) {
        VTermColor colour;
        vterm_color_rgb(&colour, basic[i][0], basic[i][1], basic[i][2]);
        vterm_state_set_palette_color(state, i, &colour);
    }
    vterm_state_set_bold_highbright(state, 1);
    vterm_state_reset(state, 1);
    for (int i = 0; i < 256; ++i) {
        VTermColor colour;
        vterm_state_get_palette_color(state, i, &colour);
        vterm_state_convert_color_to_rgb(state, &colour);
        palette[i] = toRgb(colour);
    }
    replies.clear();
    dirty = false;
}

TerminalScreen::~TerminalScreen() = default;

TerminalScreen::Row &TerminalScreen::rowAt(int row)
{
    int index = *gridTop + row;
    if (index >= height)
        index -= height;
    return (*grid)[size_t(index)];
}

const TerminalScreen::Row &TerminalScreen::rowAt(int row) const
{
    int index = *gridTop + row;
    if (index >= height)
        index -= height;
    return (*grid)[size_t(index)];
}

void TerminalScreen::blank(Row &row, int from, int to, bool keepProtected)
{
    if (from >= to)
        return;
    if (from == 0 && to >= width)
        row.wraps = false;
    Cell empty;
    empty.foreground = pen.foreground;
    empty.background = pen.background;
    const bool coloured = !isBlank(empty);
    if (!coloured)
        to = std::min(to, std::max(row.used, from)); // the rest is empty already
    for (int c = from; c < to; ++c) {
        Cell &cell = row.cells[size_t(c)];
        if (!keepProtected || !(cell.attributes & Protected))
            cell = empty;
    }
    if (coloured)
        row.used = std::max(row.used, to);
    else if (to >= row.used && !keepProtected)
        row.used = from;
}

void TerminalScreen::pushLine(const Row &row)
{
    int length = row.used;
    while (length > 0 && isBlank(row.cells[size_t(length - 1)]))
        --length;
    int slot;
    if (scrollbackCount < ScrollbackLimit) {
        slot = (scrollbackFirst + scrollbackCount) % ScrollbackLimit;
        ++scrollbackCount;
    } else {
        slot = scrollbackFirst;
        scrollbackFirst = (scrollbackFirst + 1) % ScrollbackLimit;
    }
    scrollbackWraps[size_t(slot)] = row.wraps;
    std::vector<Cell> &line = scrollback[size_t(slot)];
    line.assign(row.cells.begin(), row.cells.begin() + length);
    // Storage stays bounded even after a burst of very wide lines.
    if (line.capacity() > 2 * size_t(length) + 256)
        line.shrink_to_fit();
    ++pushedTotal;
}

// libvterm 0.1.4 decodes each write on its own: a UTF-8 character or an OSC string (a title)
// split between two reads of the pty comes out as U+FFFD or is lost. So the incomplete end of
// a write waits for the next one; a string that never ends is let go after StringLimit bytes.
qsizetype TerminalScreen::completePart(const char *bytes, qsizetype size)
{
    constexpr qsizetype StringLimit = 4096;
    // Whether the escape at index starts a string that has not ended before end.
    const auto openString = [bytes](qsizetype index, qsizetype end) {
        const char kind = bytes[index + 1];
        return (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X')
               && !std::memchr(bytes + index + 2, 0x07, size_t(end - index - 2))
               && end - index < StringLimit;
    };
    const void *found = ::memrchr(bytes, 0x1b, size_t(size));
    if (found) {
        const qsizetype escape = static_cast<const char *>(found) - bytes;
        if (escape == size - 1) {
            // Perhaps the first half of the terminator of a string before it.
            const void *before = ::memrchr(bytes, 0x1b, size_t(escape));
            if (before) {
                const qsizetype start = static_cast<const char *>(before) - bytes;
                if (openString(start, escape))
                    return start;
            }
            return escape;
        }
        if (openString(escape, size))
            return escape;
    }
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[size - back]);
        if (c < 0x80)
            break;
        if (c >= 0xc0) {
            const qsizetype needed = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
            return needed > back ? size - back : size;
        }
    }
    return size;
}

void TerminalScreen::write(const char *bytes, qsizetype size)
{
    if (size <= 0)
        return;
    QByteArray joined;
    if (!heldBack.isEmpty()) {
        joined = heldBack + QByteArray(bytes, size);
        heldBack.clear();
    }
    const qsizetype before = joined.isEmpty() ? 0 : joined.size() - size;
    std::vector<qsizetype> resets; // where each full reset ends, in the bytes given to libvterm
    scanner->scan(
        bytes, size,
        [this](int mode, bool on) {
            if (mode == 2004)
                bracketed = on;
        },
        [this, &resets, before](qsizetype end) {
            bracketed = false;
            resets.push_back(before + end);
        });
    const char *data = joined.isEmpty() ? bytes : joined.constData();
    const qsizetype length = joined.isEmpty() ? size : joined.size();
    const qsizetype complete = completePart(data, length);
    if (complete < length)
        heldBack = QByteArray(data + complete, length - complete);
    qsizetype done = 0;
    for (const qsizetype end : resets) {
        if (end > complete)
            break;
        vterm_input_write(vt.get(), data + done, size_t(end - done));
        done = end;
        finishReset();
    }
    if (complete > done)
        vterm_input_write(vt.get(), data + done, size_t(complete - done));
    flushSignals();
}

// libvterm 0.1.4's full reset leaves the alternate screen and mouse reporting as they were, so
// a shell whose full-screen program died would stay without scrollback and keep getting mouse
// reports after `reset`. The rest of a reset, as other terminals do it, follows it here.
void TerminalScreen::finishReset()
{
    static const char rest[] = "\x1b[?1047l\x1b[?1000l\x1b[?1006l\x1b[H\x1b[2J";
    vterm_input_write(vt.get(), rest, sizeof rest - 1);
}

void TerminalScreen::flushSignals()
{
    if (!replies.isEmpty()) {
        const QByteArray bytes = replies;
        replies.clear();
        emit reply(bytes);
    }
    if (titleDirty) {
        titleDirty = false;
        emit titleChanged(windowTitle);
    }
    if (rang) {
        rang = false;
        emit bell();
    }
    if (dirty) {
        dirty = false;
        emit changed();
    }
}

void TerminalScreen::resize(int rows, int columns)
{
    rows = qBound(1, rows, 1000);
    columns = qBound(1, columns, 1000);
    if (rows == height && columns == width)
        return;
    vterm_set_size(vt.get(), rows, columns);
    cursorPosition.setX(qMin(cursorPosition.x(), columns - 1));
    cursorPosition.setY(qMin(cursorPosition.y(), rows - 1));
    VTermPos position;
    vterm_state_get_cursorpos(state, &position);
    cursorPosition = QPoint(position.col, position.row);
    flushSignals();
}

const TerminalScreen::Cell *TerminalScreen::lineCells(int line, int *count) const
{
    if (line >= 0 && line < height) {
        const Row &row = rowAt(line);
        *count = row.used;
        return row.cells.data();
    }
    if (line < 0 && line >= -scrollbackCount) {
        const std::vector<Cell> &stored =
            scrollback[size_t((scrollbackFirst + scrollbackCount + line) % ScrollbackLimit)];
        *count = int(stored.size());
        return stored.data();
    }
    *count = 0;
    return nullptr;
}

TerminalScreen::Cell TerminalScreen::cell(int line, int column) const
{
    int count = 0;
    const Cell *cells = lineCells(line, &count);
    return cells && column >= 0 && column < count ? cells[column] : Cell();
}

int TerminalScreen::lineLength(int line) const
{
    int count = 0;
    const Cell *cells = lineCells(line, &count);
    while (count > 0 && (cells[count - 1].ch == 0 || cells[count - 1].ch == U' '))
        --count;
    return count;
}

bool TerminalScreen::lineWraps(int line) const
{
    if (line >= 0 && line < height)
        return rowAt(line).wraps;
    if (line < 0 && line >= -scrollbackCount)
        return scrollbackWraps[size_t((scrollbackFirst + scrollbackCount + line) % ScrollbackLimit)];
    return false;
}

QString TerminalScreen::cellText(const Cell &cell)
{
    if (cell.ch == WideTail)
        return QString();
    char32_t text[2] = {cell.ch ? cell.ch : U' ', cell.combining};
    return QString::fromUcs4(text, cell.combining ? 2 : 1);
}

QString TerminalScreen::text(int line, int from, int to) const
{
    int count = 0;
    const Cell *cells = lineCells(line, &count);
    to = qMin(to, lineLength(line));
    QString result;
    for (int c = qMax(0, from); c < to; ++c)
        result += cellText(cells[c]);
    return result;
}

bool TerminalScreen::takeDamage(qint64 *from, qint64 *to)
{
    if (damagedFrom > damagedTo)
        return false;
    *from = damagedFrom;
    *to = damagedTo;
    damagedFrom = std::numeric_limits<qint64>::max();
    damagedTo = std::numeric_limits<qint64>::min();
    return true;
}

TerminalScreen::Rgb TerminalScreen::rgb(const Colour &colour, bool foreground) const
{
    switch (colour.kind) {
    case Colour::Indexed:
        return palette[colour.red];
    case Colour::Rgb:
        return TerminalScreen::rgbOf(colour.red, colour.green, colour.blue);
    default:
        return foreground ? foregroundRgb : backgroundRgb;
    }
}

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
        vterm_mouse_move(vt.get(), qBound(0, row, height - 1), qBound(0, column, width - 1),
                         VTermModifier(modifiers & VTERM_ALL_MODS_MASK));
    });
}

QByteArray TerminalScreen::mouseBytes(int row, int column, int button, bool pressed,
                                      int modifiers)
{
    return capture([&] {
        const VTermModifier mods = VTermModifier(modifiers & VTERM_ALL_MODS_MASK);
        vterm_mouse_move(vt.get(), qBound(0, row, height - 1), qBound(0, column, width - 1), mods);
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
