#include "terminalcore.h"

#include "oscfields.h"

#include <QList>

#include <utility>

void TerminalCore::reply(const QByteArray &bytes)
{
    if (replies.size() + bytes.size() > ReplyBudget)
        return;
    replies += bytes;
    events.replies = true;
}

void TerminalCore::osc(std::string_view payload, bool endedByBell)
{
    lastGraphic = 0;
    const int command = OscFields::leadingNumber(payload);
    switch (command) {
    case 0: case 2: setTitle(payload); break;
    case 4: case 5: case 104: case 105:
    case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19:
    case 110: case 111: case 112: case 113: case 114: case 115: case 116: case 117: case 118:
    case 119: {
        QList<QByteArray> answers;
        if (colours.command(command, payload, endedByBell, &answers))
            changed();
        for (const QByteArray &answer : std::as_const(answers))
            reply(answer);
        break;
    }
    case 8: hyperlink(payload); break;
    case 52: clipboardCommand(payload); break;
    case 133: promptMark(payload); break;
    default: break; // 1, the icon's name
    }
}

// OSC 8 ; params ; URI: the text printed from here on is a link to URI, until an OSC 8 with an
// empty URI. params are key=value pairs between ':'; of them only id counts: cells of the
// same id and URI are one link, wherever they are. A link the table refuses (too long, bytes
// a URI holds only escaped, the table full) leaves its text plain.
void TerminalCore::hyperlink(std::string_view text)
{
    std::string_view params = OscFields::nextField(text);
    std::string_view id;
    while (!params.empty()) {
        const size_t end = params.find(':');
        const std::string_view param = params.substr(0, end);
        params.remove_prefix(end == std::string_view::npos ? params.size() : end + 1);
        if (param.substr(0, 3) == "id=")
            id = param.substr(3);
    }
    cursor.pen.link =
        text.empty() ? 0 : cells.addLink(id, text, {saved[0].pen.link, saved[1].pen.link});
}

// Program output becomes the title shown by the window manager: no control characters, and
// no title long enough to be a nuisance.
void TerminalCore::setTitle(std::string_view text)
{
    const QString title = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QString clean;
    for (const QChar c : title) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        clean += c;
        if (clean.size() >= TitleLimit)
            break;
    }
    windowTitle = clean;
    events.title = true;
}

// OSC 133 ; A, B, C or D, then the shell's own fields, which are skipped: only the letter
// counts, kept on the cursor's line. Any other text is no mark.
void TerminalCore::promptMark(std::string_view text)
{
    if (text.empty() || text[0] < 'A' || text[0] > 'D' || (text.size() > 1 && text[1] != ';'))
        return;
    cells.row(cursor.row).prompt.set(PromptMarks::Kind(text[0] - 'A'), cursor.column);
}

// OSC 52 ; Pc ; Pd, as xterm reads it. Pc names xterm's selections: c the clipboard, p the
// primary selection, q the secondary one, s its "select" and 0-7 its cut buffers, skipping any
// other byte; an empty Pc is xterm's "s0". By default (selectToClipboard false) xterm's s is
// the primary selection, and so it is here; a Qt host has no secondary selection and no cut
// buffers, so q and 0-7 write nothing. An empty Pd clears the selections named, as xterm does.
// Unlike xterm, which clears them when Pd is not base64, such data changes nothing: garbage
// in the output must not wipe what the user copied. A request to read ("?") is never answered.
void TerminalCore::clipboardCommand(std::string_view text)
{
    const size_t split = text.find(';');
    if (split == std::string_view::npos)
        return;
    std::string_view names = text.substr(0, split);
    const std::string_view data = text.substr(split + 1);
    if (names.empty())
        names = "s0";
    quint8 targets = 0;
    for (const char name : names) {
        if (name == 'c')
            targets |= Clipboard;
        else if (name == 'p' || name == 's')
            targets |= PrimarySelection;
    }
    // One character of a group of four holds no byte; Qt's decoder takes it for nothing.
    if (targets == 0 || data == "?" || data.size() % 4 == 1)
        return;
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(data.data(), qsizetype(data.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    for (const ClipboardTarget target : {Clipboard, PrimarySelection}) {
        if (targets & target)
            clipboardText[target == Clipboard ? 0 : 1] = decoded.decoded;
    }
    events.clipboard |= targets;
}

void TerminalCore::dcs(const VtParams &params, const VtIntermediates &intermediates, char final,
                       std::string_view payload)
{
    lastGraphic = 0;
    // DECRQSS takes no parameter: xterm leaves one with any unanswered.
    if (final == 'q' && intermediates.bytes() == "$" && intermediates.marker() == 0
        && params.count() == 0)
        requestSetting(payload);
    else if (final == 'q' && intermediates.bytes() == "+" && intermediates.marker() == 0)
        reply("\x1bP0+r\x1b\\"); // no capabilities to tell
}
