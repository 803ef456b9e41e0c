#pragma once

namespace TVRE {

class HelpViewer
{
public:
    // relativePath is a zero-terminated 8-bit path such as "./doc/mouse_actions.html".
    virtual void openHelpPage(const char *relativePath) = 0;

protected:
    ~HelpViewer() = default;
};

} // namespace TVRE
