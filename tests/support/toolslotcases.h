/*
 * Pairs slots of the tool interface with a function that calls the slot and the text its answer
 * must have. fixedSlotCases builds the list and addFixedSlotRows turns it into QTest rows, so that
 * a test can fetch a call, run it on its own tool and compare two strings. Results pass through
 * nothing() or an overload of answer(), which lets one QString column serve slots that return
 * void, bool, int or QString.
 */
#pragma once

#include "toolinterface.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTest>

// The unnamed slots of the host's tool base and the fixed answer of each, called as the host
// calls them: through a ToolInterface pointer. Shared by the tool's own test and the test through
// the real plugin loader, so that a module built against another slot order is caught there too.
namespace toolslots {

// Stands for a void result. Both the call and the expectation use it, so such a row shows only
// that the call returns.
inline QString nothing()
{
    return QStringLiteral("nothing");
}

// The type is part of the text, and the overload follows the slot's declared return type. A slot
// changed from bool to int would answer "int 0" instead of "bool false" and fail its row.
inline QString answer(bool value)
{
    return value ? QStringLiteral("bool true") : QStringLiteral("bool false");
}

// Negative values keep their sign: slot 44 is expected to give "int -1".
inline QString answer(int value)
{
    return QStringLiteral("int %1").arg(value);
}

// A null QString and an empty one compare equal with ==, so they are spelled differently here.
// Pass a real QString: a plain string literal would convert to bool first and pick that overload.
inline QString answer(const QString &value)
{
    return value.isNull() ? QStringLiteral("null QString")
                          : QStringLiteral("QString \"%1\"").arg(value);
}

// arg stands for every value the slot must ignore; the caller checks it is left untouched.
using SlotCall = QString (*)(TVRE::ToolInterface *tool, void *arg);

// One row of the list. The expected text is stored ready-made, so the row needs no knowledge of
// the slot's return type.
struct FixedSlotCase
{
    // Used only to name the row. The call reaches its slot through the member function's name, so
    // the number here has to be kept in step by hand.
    int slot;
    SlotCall call;
    QString answer;
};

// The list is built anew on each call. Slots 7, 8, 10 to 12, 17, 20, 51 and 52 have no row, so
// nothing here checks them.
inline QList<FixedSlotCase> fixedSlotCases()
{
    using TVRE::ToolInterface;
    // The lambdas must not capture anything, since only then do they convert to the plain function
    // pointer SlotCall. The same arg may fill several parameters, as in slot 3. A new row needs
    // the call and an expectation made with the overload for the slot's return type.
    return {
        {2, [](ToolInterface *t, void *) { t->reserved2(); return nothing(); }, nothing()},
        {3, [](ToolInterface *t, void *a) { t->reserved3(a, a); return nothing(); }, nothing()},
        {4, [](ToolInterface *t, void *a) { t->reserved4(a, a); return nothing(); }, nothing()},
        {5, [](ToolInterface *t, void *a) { return answer(t->reserved5(a)); }, answer(0)},
        {6, [](ToolInterface *t, void *a) { return answer(t->reserved6(QStringLiteral("x"), a)); },
         answer(0)},
        {9, [](ToolInterface *t, void *) { return answer(t->reserved9()); }, answer(true)},
        {13,
         [](ToolInterface *t, void *a) {
             // These locals give the slot real addresses of the types it takes. The row compares
             // only the returned bool.
             quint8 byteResult = 1;
             qint32 intResult = 1;
             return answer(t->reserved13(a, &byteResult, &intResult));
         },
         answer(false)},
        {14,
         [](ToolInterface *t, void *a) {
             // As in slot 13, a real address to pass; only the returned bool is compared.
             qint32 intResult = 1;
             return answer(t->reserved14(a, &intResult));
         },
         answer(false)},
        {15, [](ToolInterface *t, void *a) { return answer(t->reserved15(a, a, a)); },
         answer(false)},
        {16, [](ToolInterface *t, void *a) { return answer(t->reserved16(a, a)); }, answer(false)},
        {18, [](ToolInterface *t, void *a) { t->reserved18(a, a, a, a); return nothing(); },
         nothing()},
        {19, [](ToolInterface *t, void *a) { t->reserved19(a); return nothing(); }, nothing()},
        {21, [](ToolInterface *t, void *) { return answer(t->reserved21()); }, answer(30)},
        {22,
         [](ToolInterface *t, void *a) { return answer(t->reserved22(QStringLiteral("x"), a)); },
         answer(0)},
        {23, [](ToolInterface *t, void *a) { t->reserved23(a); return nothing(); }, nothing()},
        {24, [](ToolInterface *t, void *) { return answer(t->reserved24()); }, answer(0)},
        {25, [](ToolInterface *t, void *a) { return answer(t->reserved25(a)); }, answer(false)},
        {26, [](ToolInterface *t, void *a) { t->reserved26(a); return nothing(); }, nothing()},
        {27, [](ToolInterface *t, void *) { t->reserved27(); return nothing(); }, nothing()},
        {28, [](ToolInterface *t, void *a) { t->reserved28(a); return nothing(); }, nothing()},
        {29, [](ToolInterface *t, void *a) { return answer(t->reserved29(a, a)); }, answer(false)},
        {30, [](ToolInterface *t, void *) { t->reserved30(); return nothing(); }, nothing()},
        {31, [](ToolInterface *t, void *) { t->reserved31(); return nothing(); }, nothing()},
        {32, [](ToolInterface *t, void *) { return answer(t->reserved32()); }, answer(false)},
        {33, [](ToolInterface *t, void *a) { t->reserved33(a); return nothing(); }, nothing()},
        {34, [](ToolInterface *t, void *a) { t->reserved34(a); return nothing(); }, nothing()},
        {35, [](ToolInterface *t, void *a) { t->reserved35(a); return nothing(); }, nothing()},
        {36, [](ToolInterface *t, void *a) { t->reserved36(a); return nothing(); }, nothing()},
        {37, [](ToolInterface *t, void *a) { t->reserved37(a); return nothing(); }, nothing()},
        {38, [](ToolInterface *t, void *a) { t->reserved38(a); return nothing(); }, nothing()},
        {39, [](ToolInterface *t, void *) { return answer(t->reserved39()); }, answer(0)},
        {40, [](ToolInterface *t, void *) { return answer(t->reserved40()); }, answer(false)},
        {41, [](ToolInterface *t, void *a) { return answer(t->reserved41(a, a, a)); },
         answer(false)},
        {42, [](ToolInterface *t, void *a) { t->reserved42(a, a, a); return nothing(); },
         nothing()},
        {43, [](ToolInterface *t, void *a) { return answer(t->reserved43(a)); }, answer(false)},
        {44, [](ToolInterface *t, void *a) { return answer(t->reserved44(a)); }, answer(-1)},
        {45, [](ToolInterface *t, void *a) { return answer(t->reserved45(a)); }, answer(QString())},
        {46, [](ToolInterface *t, void *a) { return answer(t->reserved46(a)); }, answer(false)},
        {47, [](ToolInterface *t, void *) { t->reserved47(); return nothing(); }, nothing()},
        {48, [](ToolInterface *t, void *a) { return answer(t->reserved48(a, a, a, a)); },
         answer(0)},
        {49, [](ToolInterface *t, void *a) { t->reserved49(a); return nothing(); }, nothing()},
        {50, [](ToolInterface *t, void *a) { t->reserved50(a); return nothing(); }, nothing()},
        {53, [](ToolInterface *t, void *) { return answer(t->reserved53()); }, answer(QString())},
        {54, [](ToolInterface *t, void *) { return answer(t->reserved54()); }, answer(QString())},
        {55, [](ToolInterface *t, void *) { return answer(t->reserved55()); }, answer(QString())},
        {56, [](ToolInterface *t, void *a) { t->reserved56(a); return nothing(); }, nothing()},
    };
}

} // namespace toolslots

// The macro specializes a template in Qt's global namespace, so it has to stand outside toolslots,
// which is closed and reopened around it. It must come before addColumn<SlotCall>, which needs the
// type to be known to the meta-type system.
Q_DECLARE_METATYPE(toolslots::SlotCall)

namespace toolslots {

// The columns "call" and "answer", and one row per fixed slot.
inline void addFixedSlotRows()
{
    // Columns have to exist before the first row is added. A test must fetch them with the same
    // names and types, SlotCall for "call" and QString for "answer".
    QTest::addColumn<SlotCall>("call");
    QTest::addColumn<QString>("answer");
    for (const FixedSlotCase &slotCase : fixedSlotCases()) {
        // The row name carries the slot and its answer, for example "slot 44: int -1", so a
        // failure tells which slot broke. The values must be streamed in the order of the columns.
        QTest::addRow("slot %d: %s", slotCase.slot, qPrintable(slotCase.answer))
            << slotCase.call << slotCase.answer;
    }
}

} // namespace toolslots
