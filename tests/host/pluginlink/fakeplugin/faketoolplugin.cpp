#include "faketoolplugin.h"

#include "descriptionsink.h"
#include "hostvocabulary.h"
#include "toolinterface.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QIcon>

namespace {

// Any code of this module that runs leaves its variant's name in the file the test names, so a
// test sees whether the host loaded the module or only read its metadata.
const bool loadRecorded = [] {
    const QByteArray log = qgetenv("MOUSEACTIONS_FAKE_PLUGIN_LOG");
    QFile file(QString::fromLocal8Bit(log));
    if (!log.isEmpty() && file.open(QIODevice::Append))
        file.write(FAKE_VARIANT "\n");
    return true;
}();

// A fixed table with codes no host names: past the last action, far past it and negative.
struct FixedBinding
{
    quint8 button;
    quint8 click;
    quint8 modifiers;
    int action;
};
constexpr FixedBinding Bindings[] = {
    {TVRE::LeftButton, TVRE::SingleClick, 0, TVRE::ActionCode::Select},
    {TVRE::LeftButton, TVRE::DoubleClick, TVRE::ShiftBit, TVRE::ActionCode::SelectAndCopyWord},
    {TVRE::LeftButton, TVRE::TripleClick, TVRE::AltBit, TVRE::ActionCode::SelectLine},
    {TVRE::RightButton, TVRE::SingleClick, TVRE::ControlBit, TVRE::MouseActionCount},
    {TVRE::MiddleButton, TVRE::SingleClick, TVRE::AltBit, -1},
    {TVRE::MiddleButton, TVRE::DoubleClick, TVRE::ShiftBit | TVRE::ControlBit | TVRE::AltBit, 127},
    // Asked by no host: the back button.
    {8, TVRE::SingleClick, 0, TVRE::ActionCode::Copy},
};

class FakeTool final : public TVRE::ToolInterface
{
public:
    const char *typeName() override { return "FakeTool"; }
    void reserved2() override {}
    void reserved3(void *, void *) override {}
    void reserved4(void *, void *) override {}
    int reserved5(void *) override { return 0; }
    int actionForEvent(quint8 click, quint8 modifiers, quint8 button) override
    {
        return queryAction(click, modifiers, button);
    }
    void attach(TVRE::ToolHost *) override {}
    bool reserved9() override { return false; }
    void configure(QWidget *, TVRE::HelpViewer *) override {}
    void save(TVRE::SettingsWriter *) override {}
    void load(TVRE::SettingsReader *) override {}
    bool reserved13(void *, quint8 *, qint32 *) override { return false; }
    bool reserved14(void *, qint32 *) override { return false; }
    bool reserved15(void *, void *, void *) override { return false; }
    bool reserved16(void *, void *) override { return false; }
    void reset() override {}
    void reserved18(void *, void *, void *, void *) override {}
    void reserved19(void *) override {}
    const char *displayName() override { return "Fake Tool"; }
    int reserved21() override { return 0; }
    int reserved22(QString, void *) override { return 0; }
    void reserved23(void *) override {}
    int reserved24() override { return 0; }
    bool reserved25(void *) override { return false; }
    void reserved26(void *) override {}
    void reserved27() override {}
    void reserved28(void *) override {}
    bool reserved29(void *, void *) override { return false; }
    void reserved30() override {}
    void reserved31() override {}
    bool reserved32() override { return false; }
    void reserved33(void *) override {}
    void reserved34(void *) override {}
    void reserved35(void *) override {}
    void reserved36(void *) override {}
    void reserved37(void *) override {}
    void reserved38(void *) override {}
    int reserved39() override { return 0; }
    bool reserved40() override { return false; }
    bool reserved41(void *, void *, void *) override { return false; }
    void reserved42(void *, void *, void *) override {}
    bool reserved43(void *) override { return false; }
    int reserved44(void *) override { return 0; }
    QString reserved45(void *) override { return QString(); }
    bool reserved46(void *) override { return false; }
    void reserved47() override {}
    int reserved48(void *, void *, void *, void *) override { return 0; }
    void reserved49(void *) override {}
    void reserved50(void *) override {}
    int storeAction(quint8, quint8, quint8, qint8) override { return 0; }
    int queryAction(quint8 click, quint8 modifiers, quint8 button) override
    {
        for (const FixedBinding &binding : Bindings) {
            if (binding.button == button && binding.click == click
                && binding.modifiers == modifiers)
                return binding.action;
        }
        return TVRE::ActionCode::None;
    }
    QString reserved53() override { return QString(); }
    QString reserved54() override { return QString(); }
    QString reserved55() override { return QString(); }
    void reserved56(void *) override {}
};

QDomElement section(QDomDocument &document,
                    std::initializer_list<std::pair<const char *, const char *>> attributes)
{
    QDomElement element = document.createElement(QStringLiteral("section"));
    for (const auto &[name, value] : attributes)
        element.setAttribute(QLatin1String(name), QString::fromLatin1(value));
    return element;
}

} // namespace

QStringList FakeToolPlugin::toolNames()
{
#if defined(FAKE_VARIANT_NOTOOL)
    return {QStringLiteral("Fake tool")};
#else
    return {QStringLiteral("Fake tool"), QStringLiteral("Mouse actions")};
#endif
}

TVRE::ToolInterface *FakeToolPlugin::createTool(const QString &name, void *, void *, void *)
{
#if defined(FAKE_VARIANT_REFUSES)
    Q_UNUSED(name);
    return nullptr;
#else
    return name == QLatin1String("Mouse actions") ? new FakeTool : nullptr;
#endif
}

void FakeToolPlugin::releaseTool(TVRE::ToolInterface *tool)
{
    delete tool;
}

QIcon FakeToolPlugin::icon()
{
    return QIcon();
}

QString FakeToolPlugin::vendorName()
{
    return QStringLiteral("Test Vendor");
}

QString FakeToolPlugin::legalNotice()
{
    return QStringLiteral("No notice");
}

// Entries of every shape the host reads: spaced texts, a part named by its library alone, a help
// page alone, an empty section and an element that is no section.
void FakeToolPlugin::describe(TVRE::DescriptionSink *sink)
{
    QDomDocument &document = sink->document();
    QList<QDomElement> entries = {
        section(document, {{"title", "  Fake \n Tool "}, {"filename", "fake_toolplugin"},
                           {"ref", " ./fake.html "}}),
        document.createElement(QStringLiteral("note")),
        section(document, {{"filename", "fake_helper"}}),
        section(document, {{"ref", "./only-help.html"}}),
        section(document, {}),
    };
    for (QDomElement &entry : entries)
        sink->addElement(entry);
    sink->complete();
}
