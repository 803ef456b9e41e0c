#include "mouseactiondlg.h"

#include "actioncatalogue.h"
#include "dialogbuttonrow.h"
#include "helpviewer.h"
#include "hostfeaturesource.h"
#include "mouseaction.h"
#include "mouseactiontable.h"
#include "toolhost.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>
#include <optional>

namespace TVRE {

namespace {

// The lists are indexed group * 8 + modifier bits; MouseButtonCodes gives each group's button.
constexpr int ButtonGroups = int(std::size(MouseButtonCodes));
constexpr const char *buttonNames[ButtonGroups] = {"Left", "Right", "Middle"};

constexpr char HelpPage[] = "./doc/mouse_actions.html";

// Spells the modifier bits through the dialog's translations, Shift, Alt, Control in that order
// ("Shift+Alt+Control+"); the three keys are translated one by one, never as a whole label.
QString modifierText(int modifiers, TrDialog &dialog)
{
    QString text;
    if (modifiers & ShiftBit)
        text += QLatin1String("S+");
    if (modifiers & AltBit)
        text += QLatin1String("A+");
    if (modifiers & ControlBit)
        text += QLatin1String("C+");
    if (text.isEmpty())
        return dialog.translate("No Modifier");
    text.replace(QLatin1String("S+"), dialog.translate("Shift+"));
    text.replace(QLatin1String("C+"), dialog.translate("Control+"));
    text.replace(QLatin1String("A+"), dialog.translate("Alt+"));
    return text;
}

// The host's feature flags, asked anew at every use. Without a host or a feature source there is
// nobody to ask, and every action is offered.
std::optional<HostFeatureFlags> hostFeatureFlags(ToolHost *host)
{
    if (!host)
        return std::nullopt;
    HostFeatureSource *source = host->featureSource(0);
    if (!source)
        return std::nullopt;
    return static_cast<HostFeatureFlags>(source->featureFlags(1, 0));
}

bool lacks(ToolHost *host, HostFeatureFlags feature)
{
    const std::optional<HostFeatureFlags> flags = hostFeatureFlags(host);
    return flags && !(*flags & feature);
}

} // namespace

MouseActionDlg::MouseActionDlg(QWidget *parent, ToolHost *host, MouseActionTable *table,
                               HelpViewer *helpViewer)
    : TrDialog(parent), host(host), table(table), helpViewer(helpViewer)
{
    bool hidden[MouseActionCount] = {};
    if (lacks(host, InputActionsFeature)) {
        for (MouseAction code : InputActions)
            hidden[code] = true;
    } else if (lacks(host, RectPasteFeature)) {
        // Rect paste is an input action: without input actions it has gone already.
        hidden[ActionCode::PasteRect] = true;
    }
    if (lacks(host, CursorSelectFeature))
        hidden[ActionCode::CursorSelect] = true;

    // A hidden row keeps its place and code; only its name goes, which list filling skips.
    for (int row = 0; row < MouseActionCount; ++row)
        catalogue[row] = {hidden[row] ? "" : ActionCatalogue[row].name, ActionCatalogue[row].code};
    catalogue[MouseActionCount] = {nullptr, 0};

    buildLayout();
    setWindowTitle(translate("Mouse Action Settings"));
}

QString MouseActionDlg::translate(const char *sourceText)
{
    // Without a translation Qt hands the source text back, so an unchanged text means the class
    // context has nothing of its own and the application-wide one gets its turn. The unchanged
    // copy is freed before that second lookup, whose string then takes its place on the heap:
    // about a thousand texts pass here while a dialog is built. The two contexts are asked
    // directly: tr() makes the same call through the meta-object.
    {
        QString text = QCoreApplication::translate(staticMetaObject.className(), sourceText);
        if (text != QLatin1String(sourceText))
            return text;
    }
    return QCoreApplication::translate("QApplication", sourceText);
}

void MouseActionDlg::buildLayout()
{
    auto *outer = new QVBoxLayout;
    auto *grids = new QHBoxLayout;

    for (int group = 0; group < ButtonGroups; ++group) {
        const MouseButtonCode button = MouseButtonCodes[group];
        auto *grid = new QGridLayout;

        auto *title = new QLabel(QLatin1String("<B><font size=\"+2\">")
                                 + translate(buttonNames[group]) + QLatin1Char(' ')
                                 + translate("Button") + QLatin1String(" (")
                                 + QString::number(button) + QLatin1Char(')'));
        title->setAlignment(Qt::AlignCenter);
        grid->addWidget(title, 0, 1, 1, 2);

        auto *clickHead = new QLabel(translate("<B>Click"));
        clickHead->setAlignment(Qt::AlignCenter);
        grid->addWidget(clickHead, 1, 1);
        auto *doubleClickHead = new QLabel(translate("<B>Dbl Click"));
        doubleClickHead->setAlignment(Qt::AlignCenter);
        grid->addWidget(doubleClickHead, 1, 2);
        // The row labels serve all three grids, which stand side by side.
        if (group == 0) {
            auto *modifierHead = new QLabel(translate("<B>Modifier"));
            modifierHead->setAlignment(Qt::AlignCenter);
            grid->addWidget(modifierHead, 1, 0);
        }

        for (int modifiers = 0; modifiers < ModifierCombinations; ++modifiers) {
            const int index = group * ModifierCombinations + modifiers;
            singleClickLists[index] = createActionList(SingleClick, modifiers, button);
            doubleClickLists[index] = createActionList(DoubleClick, modifiers, button);
            const int row = modifiers + 2;
            if (group == 0) {
                auto *rowLabel = new QLabel(modifierText(modifiers, *this) + QLatin1Char(':'));
                rowLabel->setAlignment(Qt::AlignRight);
                rowLabel->setBuddy(singleClickLists[index]);
                grid->addWidget(rowLabel, row, 0);
            }
            grid->addWidget(singleClickLists[index], row, 1);
            grid->addWidget(doubleClickLists[index], row, 2);
        }
        grids->addLayout(grid, 0);
    }
    outer->addLayout(grids, 0);

    auto *instruction = new QLabel(
        translate("<B>Click below to set focus to button / modifier state of that used"));
    instruction->setAlignment(Qt::AlignCenter);
    outer->addWidget(instruction, 0);

    QHBoxLayout *buttonRow = buildButtonRow(this, outer, nullptr, 0);
    // Added after the row is built rather than as one of its extra buttons, so it keeps the
    // ordinary push-button size policy and auto-default.
    auto *removeAll = new QPushButton(translate("&Remove All"));
    buttonRow->addWidget(removeAll, 0);
    connect(removeAll, &QPushButton::clicked, this, &MouseActionDlg::onResetButton);

    // Installing the layout last adopts every widget created above.
    setLayout(outer);
}

QComboBox *MouseActionDlg::createActionList(ClickKind click, ModifierBits modifiers,
                                            MouseButtonCode button)
{
    auto *list = new QComboBox;
    list->setToolTip(translate("Set action for this event / modifer"));
    const int current = table->actionFor(click, modifiers, button);

    // A binding to a hidden action or to an unknown code matches no entry and shows as "-".
    // The names go in with one insertion: item by item, the list's model announces every row.
    QStringList names;
    names.reserve(MouseActionCount);
    int currentIndex = 0;
    int index = 0;
    for (const CatalogueRow *row = catalogue; row->name; ++row) {
        if (!*row->name)
            continue;
        names << translate(row->name);
        indexToAction[index] = row->code;
        if (row->code == current)
            currentIndex = index;
        ++index;
    }
    list->addItems(names);
    list->setCurrentIndex(currentIndex);
    return list;
}

void MouseActionDlg::help()
{
    if (helpViewer)
        helpViewer->openHelpPage(HelpPage);
}

void MouseActionDlg::accept()
{
    int bindings = 0;
    for (int index = 0; index < ListCount; ++index) {
        bindings += singleClickLists[index]->currentIndex() != 0;
        bindings += doubleClickLists[index]->currentIndex() != 0;
    }

    // Discards every binding, also those no list shows; the spare slot ends the table's scans.
    table->resize(bindings + 1);
    for (int group = 0; group < ButtonGroups; ++group) {
        for (int modifiers = 0; modifiers < ModifierCombinations; ++modifiers) {
            const int index = group * ModifierCombinations + modifiers;
            if (const int single = singleClickLists[index]->currentIndex())
                table->setAction(SingleClick, modifiers, MouseButtonCodes[group], indexToAction[single]);
            if (const int dbl = doubleClickLists[index]->currentIndex())
                table->setAction(DoubleClick, modifiers, MouseButtonCodes[group], indexToAction[dbl]);
        }
    }
    QDialog::accept();
}

void MouseActionDlg::onResetButton()
{
    // Only the lists: the table changes on OK alone, so Cancel still leaves it as it was.
    for (int index = 0; index < ListCount; ++index) {
        singleClickLists[index]->setCurrentIndex(0);
        doubleClickLists[index]->setCurrentIndex(0);
    }
}

void MouseActionDlg::mousePressEvent(QMouseEvent *e)
{
    const ModifierBits modifiers = modifierBits(e->modifiers());

    // The held buttons, not the one that caused the event: Left held while Right is pressed (3)
    // picks the Middle lists, like the Middle button itself and every other low-byte value.
    const auto held = static_cast<qint8>(static_cast<quint8>(static_cast<int>(e->buttons())));
    const int group = qMin<int>(held, 3) - 1;
    // No list belongs to an event without a held button in the low byte (a synthesised event, or
    // only extra buttons above it) or with the byte's sign bit set (ExtraButton5 and its kin).
    if (group < 0) {
        e->ignore();
        return;
    }

    const int index = group * ModifierCombinations + modifiers;
    // Double clicks come through QWidget::mouseDoubleClickEvent after their first press has
    // already focused the single-click list.
    QComboBox *list = e->type() == QEvent::MouseButtonDblClick ? doubleClickLists[index]
                                                                : singleClickLists[index];
    // Styles draw the focus frame only in a window navigated by keyboard, and a focus change
    // by mouse does not count as that: without this the user would not see which list took
    // the focus. Set before the focus moves, so that the list paints its frame at once.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    list->setFocus(Qt::OtherFocusReason);
}

} // namespace TVRE
