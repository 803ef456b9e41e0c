#include "byteescapes.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace ByteEscapes {

namespace {

struct Named
{
    char letter;
    char byte;
};

constexpr Named Table[] = {
    {'r', '\r'}, {'n', '\n'}, {'t', '\t'}, {'e', '\x1b'}, {'\\', '\\'},
};

} // namespace

bool parse(const QString &text, QByteArray *bytes)
{
    const QByteArray raw = text.toUtf8();
    QByteArray result;
    for (int i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != '\\') {
            result.append(raw.at(i));
            continue;
        }
        if (++i >= raw.size())
            return false;
        const char letter = raw.at(i);
        if (letter == 'x') {
            // Exactly two hex digits: toInt alone would also take a sign or a space.
            const QByteArray hex = raw.mid(i + 1, 2);
            if (hex.size() != 2 || !std::isxdigit(uchar(hex.at(0)))
                || !std::isxdigit(uchar(hex.at(1))))
                return false;
            result.append(char(hex.toInt(nullptr, 16)));
            i += 2;
            continue;
        }
        const Named *named = std::find_if(std::begin(Table), std::end(Table),
                                          [letter](const Named &n) { return n.letter == letter; });
        if (named == std::end(Table))
            return false;
        result.append(named->byte);
    }
    *bytes = result;
    return true;
}

QString visible(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        const Named *named = std::find_if(std::begin(Table), std::end(Table),
                                          [code](const Named &n) { return code == uchar(n.byte); });
        if (named != std::end(Table)) {
            shown += QLatin1Char('\\');
            shown += QLatin1Char(named->letter);
        } else if (code < 0x20 || code == 0x7f) {
            shown += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace ByteEscapes
