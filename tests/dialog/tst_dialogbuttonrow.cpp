// Mouse events take the window system's route, as a user's clicks do.
#define QTEST_QPA_MOUSE_HANDLING

#include "dialogbuttonrow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

using TVRE::buildButtonRow;

namespace {

// A dialog with the row's three slots that records what reached them and stays open.
class RowReceiver : public QDialog
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void help() { calls << QStringLiteral("help"); }
    void accept() override { calls << QStringLiteral("accept"); }
    void reject() override { calls << QStringLiteral("reject"); }
};

// A receiver with its row installed, as a dialog builds it: the row last in the dialog's layout.
struct RowFixture
{
    explicit RowFixture(QObject *receiverOverride = nullptr, QPushButton **extras = nullptr,
                        int spacing = 0)
    {
        auto *layout = new QVBoxLayout;
        layout->addWidget(new QLabel(QStringLiteral("content")));
        row = buildButtonRow(receiverOverride ? receiverOverride : &dialog, layout, extras,
                             spacing);
        dialog.setLayout(layout);
    }

    QPushButton *button(int position) const
    {
        return qobject_cast<QPushButton *>(row->itemAt(position)->widget());
    }
    QPushButton *help() const { return button(0); }
    QPushButton *ok() const { return button(2); }
    QPushButton *cancel() const { return button(3); }

    RowReceiver dialog;
    QHBoxLayout *row = nullptr;
};

} // namespace

class tst_DialogButtonRow : public QObject
{
    Q_OBJECT

private slots:
    void rowContent_data();
    void rowContent();
    void buttonsDriveReceiver();
    void receiverWithoutSlotOnlyWarns();
    void keyboard_data();
    void keyboard();
    void spareWidthGoesToStretch();
};

void tst_DialogButtonRow::rowContent_data()
{
    QTest::addColumn<int>("extraCount"); // -1: no array at all
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("expectedSpacing");

    QTest::newRow("no extra array, spacing 0 selects 8") << -1 << 0 << 8;
    QTest::newRow("extra array empty, spacing 5") << 0 << 5 << 5;
    QTest::newRow("two extra buttons, spacing 12") << 2 << 12 << 12;
}

void tst_DialogButtonRow::rowContent()
{
    QFETCH(int, extraCount);
    QFETCH(int, spacing);
    QFETCH(int, expectedSpacing);

    QList<QPushButton *> extras;
    for (int i = 0; i < extraCount; ++i)
        extras << new QPushButton(QStringLiteral("Extra %1").arg(i));
    std::vector<QPushButton *> extraArray(extras.cbegin(), extras.cend());
    extraArray.push_back(nullptr);
    RowFixture fixture(nullptr, extraCount < 0 ? nullptr : extraArray.data(), spacing);
    QHBoxLayout *row = fixture.row;

    QVBoxLayout *parent = qobject_cast<QVBoxLayout *>(fixture.dialog.layout());
    QCOMPARE(parent->count(), 2);
    QVERIFY2(parent->itemAt(1)->layout() == row, "the row is not appended to the parent layout");
    QCOMPARE(row->spacing(), expectedSpacing);
    QCOMPARE(row->count(), 4 + qMax(extraCount, 0));

    QVERIFY2(row->itemAt(1)->spacerItem(), "no stretch between Help and OK");
    QVERIFY(row->itemAt(1)->spacerItem()->expandingDirections() & Qt::Horizontal);

    struct Expected
    {
        const char *text;
        const char *whatsThis;
        bool isDefault;
    };
    const QList<Expected> standard = {
        {"&Help", "Open help page", false},
        {"&OK", "Accept the settings and close the dialogue", true},
        {"&Cancel", "Cancel the settings and close the dialogue", false},
    };
    QList<QPushButton *> buttons = {fixture.help(), fixture.ok(), fixture.cancel()};
    for (int i = 0; i < extraCount; ++i) {
        QVERIFY2(fixture.button(4 + i) == extras.at(i), "extra buttons out of array order");
        buttons << extras.at(i);
    }

    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *button = buttons.at(i);
        QVERIFY2(button, qPrintable(QStringLiteral("item %1 is not a button").arg(i)));
        const bool isDefault = i < standard.size() && standard.at(i).isDefault;
        if (i < standard.size()) {
            QCOMPARE(button->text(), QString::fromLatin1(standard.at(i).text));
            QCOMPARE(button->whatsThis(), QString::fromLatin1(standard.at(i).whatsThis));
        } else {
            QVERIFY2(button->whatsThis().isEmpty(), "extra buttons get no What's This text");
        }
        // Inside a dialog an unset auto-default reads true, so this checks an explicit choice.
        QVERIFY2(button->parent() == &fixture.dialog, "the dialog does not own the button");
        QCOMPARE(button->isDefault(), isDefault);
        QCOMPARE(button->autoDefault(), isDefault);
        QCOMPARE(button->sizePolicy(), QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    }
    for (int i = 0; i < row->count(); ++i) {
        QCOMPARE(row->stretch(i), 0);
        QCOMPARE(row->itemAt(i)->alignment(), Qt::Alignment());
    }
}

void tst_DialogButtonRow::buttonsDriveReceiver()
{
    auto *extra = new QPushButton(QStringLiteral("Extra"));
    QPushButton *extras[] = {extra, nullptr};
    RowFixture fixture(nullptr, extras);
    fixture.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.dialog));

    for (QPushButton *button : {fixture.help(), fixture.ok(), fixture.cancel(), extra})
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(fixture.dialog.calls,
             QStringList({QStringLiteral("help"), QStringLiteral("accept"),
                          QStringLiteral("reject")}));
}

void tst_DialogButtonRow::receiverWithoutSlotOnlyWarns()
{
    // A plain dialog has accept() and reject() but no help().
    QDialog receiver;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such slot QDialog::help\\(\\)")));
    RowFixture fixture(&receiver);
    QCOMPARE(fixture.row->count(), 4);

    fixture.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.dialog));
    receiver.show();
    QTest::mouseClick(fixture.help(), Qt::LeftButton);
    QVERIFY2(receiver.isVisible(), "Help did something to the receiver");
    QVERIFY2(fixture.dialog.calls.isEmpty(), "the row drove the wrong object");
    QTest::mouseClick(fixture.ok(), Qt::LeftButton);
    QVERIFY2(!receiver.isVisible(), "OK did not reach the receiver's accept()");
    QCOMPARE(receiver.result(), int(QDialog::Accepted));
}

void tst_DialogButtonRow::keyboard_data()
{
    QTest::addColumn<int>("focused"); // position in the row
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("reached");

    // Neither Help nor Cancel is auto-default, so Enter stays with OK wherever the focus is.
    QTest::newRow("Enter on Help presses OK") << 0 << int(Qt::Key_Return) << "accept";
    QTest::newRow("Enter on Cancel presses OK") << 3 << int(Qt::Key_Enter) << "accept";
    QTest::newRow("Space on Help presses Help") << 0 << int(Qt::Key_Space) << "help";
    QTest::newRow("Space on Cancel presses Cancel") << 3 << int(Qt::Key_Space) << "reject";
}

void tst_DialogButtonRow::keyboard()
{
    QFETCH(int, focused);
    QFETCH(int, key);
    QFETCH(QString, reached);

    RowFixture fixture;
    fixture.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.dialog));
    QPushButton *button = fixture.button(focused);
    button->setFocus(Qt::TabFocusReason);
    QVERIFY2(button->hasFocus(), "the button did not take the focus");

    QTest::keyClick(button, Qt::Key(key));
    QCOMPARE(fixture.dialog.calls, QStringList(reached));
}

void tst_DialogButtonRow::spareWidthGoesToStretch()
{
    auto *extra = new QPushButton(QStringLiteral("Extra"));
    QPushButton *extras[] = {extra, nullptr};
    RowFixture fixture(nullptr, extras);
    const QList<QPushButton *> rightGroup = {fixture.ok(), fixture.cancel(), extra};

    fixture.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.dialog));
    for (int width : {600, 900}) {
        fixture.dialog.resize(width, fixture.dialog.height());
        fixture.dialog.layout()->activate();
        const QRect area = fixture.row->geometry();
        QCOMPARE(fixture.help()->x(), area.left());
        QCOMPARE(fixture.help()->width(), fixture.help()->sizeHint().width());
        int right = area.right();
        for (auto it = rightGroup.crbegin(); it != rightGroup.crend(); ++it) {
            QPushButton *button = *it;
            QCOMPARE(button->width(), button->sizeHint().width());
            QCOMPARE(button->geometry().right(), right);
            right = button->x() - fixture.row->spacing() - 1;
        }
        QVERIFY2(fixture.ok()->x() - fixture.help()->geometry().right() > width / 3,
                 "the gap between Help and OK did not take the spare width");
    }
}

QTEST_MAIN(tst_DialogButtonRow)
#include "tst_dialogbuttonrow.moc"
