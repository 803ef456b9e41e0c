/*
 * Keeps a settings stream as a tree in memory, with a writer that builds such a tree and a reader
 * that walks one. Both hold their position as a stack: beginElement and enter push a level,
 * endElement and leave pop one, and the bottom level stays. Both also log their calls as text, so
 * that a test can compare the order of calls as well as the data.
 */
#include "settingstree.h"

#include <cstring>

SettingsElement SettingsElement::integer(const QByteArray &name, qint32 value)
{
    SettingsElement element;
    element.name = name;
    element.value = value;
    return element;
}

SettingsElement SettingsElement::group(const QByteArray &name, const QList<SettingsElement> &children)
{
    SettingsElement element;
    element.name = name;
    element.children = children;
    return element;
}

SettingsElement integer(const QByteArray &name, qint32 value)
{
    return SettingsElement::integer(name, value);
}

SettingsElement group(const QByteArray &name, const QList<SettingsElement> &children)
{
    return SettingsElement::group(name, children);
}

SettingsElement streamOn(const QByteArray &name, const QList<SettingsElement> &children)
{
    // The outer group has no name. A reader starts on the first child of its root, so the named
    // element has to sit one level down.
    return group({}, {group(name, children)});
}

QString SettingsElement::toString() const
{
    // Having children is all that marks a group, so a group without any prints like a leaf, for
    // example "MouseSettings=0".
    if (children.isEmpty())
        return QString::fromLatin1(name) + QLatin1Char('=') + QString::number(value);
    QStringList parts;
    for (const SettingsElement &child : children)
        parts << child.toString();
    return QString::fromLatin1(name) + QLatin1Char('{') + parts.join(QLatin1Char(' ')) + QLatin1Char('}');
}

QStringList SettingsElement::childTexts() const
{
    QStringList texts;
    for (const SettingsElement &child : children)
        texts << child.toString();
    return texts;
}

bool SettingsElement::operator==(const SettingsElement &other) const
{
    return name == other.name && value == other.value && children == other.children;
}

RecordingWriter::RecordingWriter()
{
    // The root is open from the start, so open.last() is valid for top-level writes.
    open.append(&tree);
}

void RecordingWriter::beginElement(const char *name)
{
    calls << QStringLiteral("begin %1").arg(QString::fromLatin1(name));
    SettingsElement *parent = open.last();
    parent->children.append(SettingsElement::group(name, {}));
    // The pointer refers into the parent's list, which may move its elements when it grows. It
    // stays valid because siblings are added only after this child has been closed.
    open.append(&parent->children.last());
}

void RecordingWriter::endElement()
{
    calls << QStringLiteral("end");
    // A surplus end is logged but does not close the root, which later writes still need.
    if (open.size() > 1)
        open.removeLast();
}

void RecordingWriter::writeInteger(const char *name, qint32 value)
{
    calls << QStringLiteral("int %1 %2").arg(QString::fromLatin1(name)).arg(value);
    open.last()->children.append(SettingsElement::integer(name, value));
}

RecordingReader::RecordingReader(const SettingsElement &root)
    : rootElement(root)
{
    // The frame points into the reader's own copy of the tree, so the caller's tree may be a
    // temporary.
    frames.append({&rootElement, 0});
}

const SettingsElement *RecordingReader::current() const
{
    const Frame &frame = frames.last();
    // Past the last child, or inside an element without children, there is no current element. The
    // callers test for null.
    if (frame.index < 0 || frame.index >= frame.parent->children.size())
        return nullptr;
    return &frame.parent->children.at(frame.index);
}

bool RecordingReader::enter()
{
    ++enterCount;
    calls << QStringLiteral("enter");
    const SettingsElement *element = current();
    // The count is raised before the test, so failEnterAt = 1 refuses the first call. A refused
    // call pushes no frame: the position stays and no leave() is due.
    if (!element || enterCount == failEnterAt)
        return false;
    frames.append({element, 0});
    return true;
}

void RecordingReader::leave()
{
    ++leaveCount;
    calls << QStringLiteral("leave");
    // The parent's index still stands on the element just left, so nextElement() is needed to get
    // past it.
    if (frames.size() > 1)
        frames.removeLast();
}

bool RecordingReader::elementName(char *buffer, qint32 *size)
{
    const SettingsElement *element = current();
    if (!element) {
        calls << QStringLiteral("name -");
        return false;
    }
    calls << QStringLiteral("name %1").arg(QString::fromLatin1(element->name));
    // *size is read as the buffer's capacity and is not changed.
    const int capacity = *size;
    if (unterminatedNames) {
        // A careless reader: the name, then filler up to the very end, no 0 anywhere.
        std::memset(buffer, 'x', capacity);
        std::memcpy(buffer, element->name.constData(), qMin<int>(element->name.size(), capacity));
        return true;
    }
    // One byte is kept for the terminating 0: with *size 4, "Mouse" arrives as "Mou". *size must
    // be at least 1, or the length would be negative.
    const int length = qMin<int>(element->name.size(), capacity - 1);
    std::memcpy(buffer, element->name.constData(), length);
    buffer[length] = '\0';
    return true;
}

void RecordingReader::nextElement()
{
    calls << QStringLiteral("next");
    // The index may run past the last child; current() then answers null, and leave() still works.
    ++frames.last().index;
}

qint32 RecordingReader::readInteger()
{
    const SettingsElement *element = current();
    // A group reads as 0, and so does a position past the end.
    const qint32 value = element ? element->value : 0;
    calls << QStringLiteral("read %1").arg(value);
    return value;
}


QStringList readCalls(const char *name, qint32 value)
{
    return {QStringLiteral("name %1").arg(QLatin1String(name)), QStringLiteral("read %1").arg(value),
            NextCall};
}

QStringList pairCalls(qint32 key, qint32 action)
{
    return readCalls("ID", key) + readCalls("Act", action);
}

QStringList skipCalls(const char *name)
{
    return {QStringLiteral("name %1").arg(QLatin1String(name)), NextCall};
}

