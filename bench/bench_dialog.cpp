// The settings dialog's constructor against building the same widget tree directly with the same
// translations ("translated-widgets": every shown text looked up as the dialog must, each list's
// names as that list is filled), against the same tree with its texts made once and translated
// never ("widgets"), and against only its 48 lists with the same items in the same layouts
// ("lists"). The difference from "translated-widgets" is the dialog's own work: feature
// filtering, one table lookup per list and the connections; from "widgets", also translating.

#include "actioncatalogue.h"
#include "fakehost.h"
#include "harness.h"
#include "mouseactiondlg.h"
#include "mouseactiontable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>

#include <chrono>

namespace {

// A text as the dialog looks it up: its own context, then the application-wide one.
QString translated(const char *sourceText)
{
    {
        QString text = QCoreApplication::translate(TVRE::MouseActionDlg::staticMetaObject.className(),
                                                   sourceText);
        if (text != QLatin1String(sourceText))
            return text;
    }
    return QCoreApplication::translate("QApplication", sourceText);
}

// The button row's texts, which never use a dialog's context.
QString rowTranslated(const char *sourceText)
{
    return QCoreApplication::translate("QApplication", sourceText);
}

QString translatedModifierText(int modifiers)
{
    QString text;
    if (modifiers & TVRE::ShiftBit)
        text += QLatin1String("S+");
    if (modifiers & TVRE::AltBit)
        text += QLatin1String("A+");
    if (modifiers & TVRE::ControlBit)
        text += QLatin1String("C+");
    if (text.isEmpty())
        return translated("No Modifier");
    text.replace(QLatin1String("S+"), translated("Shift+"));
    text.replace(QLatin1String("C+"), translated("Control+"));
    text.replace(QLatin1String("A+"), translated("Alt+"));
    return text;
}

// The dialog's texts as it shows them on the defaults, made once: the untranslated builds use
// these.
struct DirectTexts
{
    QStringList items;
    QString toolTip = QStringLiteral("Set action for this event / modifer");
    QString titles[3];
    QString rowLabels[TVRE::ModifierCombinations];
    // The index each list starts on, as the dialog finds it from the defaults.
    int startIndex[3][TVRE::ModifierCombinations][2] = {};
};

const DirectTexts &directTexts()
{
    static const DirectTexts texts = [] {
        DirectTexts made;
        for (const TVRE::ActionCatalogueEntry &entry : TVRE::ActionCatalogue)
            made.items << QString::fromLatin1(entry.name);
        const char *buttonNames[3] = {"Left", "Right", "Middle"};
        for (int group = 0; group < 3; ++group)
            made.titles[group] = QStringLiteral("<B><font size=\"+2\">%1 Button (%2)")
                                     .arg(QLatin1String(buttonNames[group]))
                                     .arg(TVRE::MouseButtonCodes[group]);
        for (int modifiers = 0; modifiers < TVRE::ModifierCombinations; ++modifiers) {
            QString text;
            if (modifiers & TVRE::ShiftBit)
                text += QLatin1String("Shift+");
            if (modifiers & TVRE::AltBit)
                text += QLatin1String("Alt+");
            if (modifiers & TVRE::ControlBit)
                text += QLatin1String("Control+");
            made.rowLabels[modifiers] = (text.isEmpty() ? QStringLiteral("No Modifier") : text) + QLatin1Char(':');
        }
        const TVRE::MouseActionTable defaults(-1);
        const TVRE::ClickKind clicks[2] = {TVRE::SingleClick, TVRE::DoubleClick};
        for (int group = 0; group < 3; ++group)
            for (int modifiers = 0; modifiers < TVRE::ModifierCombinations; ++modifiers)
                for (int click = 0; click < 2; ++click)
                    made.startIndex[group][modifiers][click] = defaults.actionFor(
                        clicks[click], quint8(modifiers), TVRE::MouseButtonCodes[group]);
        return made;
    }();
    return texts;
}

QLabel *centredLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QPushButton *rowButton(const QString &text, const QString &whatsThis, bool isDefault)
{
    auto *button = new QPushButton(text);
    button->setDefault(isDefault);
    button->setAutoDefault(isDefault);
    button->setWhatsThis(whatsThis);
    button->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    return button;
}

enum class Tree { Lists, Widgets, TranslatedWidgets };

// The dialog's widget tree, texts, alignments and button properties included, or only its lists
// in the same layouts.
QDialog *buildDirectly(Tree tree)
{
    const bool withLabelsAndButtons = tree != Tree::Lists;
    const bool translate = tree == Tree::TranslatedWidgets;
    const char *buttonNames[3] = {"Left", "Right", "Middle"};
    const DirectTexts &texts = directTexts();
    auto *dialog = new QDialog;
    auto *outer = new QVBoxLayout;
    auto *grids = new QHBoxLayout;
    for (int group = 0; group < 3; ++group) {
        auto *grid = new QGridLayout;
        if (translate) {
            grid->addWidget(centredLabel(QLatin1String("<B><font size=\"+2\">")
                                         + translated(buttonNames[group]) + QLatin1Char(' ')
                                         + translated("Button") + QLatin1String(" (")
                                         + QString::number(TVRE::MouseButtonCodes[group])
                                         + QLatin1Char(')')),
                            0, 1, 1, 2);
            grid->addWidget(centredLabel(translated("<B>Click")), 1, 1);
            grid->addWidget(centredLabel(translated("<B>Dbl Click")), 1, 2);
            if (group == 0)
                grid->addWidget(centredLabel(translated("<B>Modifier")), 1, 0);
        } else if (withLabelsAndButtons) {
            grid->addWidget(centredLabel(texts.titles[group]), 0, 1, 1, 2);
            grid->addWidget(centredLabel(QStringLiteral("<B>Click")), 1, 1);
            grid->addWidget(centredLabel(QStringLiteral("<B>Dbl Click")), 1, 2);
            if (group == 0)
                grid->addWidget(centredLabel(QStringLiteral("<B>Modifier")), 1, 0);
        }
        for (int modifiers = 0; modifiers < TVRE::ModifierCombinations; ++modifiers) {
            QComboBox *lists[2];
            for (int click = 0; click < 2; ++click) {
                auto *list = new QComboBox;
                if (translate) {
                    list->setToolTip(translated("Set action for this event / modifer"));
                    QStringList names;
                    names.reserve(int(TVRE::ActionCatalogue.size()));
                    for (const TVRE::ActionCatalogueEntry &entry : TVRE::ActionCatalogue)
                        names << translated(entry.name);
                    list->addItems(names);
                } else {
                    list->setToolTip(texts.toolTip);
                    list->addItems(texts.items);
                }
                list->setCurrentIndex(texts.startIndex[group][modifiers][click]);
                lists[click] = list;
            }
            if (withLabelsAndButtons && group == 0) {
                auto *rowLabel = new QLabel(translate ? translatedModifierText(modifiers) + QLatin1Char(':')
                                                      : texts.rowLabels[modifiers]);
                rowLabel->setAlignment(Qt::AlignRight);
                rowLabel->setBuddy(lists[0]);
                grid->addWidget(rowLabel, modifiers + 2, 0);
            }
            grid->addWidget(lists[0], modifiers + 2, 1);
            grid->addWidget(lists[1], modifiers + 2, 2);
        }
        grids->addLayout(grid, 0);
    }
    outer->addLayout(grids, 0);
    if (withLabelsAndButtons) {
        const auto text = [translate](const char *sourceText, QString (*lookup)(const char *)) {
            return translate ? lookup(sourceText) : QString::fromLatin1(sourceText);
        };
        outer->addWidget(centredLabel(text("<B>Click below to set focus to button / modifier state of that used",
                                           translated)),
                         0);
        // Wired as a working dialog needs, by the cheapest connections there are.
        QPushButton *help = rowButton(text("&Help", rowTranslated), text("Open help page", rowTranslated), false);
        QObject::connect(help, &QPushButton::clicked, dialog, [] {});
        QPushButton *ok = rowButton(text("&OK", rowTranslated),
                                    text("Accept the settings and close the dialogue", rowTranslated), true);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        QPushButton *cancel = rowButton(text("&Cancel", rowTranslated),
                                        text("Cancel the settings and close the dialogue", rowTranslated), false);
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(help);
        row->addStretch(0);
        row->addWidget(ok);
        row->addWidget(cancel);
        outer->addItem(row);
        auto *removeAll = new QPushButton(text("&Remove All", translated));
        QObject::connect(removeAll, &QPushButton::clicked, dialog, [] {});
        row->addWidget(removeAll, 0);
    }
    dialog->setLayout(outer);
    if (withLabelsAndButtons)
        dialog->setWindowTitle(translate ? translated("Mouse Action Settings")
                                         : QStringLiteral("Mouse Action Settings"));
    return dialog;
}

// Construction only: each dialog is deleted with the clock stopped, and the events its widgets
// posted are handled before the next one, so that every construction starts from the same state.
template<typename Build>
Bench::Sample construction(Build build)
{
    return [build](long n) {
        using Clock = std::chrono::steady_clock;
        Clock::duration total{};
        for (long i = 0; i < n; ++i) {
            const auto start = Clock::now();
            QDialog *dialog = build();
            total += Clock::now() - start;
            delete dialog;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(total).count());
    };
}

const bool registered = [] {
    Bench::registerCase("dialog/construct", [] {
        static FakeToolHost host(FakeToolHost::AllFeatures);
        static TVRE::MouseActionTable table(-1);
        Bench::Case c;
        c.sampleMilliseconds = 30;
        c.variants.emplace_back("dialog", construction([] {
            return new TVRE::MouseActionDlg(nullptr, &host, &table, nullptr);
        }));
        c.variants.emplace_back("translated-widgets",
                                construction([] { return buildDirectly(Tree::TranslatedWidgets); }));
        c.variants.emplace_back("widgets", construction([] { return buildDirectly(Tree::Widgets); }));
        c.variants.emplace_back("lists", construction([] { return buildDirectly(Tree::Lists); }));
        // No goal: the tree built directly is the dialog's own, so the ratio says only what the
        // class adds around it; what a person waits for is the dialog's first painted frame.
        c.ratios = {{"dialog", "translated-widgets",
                     "dialog / same widget tree with the same translations, built directly", 0},
                    {"dialog", "widgets", "dialog / same widget tree built directly, nothing translated", 0},
                    {"dialog", "lists", "dialog / 48 bare lists built directly", 0},
                    {"translated-widgets", "widgets", "translating / not translating the same tree", 0},
                    {"widgets", "lists", "whole widget tree / 48 bare lists (both direct)", 0}};
        return c;
    });
    return true;
}();

} // namespace
