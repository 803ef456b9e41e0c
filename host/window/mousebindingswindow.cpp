/*
 * Fills a table with the bindings the tool answers and words, for a click made in the pad, what
 * that click would do. Table hints and pad results both go through one lookup built on the tool,
 * with the same override modifier, so the two views rest on the same answers. Changing the
 * override modifier or the feature flags rebuilds the table and the legend at once. Whether a
 * program has the mouse matters to the pad's text alone and is read when the next click comes in.
 */
#include "mousebindingswindow.h"

#include "clickpad.h"
#include "pluginlink/hostcodes.h"
#include "toolinterface.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// These index both the header labels set in the constructor and the cells filled in refresh(), so
// a new column has to go in the same place in the labels.
enum Column { ButtonColumn, ClickColumn, ModifiersColumn, ActionColumn, HintsColumn };

// The plus sign comes with the modifiers, so a bare click starts straight with the button's name.
// Button 0 has no name of its own and is worded as another button.
QString clickWords(quint8 click, quint8 modifiers, quint8 button)
{
    const QString held = modifiers ? HostCodes::modifierName(modifiers) + QLatin1Char('+')
                                   : QString();
    const QString name = button ? HostCodes::buttonName(button)
                                : MouseBindingsWindow::tr("Other button");
    return MouseBindingsWindow::tr("%1%2 %3 click").arg(held, name, HostCodes::clickName(click));
}

// A click without an action reads "nothing" whatever hostDefault says, as there is then no action
// to attribute to the host.
QString actionWords(int action, bool hostDefault)
{
    if (action == TVRE::ActionCode::None)
        return MouseBindingsWindow::tr("nothing");
    return hostDefault ? MouseBindingsWindow::tr("%1 (the host's own: the tool has none)")
                             .arg(HostCodes::actionText(action))
                       : HostCodes::actionText(action);
}

} // namespace

// The lookup captures the tool pointer and not the window, and asks the tool anew on each call, so
// no answer is cached here. The refresh() at the end needs the tree and the legend, which the
// initialiser list has made by then.
MouseBindingsWindow::MouseBindingsWindow(TVRE::ToolInterface *tool, QWidget *parent)
    : QWidget(parent, Qt::Window),
      tool(tool),
      lookup([tool](quint8 click, quint8 modifiers, quint8 button) {
          return tool->actionForEvent(click, modifiers, button);
      }),
      tree(new QTreeWidget(this)),
      legend(new QLabel(this)),
      pad(new ClickPad(this)),
      result(new QLabel(this))
{
    setObjectName(QStringLiteral("mouseBindings"));
    setWindowTitle(tr("Mouse Bindings"));
    tree->setObjectName(QStringLiteral("bindingTree"));
    tree->setRootIsDecorated(false);
    tree->setHeaderLabels({tr("Button"), tr("Click"), tr("Modifiers"), tr("Action"), tr("Hints")});
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    legend->setObjectName(QStringLiteral("overrideLegend"));
    legend->setWordWrap(true);
    pad->setObjectName(QStringLiteral("clickPad"));
    pad->setToolTip(tr("Click here with any button and modifiers, once, twice or three times"));
    result->setObjectName(QStringLiteral("clickResult"));
    // Plain text keeps a character such as < in a name from being read as markup, and lets
    // showClick() part its lines with a bare newline.
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->setText(tr("Click in the pad to see what that click does."));
    connect(pad, &ClickPad::clicked, this, &MouseBindingsWindow::showClick);

    auto *close = new QPushButton(tr("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *padRow = new QHBoxLayout;
    padRow->addWidget(pad);
    padRow->addWidget(result, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tree, 1);
    layout->addWidget(legend);
    layout->addLayout(padRow);
    layout->addLayout(buttons);
    resize(760, 560);
    refresh();
}

void MouseBindingsWindow::setOverrideModifier(TVRE::ModifierBits bit)
{
    overrideBit = bit;
    refresh();
}

void MouseBindingsWindow::setFeatures(TVRE::HostFeatureFlags flags)
{
    features = flags;
    refresh();
}

void MouseBindingsWindow::setProgramHasMouse(bool has)
{
    // No refresh() here: neither the hints nor the legend are worked out from this flag.
    programHasMouse = has;
}

// An overrideBit of zero means that no modifier is set aside for the host, which needs a sentence
// of its own because there is no name to put in.
QString MouseBindingsWindow::overrideText() const
{
    if (!overrideBit)
        return tr("While a program takes the mouse, it gets every click: no modifier takes a "
                  "click back (View > Override Modifier).");
    const QString name = HostCodes::modifierName(overrideBit);
    return tr("While a program takes the mouse, it gets every click without %1; a %1+click "
              "is looked up here as the same click without %1 (View > Override Modifier).")
        .arg(name);
}

// Rebuilds all rows rather than patching them, since a change of override modifier or features can
// alter the hints of any binding. clear() deletes the old items, so no pointer to one may be kept
// across a call.
void MouseBindingsWindow::refresh()
{
    tree->clear();
    for (const BindingList::Binding &binding : BindingList::query(tool)) {
        const int hints = BindingHints::hints(binding, lookup, overrideBit, features);
        auto *item = new QTreeWidgetItem(tree);
        item->setText(ButtonColumn, HostCodes::buttonName(binding.button));
        item->setText(ClickColumn, HostCodes::clickName(binding.click));
        item->setText(ModifiersColumn, HostCodes::modifierName(binding.modifiers));
        item->setText(ActionColumn, HostCodes::actionText(binding.action));
        item->setText(HintsColumn,
                      BindingHints::hintTexts(hints, overrideBit).join(QStringLiteral("; ")));
        // The hint bits themselves stay with the cell, so they can be read back without parsing
        // translated text.
        item->setData(HintsColumn, Qt::UserRole, hints);
    }
    legend->setText(overrideText());
}

// Words the click twice, for a terminal whose program leaves the mouse alone and for one whose
// program takes it. The "(now)" mark goes on exactly one of the two lines, chosen by
// programHasMouse.
void MouseBindingsWindow::showClick(quint8 click, quint8 modifiers, quint8 button)
{
    const BindingHints::Outcome outcome =
        BindingHints::outcome(click, modifiers, button, lookup, overrideBit);
    QStringList lines;
    lines << clickWords(click, modifiers, button) + QLatin1Char(':');
    const QString now = tr(" (now)");
    lines << tr("here: %1%2").arg(actionWords(outcome.action, outcome.hostDefault),
                                  programHasMouse ? QString() : now);
    // When the click comes back to the host, it is named with the modifiers that are really looked
    // up. With Shift as the override, Shift+Left is worded here as a plain Left click, while the
    // line above still names it with Shift.
    const QString withProgram = outcome.programTakes
        ? tr("the program gets it")
        : tr("looked up as %1: %2")
              .arg(clickWords(click, outcome.lookedUpWithProgram, button),
                   actionWords(outcome.actionWithProgram, outcome.hostDefaultWithProgram));
    lines << tr("while a program has the mouse: %1%2")
                 .arg(withProgram, programHasMouse ? now : QString());
    result->setText(lines.join(QLatin1Char('\n')));
}

QString MouseBindingsWindow::padText() const
{
    return result->text();
}
