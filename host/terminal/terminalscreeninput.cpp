#include "terminalscreen.h"

namespace {

QByteArray bytesOf(const std::string &bytes)
{
    return QByteArray::fromStdString(bytes);
}

} // namespace

QByteArray TerminalScreen::keyBytes(Key key, int modifiers)
{
    return bytesOf(InputEncoder::keyBytes(key, modifiers, inputModes()));
}

QByteArray TerminalScreen::characterBytes(char32_t character, int modifiers)
{
    return bytesOf(InputEncoder::characterBytes(character, modifiers));
}

QByteArray TerminalScreen::mouseBytes(int row, int column, int button, bool pressed,
                                      int modifiers)
{
    MouseEvent event;
    event.kind = pressed ? MouseEvent::Kind::Press : MouseEvent::Kind::Release;
    event.button = button;
    event.row = qBound(0, row, rows() - 1);
    event.column = qBound(0, column, columns() - 1);
    event.modifiers = modifiers;
    if (button >= 1 && button <= 3) {
        const unsigned bit = 1u << (button - 1);
        heldButtons = pressed ? heldButtons | bit : heldButtons & ~bit;
    }
    reportedCell = QPoint(event.column, event.row);
    return bytesOf(InputEncoder::mouseBytes(event, inputModes()));
}

QByteArray TerminalScreen::mouseMoveBytes(int row, int column, int modifiers)
{
    MouseEvent event;
    event.kind = MouseEvent::Kind::Motion;
    // As xterm: the lowest-numbered button still held, so releasing one of two held buttons
    // leaves the motion reporting the other.
    event.button = 0;
    for (int button = 1; button <= 3 && event.button == 0; ++button) {
        if (heldButtons & (1u << (button - 1)))
            event.button = button;
    }
    event.row = qBound(0, row, rows() - 1);
    event.column = qBound(0, column, columns() - 1);
    event.modifiers = modifiers;
    if (reportedCell == QPoint(event.column, event.row))
        return QByteArray();
    const QByteArray bytes = bytesOf(InputEncoder::mouseBytes(event, inputModes()));
    if (!bytes.isEmpty())
        reportedCell = QPoint(event.column, event.row);
    return bytes;
}

QByteArray TerminalScreen::focusBytes(bool focused) const
{
    return bytesOf(InputEncoder::focusBytes(focused, inputModes()));
}

QByteArray TerminalScreen::pasteBytes(const QByteArray &text) const
{
    return bytesOf(InputEncoder::pasteBytes(std::string_view(text.constData(), size_t(text.size())),
                                            inputModes()));
}
