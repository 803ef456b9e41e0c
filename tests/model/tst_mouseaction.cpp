#include "bindings.h"

#include "mouseaction.h"

#include <QTest>

#include <iterator>

using TVRE::packMouseEventKey;

// The packing is evaluated at compile time where the tool's callers need a constant.
static_assert(packMouseEventKey(TVRE::DoubleClick, TVRE::ShiftBit, TVRE::RightButton) == 0x841);

class tst_MouseAction : public QObject
{
    Q_OBJECT

private slots:
    void packMouseEventKey_data();
    void packMouseEventKey();
    void mouseActionName_data();
    void mouseActionName();
};

void tst_MouseAction::packMouseEventKey_data()
{
    QTest::addColumn<int>("click");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("key");

    // The button field alone: (code << 5) as a signed byte, widened with sign, bits 5 to 9.
    QTest::newRow("button 0: no field") << 0 << 0 << 0 << 0x000;
    QTest::newRow("button 1 Left") << 0 << 0 << 1 << 0x020;
    QTest::newRow("button 2 Right") << 0 << 0 << 2 << 0x040;
    QTest::newRow("button 3") << 0 << 0 << 3 << 0x060;
    QTest::newRow("button 4 Middle: 0x380, not 0x080") << 0 << 0 << 4 << 0x380;
    QTest::newRow("button 5") << 0 << 0 << 5 << 0x3A0;
    QTest::newRow("button 6") << 0 << 0 << 6 << 0x3C0;
    QTest::newRow("button 7") << 0 << 0 << 7 << 0x3E0;
    QTest::newRow("button 8: low bits 0, no field") << 0 << 0 << 8 << 0x000;
    QTest::newRow("button 12 aliases Middle") << 0 << 0 << 12 << 0x380;
    QTest::newRow("button 0x80: no field") << 0 << 0 << 0x80 << 0x000;
    QTest::newRow("button 0xFF aliases 7") << 0 << 0 << 0xFF << 0x3E0;

    // Click kind: two bits at 10 and 11.
    QTest::newRow("click 1 single") << 1 << 0 << 0 << 0x400;
    QTest::newRow("click 2 double") << 2 << 0 << 0 << 0x800;
    QTest::newRow("click 3") << 3 << 0 << 0 << 0xC00;
    QTest::newRow("click 4: no field") << 4 << 0 << 0 << 0x000;
    QTest::newRow("click 5 aliases single") << 5 << 0 << 0 << 0x400;
    QTest::newRow("click 0xFE aliases double") << 0xFE << 0 << 0 << 0x800;

    // Modifiers: five bits at 0.
    QTest::newRow("modifiers 0x01 Shift") << 0 << 0x01 << 0 << 0x01;
    QTest::newRow("modifiers 0x21 alias Shift") << 0 << 0x21 << 0 << 0x01;
    QTest::newRow("modifiers 0x08 Meta is kept") << 0 << 0x08 << 0 << 0x08;
    QTest::newRow("modifiers 0x1F all kept bits") << 0 << 0x1F << 0 << 0x1F;
    QTest::newRow("modifiers 0x20: nothing kept") << 0 << 0x20 << 0 << 0x00;
    QTest::newRow("every bit set: bits 12 to 15 stay 0") << 0xFF << 0xFF << 0xFF << 0xFFF;

    // The twelve defaults, as they are stored.
    for (const StoredBinding &stored : defaultTable()) {
        const Binding &b = stored.binding;
        QStringList keys;
        if (b.modifiers & TVRE::ShiftBit)
            keys << QStringLiteral("Shift");
        if (b.modifiers & TVRE::ControlBit)
            keys << QStringLiteral("Control");
        if (b.modifiers & TVRE::AltBit)
            keys << QStringLiteral("Alt");
        if (!keys.isEmpty())
            keys = QStringList{keys.join(QLatin1Char('+'))};
        keys.prepend(b.click == TVRE::DoubleClick ? QStringLiteral("double") : QStringLiteral("single"));
        keys.append(QLatin1String(buttonGroupName(buttonGroup(b.button))));
        const QString name = QStringLiteral("default ") + keys.join(QLatin1Char(' '));
        QTest::newRow(qPrintable(name)) << b.click << b.modifiers << b.button << stored.key;
    }
}

void tst_MouseAction::packMouseEventKey()
{
    QFETCH(int, click);
    QFETCH(int, modifiers);
    QFETCH(int, button);
    QFETCH(int, key);

    const TVRE::MouseEventKey packed = TVRE::packMouseEventKey(
        static_cast<TVRE::ClickKind>(click), static_cast<TVRE::ModifierBits>(modifiers),
        static_cast<TVRE::MouseButtonCode>(button));
    QCOMPARE(int(packed), key);
}

void tst_MouseAction::mouseActionName_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("name");

    const char *const names[] = {
        "-", "Select", "Extend Selection", "Copy", "Paste", "Move Cursor", "Select Rect",
        "Select Word", "Select Line", "Copy Paste", "Macro", "Send CR", "Paste Rect",
        "Cursor Select", "Send to Host", "Send Key Word to Host", "Select and Copy",
        "Select and Copy Rect", "Select and Copy Word",
    };
    static_assert(std::size(names) == TVRE::MouseActionCount);
    for (int action = 0; action < TVRE::MouseActionCount; ++action)
        QTest::addRow("%d %s", action, names[action]) << action << QByteArray(names[action]);

    QTest::newRow("-1: none") << -1 << QByteArray();
    QTest::newRow("19: none") << 19 << QByteArray();
    QTest::newRow("127: none") << 127 << QByteArray();
}

void tst_MouseAction::mouseActionName()
{
    QFETCH(int, action);
    QFETCH(QByteArray, name);

    const char *actual = TVRE::mouseActionName(action);
    if (name.isNull())
        QVERIFY2(!actual, actual);
    else
        QCOMPARE(QByteArray(actual), name);
}

QTEST_APPLESS_MAIN(tst_MouseAction)
#include "tst_mouseaction.moc"
