#pragma once

#include <QString>

class QIODevice;
struct SettingsNode;

// The settings file's XML. Element names may hold spaces ("Mouse Actions"), so each element is
// an <element> tag carrying its name as an attribute:
//   <settings version="1">
//     <element name="Mouse Actions"> <element name="Max" value="12"/> ... </element>
//   </settings>
namespace SettingsXml {

// Reads the children of <settings> into root. False, with a one-line reason in error ("not
// well-formed XML (...)"), when the text is not well-formed XML or not a settings document.
// Tags other than <element> are skipped with their content; a value that is not a 32-bit
// integer reads as no value.
bool read(QIODevice *device, SettingsNode *root, QString *error);
void write(QIODevice *device, const SettingsNode &root);

} // namespace SettingsXml
