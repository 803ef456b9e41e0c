#include "mouseactionplugin.h"

#include "descriptionsink.h"
#include "hosttableregistry.h"
#include "mouseactiontool.h"

#include <QDomDocument>
#include <QDomElement>
#include <QIcon>

namespace {

// The factory's name; the tool calls itself "Mouse Actions", and the factory accepts only this.
constexpr char ToolName[] = "Mouse actions";
constexpr char VendorNameText[] = "Quorvix Ltd";
constexpr char LegalNoticeText[] = "Copyright (C) 2008-2026 Quorvix Ltd";
constexpr char IconPath[] = ":/images/tarvolt_arrow.png";

constexpr char SectionElement[] = "section";
constexpr char SectionTitle[] = "Mouse Action Tool";
constexpr char LibraryBaseName[] = "os_mouseactionplugin";
constexpr char HelpPage[] = "./mouseactionplugin.html";

// The library's process-wide objects, created at load in this order and destroyed at unload in
// the reverse order.
[[maybe_unused]] TVRE::HostTableRegistry &registry = TVRE::HostTableRegistry::instance();
const QString vendorNameValue = QString::fromLatin1(VendorNameText);
const QString legalNoticeValue = QString::fromLatin1(LegalNoticeText);

} // namespace

// The compiled resource collection; its initialiser registers it here, in the load order above.
#include "mouseactions_resources.inc"

namespace {

// Built on first use: Qt reads an icon's file as soon as the QIcon is made, which needs both the
// registered collection and a running QGuiApplication.
const QIcon &pluginIcon()
{
    static const QIcon icon(QString::fromLatin1(IconPath));
    return icon;
}

} // namespace

QStringList MouseActionPlugin::toolNames()
{
    return QStringList(QString::fromLatin1(ToolName));
}

TVRE::ToolInterface *MouseActionPlugin::createTool(const QString &name, void *, void *first,
                                                   void *second)
{
    if (name != QLatin1String(ToolName))
        return nullptr;
    return new TVRE::MouseActionTool(first, second);
}

void MouseActionPlugin::releaseTool(TVRE::ToolInterface *tool)
{
    delete tool;
}

QIcon MouseActionPlugin::icon()
{
    return pluginIcon();
}

QString MouseActionPlugin::vendorName()
{
    return vendorNameValue;
}

QString MouseActionPlugin::legalNotice()
{
    return legalNoticeValue;
}

// The element lives on in the host's document after the library is unloaded, so every text in it
// is copied to the heap: a QStringLiteral would keep pointing into the unmapped library.
void MouseActionPlugin::describe(TVRE::DescriptionSink *sink)
{
    QDomElement section = sink->document().createElement(QString::fromLatin1(SectionElement));
    section.setAttribute(QString::fromLatin1("title"), QString::fromLatin1(SectionTitle));
    section.setAttribute(QString::fromLatin1("filename"), QString::fromLatin1(LibraryBaseName));
    section.setAttribute(QString::fromLatin1("ref"), QString::fromLatin1(HelpPage));
    sink->addElement(section);
    sink->complete();
}
