#include "pluginlink/bindinghints.h"

#include "bindings.h"

#include <QHash>
#include <QtTest>

namespace {

using namespace RowCodes;
using BindingHints::CommonClickSendsText;
using BindingHints::FirstClickSendsText;
using BindingHints::NotPerformed;
using BindingHints::ToProgram;
namespace Code = TVRE::ActionCode;
constexpr int Triple = TVRE::TripleClick;
constexpr int All = TVRE::AllHostFeatures;

// A lookup over a list of bindings, as the tool answers: 0 for an event without one.
BindingHints::Lookup lookupOver(const Bindings &bindings)
{
    QHash<int, int> table;
    for (const Binding &binding : bindings)
        table.insert(binding.click << 16 | binding.modifiers << 8 | binding.button, binding.action);
    return [table](quint8 click, quint8 modifiers, quint8 button) {
        return table.value(click << 16 | modifiers << 8 | button, Code::None);
    };
}

} // namespace

// The rules the host follows for a click while a program has the mouse, and the hints the
// bindings overview shows, each on a small table of bindings.
class tst_BindingHints : public QObject
{
    Q_OBJECT

private slots:
    void route_data();
    void route();
    void hints_data();
    void hints();
    void outcome_data();
    void outcome();
};

void tst_BindingHints::route_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("programHasMouse");
    QTest::addColumn<int>("overrideBit");
    QTest::addColumn<bool>("toProgram");
    QTest::addColumn<int>("lookedUp");

    QTest::newRow("no program: Shift+Control kept as held")
        << (Shift | Control) << false << Shift << false << (Shift | Control);
    QTest::newRow("no program, no override: still the host's") << 0 << false << 0 << false << 0;
    QTest::newRow("program, Shift override: a plain click is the program's")
        << 0 << true << Shift << true << 0;
    QTest::newRow("program, Shift override: Shift+click looked up without Shift")
        << Shift << true << Shift << false << 0;
    QTest::newRow("program, Shift override: Shift+Alt looked up as Alt")
        << (Shift | Alt) << true << Shift << false << Alt;
    QTest::newRow("program, Control override: Shift+click is the program's")
        << Shift << true << Control << true << Shift;
    QTest::newRow("program, Control override: Control+click looked up plain")
        << Control << true << Control << false << 0;
    QTest::newRow("program, Control override: Shift+Control looked up as Shift")
        << (Shift | Control) << true << Control << false << Shift;
    QTest::newRow("program, Alt override: Alt+click looked up plain")
        << Alt << true << Alt << false << 0;
    QTest::newRow("program, no override: Shift+Control+Alt is the program's")
        << (Shift | Control | Alt) << true << 0 << true << (Shift | Control | Alt);
}

void tst_BindingHints::route()
{
    QFETCH(int, held);
    QFETCH(bool, programHasMouse);
    QFETCH(int, overrideBit);
    QFETCH(bool, toProgram);
    QFETCH(int, lookedUp);
    const BindingHints::Route got =
        BindingHints::route(quint8(held), programHasMouse, quint8(overrideBit));
    QCOMPARE(got.toProgram, toProgram);
    if (!toProgram)
        QCOMPARE(int(got.lookedUp), lookedUp);
    // The wheel and the pointer's motion ask the same question.
    if (programHasMouse)
        QCOMPARE(BindingHints::overrides(quint8(held), quint8(overrideBit)), !toProgram);
}

void tst_BindingHints::hints_data()
{
    QTest::addColumn<Bindings>("table");
    QTest::addColumn<Binding>("binding");
    QTest::addColumn<int>("overrideBit");
    QTest::addColumn<int>("features");
    QTest::addColumn<int>("expected");

    const Bindings defaults = defaultBindings();
    const auto row = [](const char *name, const Bindings &table, const Binding &binding,
                        int overrideBit, int features, int expected) {
        QTest::newRow(name) << table << binding << overrideBit << features << expected;
    };
    // Shadowed by a program that takes the mouse, as the override modifier decides.
    row("Left Select, Shift override: the program's", defaults,
        {Single, 0, Left, Code::Select}, Shift, All, ToProgram);
    row("Shift+Left Extend Selection, Shift override: the host's", defaults,
        {Single, Shift, Left, Code::ExtendSelection}, Shift, All, 0);
    row("Shift+Left Extend Selection, Control override: the program's", defaults,
        {Single, Shift, Left, Code::ExtendSelection}, Control, All, ToProgram);
    row("Shift+Right double Select Word, Alt override: the program's", defaults,
        {Double, Shift, Right, Code::SelectWord}, Alt, All, ToProgram);
    row("Shift+Right double Select Word, no override: the program's", defaults,
        {Double, Shift, Right, Code::SelectWord}, 0, All, ToProgram);
    // Text sent by a click made without thinking.
    row("Middle Paste: a plain click sends text", defaults,
        {Single, 0, Middle, Code::Paste}, Shift, All, ToProgram | CommonClickSendsText);
    row("Control+Left Paste, Control override: a common click sends text", defaults,
        {Single, Control, Left, Code::Paste}, Control, All, CommonClickSendsText);
    row("Alt+Right Send CR: a common click sends text", defaults,
        {Single, Alt, Right, Code::SendCr}, Shift, All, ToProgram | CommonClickSendsText);
    row("Shift+Control+Left Copy Paste: two modifiers are no common click", defaults,
        {Single, Shift | Control, Left, Code::CopyPaste}, Shift, All, 0);
    row("Middle Macro: sends text", {}, {Single, 0, Middle, Code::Macro}, Shift, All,
        ToProgram | CommonClickSendsText);
    row("Middle Send to Host: text to the host, not the program", {},
        {Single, 0, Middle, Code::SendToHost}, Shift, All, ToProgram);
    row("Shift+Right Select and Copy Word: copies, sends nothing", {},
        {Single, Shift, Right, Code::SelectAndCopyWord}, Shift, All, 0);
    // What the host cannot carry out.
    row("Paste without input actions", defaults, {Single, 0, Middle, Code::Paste}, Shift, 0,
        ToProgram | CommonClickSendsText | NotPerformed);
    row("Paste Rect without rectangular paste", {}, {Single, Shift, Middle, Code::PasteRect},
        Shift, TVRE::InputActionsFeature | TVRE::CursorSelectFeature,
        CommonClickSendsText | NotPerformed);
    row("Cursor Select without cursor select", defaults, {Double, 0, Right, Code::CursorSelect},
        Shift, TVRE::InputActionsFeature | TVRE::RectPasteFeature, ToProgram | NotPerformed);
    row("an action code no name belongs to", {}, {Single, Shift, Left, 25}, Shift, All,
        NotPerformed);
    row("a negative action code", {}, {Single, Shift, Left, -3}, Shift, All, NotPerformed);
    // A double or triple click whose first press already acts on the program.
    row("Left double Move Cursor after Left Select: the first click only selects", defaults,
        {Double, 0, Left, Code::MoveCursor}, Shift, All, ToProgram | CommonClickSendsText);
    row("Right double Cursor Select after Right Copy: the first click only copies", defaults,
        {Double, 0, Right, Code::CursorSelect}, Shift, All, ToProgram);
    row("Middle double after Middle Paste: the first click pastes",
        defaults + Bindings{{Double, 0, Middle, Code::SelectWord}},
        {Double, 0, Middle, Code::SelectWord}, Shift, All, ToProgram | FirstClickSendsText);
    row("Shift+Control+Left double after Copy Paste: the first click pastes",
        defaults + Bindings{{Double, Shift | Control, Left, Code::SelectLine}},
        {Double, Shift | Control, Left, Code::SelectLine}, Shift, All, FirstClickSendsText);
    row("Alt+Right double after Send CR: the first click sends Return",
        defaults + Bindings{{Double, Alt, Right, Code::SelectWord}},
        {Double, Alt, Right, Code::SelectWord}, Alt, All, FirstClickSendsText);
    row("a double click after another button's Paste: no conflict", defaults,
        {Double, 0, Left, Code::SelectWord}, Shift, All, ToProgram);
    row("a triple click after a double click that pastes",
        {{Double, Shift, Left, Code::Paste}, {Triple, Shift, Left, Code::SelectLine}},
        {Triple, Shift, Left, Code::SelectLine}, Shift, All, FirstClickSendsText);
    row("a triple click after a double click that selects",
        defaults + Bindings{{Triple, Shift | Control, Right, Code::Copy}},
        {Triple, Shift | Control, Right, Code::Copy}, Shift, All, 0);
}

void tst_BindingHints::hints()
{
    QFETCH(Bindings, table);
    QFETCH(Binding, binding);
    QFETCH(int, overrideBit);
    QFETCH(int, features);
    QFETCH(int, expected);
    const BindingList::Binding asked{quint8(binding.button), quint8(binding.click),
                                     quint8(binding.modifiers), binding.action};
    const int got = BindingHints::hints(asked, lookupOver(table), quint8(overrideBit),
                                        TVRE::HostFeatureFlags(features));
    QCOMPARE(got, expected);
    // One line for each hint, none without.
    QCOMPARE(BindingHints::hintTexts(got, quint8(overrideBit)).size(),
             qPopulationCount(quint32(expected)));
}

void tst_BindingHints::outcome_data()
{
    QTest::addColumn<Bindings>("table");
    QTest::addColumn<Binding>("click"); // its action column unused
    QTest::addColumn<int>("overrideBit");
    QTest::addColumn<int>("here");
    QTest::addColumn<bool>("hostDefault");
    QTest::addColumn<bool>("programTakes");
    QTest::addColumn<int>("withProgram");

    const Bindings defaults = defaultBindings();
    QTest::newRow("Left: Select here, the program's with the mouse")
        << defaults << Binding{Single, 0, Left, 0} << Shift << int(Code::Select) << false << true
        << 0;
    QTest::newRow("Shift+Left: Extend Selection here, Select with the mouse")
        << defaults << Binding{Single, Shift, Left, 0} << Shift << int(Code::ExtendSelection)
        << false << false << int(Code::Select);
    QTest::newRow("Control override, Control+Left: Paste here, Select with the mouse")
        << defaults << Binding{Single, Control, Left, 0} << Control << int(Code::Paste) << false
        << false << int(Code::Select);
    QTest::newRow("Control override, Shift+Left: the program's with the mouse")
        << defaults << Binding{Single, Shift, Left, 0} << Control << int(Code::ExtendSelection)
        << false << true << 0;
    QTest::newRow("Control+Middle: unbound either way")
        << defaults << Binding{Single, Control, Middle, 0} << Control << int(Code::None) << false
        << false << int(Code::Paste);
    QTest::newRow("a triple click without a binding: the host's Select Line")
        << defaults << Binding{Triple, 0, Left, 0} << Shift << int(Code::SelectLine) << true
        << true << 0;
    QTest::newRow("a triple click with a binding: the tool's")
        << Bindings{{Triple, 0, Left, Code::Copy}} << Binding{Triple, Shift, Left, 0} << Shift
        << int(Code::SelectLine) << true << false << int(Code::Copy);
    // As xterm's default, only the Left button's triple click selects the line.
    QTest::newRow("a Right triple click without a binding: nothing")
        << Bindings{{Triple, 0, Right, Code::Copy}} << Binding{Triple, Shift, Right, 0} << Shift
        << int(Code::None) << false << false << int(Code::Copy);
}

void tst_BindingHints::outcome()
{
    QFETCH(Bindings, table);
    QFETCH(Binding, click);
    QFETCH(int, overrideBit);
    QFETCH(int, here);
    QFETCH(bool, hostDefault);
    QFETCH(bool, programTakes);
    QFETCH(int, withProgram);
    const BindingHints::Outcome got =
        BindingHints::outcome(quint8(click.click), quint8(click.modifiers), quint8(click.button),
                              lookupOver(table), quint8(overrideBit));
    QCOMPARE(got.action, here);
    QCOMPARE(got.hostDefault, hostDefault);
    QCOMPARE(got.programTakes, programTakes);
    if (!programTakes)
        QCOMPARE(got.actionWithProgram, withProgram);
}

QTEST_GUILESS_MAIN(tst_BindingHints)
#include "tst_bindinghints.moc"
