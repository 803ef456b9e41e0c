// Mouse events take the window system's route, as a user's clicks do.
#define QTEST_QPA_MOUSE_HANDLING

#include "dialogtesting.h"
#include "fakehost.h"

#include "mouseactiondlg.h"
#include "mouseactiontool.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using TVRE::MouseActionTool;
using namespace TVRE::ActionCode;
using TVRE::DoubleClick;
using TVRE::LeftButton;
using TVRE::MiddleButton;
using TVRE::RightButton;
using TVRE::SingleClick;

namespace {

enum class Ending { Ok, Cancel, Escape, CloseWindow };

QPushButton *rowButton(QWidget *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

void end(QDialog *dialog, Ending ending)
{
    switch (ending) {
    case Ending::Ok:
        QTest::mouseClick(rowButton(dialog, QStringLiteral("&OK")), Qt::LeftButton);
        break;
    case Ending::Cancel:
        QTest::mouseClick(rowButton(dialog, QStringLiteral("&Cancel")), Qt::LeftButton);
        break;
    case Ending::Escape:
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        break;
    case Ending::CloseWindow: {
        // What the window system sends when the user closes the window.
        QCloseEvent close;
        QCoreApplication::sendEvent(dialog->windowHandle(), &close);
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(Ending)

class tst_ConfigureDialog : public QObject
{
    Q_OBJECT

private slots:
    void configure_data();
    void configure();
    void configureWithoutHost();
};

void tst_ConfigureDialog::configure_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<int>("settingsChanged");
    QTest::addColumn<int>("leftClick"); // what every tool of the host then finds for a Left click

    QTest::newRow("OK") << Ending::Ok << 1 << int(Copy);
    QTest::newRow("Cancel") << Ending::Cancel << 0 << int(Select);
    QTest::newRow("Escape") << Ending::Escape << 0 << int(Select);
    QTest::newRow("window closed") << Ending::CloseWindow << 0 << int(Select);
}

// The dialog edits the table that every tool of the ToolHost shares; only OK tells the host.
void tst_ConfigureDialog::configure()
{
    QFETCH(Ending, ending);
    QFETCH(int, settingsChanged);
    QFETCH(int, leftClick);

    FakeToolHost host;
    FakeToolHost otherHost;
    MouseActionTool editing(nullptr, nullptr);
    MouseActionTool sibling(nullptr, nullptr);
    MouseActionTool stranger(nullptr, nullptr);
    editing.attach(&host);
    sibling.attach(&host);
    stranger.attach(&otherHost);
    // Tables outlive their hosts, and a new host may reuse a former one's address.
    editing.reset();
    stranger.reset();
    RecordingHelpViewer viewer;
    bool dialogOpenAtSettingsChanged = false;
    host.onSettingsChanged = [&] {
        dialogOpenAtSettingsChanged = QApplication::activeModalWidget() != nullptr;
    };

    bool sawDialog = false;
    whenModalOpens([&](QDialog *dialog) {
        sawDialog = qobject_cast<TVRE::MouseActionDlg *>(dialog) != nullptr;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Mouse Action Settings"));
        QComboBox *list = actionList(dialog, 0, 0, SingleClick);
        QVERIFY2(list, "no Left single-click list without modifiers");
        list->setCurrentIndex(list->findText(QStringLiteral("Copy")));
        // Nothing changes before OK.
        QCOMPARE(sibling.actionForEvent(SingleClick, 0, LeftButton), int(Select));
        end(dialog, ending);
    });
    editing.configure(nullptr, &viewer);

    QVERIFY2(sawDialog, "configure did not open the settings dialog modally");
    QVERIFY2(!QApplication::activeModalWidget(), "the dialog is still open");
    QCOMPARE(host.settingsChangedCount, settingsChanged);
    QVERIFY2(!dialogOpenAtSettingsChanged, "settingsChanged came while the dialog was open");
    QCOMPARE(editing.actionForEvent(SingleClick, 0, LeftButton), leftClick);
    QCOMPARE(sibling.actionForEvent(SingleClick, 0, LeftButton), leftClick);
    // Untouched lists keep their bindings.
    QCOMPARE(sibling.queryAction(DoubleClick, 0, RightButton), int(CursorSelect));
    QCOMPARE(stranger.actionForEvent(SingleClick, 0, LeftButton), int(Select));
    QCOMPARE(otherHost.settingsChangedCount, 0);
    QVERIFY2(viewer.pages.isEmpty(), "the help viewer was asked without Help");
}

// Without a ToolHost every action is offered and OK still rebuilds the tool's own table.
void tst_ConfigureDialog::configureWithoutHost()
{
    MouseActionTool tool(nullptr, nullptr);
    whenModalOpens([](QDialog *dialog) {
        QComboBox *list = actionList(dialog, 2, 7, DoubleClick);
        QVERIFY2(list, "no Middle double-click list for Shift+Control+Alt");
        QCOMPARE(list->count(), TVRE::MouseActionCount);
        list->setCurrentIndex(PasteRect);
        end(dialog, Ending::Ok);
    });
    tool.configure(nullptr, nullptr);

    const TVRE::ModifierBits allModifiers = TVRE::ShiftBit | TVRE::ControlBit | TVRE::AltBit;
    QCOMPARE(tool.actionForEvent(DoubleClick, allModifiers, MiddleButton), int(PasteRect));
    QCOMPARE(tool.actionForEvent(SingleClick, 0, LeftButton), int(Select));
}

QTEST_MAIN(tst_ConfigureDialog)
#include "tst_configuredialog.moc"
