#include "trdialog.h"

namespace TVRE {

TrDialog::TrDialog(QWidget *parent)
    : QDialog(parent)
{
}

QString TrDialog::translate(const char *sourceText)
{
    return QString::fromLatin1(sourceText);
}

} // namespace TVRE
