#pragma once

#include "toolimplementation.h"

#include <memory>

namespace TVRE {

class MouseActionTable;

// The tool the host drives: answers which action a click is bound to, and edits, saves and
// loads the bindings of its ToolHost's shared table.
class MouseActionTool : public ToolImplementation
{
public:
    // first and second are the host's own values, handed over by the factory; never read.
    MouseActionTool(void *first, void *second);
    ~MouseActionTool() override;

    const char *typeName() override;
    int actionForEvent(quint8 click, quint8 modifiers, quint8 button) override;
    void attach(ToolHost *host) override;
    void configure(QWidget *parent, HelpViewer *helpViewer) override;
    void save(SettingsWriter *writer) override;
    void load(SettingsReader *reader) override;
    void reset() override;
    const char *displayName() override;
    int storeAction(quint8 click, quint8 modifiers, quint8 button, qint8 action) override;
    int queryAction(quint8 click, quint8 modifiers, quint8 button) override;

private:
    [[maybe_unused]] void *first;
    [[maybe_unused]] void *second;
    ToolHost *host = nullptr;
    MouseActionTable *table;
    // Set until the first attach; shared tables belong to the registry.
    std::unique_ptr<MouseActionTable> privateTable;
};

} // namespace TVRE
