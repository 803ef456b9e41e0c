#include "aboutplugindialog.h"

#include "browserhelpviewer.h"
#include "pluginlink/descriptioncollector.h"
#include "vendorplugininterface.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Plain text, never rich text: the plugin's words are shown as they are.
QLabel *textLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel *helpLink(const QByteArray &page, BrowserHelpViewer *helpViewer, QWidget *parent)
{
    const QString path = helpViewer->pagePath(page.constData());
    auto *link = new QLabel(parent);
    link->setObjectName(QStringLiteral("helpLink"));
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                      .arg(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped(),
                           QFileInfo(path).fileName().toHtmlEscaped()));
    link->setToolTip(QDir::toNativeSeparators(path));
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Through the viewer, not the label's own opening, so a page that can't be opened is told.
    QObject::connect(link, &QLabel::linkActivated, helpViewer,
                     [helpViewer, page] { helpViewer->openHelpPage(page.constData()); });
    return link;
}

} // namespace

AboutPluginDialog::AboutPluginDialog(VendorPluginInterface *vendor, BrowserHelpViewer *helpViewer,
                                     QWidget *parent, const PluginMetadata &metadata)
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

    QLabel *vendorLabel = textLabel(vendor->vendorName(), QStringLiteral("vendorLabel"), this);
    QFont bold = vendorLabel->font();
    bold.setBold(true);
    vendorLabel->setFont(bold);
    QLabel *noticeLabel = textLabel(vendor->legalNotice(), QStringLiteral("noticeLabel"), this);

    auto *texts = new QVBoxLayout;
    texts->addWidget(vendorLabel);
    if (!metadata.name.isEmpty()) {
        const QString nameText = metadata.version.isEmpty()
                                     ? metadata.name
                                     : tr("%1, version %2").arg(metadata.name, metadata.version);
        texts->addWidget(textLabel(nameText, QStringLiteral("pluginLabel"), this));
    }
    texts->addWidget(noticeLabel);
    QFont heading = bold;
    heading.setPointSizeF(heading.pointSizeF() * 1.2);
    for (const DescriptionCollector::Section &section : description.sections()) {
        texts->addSpacing(vendorLabel->fontMetrics().height() / 2);
        if (!section.title.isEmpty()) {
            QLabel *title = textLabel(section.title, QStringLiteral("titleLabel"), this);
            title->setFont(heading);
            texts->addWidget(title);
        }
        auto *form = new QFormLayout;
        if (!section.library.isEmpty()) {
            form->addRow(tr("Library:"),
                         textLabel(section.library, QStringLiteral("libraryLabel"), this));
        }
        if (!section.helpPage.isEmpty()) {
            form->addRow(tr("Help page:"),
                         helpViewer ? helpLink(section.helpPage, helpViewer, this)
                                    : textLabel(QString::fromLatin1(section.helpPage),
                                                QStringLiteral("helpLink"), this));
        }
        texts->addLayout(form);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(iconLabel);
    top->addLayout(texts, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}
