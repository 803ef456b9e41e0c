#include "aboutplugindialog.h"

#include "descriptioncollector.h"
#include "helpviewer.h"
#include "vendorplugininterface.h"

#include <QDialogButtonBox>
#include <QDomNamedNodeMap>
#include <QFormLayout>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

namespace {

QLabel *textLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The attributes in the order the plugin sets them, then any others by name.
QStringList attributeOrder(const QDomElement &element)
{
    const QStringList names = {QStringLiteral("title"), QStringLiteral("filename"),
                               QStringLiteral("ref")};
    QStringList others;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QString name = attributes.item(i).nodeName();
        if (!names.contains(name))
            others << name;
    }
    others.sort();
    QStringList present;
    for (const QString &name : names) {
        if (element.hasAttribute(name))
            present << name;
    }
    return present + others;
}

} // namespace

AboutPluginDialog::AboutPluginDialog(VendorPluginInterface *vendor, TVRE::HelpViewer *helpViewer,
                                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About the Plugin"));
    DescriptionCollector description;
    vendor->describe(&description);

    auto *iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    const QIcon icon = vendor->icon();
    iconLabel->setPixmap(icon.pixmap(icon.actualSize(QSize(64, 64))));
    iconLabel->setAlignment(Qt::AlignTop);

    auto *vendorLabel = textLabel(vendor->vendorName(), this);
    vendorLabel->setObjectName(QStringLiteral("vendorLabel"));
    QFont bold = vendorLabel->font();
    bold.setBold(true);
    vendorLabel->setFont(bold);
    auto *noticeLabel = textLabel(vendor->legalNotice(), this);
    noticeLabel->setObjectName(QStringLiteral("noticeLabel"));

    auto *form = new QFormLayout;
    for (const QDomElement &entry : description.entries()) {
        form->addRow(textLabel(tr("<b>Entry &lt;%1&gt;</b>").arg(entry.tagName().toHtmlEscaped()),
                               this));
        for (const QString &name : attributeOrder(entry)) {
            const QString value = entry.attribute(name);
            QLabel *valueLabel = textLabel(value, this);
            valueLabel->setObjectName(QStringLiteral("attribute_") + name);
            if (name == QLatin1String("ref") && helpViewer) {
                valueLabel->setText(
                    QStringLiteral("<a href=\"page\">%1</a>").arg(value.toHtmlEscaped()));
                valueLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
                const QByteArray page = value.toLatin1();
                connect(valueLabel, &QLabel::linkActivated, this,
                        [helpViewer, page] { helpViewer->openHelpPage(page.constData()); });
            }
            form->addRow(name + QLatin1Char(':'), valueLabel);
        }
    }

    auto *texts = new QVBoxLayout;
    texts->addWidget(vendorLabel);
    texts->addWidget(noticeLabel);
    texts->addLayout(form);
    auto *top = new QHBoxLayout;
    top->addWidget(iconLabel);
    top->addLayout(texts, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}
