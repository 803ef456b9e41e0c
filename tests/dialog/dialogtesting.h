#pragma once

#include "mouseaction.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLayout>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs steps on the modal dialog that opens next, from inside its nested event loop once it is
// active, as a user at the dialog would. A dialog the steps leave open is rejected and the test
// fails, so that a broken step cannot leave exec() waiting.
inline void whenModalOpens(std::function<void(QDialog *)> steps)
{
    QTimer::singleShot(0, [steps] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "no modal dialog is open");
        if (QTest::qWaitForWindowActive(dialog))
            steps(dialog);
        else
            QTest::qFail("the modal dialog never became active", __FILE__, __LINE__);
        const bool leftOpen = QApplication::activeModalWidget() == dialog;
        if (leftOpen)
            dialog->reject();
        QVERIFY2(!leftOpen, "the steps left the dialog open");
    });
}

// The list of the settings dialog for one button group (0 Left, 1 Right, 2 Middle), modifier
// bits and click kind, found where the user sees it: the group's grid, row m + 2, column click.
inline QComboBox *actionList(QWidget *dialog, int group, int modifiers, TVRE::ClickKind click)
{
    QLayoutItem *grids = dialog->layout()->itemAt(0);
    if (!grids || !grids->layout() || !grids->layout()->itemAt(group))
        return nullptr;
    auto *grid = qobject_cast<QGridLayout *>(grids->layout()->itemAt(group)->layout());
    QLayoutItem *cell = grid ? grid->itemAtPosition(modifiers + 2, click) : nullptr;
    return cell ? qobject_cast<QComboBox *>(cell->widget()) : nullptr;
}

inline const char *buttonGroupName(int group)
{
    static const char *const names[] = {"Left", "Right", "Middle"};
    return names[group];
}

inline constexpr TVRE::MouseButtonCode ButtonGroupCodes[] = {1, 2, 4};

// Every list that is not on "-", as "Left click Shift(1): Extend Selection", in the order
// group, modifiers, single before double click.
inline QStringList chosenEntries(QWidget *dialog)
{
    QStringList entries;
    for (int group = 0; group < 3; ++group) {
        for (int modifiers = 0; modifiers < 8; ++modifiers) {
            for (TVRE::ClickKind click : {TVRE::SingleClick, TVRE::DoubleClick}) {
                QComboBox *list = actionList(dialog, group, modifiers, click);
                if (!list)
                    return {QStringLiteral("no list for %1/%2/%3").arg(group).arg(modifiers).arg(click)};
                if (list->currentIndex() != 0)
                    entries << QStringLiteral("%1 %2 m%3: %4")
                                   .arg(QLatin1String(buttonGroupName(group)),
                                        click == TVRE::SingleClick ? QStringLiteral("click")
                                                                   : QStringLiteral("dbl"))
                                   .arg(modifiers)
                                   .arg(list->currentText());
            }
        }
    }
    return entries;
}
