#include "settingstreewriter.h"

SettingsTreeWriter::SettingsTreeWriter(SettingsNode *root) : root(root) {}

SettingsNode *SettingsTreeWriter::current() const
{
    SettingsNode *node = root;
    for (int index : openPath)
        node = &node->children[index];
    return node;
}

void SettingsTreeWriter::beginElement(const char *name)
{
    SettingsNode *parent = current();
    SettingsNode child;
    child.name = QByteArray(name ? name : "");
    parent->children.append(child);
    openPath.append(parent->children.size() - 1);
}

void SettingsTreeWriter::endElement()
{
    if (!openPath.isEmpty())
        openPath.removeLast();
}

void SettingsTreeWriter::writeInteger(const char *name, qint32 value)
{
    SettingsNode child;
    child.name = QByteArray(name ? name : "");
    child.hasValue = true;
    child.value = value;
    current()->children.append(child);
}
