#include "dialogtesting.h"
#include "fakehost.h"

#include "mouseactiondlg.h"
#include "mouseactiontable.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

namespace {

using namespace TVRE;

constexpr int NoList = -1;

// Which button group the low byte of buttons() picks, by ranges of that byte: Left and Right
// alone, every other value up to 0x7F Middle (Left+Right included), and no list for 0 or for
// the values with the byte's top bit set.
struct ButtonsRange
{
    int first;
    int last;
    int group;
};
constexpr ButtonsRange ButtonGroups[] = {
    {0x00, 0x00, NoList},
    {0x01, 0x01, 0},
    {0x02, 0x02, 1},
    {0x03, 0x7F, 2},
    {0x80, 0xFF, NoList},
};

// Every mix of Shift, Control, Alt and Meta and the modifier bits of its lists.
struct ModifierMix
{
    Qt::KeyboardModifiers keys;
    int bits;
};
const ModifierMix ModifierMixes[] = {
    {Qt::NoModifier, 0},
    {Qt::ShiftModifier, ShiftBit},
    {Qt::ControlModifier, ControlBit},
    {Qt::ShiftModifier | Qt::ControlModifier, ShiftBit | ControlBit},
    {Qt::AltModifier, AltBit},
    {Qt::ShiftModifier | Qt::AltModifier, ShiftBit | AltBit},
    {Qt::ControlModifier | Qt::AltModifier, ControlBit | AltBit},
    {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, ShiftBit | ControlBit | AltBit},
    {Qt::MetaModifier, 0},
    {Qt::MetaModifier | Qt::ShiftModifier, ShiftBit},
    {Qt::MetaModifier | Qt::ControlModifier, ControlBit},
    {Qt::MetaModifier | Qt::ShiftModifier | Qt::ControlModifier, ShiftBit | ControlBit},
    {Qt::MetaModifier | Qt::AltModifier, AltBit},
    {Qt::MetaModifier | Qt::ShiftModifier | Qt::AltModifier, ShiftBit | AltBit},
    {Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier, ControlBit | AltBit},
    {Qt::MetaModifier | Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
     ShiftBit | ControlBit | AltBit},
};

int expectedGroup(int buttons)
{
    const int lowByte = buttons & 0xFF;
    for (const ButtonsRange &range : ButtonGroups) {
        if (lowByte >= range.first && lowByte <= range.last)
            return range.group;
    }
    return NoList;
}

QString describe(int buttons, Qt::KeyboardModifiers modifiers, QEvent::Type type)
{
    return QStringLiteral("%1 with buttons() 0x%2 and modifiers 0x%3")
        .arg(type == QEvent::MouseButtonDblClick ? QLatin1String("double click") : QLatin1String("press"))
        .arg(buttons, 0, 16)
        .arg(int(modifiers), 0, 16);
}

} // namespace

// Mouse events a real pointer seldom sends: every buttons() value up to nine bits, with every
// mix of Shift, Control, Alt and Meta. The dialog must never crash or index past its lists, and
// the focus may only ever land on one of the 48 lists.
class tst_DialogEvents : public QObject
{
    Q_OBJECT

private slots:
    void everyButtonsAndModifierMix_data();
    void everyButtonsAndModifierMix();
};

void tst_DialogEvents::everyButtonsAndModifierMix_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("click");
    QTest::newRow("presses") << int(QEvent::MouseButtonPress) << int(SingleClick);
    QTest::newRow("double clicks") << int(QEvent::MouseButtonDblClick) << int(DoubleClick);
}

void tst_DialogEvents::everyButtonsAndModifierMix()
{
    QFETCH(int, type);
    QFETCH(int, click);
    const auto eventType = QEvent::Type(type);

    FakeToolHost host;
    MouseActionTable table(-1);
    MouseActionDlg dialog(nullptr, &host, &table, nullptr);
    dialog.show();
    dialog.activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(&dialog), "the dialog never became active");

    QList<QComboBox *> lists;
    for (int group = 0; group < 3; ++group)
        for (int modifiers = 0; modifiers < ModifierCombinations; ++modifiers)
            for (int kind : {SingleClick, DoubleClick})
                lists << actionList(&dialog, group, modifiers, kind);
    QVERIFY2(!lists.contains(nullptr), "the dialog's grids do not hold 48 lists where expected");
    // Where the focus rests between events: a widget no mouse event may move it away from unless
    // the event belongs to a list.
    auto *resting = dialog.findChild<QPushButton *>();
    QVERIFY2(resting, "the dialog has no button to rest the focus on");

    int focusedLists = 0;
    for (int buttons = 0; buttons <= 0x1FF; ++buttons) {
        for (const ModifierMix &mix : ModifierMixes) {
            resting->setFocus(Qt::OtherFocusReason);
            QCOMPARE(QApplication::focusWidget(), resting);

            QMouseEvent event(eventType, QPointF(4, 4), QPointF(dialog.mapToGlobal(QPoint(4, 4))),
                              Qt::MouseButton(buttons & -buttons), Qt::MouseButtons(buttons),
                              mix.keys);
            QApplication::sendEvent(&dialog, &event);

            const QString what = describe(buttons, mix.keys, eventType);
            const int group = expectedGroup(buttons);
            QWidget *focused = QApplication::focusWidget();
            if (group == NoList) {
                QVERIFY2(focused == resting, qPrintable(what + QStringLiteral(" moved the focus")));
                continue;
            }
            QVERIFY2(lists.contains(qobject_cast<QComboBox *>(focused)),
                     qPrintable(what + QStringLiteral(" left the focus off the lists")));
            QVERIFY2(focused == actionList(&dialog, group, mix.bits, click),
                     qPrintable(what + QStringLiteral(" focused another list than group %1, modifiers %2")
                                           .arg(group).arg(mix.bits)));
            ++focusedLists;
        }
    }
    // 127 of the 256 low-byte values pick a list, in both halves of the nine bits.
    QCOMPARE(focusedLists, 2 * 127 * 16);
}

QTEST_MAIN(tst_DialogEvents)
#include "tst_dialogevents.moc"
