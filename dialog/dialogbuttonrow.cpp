#include "dialogbuttonrow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSizePolicy>

namespace TVRE {

namespace {

constexpr int DefaultSpacing = 8;

// The row reads the same in every dialog: it never uses a dialog's own translation context.
QString rowText(const char *sourceText)
{
    return QApplication::tr(sourceText);
}

QPushButton *createRowButton(const char *text, const char *whatsThis, bool isDefault)
{
    auto *button = new QPushButton(rowText(text));
    // Set explicitly either way: once the button lives in a dialog, an unset auto-default
    // turns on and Enter would press whichever button has the focus.
    button->setDefault(isDefault);
    button->setAutoDefault(isDefault);
    button->setWhatsThis(rowText(whatsThis));
    button->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    return button;
}

} // namespace

QHBoxLayout *buildButtonRow(QObject *receiver, QLayout *parentLayout, QPushButton **extraButtons,
                            int spacing)
{
    // The receiver's type is unknown here, so the slots are found by signature.
    QPushButton *help = createRowButton("&Help", "Open help page", false);
    QObject::connect(help, SIGNAL(clicked()), receiver, SLOT(help()));
    QPushButton *ok =
        createRowButton("&OK", "Accept the settings and close the dialogue", true);
    QObject::connect(ok, SIGNAL(clicked()), receiver, SLOT(accept()));
    QPushButton *cancel =
        createRowButton("&Cancel", "Cancel the settings and close the dialogue", false);
    QObject::connect(cancel, SIGNAL(clicked()), receiver, SLOT(reject()));

    auto *row = new QHBoxLayout;
    row->setSpacing(spacing == 0 ? DefaultSpacing : spacing);
    row->addWidget(help);
    row->addStretch(0);
    row->addWidget(ok);
    row->addWidget(cancel);

    for (QPushButton **extra = extraButtons; extra && *extra; ++extra) {
        (*extra)->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        (*extra)->setDefault(false);
        (*extra)->setAutoDefault(false);
        row->addWidget(*extra);
    }

    // The generic addItem lets any kind of layout take the row; the buttons become the dialog's
    // children only when the dialog installs the layout tree holding it.
    parentLayout->addItem(row);
    return row;
}

} // namespace TVRE
