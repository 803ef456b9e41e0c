#include "windowsettings.h"

namespace {

constexpr char FontName[] = "Font";
constexpr char PasteName[] = "Paste";
constexpr char ProgramClipboardName[] = "Program Clipboard";
constexpr char AskBeforeClosingName[] = "Ask Before Closing";
constexpr char OverrideModifierName[] = "Override Modifier";
constexpr char ClickOpensLinksName[] = "Click Opens Links";
// Sizes outside these are taken for a damaged file.
constexpr int SmallestSize = 1;
constexpr int LargestSize = 200;

const SettingsNode *child(const SettingsNode &node, const char *name)
{
    for (const SettingsNode &each : node.children) {
        if (each.name == name)
            return &each;
    }
    return nullptr;
}

SettingsNode valued(const char *name, qint32 value)
{
    SettingsNode node;
    node.name = name;
    node.hasValue = true;
    node.value = value;
    return node;
}

} // namespace

WindowSettings WindowSettings::read(const SettingsNode &root)
{
    WindowSettings settings;
    const SettingsNode *host = child(root, ElementName);
    if (!host)
        return settings;
    // The font's size is its value, its family the name of its one child.
    if (const SettingsNode *font = child(*host, FontName);
        font && font->hasValue && font->value >= SmallestSize && font->value <= LargestSize
        && font->children.size() == 1 && !font->children.constFirst().name.isEmpty()) {
        settings.fontSize = font->value;
        settings.fontFamily = QString::fromUtf8(font->children.constFirst().name);
    }
    if (const SettingsNode *paste = child(*host, PasteName); paste && paste->hasValue)
        settings.pasteClipboard = paste->value == 1;
    // Only a 1 allows it, as for Paste: a damaged value does not hand programs the clipboard.
    if (const SettingsNode *clipboard = child(*host, ProgramClipboardName);
        clipboard && clipboard->hasValue)
        settings.programClipboard = clipboard->value == 1;
    // Only a 0 turns the question off: a damaged value does not close a running job unasked.
    if (const SettingsNode *ask = child(*host, AskBeforeClosingName); ask && ask->hasValue)
        settings.askBeforeClosing = ask->value != 0;
    // Shift, Control, Alt or none; anything else keeps Shift, as before there was a choice.
    if (const SettingsNode *modifier = child(*host, OverrideModifierName);
        modifier && modifier->hasValue
        && (modifier->value == 0 || modifier->value == 1 || modifier->value == 2
            || modifier->value == 4))
        settings.overrideModifier = quint8(modifier->value);
    if (const SettingsNode *links = child(*host, ClickOpensLinksName); links && links->hasValue)
        settings.clickOpensLinks = links->value != 0;
    return settings;
}

SettingsNode WindowSettings::written() const
{
    SettingsNode host;
    host.name = ElementName;
    if (fontSize > 0 && !fontFamily.isEmpty()) {
        SettingsNode font = valued(FontName, fontSize);
        SettingsNode family;
        family.name = fontFamily.toUtf8();
        font.children.append(family);
        host.children.append(font);
    }
    host.children.append(valued(PasteName, pasteClipboard ? 1 : 0));
    host.children.append(valued(ProgramClipboardName, programClipboard ? 1 : 0));
    host.children.append(valued(AskBeforeClosingName, askBeforeClosing ? 1 : 0));
    host.children.append(valued(OverrideModifierName, overrideModifier));
    host.children.append(valued(ClickOpensLinksName, clickOpensLinks ? 1 : 0));
    SettingsNode root;
    root.children.append(host);
    return root;
}
