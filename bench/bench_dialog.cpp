// The settings dialog's constructor against building the same widgets directly: the same 48
// lists with the same items in the same layouts ("lists"), and the whole widget tree with its
// labels and buttons too ("widgets"). The difference is the dialog's own work: translation,
// feature filtering, one table lookup per list, connections.

#include "actioncatalogue.h"
#include "fakehost.h"
#include "harness.h"
#include "mouseactiondlg.h"
#include "mouseactiontable.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <vector>

namespace {

struct DirectTexts
{
    QStringList items;
    QString toolTip = QStringLiteral("Set action for this event / modifer");
    // The index each list starts on, as the dialog finds it from the defaults.
    int startIndex[3][8][2] = {};
};

const DirectTexts &directTexts()
{
    static const DirectTexts texts = [] {
        DirectTexts made;
        for (const TVRE::ActionCatalogueEntry &entry : TVRE::ActionCatalogue)
            made.items << QString::fromLatin1(entry.name);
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

QDialog *buildDirectly(bool withLabelsAndButtons)
{
    const DirectTexts &texts = directTexts();
    auto *dialog = new QDialog;
    auto *outer = new QVBoxLayout;
    auto *grids = new QHBoxLayout;
    for (int group = 0; group < 3; ++group) {
        auto *grid = new QGridLayout;
        if (withLabelsAndButtons) {
            grid->addWidget(new QLabel(QStringLiteral("<B><font size=\"+2\">Left Button (1)")), 0, 1, 1, 2);
            grid->addWidget(new QLabel(QStringLiteral("<B>Click")), 1, 1);
            grid->addWidget(new QLabel(QStringLiteral("<B>Dbl Click")), 1, 2);
            if (group == 0)
                grid->addWidget(new QLabel(QStringLiteral("<B>Modifier")), 1, 0);
        }
        for (int modifiers = 0; modifiers < TVRE::ModifierCombinations; ++modifiers) {
            QComboBox *lists[2];
            for (int click = 0; click < 2; ++click) {
                auto *list = new QComboBox;
                list->setToolTip(texts.toolTip);
                list->addItems(texts.items);
                list->setCurrentIndex(texts.startIndex[group][modifiers][click]);
                grid->addWidget(list, modifiers + 2, click + 1);
                lists[click] = list;
            }
            if (withLabelsAndButtons && group == 0) {
                auto *rowLabel = new QLabel(QStringLiteral("Shift+Control+:"));
                rowLabel->setBuddy(lists[0]);
                grid->addWidget(rowLabel, modifiers + 2, 0);
            }
        }
        grids->addLayout(grid, 0);
    }
    outer->addLayout(grids, 0);
    if (withLabelsAndButtons) {
        outer->addWidget(new QLabel(QStringLiteral("<B>Click below to set focus to button / modifier state of that used")));
        auto *row = new QHBoxLayout;
        row->addWidget(new QPushButton(QStringLiteral("&Help")));
        row->addStretch(0);
        row->addWidget(new QPushButton(QStringLiteral("&OK")));
        row->addWidget(new QPushButton(QStringLiteral("&Cancel")));
        row->addWidget(new QPushButton(QStringLiteral("&Remove All")));
        outer->addLayout(row);
    }
    dialog->setLayout(outer);
    return dialog;
}

// Construction only: the dialogs of a sample are deleted with the clock stopped.
template<typename Build>
Bench::Sample construction(Build build)
{
    return [build](long n) {
        std::vector<QDialog *> dialogs;
        dialogs.reserve(size_t(n));
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < n; ++i)
            dialogs.push_back(build());
        const auto stop = std::chrono::steady_clock::now();
        qDeleteAll(dialogs);
        return double(std::chrono::duration_cast<std::chrono::nanoseconds>(stop - start).count());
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
