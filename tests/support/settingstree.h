#pragma once

#include "settingsreader.h"
#include "settingswriter.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// An in-memory settings stream: a tree of named elements, some holding an integer.
struct SettingsElement
{
    QByteArray name;
    qint32 value = 0;
    QList<SettingsElement> children;

    static SettingsElement integer(const QByteArray &name, qint32 value);
    static SettingsElement group(const QByteArray &name, const QList<SettingsElement> &children);

    // "name=value" for leaves, "name{...}" for groups: a compact form for comparisons.
    QString toString() const;
    // toString() of each child, in order.
    QStringList childTexts() const;
    bool operator==(const SettingsElement &other) const;
};

SettingsElement integer(const QByteArray &name, qint32 value);
SettingsElement group(const QByteArray &name, const QList<SettingsElement> &children);
// A stream standing on an element of this name with these children, as a host stands on a
// tool's "Mouse Actions" and the tool on its "MouseSettings".
SettingsElement streamOn(const QByteArray &name, const QList<SettingsElement> &children);

// Fills a tree and records every call as text ("begin Mouse Actions", "int Max 12", "end").
class RecordingWriter : public TVRE::SettingsWriter
{
public:
    RecordingWriter();

    void beginElement(const char *name) override;
    void endElement() override;
    void writeInteger(const char *name, qint32 value) override;

    // The root's children: what was written at top level.
    const SettingsElement &root() const { return tree; }
    QStringList calls;

private:
    SettingsElement tree;
    QList<SettingsElement *> open;
};

// Walks a tree and records every call as text ("enter", "name Max", "read 12", "next", "leave").
// It starts standing on the first child of the given root, as a host stands on a tool's element.
class RecordingReader : public TVRE::SettingsReader
{
public:
    explicit RecordingReader(const SettingsElement &root);
    RecordingReader(const RecordingReader &) = delete;
    RecordingReader &operator=(const RecordingReader &) = delete;

    bool elementName(char *buffer, qint32 *size) override;
    void nextElement() override;
    bool enter() override;
    void leave() override;
    qint32 readInteger() override;

    QStringList calls;
    // enter() answers false on the call with this number (counted from 1); 0 never.
    int failEnterAt = 0;
    // elementName fills the buffer's whole *size bytes with no terminating 0 after the name.
    bool unterminatedNames = false;
    int enterCount = 0;
    int leaveCount = 0;

private:
    struct Frame
    {
        const SettingsElement *parent;
        int index;
    };
    const SettingsElement *current() const;

    SettingsElement rootElement;
    QList<Frame> frames;
};

// The calls a RecordingReader logs, to spell expected sequences.
inline const QString EnterCall = QStringLiteral("enter");
inline const QString NextCall = QStringLiteral("next");
inline const QString NoMoreNamesCall = QStringLiteral("name -");
inline const QString LeaveCall = QStringLiteral("leave");

// Reading one integer child: its name, its value, then the step to the next child.
QStringList readCalls(const char *name, qint32 value);
// One "ID" and "Act" pair.
QStringList pairCalls(qint32 key, qint32 action);
// A child whose name is asked and that is then stepped over.
QStringList skipCalls(const char *name);
