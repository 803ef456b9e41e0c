#pragma once

#include "pluginlink/bindinghints.h"

#include <QWidget>

class ClickPad;
class QLabel;
class QTreeWidget;

namespace TVRE {
class ToolInterface;
}

// View > Mouse Bindings: every binding the tool answers, asked through its lookup, with the
// host's hints on each, and a click pad that names what a click would do here and what a
// program that has the mouse would get instead. It reads the tool again on refresh().
class MouseBindingsWindow : public QWidget
{
    Q_OBJECT

public:
    // tool must outlive the window.
    explicit MouseBindingsWindow(TVRE::ToolInterface *tool, QWidget *parent = nullptr);

    void setOverrideModifier(TVRE::ModifierBits bit);
    void setFeatures(TVRE::HostFeatureFlags flags);
    // Whether the terminal's program has the mouse now, which the pad says.
    void setProgramHasMouse(bool has);
    void refresh();

    QTreeWidget *bindingTree() const { return tree; }
    ClickPad *clickPad() const { return pad; }
    // What the pad says about the last click in it.
    QString padText() const;

private:
    void showClick(quint8 click, quint8 modifiers, quint8 button);
    QString overrideText() const;

    TVRE::ToolInterface *tool;
    BindingHints::Lookup lookup;
    TVRE::ModifierBits overrideBit = TVRE::ShiftBit;
    TVRE::HostFeatureFlags features = TVRE::AllHostFeatures;
    bool programHasMouse = false;
    QTreeWidget *tree;
    QLabel *legend;
    ClickPad *pad;
    QLabel *result;
};
