#pragma once

#include "hostvocabulary.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The host's codes as ints, for data rows with int columns (QTest checks a row's value type).
namespace RowCodes {
constexpr int Single = TVRE::SingleClick;
constexpr int Double = TVRE::DoubleClick;
constexpr int Shift = TVRE::ShiftBit;
constexpr int Control = TVRE::ControlBit;
constexpr int Alt = TVRE::AltBit;
constexpr int Left = TVRE::LeftButton;
constexpr int Right = TVRE::RightButton;
constexpr int Middle = TVRE::MiddleButton;
} // namespace RowCodes

// One event and the action bound to it. Plain ints, so that rows can also hold what no list
// offers: click kind 3, button 8, the Meta bit, codes outside 0 to 18.
struct Binding
{
    int click;
    int modifiers;
    int button;
    int action;
};
Q_DECLARE_METATYPE(Binding)

using Bindings = QList<Binding>;

// A binding with the stored key written out, so that a test of the key packing does not take
// its expectations from the packing itself.
struct StoredBinding
{
    int key;
    Binding binding;
};

// The twelve bindings a new table starts with, in its slot order.
const QList<StoredBinding> &defaultTable();
Bindings defaultBindings();

// All 48 events the settings dialog has lists for (click kind, then button, then modifiers),
// bound in turn to the actions 1 to 18, then Meta+Left: a table as full as the dialog leaves
// it, 49 slots.
const Bindings &fullTableBindings();
constexpr int FullTableCapacity = 49;

// The dialog's list order: button group, then modifiers, single before double click.
Bindings inListOrder(Bindings bindings);

// The dialog's button groups: 0 Left, 1 Right, 2 Middle; 3 for a button without one.
int buttonGroup(int button);
const char *buttonGroupName(int group);

// "Left click m1: Extend Selection", as the dialog tests name a list and its entry.
QString listEntryText(int click, int modifiers, int button, const QString &entry);
QString listEntryText(const Binding &binding);
QStringList listEntryTexts(const Bindings &bindings);

// The elements saveTo writes for these slots: "Max=capacity", then "ID=key", "Act=action".
QStringList savedElements(int capacity, const QList<StoredBinding> &stored);
// Those of the defaults, "Max=12" first.
const QStringList &defaultElements();
