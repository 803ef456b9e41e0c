#include "settingstreewriter.h"

#include "settingsxml.h"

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
    // Nothing is kept below the deepest level, so the tree never holds what the file cannot.
    if (droppedLevels > 0 || openPath.size() >= SettingsXml::MaximumDepth) {
        ++droppedLevels;
        dropped = true;
        return;
    }
    SettingsNode *parent = current();
    SettingsNode child;
    child.name = QByteArray(name ? name : "");
    parent->children.append(child);
    openPath.append(parent->children.size() - 1);
}

void SettingsTreeWriter::endElement()
{
    if (droppedLevels > 0) {
        --droppedLevels;
        return;
    }
    if (!openPath.isEmpty())
        openPath.removeLast();
}

void SettingsTreeWriter::writeInteger(const char *name, qint32 value)
{
    if (droppedLevels > 0 || openPath.size() >= SettingsXml::MaximumDepth) {
        dropped = true;
        return;
    }
    SettingsNode child;
    child.name = QByteArray(name ? name : "");
    child.hasValue = true;
    child.value = value;
    current()->children.append(child);
}
