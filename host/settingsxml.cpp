#include "settingsxml.h"

#include "settingsnode.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace SettingsXml {

namespace {

const QString RootTag = QStringLiteral("settings");
const QString ElementTag = QStringLiteral("element");
const QString NameAttribute = QStringLiteral("name");
const QString ValueAttribute = QStringLiteral("value");
const QString FormatVersion = QStringLiteral("1");

// Reads the content of the element the reader has just entered, up to its end tag.
void readChildren(QXmlStreamReader &xml, SettingsNode *parent)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != ElementTag) {
            xml.skipCurrentElement();
            continue;
        }
        SettingsNode node;
        const QXmlStreamAttributes attributes = xml.attributes();
        // Names are the plugin's 8-bit texts; Latin-1 gives every byte back as it was written.
        node.name = attributes.value(NameAttribute).toString().toLatin1();
        if (attributes.hasAttribute(ValueAttribute)) {
            bool ok = false;
            const qint32 value = attributes.value(ValueAttribute).toString().trimmed().toInt(&ok);
            node.hasValue = ok;
            node.value = ok ? value : 0;
        }
        readChildren(xml, &node);
        parent->children.append(node);
    }
}

void writeNode(QXmlStreamWriter &xml, const SettingsNode &node)
{
    xml.writeStartElement(ElementTag);
    xml.writeAttribute(NameAttribute, QString::fromLatin1(node.name));
    if (node.hasValue)
        xml.writeAttribute(ValueAttribute, QString::number(node.value));
    for (const SettingsNode &child : node.children)
        writeNode(xml, child);
    xml.writeEndElement();
}

} // namespace

bool read(QIODevice *device, SettingsNode *root, QString *error)
{
    QXmlStreamReader xml(device);
    SettingsNode result;
    if (xml.readNextStartElement()) {
        if (xml.name() != RootTag) {
            *error = QStringLiteral("not a settings file (its root element is <%1>, not <%2>)")
                         .arg(xml.name().toString(), RootTag);
            return false;
        }
        readChildren(xml, &result);
    }
    // Reading on to the end also finds garbage after the root element.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    if (xml.hasError()) {
        *error = QStringLiteral("not well-formed XML (line %1, column %2: %3)")
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber())
                     .arg(xml.errorString());
        return false;
    }
    *root = result;
    return true;
}

void write(QIODevice *device, const SettingsNode &root)
{
    QXmlStreamWriter xml(device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(RootTag);
    xml.writeAttribute(QStringLiteral("version"), FormatVersion);
    for (const SettingsNode &child : root.children)
        writeNode(xml, child);
    xml.writeEndElement();
    xml.writeEndDocument();
}

} // namespace SettingsXml
