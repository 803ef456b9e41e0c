#pragma once

#include <QDialog>

namespace TVRE {

// Base of the plugin's dialogs: every shown text goes through translate, which each dialog
// overrides to choose its translation contexts.
class TrDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TrDialog(QWidget *parent);

    virtual QString translate(const char *sourceText);
};

} // namespace TVRE
