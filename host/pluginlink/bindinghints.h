#pragma once

#include "bindinglist.h"
#include "hostvocabulary.h"

#include <QStringList>

#include <functional>

// Where a click goes and what the tool's bindings will do with it, as the host decides it; the
// input, the bindings overview and its click pad all ask here.
namespace BindingHints {

// The lookup of the tool's bindings: click kind, modifier bits, button code to an action code.
using Lookup = std::function<int(quint8 click, quint8 modifiers, quint8 button)>;

// Where a click with these modifiers goes. While a program has the mouse, only a click holding
// the override modifier is the host's, looked up without it; an override of 0 gives every
// click to the program.
struct Route
{
    bool toProgram;
    TVRE::ModifierBits lookedUp;
};
Route route(TVRE::ModifierBits held, bool programHasMouse, TVRE::ModifierBits overrideBit);
// Whether the held modifiers take a gesture back from a program that has the mouse.
bool overrides(TVRE::ModifierBits held, TVRE::ModifierBits overrideBit);

// What the overview marks on a binding.
enum Hint : int {
    // A program that takes the mouse receives this click instead.
    ToProgram = 1,
    // A click made without thinking (no modifier or a single one) pastes or sends text.
    CommonClickSendsText = 2,
    // The host cannot carry the action out: a feature it lacks, or a code it does not know.
    NotPerformed = 4,
    // A double or triple click whose first press already pastes or sends text through the
    // single click's binding, before the host can tell the clicks apart.
    FirstClickSendsText = 8,
};
int hints(const BindingList::Binding &binding, const Lookup &lookup,
          TVRE::ModifierBits overrideBit, TVRE::HostFeatureFlags features);
// One line per hint, in the order of the enum.
QStringList hintTexts(int hints, TVRE::ModifierBits overrideBit);

// What one click would do in this window now, and while a program has the mouse.
struct Outcome
{
    int action;
    // The host's own action for a triple click the tool has no binding for.
    bool hostDefault;
    bool programTakes;
    // When the program does not take it: the modifiers it is looked up with, and the action.
    TVRE::ModifierBits lookedUpWithProgram;
    int actionWithProgram;
    bool hostDefaultWithProgram;
};
Outcome outcome(quint8 click, TVRE::ModifierBits held, quint8 button, const Lookup &lookup,
                TVRE::ModifierBits overrideBit);

// The action a click falls back to when the tool has none: as xterm's default, Select Line for
// a triple click of the Left button.
int hostDefault(quint8 click, quint8 button);
// What the host performs for a click the tool answers with toolAction.
int actionOf(int toolAction, quint8 click, quint8 button);

} // namespace BindingHints
