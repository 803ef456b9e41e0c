#pragma once

#include "trdialog.h"

#include <QtGlobal>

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
        qint8 code;
    };

    void buildLayout();
    QComboBox *createActionList(quint8 click, quint8 modifiers, quint8 button);

    ToolHost *host;
    CatalogueRow catalogue[20];
    qint8 indexToAction[20] = {};
    MouseActionTable *table;
    QComboBox *singleClickLists[24] = {};
    QComboBox *doubleClickLists[24] = {};
    HelpViewer *helpViewer;
};

} // namespace TVRE
