#include "settingsxml.h"

#include "settingsnode.h"

#include <QBuffer>
#include <QIODevice>
#include <QXmlStreamReader>

#include <cstring>
#include <utility>
#include <vector>

namespace SettingsXml {

namespace {

const QString RootTag = QStringLiteral("settings");
const QString ElementTag = QStringLiteral("element");
const QString NameAttribute = QStringLiteral("name");
const QString HexNameAttribute = QStringLiteral("hexname");
const QString ValueAttribute = QStringLiteral("value");
const QString VersionAttribute = QStringLiteral("version");
// Version 1 kept each name byte as the character with that code (Latin-1); version 2 keeps the
// name's UTF-8 text, or its bytes in hexadecimal.
const QString LatinNamesVersion = QStringLiteral("1");
const char FormatVersion[] = "2";
// Deeper lines are indented as much as this level's, so the indentation stays bounded.
constexpr int MaximumIndentLevel = 8;

// Whether the bytes are UTF-8 that XML can carry in an attribute as it is: no control
// characters (an attribute's tabs and line ends read back as spaces), no surrogates, overlong
// forms or U+FFFE and U+FFFF.
bool isPlainUtf8(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F)
                return false;
            ++i;
            continue;
        }
        int length;
        char32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (data[i + k] & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)
            || code == 0xFFFE || code == 0xFFFF || (code >= 0x80 && code < 0xA0))
            return false;
        i += length;
    }
    return true;
}

bool isLatin1(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

QString located(const QXmlStreamReader &xml, const QString &what)
{
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(what)
        .arg(xml.lineNumber())
        .arg(xml.columnNumber());
}

void appendEscaped(QByteArray *out, const QByteArray &text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out->append("&amp;"); break;
        case '<': out->append("&lt;"); break;
        case '>': out->append("&gt;"); break;
        case '"': out->append("&quot;"); break;
        default: out->append(c);
        }
    }
}

void appendIndent(QByteArray *out, int level)
{
    out->append('\n');
    out->append(QByteArray(2 * qMin(level, MaximumIndentLevel), ' '));
}

// The start tag without its closing '>' or "/>".
void appendStartTag(QByteArray *out, const SettingsNode &node)
{
    out->append("<element ");
    if (isPlainUtf8(node.name)) {
        out->append("name=\"");
        appendEscaped(out, node.name);
    } else {
        out->append("hexname=\"");
        out->append(node.name.toHex());
    }
    out->append('"');
    if (node.hasValue) {
        out->append(" value=\"");
        out->append(QByteArray::number(node.value));
        out->append('"');
    }
}

// Where a tag with more than MaximumAttributes attributes starts in the bytes, or -1. The XML
// reader compares each attribute of a tag with all before it, so 200,000 on one tag take it half
// a minute; this pass looks at each byte once, before the reader sees the tag. It follows the
// markup as the reader does (comments, processing instructions, CDATA, declarations and quoted
// values hide what looks like a tag), and counts each '=' outside quotes in a tag, which is at
// least its number of attributes. The bytes must be in an encoding that keeps ASCII as it is.
qsizetype tagWithTooManyAttributes(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    const auto at = [&](qsizetype i, const char *text) {
        const qsizetype length = qsizetype(std::strlen(text));
        return size - i >= length && std::memcmp(data + i, text, size_t(length)) == 0;
    };
    // Just past the next end, or the end of the bytes.
    const auto past = [&](qsizetype from, const char *end) {
        const qsizetype found = bytes.indexOf(end, from);
        return found < 0 ? size : found + qsizetype(std::strlen(end));
    };
    qsizetype i = 0;
    while (i < size) {
        if (data[i] != '<') {
            ++i;
        } else if (at(i, "<!--")) {
            i = past(i + 4, "-->");
        } else if (at(i, "<![CDATA[")) {
            i = past(i + 9, "]]>");
        } else if (at(i, "<?")) {
            i = past(i + 2, "?>");
        } else if (at(i, "<!")) {
            // A declaration such as <!DOCTYPE ...>, with its internal subset in brackets.
            int brackets = 0;
            for (i += 2; i < size;) {
                const char c = data[i];
                if (c == '"' || c == '\'') {
                    i = past(i + 1, c == '"' ? "\"" : "'");
                } else if (brackets > 0 && at(i, "<!--")) {
                    i = past(i + 4, "-->");
                } else if (brackets > 0 && at(i, "<?")) {
                    i = past(i + 2, "?>");
                } else {
                    ++i;
                    if (c == '[')
                        ++brackets;
                    else if (c == ']' && brackets > 0)
                        --brackets;
                    else if (c == '>' && brackets == 0)
                        break;
                }
            }
        } else {
            const qsizetype start = i;
            int attributes = 0;
            for (++i; i < size && data[i] != '>' && data[i] != '<';) {
                const char c = data[i];
                if (c == '"' || c == '\'') {
                    i = past(i + 1, c == '"' ? "\"" : "'");
                    continue;
                }
                if (c == '=' && ++attributes > MaximumAttributes)
                    return start;
                ++i;
            }
        }
    }
    return -1;
}

QString locatedAt(const QByteArray &bytes, qsizetype offset, const QString &what)
{
    const qsizetype lineStart = bytes.lastIndexOf('\n', offset) + 1;
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(what)
        .arg(bytes.left(offset).count('\n') + 1)
        .arg(offset - lineStart + 1);
}

// Whether the reader decodes the bytes as the attribute pass read them: ASCII stays ASCII.
bool isAsciiCompatible(const QString &encoding)
{
    static const char *const names[] = {"UTF-8", "UTF8", "US-ASCII", "ASCII", "ISO-8859-1",
                                        "LATIN1", "LATIN-1"};
    if (encoding.isEmpty())
        return true;
    for (const char *name : names) {
        if (encoding.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Reads up to the <settings> start tag and tells how its names are kept. What the reader will
// meet past the prologue is bounded first: the encoding, entities and the attributes of tags.
bool readRoot(QXmlStreamReader &xml, const QByteArray &bytes, bool *latinNames, QString *error)
{
    // What the reader takes for UTF-16 or UTF-32 without a declaration: a byte order mark, or a
    // NUL byte in the first character.
    const QByteArray start = bytes.left(4);
    if (start.startsWith("\xfe\xff") || start.startsWith("\xff\xfe") || start.contains('\0')) {
        *error = QStringLiteral("not a settings file: it is in UTF-16 or UTF-32, not UTF-8");
        return false;
    }
    bool scanned = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartDocument) {
            const QString encoding = xml.documentEncoding().toString();
            if (!isAsciiCompatible(encoding)) {
                *error = QStringLiteral("not a settings file: it is in %1, not UTF-8")
                             .arg(encoding.left(40));
                return false;
            }
        } else if (token == QXmlStreamReader::DTD && !xml.entityDeclarations().isEmpty()) {
            *error = located(xml, QStringLiteral("not a settings file: it declares entities"));
            return false;
        }
        // Past the XML declaration the encoding is known, and no tag has been read yet.
        if (!scanned && token != QXmlStreamReader::Invalid) {
            scanned = true;
            const qsizetype crowded = tagWithTooManyAttributes(bytes);
            if (crowded >= 0) {
                *error = locatedAt(bytes, crowded,
                                   QStringLiteral("not a settings file: a tag has more than %1 "
                                                  "attributes")
                                       .arg(MaximumAttributes));
                return false;
            }
        }
        if (token == QXmlStreamReader::StartElement)
            break;
    }
    if (!xml.isStartElement()) {
        *error = located(xml, QStringLiteral("not well-formed XML: %1").arg(xml.errorString()));
        return false;
    }
    if (xml.name() != RootTag) {
        *error = QStringLiteral("not a settings file (its root element is <%1>, not <%2>)")
                     .arg(xml.name().toString(), RootTag);
        return false;
    }
    const QString version = xml.attributes().value(VersionAttribute).toString();
    *latinNames = version.isEmpty() || version == LatinNamesVersion;
    return true;
}

// The name and value of the <element> whose start tag the reader stands on.
bool readElement(const QXmlStreamReader &xml, bool latinNames, SettingsNode *node, QString *error)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    if (attributes.hasAttribute(HexNameAttribute)) {
        const QByteArray hex = attributes.value(HexNameAttribute).toString().toLatin1();
        node->name = QByteArray::fromHex(hex);
        if (hex.size() % 2 != 0 || node->name.toHex() != hex.toLower()) {
            *error = located(xml, QStringLiteral("not a settings file: hexname \"%1\" is not "
                                                 "hexadecimal bytes")
                                      .arg(QString::fromLatin1(hex.left(40))));
            return false;
        }
    } else {
        const QString name = attributes.value(NameAttribute).toString();
        // A version 1 file loads as it always did; a character no version 1 host wrote can only
        // have been put there by hand, as UTF-8.
        node->name = latinNames && isLatin1(name) ? name.toLatin1() : name.toUtf8();
    }
    if (attributes.hasAttribute(ValueAttribute)) {
        bool ok = false;
        const qint32 value = attributes.value(ValueAttribute).toString().trimmed().toInt(&ok);
        node->hasValue = ok;
        node->value = ok ? value : 0;
    }
    return true;
}

// The elements still open, <settings> first; each is added to its parent when it closes. A
// stack of our own, so that no file can make the reader recurse.
class OpenElements
{
public:
    explicit OpenElements(bool latinNames) : latinNames(latinNames), open(1) {}

    bool start(const QXmlStreamReader &xml, QString *error)
    {
        if (++depth > MaximumDepth) {
            *error = located(xml, QStringLiteral("nested deeper than %1 levels").arg(MaximumDepth));
            return false;
        }
        if (skipped > 0 || xml.name() != ElementTag) {
            ++skipped;
            return true;
        }
        SettingsNode node;
        if (!readElement(xml, latinNames, &node, error))
            return false;
        open.push_back(std::move(node));
        return true;
    }

    void end()
    {
        if (depth == 0)
            return; // </settings>; reading on finds anything after it
        --depth;
        if (skipped > 0) {
            --skipped;
            return;
        }
        SettingsNode done = std::move(open.back());
        open.pop_back();
        open.back().children.append(std::move(done));
    }

    SettingsNode takeRoot() { return std::move(open.front()); }

private:
    const bool latinNames;
    std::vector<SettingsNode> open;
    int depth = 0;
    // Levels of a tag other than <element> that is being skipped, with what it holds.
    int skipped = 0;
};

bool parse(const QByteArray &bytes, SettingsNode *root, QString *error)
{
    QXmlStreamReader xml(bytes);
    bool latinNames = false;
    if (!readRoot(xml, bytes, &latinNames, error))
        return false;
    OpenElements open(latinNames);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && !open.start(xml, error))
            return false;
        if (token == QXmlStreamReader::EndElement)
            open.end();
    }
    if (xml.hasError()) {
        *error = located(xml, QStringLiteral("not well-formed XML: %1").arg(xml.errorString()));
        return false;
    }
    *root = open.takeRoot();
    return true;
}

// A reason quotes the file (its encoding's name, a tag, the reader's own message), which may
// hold line ends or other control characters: the reason must stay one short line.
QString oneLine(const QString &reason)
{
    constexpr qsizetype MaximumLength = 300;
    QString line = reason.left(MaximumLength);
    for (QChar &c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || category == QChar::Other_Format)
            c = QChar::ReplacementCharacter;
    }
    if (reason.size() > MaximumLength)
        line += QStringLiteral("...");
    return line;
}

} // namespace

bool read(QIODevice *device, SettingsNode *root, QString *error)
{
    return read(device->readAll(), root, error);
}

bool read(const QByteArray &bytes, SettingsNode *root, QString *error)
{
    if (parse(bytes, root, error))
        return true;
    *error = oneLine(*error);
    return false;
}

void write(QIODevice *device, const SettingsNode &root)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"";
    out.append(FormatVersion);
    out.append("\">");
    // Each open element and the index of its next child to write.
    std::vector<std::pair<const SettingsNode *, qsizetype>> path{{&root, 0}};
    while (!path.empty()) {
        auto &[node, next] = path.back();
        if (next == node->children.size()) {
            path.pop_back();
            if (!path.empty()) {
                appendIndent(&out, int(path.size()));
                out.append("</element>");
            }
            continue;
        }
        const SettingsNode &child = node->children.at(next++);
        appendIndent(&out, int(path.size()));
        appendStartTag(&out, child);
        if (child.children.isEmpty()) {
            out.append("/>");
        } else {
            out.append('>');
            path.emplace_back(&child, 0);
        }
        // Keeps the buffer small for a large tree.
        if (out.size() > 65536) {
            device->write(out);
            out.clear();
        }
    }
    out.append("\n</settings>\n");
    device->write(out);
}

QByteArray toBytes(const SettingsNode &root)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(&buffer, root);
    return buffer.data();
}

int depthOf(const SettingsNode &root)
{
    int deepest = 0;
    std::vector<std::pair<const SettingsNode *, qsizetype>> path{{&root, 0}};
    while (!path.empty()) {
        auto &[node, next] = path.back();
        if (next == node->children.size()) {
            path.pop_back();
            continue;
        }
        path.emplace_back(&node->children.at(next++), 0);
        deepest = qMax(deepest, int(path.size()) - 1);
    }
    return deepest;
}

} // namespace SettingsXml
