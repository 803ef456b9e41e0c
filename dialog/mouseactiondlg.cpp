#include "mouseactiondlg.h"

// Placeholder until the dialog is built.
namespace TVRE {

MouseActionDlg::MouseActionDlg(QWidget *parent, ToolHost *host, MouseActionTable *table,
                               HelpViewer *helpViewer)
    : TrDialog(parent), host(host), catalogue{}, table(table), helpViewer(helpViewer)
{
}

QString MouseActionDlg::translate(const char *sourceText)
{
    return TrDialog::translate(sourceText);
}

void MouseActionDlg::help() {}
void MouseActionDlg::accept() { QDialog::accept(); }
void MouseActionDlg::onResetButton() {}
void MouseActionDlg::mousePressEvent(QMouseEvent *) {}

} // namespace TVRE
