#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;
struct SettingsNode;

// The settings file's XML. Element names may hold spaces ("Mouse Actions"), so each element is
// an <element> tag carrying its name as an attribute:
//   <settings version="2">
//     <element name="Mouse Actions"> <element name="Max" value="12"/> ... </element>
//   </settings>
// A name that is not printable UTF-8 is kept as hexadecimal bytes instead: hexname="636166e9".
namespace SettingsXml {

// Levels of elements below <settings>, of any tag; a deeper file is malformed. The plugin's own
// settings need three.
inline constexpr int MaximumDepth = 64;
// Attributes on one tag; a file with more is malformed. Ours have two at most. The bound keeps
// the XML reader's check for repeated attributes, which compares each with all before it, short.
inline constexpr int MaximumAttributes = 64;

// Reads the children of <settings> into root. False, with a one-line reason in error ("not
// well-formed XML (...)"), when the text is not well-formed XML, not a settings document,
// nested deeper than MaximumDepth or with a tag of more than MaximumAttributes attributes, or
// when it declares entities (a few bytes of references could expand without bound) or is in an
// encoding other than UTF-8, US-ASCII or Latin-1. The time it takes grows linearly with the
// bytes. Tags other than <element> are skipped with their content; a value that is not a 32-bit
// integer reads as no value.
bool read(QIODevice *device, SettingsNode *root, QString *error);
// The same, over bytes in memory.
bool read(const QByteArray &bytes, SettingsNode *root, QString *error);
// Writes root's children, which must not be nested deeper than MaximumDepth. The output grows
// linearly with the tree, and the same tree always gives the same bytes.
void write(QIODevice *device, const SettingsNode &root);
// What write gives, as bytes.
QByteArray toBytes(const SettingsNode &root);
// How deep the elements below root are nested: 0 for a root without children.
int depthOf(const SettingsNode &root);

} // namespace SettingsXml
