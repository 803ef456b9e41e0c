#pragma once

#include "hostvocabulary.h"
#include "trdialog.h"

#include <QtGlobal>

#include <iterator>

class QComboBox;
class QMouseEvent;

namespace TVRE {

class HelpViewer;
class MouseActionTable;
class ToolHost;

// Edits one table: a list per button, modifier combination and click kind (48 in all).
class MouseActionDlg : public TrDialog
{
    Q_OBJECT

public:
    MouseActionDlg(QWidget *parent, ToolHost *host, MouseActionTable *table,
                   HelpViewer *helpViewer);

    QString translate(const char *sourceText) override;

public slots:
    void help();
    void accept() override;
    void onResetButton();
    void mousePressEvent(QMouseEvent *e) override;

private:
    struct CatalogueRow
    {
        const char *name;
        MouseAction code;
    };

    // One list per button group and modifier bits, for each click kind.
    static constexpr int ListCount = int(std::size(MouseButtonCodes)) * ModifierCombinations;

    void buildLayout();
    QComboBox *createActionList(ClickKind click, ModifierBits modifiers, MouseButtonCode button);

    ToolHost *host;
    // The catalogue's rows and an end marker.
    CatalogueRow catalogue[MouseActionCount + 1];
    MouseAction indexToAction[MouseActionCount + 1] = {};
    MouseActionTable *table;
    QComboBox *singleClickLists[ListCount] = {};
    QComboBox *doubleClickLists[ListCount] = {};
    HelpViewer *helpViewer;
};

} // namespace TVRE
