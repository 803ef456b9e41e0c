#include "settingsxml.h"

#include "settingsnode.h"

#include <QBuffer>
#include <QIODevice>
#include <QXmlStreamReader>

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

// Reads up to the <settings> start tag and tells how its names are kept.
bool readRoot(QXmlStreamReader &xml, bool *latinNames, QString *error)
{
    if (!xml.readNextStartElement()) {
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

} // namespace

bool read(QIODevice *device, SettingsNode *root, QString *error)
{
    QXmlStreamReader xml(device);
    bool latinNames = false;
    if (!readRoot(xml, &latinNames, error))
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

bool read(const QByteArray &bytes, SettingsNode *root, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, root, error);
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
