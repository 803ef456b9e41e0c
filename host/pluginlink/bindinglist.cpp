#include "bindinglist.h"

#include "hostcodes.h"
#include "toolinterface.h"

#include <QStringList>
#include <QVector>

namespace BindingList {

QList<Binding> query(TVRE::ToolInterface *tool)
{
    QList<Binding> bindings;
    for (quint8 button : TVRE::MouseButtonCodes) {
        for (quint8 click : {TVRE::SingleClick, TVRE::DoubleClick, TVRE::TripleClick}) {
            for (quint8 modifiers = 0; modifiers < TVRE::ModifierCombinations; ++modifiers) {
                const int action = tool->queryAction(click, modifiers, button);
                if (action != TVRE::ActionCode::None)
                    bindings.append({button, click, modifiers, action});
            }
        }
    }
    return bindings;
}

QString format(const QList<Binding> &bindings)
{
    QList<QStringList> rows;
    rows.append({QStringLiteral("Button"), QStringLiteral("Click"), QStringLiteral("Modifiers"),
                 QStringLiteral("Action")});
    for (const Binding &binding : bindings) {
        rows.append({HostCodes::buttonName(binding.button), HostCodes::clickName(binding.click),
                     HostCodes::modifierName(binding.modifiers),
                     HostCodes::actionText(binding.action)});
    }

    QVector<int> widths(rows.first().size(), 0);
    for (const QStringList &row : rows) {
        for (int column = 0; column < row.size(); ++column)
            widths[column] = qMax(widths.at(column), int(row.at(column).size()));
    }
    QString table;
    for (const QStringList &row : rows) {
        QString line;
        for (int column = 0; column < row.size(); ++column) {
            const bool last = column == row.size() - 1;
            line += last ? row.at(column) : row.at(column).leftJustified(widths.at(column) + 2);
        }
        table += line + QLatin1Char('\n');
    }
    return table;
}

} // namespace BindingList
