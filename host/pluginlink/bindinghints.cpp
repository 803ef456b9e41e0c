#include "bindinghints.h"

#include <QCoreApplication>

namespace BindingHints {

namespace {


bool sendsText(int action)
{
    return TVRE::isInputAction(action);
}

// No modifier, or one alone: the clicks people make out of habit from other terminals.
bool commonModifiers(TVRE::ModifierBits modifiers)
{
    return (modifiers & (modifiers - 1)) == 0;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("BindingHints", text);
}

} // namespace

Route route(TVRE::ModifierBits held, bool programHasMouse, TVRE::ModifierBits overrideBit)
{
    if (!programHasMouse)
        return {false, held};
    if (!overrides(held, overrideBit))
        return {true, held};
    return {false, TVRE::ModifierBits(held & ~overrideBit)};
}

bool overrides(TVRE::ModifierBits held, TVRE::ModifierBits overrideBit)
{
    return overrideBit != 0 && (held & overrideBit);
}

int hostDefault(quint8 click, quint8 button)
{
    return click == TVRE::TripleClick && button == TVRE::LeftButton ? TVRE::ActionCode::SelectLine
                                                                    : TVRE::ActionCode::None;
}

int actionOf(int toolAction, quint8 click, quint8 button)
{
    return toolAction == TVRE::ActionCode::None ? hostDefault(click, button) : toolAction;
}

int hints(const BindingList::Binding &binding, const Lookup &lookup,
          TVRE::ModifierBits overrideBit, TVRE::HostFeatureFlags features)
{
    int found = 0;
    if (route(binding.modifiers, true, overrideBit).toProgram)
        found |= ToProgram;
    if (sendsText(binding.action) && commonModifiers(binding.modifiers))
        found |= CommonClickSendsText;
    if (binding.action < 0 || binding.action >= TVRE::MouseActionCount
        || !TVRE::actionAvailable(binding.action, features))
        found |= NotPerformed;
    // Each press of a double or triple click is first looked up as the kinds before it.
    for (quint8 earlier = TVRE::SingleClick; earlier < binding.click; ++earlier) {
        if (sendsText(lookup(earlier, binding.modifiers, binding.button)))
            found |= FirstClickSendsText;
    }
    return found;
}

QStringList hintTexts(int hints, TVRE::ModifierBits overrideBit)
{
    QStringList texts;
    if (hints & ToProgram) {
        texts << (overrideBit ? tr("a program that takes the mouse gets this click")
                              : tr("a program that takes the mouse gets this click, and no "
                                   "modifier takes it back"));
    }
    if (hints & CommonClickSendsText)
        texts << tr("a plain or common click that pastes or sends text");
    if (hints & NotPerformed)
        texts << tr("this host cannot carry the action out");
    if (hints & FirstClickSendsText)
        texts << tr("its first click already pastes or sends text");
    return texts;
}

Outcome outcome(quint8 click, TVRE::ModifierBits held, quint8 button, const Lookup &lookup,
                TVRE::ModifierBits overrideBit)
{
    const auto resolve = [&](TVRE::ModifierBits modifiers, bool &fallback) {
        const int action = lookup(click, modifiers, button);
        fallback = action != actionOf(action, click, button);
        return actionOf(action, click, button);
    };
    Outcome result{};
    result.action = resolve(held, result.hostDefault);
    const Route withProgram = route(held, true, overrideBit);
    result.programTakes = withProgram.toProgram;
    if (!result.programTakes) {
        result.lookedUpWithProgram = withProgram.lookedUp;
        result.actionWithProgram = resolve(withProgram.lookedUp, result.hostDefaultWithProgram);
    }
    return result;
}

} // namespace BindingHints
