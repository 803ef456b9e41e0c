// Mouse events take the window system's route, as a user's clicks do: held buttons add up and a
// second press in time becomes a double click.
#define QTEST_QPA_MOUSE_HANDLING

#include "dialogtesting.h"
#include "fakehost.h"
#include "settingstree.h"
#include "tablefixtures.h"

#include "mouseactiondlg.h"
#include "mouseactiontable.h"
#include "trdialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <iterator>
#include <memory>

using TVRE::ClickKind;
using TVRE::DoubleClick;
using TVRE::MouseActionDlg;
using TVRE::MouseActionTable;
using TVRE::SingleClick;

namespace {

constexpr int NoHost = -1;
constexpr int NoFeatureSource = -2;

// A host as a data row describes it: NoHost, NoFeatureSource or the flags it reports.
struct HostSetup
{
    explicit HostSetup(int flags)
    {
        if (flags == NoHost)
            return;
        host = std::make_unique<FakeToolHost>(qMax(flags, 0));
        host->hasFeatureSource = flags != NoFeatureSource;
    }
    TVRE::ToolHost *toolHost() const { return host.get(); }

    std::unique_ptr<FakeToolHost> host;
};

Bindings withoutActions(Bindings bindings, const QList<int> &actions)
{
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                  [&](const Binding &b) { return actions.contains(b.action); }),
                   bindings.end());
    return bindings;
}

QStringList entriesOf(const QComboBox *list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

QStringList namesOf(const QList<int> &codes)
{
    QStringList names;
    for (int code : codes)
        names << QString::fromLatin1(TVRE::mouseActionName(code));
    return names;
}

QList<int> allCodesExcept(const QList<int> &hidden)
{
    QList<int> codes;
    for (int code = 0; code < TVRE::MouseActionCount; ++code) {
        if (!hidden.contains(code))
            codes << code;
    }
    return codes;
}

// The row under the grids and the instruction: Help, stretch, OK, Cancel, Remove All.
QLayout *buttonRow(QWidget *dialog)
{
    QLayout *outer = dialog->layout();
    return outer->itemAt(outer->count() - 1)->layout();
}

QPushButton *rowButton(QWidget *dialog, int position)
{
    QLayout *row = buttonRow(dialog);
    QLayoutItem *item = row ? row->itemAt(position) : nullptr;
    return item ? qobject_cast<QPushButton *>(item->widget()) : nullptr;
}

enum RowPosition { HelpPosition = 0, OkPosition = 2, CancelPosition = 3, RemoveAllPosition = 4 };

void click(QWidget *dialog, RowPosition position)
{
    QPushButton *button = rowButton(dialog, position);
    QVERIFY2(button, "no button at that place in the row");
    QTest::mouseClick(button, Qt::LeftButton);
}

QGridLayout *gridOf(QWidget *dialog, int group)
{
    QLayoutItem *grids = dialog->layout()->itemAt(0);
    QLayoutItem *grid = grids && grids->layout() ? grids->layout()->itemAt(group) : nullptr;
    return grid ? qobject_cast<QGridLayout *>(grid->layout()) : nullptr;
}

QLabel *labelAt(QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid ? grid->itemAtPosition(row, column) : nullptr;
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

QString labelText(QGridLayout *grid, int row, int column)
{
    const QLabel *label = labelAt(grid, row, column);
    return label ? label->text() : QStringLiteral("(no label)");
}

// Answers from a table of (context, source text) pairs; anything else it does not know.
class TableTranslator : public QTranslator
{
public:
    void add(const QByteArray &context, const QByteArray &source, const QString &text)
    {
        texts.insert(qMakePair(context, source), text);
    }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return texts.value(qMakePair(QByteArray(context), QByteArray(sourceText)));
    }
    bool isEmpty() const override { return texts.isEmpty(); }

private:
    QHash<QPair<QByteArray, QByteArray>, QString> texts;
};

// Installed for the lifetime of the object. Entries read "context|source|translation".
struct InstalledTranslator
{
    explicit InstalledTranslator(const QStringList &entries)
    {
        for (const QString &entry : entries) {
            const QStringList parts = entry.split(QLatin1Char('|'));
            translator.add(parts.at(0).toLatin1(), parts.at(1).toLatin1(), parts.at(2));
        }
        QCoreApplication::installTranslator(&translator);
    }
    ~InstalledTranslator() { QCoreApplication::removeTranslator(&translator); }

    TableTranslator translator;
};

// Records which widget took the focus last and why.
class FocusRecorder : public QObject
{
public:
    FocusRecorder() { qApp->installEventFilter(this); }
    ~FocusRecorder() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            widget = static_cast<QWidget *>(watched);
            reason = static_cast<QFocusEvent *>(event)->reason();
        }
        return false;
    }

    QWidget *widget = nullptr;
    Qt::FocusReason reason = Qt::NoFocusReason;
};

// Presses buttons and keeps them held until it goes, so that a failing check cannot leave the
// test library believing a button is still down.
class HeldButtons
{
public:
    HeldButtons(QWidget *target, QPoint position) : target(target), position(position) {}
    ~HeldButtons()
    {
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            QTest::mouseRelease(target, *it, modifiers, position);
    }
    void press(Qt::MouseButton button, Qt::KeyboardModifiers keys)
    {
        modifiers = keys;
        QTest::mousePress(target, button, keys, position);
        held << button;
    }

private:
    QWidget *target;
    QPoint position;
    Qt::KeyboardModifiers modifiers;
    QList<Qt::MouseButton> held;
};

} // namespace

class tst_MouseActionDlg : public QObject
{
    Q_OBJECT

private slots:
    void offeredActions_data();
    void offeredActions();
    void featureFilterCalls_data();
    void featureFilterCalls();
    void initialEntries_data();
    void initialEntries();
    void layoutAsShown();
    void okRebuildsTable_data();
    void okRebuildsTable();
    void removeAll_data();
    void removeAll();
    void help_data();
    void help();
    void focusFollowsMouse_data();
    void focusFollowsMouse();
    void translationPriority_data();
    void translationPriority();
    void translationsReachEveryText();
    void metaObjectAndCasts();
};

void tst_MouseActionDlg::offeredActions_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QList<int>>("codes");

    using namespace TVRE::ActionCode;
    constexpr int InputFlag = TVRE::InputActionsFeature;
    constexpr int RectPasteFlag = TVRE::RectPasteFeature;
    constexpr int CursorSelectFlag = TVRE::CursorSelectFeature;
    const QList<int> inputActions(std::begin(TVRE::InputActions), std::end(TVRE::InputActions));
    QTest::newRow("no host: everything") << NoHost << allCodesExcept({});
    QTest::newRow("host without feature source: everything") << NoFeatureSource << allCodesExcept({});
    QTest::newRow("input, rect paste, cursor select (14)")
        << (InputFlag | RectPasteFlag | CursorSelectFlag) << allCodesExcept({});
    QTest::newRow("input, rect paste (6)") << (InputFlag | RectPasteFlag) << allCodesExcept({CursorSelect});
    QTest::newRow("input, cursor select (10)") << (InputFlag | CursorSelectFlag) << allCodesExcept({PasteRect});
    QTest::newRow("input only (2)") << InputFlag << allCodesExcept({PasteRect, CursorSelect});
    QTest::newRow("rect paste, cursor select, no input (12)")
        << (RectPasteFlag | CursorSelectFlag) << allCodesExcept(inputActions);
    QTest::newRow("cursor select only (8)") << CursorSelectFlag << allCodesExcept(inputActions);
    QTest::newRow("rect paste only (4)")
        << RectPasteFlag << allCodesExcept(inputActions + QList<int>{CursorSelect});
    QTest::newRow("no features (0)")
        << 0
        << QList<int>{None,       Select,        ExtendSelection,   Copy,
                      SelectRect, SelectWord,    SelectLine,        SendToHost,
                      SendKeyWordToHost,         SelectAndCopy,     SelectAndCopyRect,
                      SelectAndCopyWord};
    // Bit value 1 and the bits above CursorSelectFeature are not looked at.
    QTest::newRow("bit 1 and bits above 8 unread (0xF1)")
        << 0xF1 << allCodesExcept(inputActions + QList<int>{CursorSelect});
    QTest::newRow("only the low byte counts (0x70E)")
        << (0x700 | InputFlag | RectPasteFlag | CursorSelectFlag) << allCodesExcept({});
}

void tst_MouseActionDlg::featureFilterCalls_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("calls");
    QTest::newRow("input actions on: input, rect paste, cursor select (14)") << 14 << 3;
    QTest::newRow("input actions on, the rest off (2)") << 2 << 3;
    QTest::newRow("input actions off: no rect paste test (12)") << 12 << 2;
    QTest::newRow("nothing on: no rect paste test (0)") << 0 << 2;
    QTest::newRow("no feature source: nobody to ask") << NoFeatureSource << 0;
}

// The filter asks the host once for each of its tests, and tests rect paste only when input
// actions are on: the host may answer differently each time.
void tst_MouseActionDlg::featureFilterCalls()
{
    QFETCH(int, flags);
    QFETCH(int, calls);

    HostSetup setup(flags);
    auto table = makeTable(0);
    MouseActionDlg dialog(nullptr, setup.toolHost(), table.get(), nullptr);
    QCOMPARE(setup.host->features.calls, calls);
}

// Every list offers the same filtered entries, and each entry stores its own code on OK.
void tst_MouseActionDlg::offeredActions()
{
    QFETCH(int, flags);
    QFETCH(QList<int>, codes);

    HostSetup setup(flags);
    auto table = makeTable(0);
    MouseActionDlg dialog(nullptr, setup.toolHost(), table.get(), nullptr);

    const QList<QComboBox *> lists = dialog.findChildren<QComboBox *>();
    QCOMPARE(lists.size(), 48);
    for (QComboBox *list : lists)
        QCOMPARE(entriesOf(list), namesOf(codes));
    if (setup.host && setup.host->hasFeatureSource) {
        QCOMPARE(setup.host->features.lastGroup, 1);
        QCOMPARE(setup.host->features.lastDetail, 0);
    }

    // List n (group, modifiers, single before double) picks entry n + 1.
    struct Choice
    {
        int click;
        int modifiers;
        int button;
        int code;
    };
    QList<Choice> choices;
    for (int n = 0; n + 1 < codes.size(); ++n) {
        const int group = n / 16;
        const int modifiers = n % 16 / 2;
        const ClickKind kind = n % 2 ? DoubleClick : SingleClick;
        choices.append({kind, modifiers, TVRE::MouseButtonCodes[group], codes.at(n + 1)});
        QComboBox *list = actionList(&dialog, group, modifiers, kind);
        QVERIFY2(list, "a list is missing from its grid");
        list->setCurrentIndex(n + 1);
    }
    whenModalOpens([](QDialog *open) { click(open, OkPosition); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    QCOMPARE(table->capacity(), int(codes.size()));
    for (const Choice &choice : choices) {
        QVERIFY2(table->actionFor(choice.click, choice.modifiers, choice.button) == choice.code,
                 qPrintable(QStringLiteral("entry %1 did not store its code")
                                .arg(QString::fromLatin1(TVRE::mouseActionName(choice.code)))));
    }
}

void tst_MouseActionDlg::initialEntries_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<Bindings>("stored");
    QTest::addColumn<QStringList>("chosen");

    const QStringList defaults = listEntryTexts(inListOrder(defaultBindings()));
    QStringList withoutInput = defaults;
    for (const char *hidden : {"Left dbl m0: Move Cursor", "Left click m2: Paste",
                               "Left click m3: Copy Paste", "Right click m4: Send CR",
                               "Middle click m0: Paste"})
        withoutInput.removeOne(QLatin1String(hidden));
    QStringList withoutAny = withoutInput;
    withoutAny.removeOne(QStringLiteral("Right dbl m0: Cursor Select"));

    QTest::newRow("defaults, all features") << FakeToolHost::AllFeatures << DefaultTable << Bindings{} << defaults;
    QTest::newRow("defaults, no input actions (8)") << int(TVRE::CursorSelectFeature) << DefaultTable << Bindings{} << withoutInput;
    QTest::newRow("defaults, no features (0)") << 0 << DefaultTable << Bindings{} << withoutAny;
    QTest::newRow("codes outside the catalogue show as -")
        << FakeToolHost::AllFeatures << 4
        << Bindings{{SingleClick, 0, TVRE::LeftButton, TVRE::MouseActionCount},
                    {SingleClick, TVRE::ShiftBit, TVRE::LeftButton, -1},
                    {DoubleClick, 0, TVRE::MiddleButton, TVRE::ActionCode::SelectAndCopyWord}}
        << QStringList{QStringLiteral("Middle dbl m0: Select and Copy Word")};
    QTest::newRow("empty table: every list on -") << FakeToolHost::AllFeatures << 0 << Bindings{} << QStringList{};
}

void tst_MouseActionDlg::initialEntries()
{
    QFETCH(int, flags);
    QFETCH(int, capacity);
    QFETCH(Bindings, stored);
    QFETCH(QStringList, chosen);

    HostSetup setup(flags);
    auto table = makeTable(capacity, stored);
    MouseActionDlg dialog(nullptr, setup.toolHost(), table.get(), nullptr);
    QCOMPARE(chosenEntries(&dialog), chosen);
}

void tst_MouseActionDlg::layoutAsShown()
{
    auto table = makeTable(DefaultTable);
    MouseActionDlg dialog(nullptr, nullptr, table.get(), nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Mouse Action Settings"));
    QCOMPARE(dialog.findChildren<QComboBox *>().size(), 48);

    const QStringList rowLabels = {
        QStringLiteral("No Modifier:"),    QStringLiteral("Shift+:"),
        QStringLiteral("Control+:"),       QStringLiteral("Shift+Control+:"),
        QStringLiteral("Alt+:"),           QStringLiteral("Shift+Alt+:"),
        QStringLiteral("Alt+Control+:"),   QStringLiteral("Shift+Alt+Control+:"),
    };
    int previousRight = -1;
    for (int group = 0; group < 3; ++group) {
        QGridLayout *grid = gridOf(&dialog, group);
        QVERIFY2(grid, "a button's grid is missing");
        QLabel *title = labelAt(grid, 0, 1);
        QVERIFY2(title, "no title above the lists");
        QCOMPARE(title->text(), QStringLiteral("<B><font size=\"+2\">%1 Button (%2)")
                                    .arg(QLatin1String(buttonGroupName(group)))
                                    .arg(TVRE::MouseButtonCodes[group]));
        QVERIFY2(labelAt(grid, 0, 2) == title, "the title does not span both list columns");
        QCOMPARE(title->alignment(), Qt::AlignCenter);
        // The grids stand side by side, Left to Middle.
        QVERIFY2(title->x() > previousRight, "grids out of order");
        previousRight = title->geometry().right();

        QCOMPARE(labelText(grid, 1, 1), QStringLiteral("<B>Click"));
        QCOMPARE(labelText(grid, 1, 2), QStringLiteral("<B>Dbl Click"));

        for (int modifiers = 0; modifiers < 8; ++modifiers) {
            QComboBox *single = actionList(&dialog, group, modifiers, SingleClick);
            QComboBox *dbl = actionList(&dialog, group, modifiers, DoubleClick);
            QVERIFY2(single && dbl && single != dbl, "a list is missing from the grid");
            QCOMPARE(single->toolTip(), QStringLiteral("Set action for this event / modifer"));
            QCOMPARE(dbl->toolTip(), QStringLiteral("Set action for this event / modifer"));
        }

        if (group == 0) {
            QCOMPARE(labelText(grid, 1, 0), QStringLiteral("<B>Modifier"));
            for (int modifiers = 0; modifiers < 8; ++modifiers) {
                QLabel *label = labelAt(grid, modifiers + 2, 0);
                QVERIFY2(label, "a row label is missing");
                QCOMPARE(label->text(), rowLabels.at(modifiers));
                QVERIFY2(label->buddy() == actionList(&dialog, 0, modifiers, SingleClick),
                         "a row label's buddy is not the Left single-click list of its row");
            }
        } else {
            for (int row = 0; row < 10; ++row)
                QVERIFY2(!grid->itemAtPosition(row, 0), "Right and Middle grids have no column 0");
        }
    }

    auto *instruction = qobject_cast<QLabel *>(dialog.layout()->itemAt(1)->widget());
    QVERIFY2(instruction, "no instruction under the grids");
    QCOMPARE(instruction->text(),
             QStringLiteral("<B>Click below to set focus to button / modifier state of that used"));

    // The row reads Help, a gap, OK, Cancel, Remove All from left to right.
    const QStringList texts = {QStringLiteral("&Help"), QStringLiteral("&OK"),
                               QStringLiteral("&Cancel"), QStringLiteral("&Remove All")};
    const QList<RowPosition> positions = {HelpPosition, OkPosition, CancelPosition, RemoveAllPosition};
    int left = -1;
    for (int i = 0; i < positions.size(); ++i) {
        QPushButton *button = rowButton(&dialog, positions.at(i));
        QVERIFY2(button, "the button row is incomplete");
        QCOMPARE(button->text(), texts.at(i));
        QVERIFY2(button->x() > left, "buttons out of order");
        left = button->geometry().right();
    }
    QVERIFY2(buttonRow(&dialog)->itemAt(1)->spacerItem(), "no stretch between Help and OK");
    QCOMPARE(buttonRow(&dialog)->count(), 5);
}

void tst_MouseActionDlg::okRebuildsTable_data()
{
    using namespace TVRE;
    using namespace TVRE::ActionCode;
    // Qt's Meta key, which has no place among the modifier bits.
    constexpr int MetaBit = 8;
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<Bindings>("stored");
    QTest::addColumn<Bindings>("expected");
    QTest::addColumn<int>("expectedCapacity");

    QTest::newRow("defaults, all features: list order, one spare slot")
        << FakeToolHost::AllFeatures << DefaultTable << Bindings{} << inListOrder(defaultBindings())
        << 13;
    QTest::newRow("defaults, no features: only the offered ones")
        << 0 << DefaultTable << Bindings{}
        << withoutActions(inListOrder(defaultBindings()),
                          {Paste, MoveCursor, CopyPaste, SendCr, CursorSelect})
        << 7;
    // Click kind 3, button 8 and the Meta bit have no list, so OK cannot keep them.
    QTest::newRow("bindings without a list are dropped")
        << FakeToolHost::AllFeatures << 5
        << Bindings{{3, 0, LeftButton, Select}, {SingleClick, 0, 8, ExtendSelection},
                    {SingleClick, MetaBit, LeftButton, Copy},
                    {DoubleClick, ShiftBit | ControlBit | AltBit, MiddleButton, SelectAndCopyWord}}
        << Bindings{{DoubleClick, ShiftBit | ControlBit | AltBit, MiddleButton, SelectAndCopyWord}}
        << 2;
}

void tst_MouseActionDlg::okRebuildsTable()
{
    QFETCH(int, flags);
    QFETCH(int, capacity);
    QFETCH(Bindings, stored);
    QFETCH(Bindings, expected);
    QFETCH(int, expectedCapacity);

    HostSetup setup(flags);
    auto table = makeTable(capacity, stored);
    MouseActionDlg dialog(nullptr, setup.toolHost(), table.get(), nullptr);
    whenModalOpens([](QDialog *open) { click(open, OkPosition); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    QCOMPARE(table->capacity(), expectedCapacity);
    QCOMPARE(occupiedSlots(*table), slotsFor(expected));
    QCOMPARE(int(table->keyAt(expectedCapacity - 1)), 0);
}

void tst_MouseActionDlg::removeAll_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("saved");

    QTest::newRow("then OK: nothing left") << true << QStringList{QStringLiteral("int Max 1")};
    QTest::newRow("then Cancel: table untouched") << false << savedCalls(*makeTable(DefaultTable));
}

void tst_MouseActionDlg::removeAll()
{
    QFETCH(bool, accept);
    QFETCH(QStringList, saved);

    FakeToolHost host;
    auto table = makeTable(DefaultTable);
    MouseActionDlg dialog(nullptr, &host, table.get(), nullptr);
    whenModalOpens([&](QDialog *open) {
        click(open, RemoveAllPosition);
        QVERIFY2(open->isVisible(), "Remove All closed the dialog");
        QCOMPARE(chosenEntries(open), QStringList());
        QCOMPARE(table->capacity(), 12); // only OK writes the table
        click(open, accept ? OkPosition : CancelPosition);
    });
    QCOMPARE(dialog.exec(), int(accept ? QDialog::Accepted : QDialog::Rejected));

    QCOMPARE(savedCalls(*table), saved);
    QCOMPARE(host.settingsChangedCount, 0); // telling the host is the tool's part
}

void tst_MouseActionDlg::help_data()
{
    QTest::addColumn<bool>("withViewer");
    QTest::newRow("with a help viewer") << true;
    QTest::newRow("without a help viewer") << false;
}

void tst_MouseActionDlg::help()
{
    QFETCH(bool, withViewer);

    RecordingHelpViewer viewer;
    auto table = makeTable(DefaultTable);
    MouseActionDlg dialog(nullptr, nullptr, table.get(), withViewer ? &viewer : nullptr);
    whenModalOpens([&](QDialog *open) {
        click(open, HelpPosition);
        QVERIFY2(open->isVisible(), "Help closed the dialog");
        click(open, CancelPosition);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));

    QCOMPARE(viewer.pages, withViewer ? QByteArrayList{"./doc/mouse_actions.html"} : QByteArrayList{});
    QCOMPARE(savedCalls(*table), savedCalls(*makeTable(DefaultTable)));
}

void tst_MouseActionDlg::focusFollowsMouse_data()
{
    QTest::addColumn<QList<int>>("held");   // buttons pressed first and kept down
    QTest::addColumn<int>("button");        // Qt::NoButton: a synthesised press without buttons
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("group");         // -1: the event is ignored
    QTest::addColumn<int>("modifiers");

    using namespace RowCodes;
    const int none = Qt::NoModifier;
    const QList<int> nothing;
    QTest::newRow("Left press") << nothing << int(Qt::LeftButton) << none << false << 0 << 0;
    QTest::newRow("Left double click") << nothing << int(Qt::LeftButton) << none << true << 0 << 0;
    QTest::newRow("Right press, Control (list 10)")
        << nothing << int(Qt::RightButton) << int(Qt::ControlModifier) << false << 1 << Control;
    QTest::newRow("Middle double click, Shift+Alt (list 21)")
        << nothing << int(Qt::MiddleButton) << int(Qt::ShiftModifier | Qt::AltModifier) << true << 2 << (Shift | Alt);
    QTest::newRow("Right press, Shift+Control+Alt")
        << nothing << int(Qt::RightButton)
        << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) << false << 1
        << (Shift | Control | Alt);
    QTest::newRow("Meta alone counts as no modifier")
        << nothing << int(Qt::LeftButton) << int(Qt::MetaModifier) << false << 0 << 0;
    QTest::newRow("Keypad is dropped, Shift kept")
        << nothing << int(Qt::LeftButton) << int(Qt::KeypadModifier | Qt::ShiftModifier) << false << 0 << Shift;
    QTest::newRow("Right pressed while Left held: Middle lists")
        << QList<int>{Qt::LeftButton} << int(Qt::RightButton) << none << false << 2 << 0;
    QTest::newRow("Back button (8): Middle lists")
        << nothing << int(Qt::BackButton) << none << false << 2 << 0;

    QTest::newRow("ignored: no button held") << nothing << int(Qt::NoButton) << none << false << -1 << 0;
    QTest::newRow("ignored: ExtraButton5 (0x80)")
        << nothing << int(Qt::ExtraButton5) << none << false << -1 << 0;
    QTest::newRow("ignored: ExtraButton5 while Left held (0x81)")
        << QList<int>{Qt::LeftButton} << int(Qt::ExtraButton5) << none << false << -1 << 0;
    QTest::newRow("ignored: ExtraButton6 above the low byte (0x100)")
        << nothing << int(Qt::ExtraButton6) << int(Qt::ShiftModifier) << false << -1 << 0;
    QTest::newRow("ignored: double click of ExtraButton6")
        << nothing << int(Qt::ExtraButton6) << none << true << -1 << 0;
}

void tst_MouseActionDlg::focusFollowsMouse()
{
    QFETCH(QList<int>, held);
    QFETCH(int, button);
    QFETCH(int, keys);
    QFETCH(bool, doubleClick);
    QFETCH(int, group);
    QFETCH(int, modifiers);

    const auto keyState = Qt::KeyboardModifiers(keys);
    FakeToolHost host;
    auto table = makeTable(DefaultTable);
    MouseActionDlg dialog(nullptr, &host, table.get(), nullptr);
    FocusRecorder recorder;

    whenModalOpens([&](QDialog *open) {
        // A point in the dialog's margin, where no child takes the press for itself.
        const QPoint point(2, 2);
        QVERIFY2(!open->childAt(point), "the test point is covered by a child widget");
        // No row expects this list, so any focus change shows.
        QComboBox *sentinel = actionList(open, 1, 6, DoubleClick);
        QVERIFY2(sentinel, "no Right double-click list for Alt+Control");

        {
            HeldButtons buttons(open, point);
            for (int heldButton : held)
                buttons.press(Qt::MouseButton(heldButton), keyState);
            sentinel->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), sentinel);
            // As after the user's last click elsewhere: nothing marks keyboard navigation.
            open->setAttribute(Qt::WA_KeyboardFocusChange, false);

            if (button == Qt::NoButton) {
                QMouseEvent press(QEvent::MouseButtonPress, point, open->mapToGlobal(point),
                                  Qt::NoButton, Qt::NoButton, keyState);
                QApplication::sendEvent(open, &press);
            } else if (doubleClick) {
                QTest::mouseDClick(open, Qt::MouseButton(button), keyState, point);
            } else {
                buttons.press(Qt::MouseButton(button), keyState);
            }
        }

        // What the style draws the list from: the focus frame needs both states.
        QStyleOptionComboBox option;
        option.initFrom(QApplication::focusWidget());
        const bool framed = (option.state & QStyle::State_HasFocus)
            && (option.state & QStyle::State_KeyboardFocusChange);
        if (group < 0) {
            QVERIFY2(QApplication::focusWidget() == sentinel, "an ignored event moved the focus");
            QVERIFY2(!framed, "an ignored event marked the window as navigated by keyboard");
        } else {
            QComboBox *expected =
                actionList(open, group, modifiers, doubleClick ? DoubleClick : SingleClick);
            QVERIFY2(QApplication::focusWidget() == expected,
                     qPrintable(QStringLiteral("focus went to %1")
                                    .arg(QString::fromLatin1(QApplication::focusWidget()
                                             ? QApplication::focusWidget()->metaObject()->className()
                                             : "nothing"))));
            QCOMPARE(recorder.widget, expected);
            QCOMPARE(recorder.reason, Qt::OtherFocusReason);
            QVERIFY2(framed, "the focused list would be drawn without its focus frame");
        }
        QVERIFY2(open->isVisible(), "a press closed the dialog");
        open->reject();
    });
    dialog.exec();
    QCOMPARE(savedCalls(*table), savedCalls(*makeTable(DefaultTable)));
}

void tst_MouseActionDlg::translationPriority_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected");

    const QString dialogContext = QStringLiteral("TVRE::MouseActionDlg|Mouse Action Settings|");
    const QString appContext = QStringLiteral("QApplication|Mouse Action Settings|");
    QTest::newRow("no translation: the source text") << QStringList{} << "Mouse Action Settings";
    QTest::newRow("application context only") << QStringList{appContext + "Mausaktionen"} << "Mausaktionen";
    QTest::newRow("both contexts: the dialog's wins")
        << QStringList{dialogContext + "Dialogtext", appContext + "Anwendungstext"} << "Dialogtext";
    QTest::newRow("dialog context maps to itself: the application's serves")
        << QStringList{dialogContext + "Mouse Action Settings", appContext + "Anwendungstext"}
        << "Anwendungstext";
    QTest::newRow("the base class context is not asked")
        << QStringList{QStringLiteral("TVRE::TrDialog|Mouse Action Settings|Basistext")}
        << "Mouse Action Settings";
}

void tst_MouseActionDlg::translationPriority()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);

    InstalledTranslator translator(entries);
    auto table = makeTable(DefaultTable);
    MouseActionDlg dialog(nullptr, nullptr, table.get(), nullptr);
    QCOMPARE(dialog.translate("Mouse Action Settings"), expected);
    QCOMPARE(dialog.windowTitle(), expected);
}

void tst_MouseActionDlg::translationsReachEveryText()
{
    InstalledTranslator translator({
        QStringLiteral("TVRE::MouseActionDlg|Select|Auswahl"),
        QStringLiteral("TVRE::MouseActionDlg|Shift+|Umsch+"),
        QStringLiteral("TVRE::MouseActionDlg|Control+|Strg+"),
        QStringLiteral("TVRE::MouseActionDlg|Alt+|Wahl+"),
        QStringLiteral("TVRE::MouseActionDlg|No Modifier|Ohne"),
        QStringLiteral("TVRE::MouseActionDlg|Left|Links"),
        QStringLiteral("TVRE::MouseActionDlg|<B>Click|<B>Klick"),
        QStringLiteral("TVRE::MouseActionDlg|&Remove All|&Alle entfernen"),
        // The row asks the application context only.
        QStringLiteral("TVRE::MouseActionDlg|&OK|&Jawohl"),
        QStringLiteral("QApplication|&Cancel|&Abbrechen"),
        QStringLiteral("QApplication|Open help page|Hilfe öffnen"),
        QStringLiteral("QApplication|Button|Taste"),
        QStringLiteral("QApplication|Set action for this event / modifer|Aktion wählen"),
    });
    auto table = makeTable(DefaultTable);
    MouseActionDlg dialog(nullptr, nullptr, table.get(), nullptr);

    QComboBox *leftClick = actionList(&dialog, 0, 0, SingleClick);
    QVERIFY2(leftClick, "no Left single-click list without modifiers");
    QCOMPARE(leftClick->currentText(), QStringLiteral("Auswahl"));
    QCOMPARE(leftClick->itemText(2), QStringLiteral("Extend Selection"));
    QCOMPARE(leftClick->toolTip(), QStringLiteral("Aktion wählen"));

    QGridLayout *left = gridOf(&dialog, 0);
    QCOMPARE(labelText(left, 0, 1), QStringLiteral("<B><font size=\"+2\">Links Taste (1)"));
    QCOMPARE(labelText(gridOf(&dialog, 1), 0, 1),
             QStringLiteral("<B><font size=\"+2\">Right Taste (2)"));
    QCOMPARE(labelText(left, 1, 1), QStringLiteral("<B>Klick"));
    QCOMPARE(labelText(left, 2, 0), QStringLiteral("Ohne:"));
    QCOMPARE(labelText(left, 5, 0), QStringLiteral("Umsch+Strg+:"));
    QCOMPARE(labelText(left, 8, 0), QStringLiteral("Wahl+Strg+:"));
    QCOMPARE(labelText(left, 9, 0), QStringLiteral("Umsch+Wahl+Strg+:"));

    for (RowPosition position : {HelpPosition, OkPosition, CancelPosition, RemoveAllPosition})
        QVERIFY2(rowButton(&dialog, position), "the button row is incomplete");
    QCOMPARE(rowButton(&dialog, OkPosition)->text(), QStringLiteral("&OK"));
    QCOMPARE(rowButton(&dialog, CancelPosition)->text(), QStringLiteral("&Abbrechen"));
    QCOMPARE(rowButton(&dialog, HelpPosition)->whatsThis(), QStringLiteral("Hilfe öffnen"));
    QCOMPARE(rowButton(&dialog, RemoveAllPosition)->text(), QStringLiteral("&Alle entfernen"));
}

void tst_MouseActionDlg::metaObjectAndCasts()
{
    RecordingHelpViewer viewer;
    auto table = makeTable(DefaultTable);
    MouseActionDlg dialog(nullptr, nullptr, table.get(), &viewer);

    const QMetaObject &meta = MouseActionDlg::staticMetaObject;
    QCOMPARE(meta.className(), "TVRE::MouseActionDlg");
    QCOMPARE(meta.superClass(), &TVRE::TrDialog::staticMetaObject);
    QCOMPARE(TVRE::TrDialog::staticMetaObject.className(), "TVRE::TrDialog");
    QCOMPARE(TVRE::TrDialog::staticMetaObject.superClass(), &QDialog::staticMetaObject);

    // The base adds no methods, so the dialog's slots follow QDialog's directly.
    const int first = QDialog::staticMetaObject.methodCount();
    QCOMPARE(TVRE::TrDialog::staticMetaObject.methodCount(), first);
    QCOMPARE(meta.methodCount(), first + 4);
    const QByteArrayList signatures = {"help()", "accept()", "onResetButton()",
                                       "mousePressEvent(QMouseEvent*)"};
    for (int i = 0; i < signatures.size(); ++i) {
        const QMetaMethod method = meta.method(first + i);
        QCOMPARE(method.methodSignature(), signatures.at(i));
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        QCOMPARE(method.access(), QMetaMethod::Public);
    }
    QCOMPARE(meta.method(first + 3).parameterNames(), QByteArrayList{"e"});
    QCOMPARE(meta.propertyCount(), QDialog::staticMetaObject.propertyCount());
    QCOMPARE(meta.enumeratorCount(), QDialog::staticMetaObject.enumeratorCount());
    QCOMPARE(meta.classInfoCount(), 0);

    QVERIFY2(qobject_cast<TVRE::TrDialog *>(&dialog) == &dialog, "no cast to TrDialog");
    QVERIFY2(qobject_cast<QDialog *>(&dialog) == &dialog, "no cast to QDialog");
    QVERIFY(dialog.inherits("TVRE::TrDialog"));
    QVERIFY(dialog.inherits("TVRE::MouseActionDlg"));
    QVERIFY(!dialog.inherits(nullptr));
    QDialog plain;
    QVERIFY2(!qobject_cast<TVRE::TrDialog *>(&plain), "a plain dialog cast to TrDialog");

    QVERIFY(meta.method(first + 0).invoke(&dialog, Qt::DirectConnection));
    QCOMPARE(viewer.pages, QByteArrayList{"./doc/mouse_actions.html"});

    // Slot 3 is the event handler itself: invoking it focuses a list like a real press.
    const QPoint point(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, point, point, Qt::RightButton, Qt::RightButton,
                      Qt::ControlModifier);
    QVERIFY(meta.method(first + 3).invoke(&dialog, Qt::DirectConnection,
                                          Q_ARG(QMouseEvent *, &press)));
    QVERIFY2(dialog.focusWidget() == actionList(&dialog, 1, 2, SingleClick),
             "invoking slot 3 did not focus the Right single-click Control list");
}

QTEST_MAIN(tst_MouseActionDlg)
#include "tst_mouseactiondlg.moc"
