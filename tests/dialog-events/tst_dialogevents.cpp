#include "fakehost.h"
#include "mouseactiondlg.h"
#include "mouseactiontable.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr int ModifierKeys[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                Qt::MetaModifier};

// The list the user sees for a button group, modifier bits and click kind: the group's grid,
// row modifiers + 2, column 1 (single click) or 2 (double click).
QComboBox *listAt(QWidget *dialog, int group, int modifiers, int click)
{
    QLayoutItem *grids = dialog->layout() ? dialog->layout()->itemAt(0) : nullptr;
    QLayoutItem *gridItem = grids && grids->layout() ? grids->layout()->itemAt(group) : nullptr;
    auto *grid = gridItem ? qobject_cast<QGridLayout *>(gridItem->layout()) : nullptr;
    QLayoutItem *cell = grid ? grid->itemAtPosition(modifiers + 2, click) : nullptr;
    return cell ? qobject_cast<QComboBox *>(cell->widget()) : nullptr;
}

QString describe(int buttons, int modifiers, QEvent::Type type)
{
    return QStringLiteral("%1 with buttons() 0x%2 and modifiers 0x%3")
        .arg(type == QEvent::MouseButtonDblClick ? QLatin1String("double click") : QLatin1String("press"))
        .arg(buttons, 0, 16)
        .arg(modifiers, 0, 16);
}

} // namespace

// Mouse events a real pointer seldom sends: every buttons() value up to nine bits, with every
// mix of Shift, Control, Alt and Meta. The dialog must never crash or index past its lists, and
// the focus may only ever land on one of the 48 lists.
class TestDialogEvents : public QObject
{
    Q_OBJECT

private slots:
    void everyButtonsAndModifierMix_data();
    void everyButtonsAndModifierMix();
};

void TestDialogEvents::everyButtonsAndModifierMix_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("presses") << int(QEvent::MouseButtonPress);
    QTest::newRow("double clicks") << int(QEvent::MouseButtonDblClick);
}

void TestDialogEvents::everyButtonsAndModifierMix()
{
    QFETCH(int, type);
    const auto eventType = QEvent::Type(type);

    FakeToolHost host;
    TVRE::MouseActionTable table(-1);
    TVRE::MouseActionDlg dialog(nullptr, &host, &table, nullptr);
    dialog.show();
    dialog.activateWindow();
    QVERIFY2(QTest::qWaitForWindowActive(&dialog), "the dialog never became active");

    QList<QComboBox *> lists;
    for (int group = 0; group < 3; ++group)
        for (int modifiers = 0; modifiers < 8; ++modifiers)
            for (int click = 1; click <= 2; ++click)
                lists << listAt(&dialog, group, modifiers, click);
    QVERIFY2(!lists.contains(nullptr), "the dialog's grids do not hold 48 lists where expected");
    // Where the focus rests between events: a widget no mouse event may move it away from unless
    // the event belongs to a list.
    auto *resting = dialog.findChild<QPushButton *>();
    QVERIFY2(resting, "the dialog has no button to rest the focus on");

    int focusedLists = 0;
    for (int buttons = 0; buttons <= 0x1FF; ++buttons) {
        for (int mix = 0; mix < 16; ++mix) {
            int modifiers = 0;
            for (int key = 0; key < 4; ++key)
                if (mix & (1 << key))
                    modifiers |= ModifierKeys[key];
            resting->setFocus(Qt::OtherFocusReason);
            QCOMPARE(QApplication::focusWidget(), resting);

            QMouseEvent event(eventType, QPointF(4, 4), QPointF(dialog.mapToGlobal(QPoint(4, 4))),
                              Qt::MouseButton(buttons & -buttons), Qt::MouseButtons(buttons),
                              Qt::KeyboardModifiers(modifiers));
            QApplication::sendEvent(&dialog, &event);

            // The held buttons' low byte, read as a signed number, picks the group: 1 Left,
            // 2 Right, 3 and up Middle; 0 and the values with its sign bit set have no list.
            const int held = qint8(quint8(buttons));
            QWidget *focused = QApplication::focusWidget();
            if (held <= 0) {
                QVERIFY2(focused == resting,
                         qPrintable(describe(buttons, modifiers, eventType) + QStringLiteral(" moved the focus")));
                continue;
            }
            const int group = qMin(held, 3) - 1;
            const int modifierBits = (modifiers >> 25) & 7;
            const int click = eventType == QEvent::MouseButtonDblClick ? 2 : 1;
            QVERIFY2(lists.contains(qobject_cast<QComboBox *>(focused)),
                     qPrintable(describe(buttons, modifiers, eventType)
                                + QStringLiteral(" left the focus off the lists")));
            QVERIFY2(focused == listAt(&dialog, group, modifierBits, click),
                     qPrintable(describe(buttons, modifiers, eventType)
                                + QStringLiteral(" focused another list than group %1, modifiers %2")
                                      .arg(group).arg(modifierBits)));
            ++focusedLists;
        }
    }
    // 127 of the 256 low-byte values pick a list, in both halves of the nine bits.
    QCOMPARE(focusedLists, 2 * 127 * 16);
}

QTEST_MAIN(TestDialogEvents)
#include "tst_dialogevents.moc"
