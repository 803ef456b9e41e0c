// The settings dialog's constructor against building the same widgets directly: the same 48
// lists with the same items in the same layouts ("lists"), and the whole widget tree with its
// labels and buttons too ("widgets"). The difference is the dialog's own work: translation,
// feature filtering, one table lookup per list, connections.

#include "actioncatalogue.h"
#include "fakehost.h"
#include "mouseactiondlg.h"
#include "mouseactiontable.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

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
        const quint8 buttons[3] = {1, 2, 4};
        for (int group = 0; group < 3; ++group)
            for (int modifiers = 0; modifiers < 8; ++modifiers)
                for (int click = 0; click < 2; ++click)
                    made.startIndex[group][modifiers][click] =
                        defaults.actionFor(quint8(click + 1), quint8(modifiers), buttons[group]);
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
        for (int modifiers = 0; modifiers < 8; ++modifiers) {
            QComboBox *lists[2];
            for (int click = 0; click < 2; ++click) {
                auto *list = new QComboBox;
                list->setToolTip(texts.toolTip);
                for (const QString &item : texts.items)
                    list->addItem(item);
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

// Construction only: each dialog is deleted with the clock stopped.
template<typename Build>
void runConstruction(benchmark::State &state, Build build)
{
    for (auto _ : state) {
        QDialog *dialog = build();
        benchmark::DoNotOptimize(dialog);
        state.PauseTiming();
        delete dialog;
        state.ResumeTiming();
    }
}

void dialogConstruction(benchmark::State &state)
{
    FakeToolHost host(FakeToolHost::AllFeatures);
    TVRE::MouseActionTable table(-1);
    runConstruction(state, [&] { return new TVRE::MouseActionDlg(nullptr, &host, &table, nullptr); });
}

void listsDirectly(benchmark::State &state)
{
    runConstruction(state, [] { return buildDirectly(false); });
}

void widgetsDirectly(benchmark::State &state)
{
    runConstruction(state, [] { return buildDirectly(true); });
}

} // namespace

BENCHMARK(dialogConstruction)->Name("dialog/construct/dialog")->Unit(benchmark::kMicrosecond);
BENCHMARK(listsDirectly)->Name("dialog/construct/lists")->Unit(benchmark::kMicrosecond);
BENCHMARK(widgetsDirectly)->Name("dialog/construct/widgets")->Unit(benchmark::kMicrosecond);
