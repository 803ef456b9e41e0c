// The settings dialog's constructor against building the same widget tree directly, labels and
// buttons included ("widgets"), and against only its 48 lists with the same items in the same
// layouts ("lists"). The difference from "widgets" is the dialog's own work: translating every
// text (each list's names as it fills that list), feature filtering, one table lookup per list
// and the connections.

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

// The dialog's texts as it shows them on the defaults, made once: the direct builds translate
// nothing.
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

// The dialog's widget tree, texts, alignments and button properties included, or only its lists
// in the same layouts.
QDialog *buildDirectly(bool withLabelsAndButtons)
{
    const DirectTexts &texts = directTexts();
    auto *dialog = new QDialog;
    auto *outer = new QVBoxLayout;
    auto *grids = new QHBoxLayout;
    for (int group = 0; group < 3; ++group) {
        auto *grid = new QGridLayout;
        if (withLabelsAndButtons) {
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
                list->setToolTip(texts.toolTip);
                list->addItems(texts.items);
                list->setCurrentIndex(texts.startIndex[group][modifiers][click]);
                lists[click] = list;
            }
            if (withLabelsAndButtons && group == 0) {
                auto *rowLabel = new QLabel(texts.rowLabels[modifiers]);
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
        outer->addWidget(
            centredLabel(QStringLiteral("<B>Click below to set focus to button / modifier state of that used")), 0);
        // Wired as a working dialog needs, by the cheapest connections there are.
        QPushButton *help = rowButton(QStringLiteral("&Help"), QStringLiteral("Open help page"), false);
        QObject::connect(help, &QPushButton::clicked, dialog, [] {});
        QPushButton *ok = rowButton(QStringLiteral("&OK"), QStringLiteral("Accept the settings and close the dialogue"), true);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        QPushButton *cancel =
            rowButton(QStringLiteral("&Cancel"), QStringLiteral("Cancel the settings and close the dialogue"), false);
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(help);
        row->addStretch(0);
        row->addWidget(ok);
        row->addWidget(cancel);
        outer->addItem(row);
        auto *removeAll = new QPushButton(QStringLiteral("&Remove All"));
        QObject::connect(removeAll, &QPushButton::clicked, dialog, [] {});
        row->addWidget(removeAll, 0);
    }
    dialog->setLayout(outer);
    if (withLabelsAndButtons)
        dialog->setWindowTitle(QStringLiteral("Mouse Action Settings"));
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
        c.variants.emplace_back("widgets", construction([] { return buildDirectly(true); }));
        c.variants.emplace_back("lists", construction([] { return buildDirectly(false); }));
        c.ratios = {{"dialog", "widgets", "dialog / same widget tree built directly", 1.15},
                    {"dialog", "lists", "dialog / 48 bare lists built directly", 0},
                    {"widgets", "lists", "whole widget tree / 48 bare lists (both direct)", 0}};
        return c;
    });
    return true;
}();

} // namespace
