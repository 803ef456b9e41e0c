/*
 * Answers which action a click is bound to by forwarding to one MouseActionTable through the table
 * pointer. The constructor points it at a table the tool owns, and attach moves it to the table
 * the registry keeps for the host. From then on, an edit, load or reset through one tool shows in
 * every tool attached to that host. Saving and loading pass the same table to the settings writer
 * and reader.
 */
#include "mouseactiontool.h"

#include "hosttableregistry.h"
#include "mouseactiondlg.h"
#include "mouseactiontable.h"
#include "settingsnames.h"
#include "settingsreader.h"
#include "settingswriter.h"
#include "toolhost.h"

#include <QDebug>

namespace TVRE {

namespace {
constexpr char ToolTypeName[] = "mouse";
// Also the name of the tool's element in the stored settings.
constexpr char ToolDisplayName[] = "Mouse Actions";
constexpr int NoTable = -2;
} // namespace

MouseActionTool::MouseActionTool(void *first, void *second)
    : first(first),
      second(second),
      privateTable(std::make_unique<MouseActionTable>(-1))
{
    table = privateTable.get();
}

// Defined here because the header only forward-declares MouseActionTable, and unique_ptr needs the
// complete type to delete it.
MouseActionTool::~MouseActionTool() = default;

const char *MouseActionTool::typeName()
{
    return ToolTypeName;
}

const char *MouseActionTool::displayName()
{
    return ToolDisplayName;
}

int MouseActionTool::actionForEvent(quint8 click, quint8 modifiers, quint8 button)
{
    return table->actionFor(click, modifiers, button);
}

void MouseActionTool::attach(ToolHost *host)
{
    this->host = host;
    MouseActionTable *shared = HostTableRegistry::instance().tableFor(host);
    // Bindings changed before the first attach are dropped with the private table, not merged into
    // the shared one. On a later attach this does nothing.
    privateTable.reset();
    table = shared;
}

void MouseActionTool::configure(QWidget *parent, HelpViewer *helpViewer)
{
    MouseActionDlg dialog(parent, host, table, helpViewer);
    // Without a host the dialog can still be accepted, but there is nobody to notify.
    if (dialog.exec() == QDialog::Accepted && host)
        host->settingsChanged();
}

void MouseActionTool::save(SettingsWriter *writer)
{
    writer->beginElement(displayName());
    writer->beginElement(ToolSettingsElement);
    table->saveTo(writer);
    writer->endElement();
    writer->endElement();
}

void MouseActionTool::load(SettingsReader *reader)
{
    qDebug("MouseActionTool::load");
    // Returning here leaves the table as it was and skips leave(), which pairs only with a
    // successful enter().
    if (!reader->enter())
        return;
    char name[SettingsReader::NameBufferSize];
    qint32 size = SettingsReader::NameBufferSize;
    // Every "MouseSettings" child loads into the same table, each building on the one before.
    while (reader->elementName(name, &size)) {
        if (elementNameIs(name, sizeof name, ToolSettingsElement))
            table->loadFrom(reader);
        reader->nextElement();
        // The size is passed by address, so the full buffer size is restored before the next call.
        size = SettingsReader::NameBufferSize;
    }
    reader->leave();
}

void MouseActionTool::reset()
{
    table->resetToDefaults(0);
}

int MouseActionTool::storeAction(quint8 click, quint8 modifiers, quint8 button, qint8 action)
{
    return table ? table->setAction(click, modifiers, button, action) : NoTable;
}

int MouseActionTool::queryAction(quint8 click, quint8 modifiers, quint8 button)
{
    return table ? table->actionFor(click, modifiers, button) : NoTable;
}

} // namespace TVRE
