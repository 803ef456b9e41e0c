#include "settingstreereader.h"

#include <cstring>

SettingsTreeReader::SettingsTreeReader(const SettingsNode &root, int position)
{
    frames.append({&root, position});
}

const SettingsNode *SettingsTreeReader::current() const
{
    const Frame &frame = frames.last();
    if (frame.index < 0 || frame.index >= frame.parent->children.size())
        return nullptr;
    return &frame.parent->children.at(frame.index);
}

// Copies at most *size - 1 bytes and always terminates, so a name longer than the buffer
// arrives cut short rather than overrunning it. *size is left as it was.
bool SettingsTreeReader::elementName(char *buffer, qint32 *size)
{
    const SettingsNode *node = current();
    if (!node || !buffer || !size || *size < 1)
        return false;
    const int length = qMin(node->name.size(), int(*size) - 1);
    std::memcpy(buffer, node->name.constData(), size_t(length));
    buffer[length] = '\0';
    return true;
}

void SettingsTreeReader::nextElement()
{
    if (current())
        ++frames.last().index;
}

bool SettingsTreeReader::enter()
{
    const SettingsNode *node = current();
    if (!node)
        return false;
    frames.append({node, 0});
    return true;
}

void SettingsTreeReader::leave()
{
    // The first frame is where the host put the reader; a tool cannot leave past it.
    if (frames.size() > 1)
        frames.removeLast();
}

qint32 SettingsTreeReader::readInteger()
{
    const SettingsNode *node = current();
    return node && node->hasValue ? node->value : 0;
}
