#include "terminalscreen.h"
#include "terminalstreamrepair.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>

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

} // namespace


// The cells are kept here, on libvterm's state layer, rather than in its screen layer: that one
// moves every cell of the screen for each line that scrolls, which makes bulk output several
// times slower than the parsing itself.
struct TerminalScreen::Callbacks
{
    static TerminalScreen *self(void *user) { return static_cast<TerminalScreen *>(user); }

    static int putglyph(VTermGlyphInfo *info, VTermPos pos, void *user)
    {
        TerminalScreen *s = self(user);
        if (pos.row < 0 || pos.row >= s->grid.rows() || pos.col < 0 || pos.col >= s->grid.columns())
            return 1;
        Row &row = s->grid.row(pos.row);
        Cell &cell = row.cells[size_t(pos.col)];
        cell = s->pen;
        cell.ch = info->chars[0];
        cell.combining = info->chars[0] ? info->chars[1] : 0;
        cell.width = quint8(qBound(1, info->width, 2));
        if (info->protected_cell)
            cell.attributes |= Protected;
        int last = pos.col + 1;
        if (cell.width == 2 && pos.col + 1 < s->grid.columns()) {
            Cell &tail = row.cells[size_t(pos.col + 1)];
            tail = cell;
            tail.ch = WideTail;
            tail.combining = 0;
            last = pos.col + 2;
        }
        row.used = std::max(row.used, last);
        if (pos.col == 0 && pos.row > 0 && s->wrapNext && pos.row == s->wrapRow + 1)
            s->grid.row(pos.row - 1).wraps = true;
        s->wrapNext = last >= s->grid.columns();
        s->wrapRow = pos.row;
        s->wrapColumn = pos.col;
        s->grid.damage(pos.row, pos.row);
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
        if (rightward != 0 || rect.start_col != 0 || rect.end_col != s->grid.columns() || downward == 0)
            return 0;
        const int top = qBound(0, rect.start_row, s->grid.rows());
        const int bottom = qBound(top, rect.end_row, s->grid.rows());
        const int span = bottom - top;
        if (span == 0)
            return 1;
        const int count = std::min(std::abs(downward), span);
        s->dirty = true;
        if (top <= s->wrapRow && s->wrapRow < bottom)
            s->wrapRow += downward > 0 ? -count : count;
        s->grid.scroll(top, bottom, downward > 0 ? count : -count, s->pen);
        return 1;
    }

    static int moverect(VTermRect dest, VTermRect src, void *user)
    {
        TerminalScreen *s = self(user);
        s->grid.copyRect(dest.start_row, dest.start_col, src.start_row, src.start_col,
                         src.end_row - src.start_row, src.end_col - src.start_col);
        s->dirty = true;
        return 1;
    }

    static int erase(VTermRect rect, int selective, void *user)
    {
        TerminalScreen *s = self(user);
        s->grid.erase(rect.start_row, rect.end_row, rect.start_col, rect.end_col, s->pen,
                      selective);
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
                s->hiddenCursors.savedPrimary = s->hiddenCursors.primary = s->cursorPosition.y();
            s->alternate = value->boolean;
            s->grid.setAlternate(s->alternate);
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

    // The grid keeps the cursor's line; libvterm moves its cursor by what the grid says.
    static int resize(int rows, int columns, VTermPos *delta, void *user)
    {
        TerminalScreen *s = self(user);
        s->hiddenCursors.shown = s->cursorPosition.y();
        delta->row = s->grid.resize(rows, columns, s->hiddenCursors);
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
      grid(rows, columns)
{
    vt.reset(vterm_new(grid.rows(), grid.columns()));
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
    // Text the program rewrote is no longer what was selected.
    qint64 from = 0;
    qint64 to = 0;
    if (grid.takeDamage(&from, &to) && selected.touchesLines(from, to))
        selected = TerminalSelection();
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
    if (rows == grid.rows() && columns == grid.columns())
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
    const Row *row = grid.line(line);
    *count = row ? row->used : 0;
    return row ? row->cells.data() : nullptr;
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
    const Row *row = grid.line(line);
    return row && row->wraps;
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

void TerminalScreen::setSelection(const TerminalSelection &selection)
{
    selected = selection;
    emit selectionChanged();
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
