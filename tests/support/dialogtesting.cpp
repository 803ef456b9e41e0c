/*
 * Runs test steps on a modal dialog from inside its own event loop and reads the dialog's lists
 * back by their place in the layout. whenModalOpens only queues the steps, so it has to be called
 * before the code that opens the dialog. chosenEntries goes through actionList for every list.
 */
#include "dialogtesting.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLayout>
#include <QTest>
#include <QTimer>

void whenModalOpens(std::function<void(QDialog *)> steps)
{
    // The timer fires when an event loop next runs, here the nested one of exec(). The steps are
    // captured by copy because this function has returned by then.
    QTimer::singleShot(0, [steps] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "no modal dialog is open");
        if (QTest::qWaitForWindowActive(dialog))
            steps(dialog);
        else
            QTest::qFail("the modal dialog never became active", __FILE__, __LINE__);
        // Only the pointer is compared, so this also works when the steps have closed and deleted
        // the dialog.
        const bool leftOpen = QApplication::activeModalWidget() == dialog;
        if (leftOpen)
            dialog->reject();
        QVERIFY2(!leftOpen, "the steps left the dialog open");
    });
}

QComboBox *actionList(QWidget *dialog, int group, int modifiers, int click)
{
    // Each level is checked before the next one is used, so a layout of another shape ends in a
    // null result.
    QLayoutItem *grids = dialog->layout() ? dialog->layout()->itemAt(0) : nullptr;
    QLayoutItem *gridItem = grids && grids->layout() ? grids->layout()->itemAt(group) : nullptr;
    auto *grid = gridItem ? qobject_cast<QGridLayout *>(gridItem->layout()) : nullptr;
    QLayoutItem *cell = grid ? grid->itemAtPosition(modifiers + 2, click) : nullptr;
    return cell ? qobject_cast<QComboBox *>(cell->widget()) : nullptr;
}

QStringList chosenEntries(QWidget *dialog)
{
    QStringList entries;
    for (int group = 0; group < 3; ++group) {
        for (int modifiers = 0; modifiers < TVRE::ModifierCombinations; ++modifiers) {
            for (int click : {TVRE::SingleClick, TVRE::DoubleClick}) {
                QComboBox *list = actionList(dialog, group, modifiers, click);
                // The message replaces the entries collected so far, so a comparison fails with
                // the position of the gap.
                if (!list)
                    return {QStringLiteral("no list for %1/%2/%3").arg(group).arg(modifiers).arg(click)};
                if (list->currentIndex() != 0)
                    entries << listEntryText(click, modifiers, TVRE::MouseButtonCodes[group],
                                             list->currentText());
            }
        }
    }
    return entries;
}
