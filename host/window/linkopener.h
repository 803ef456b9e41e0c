#pragma once

#include "terminal/terminallinkfinder.h"

#include <QObject>

#include <optional>

class QWidget;
class TerminalScreen;
class TerminalView;
struct TerminalHit;

// The links of a terminal's view: the one under the pointer is underlined, named in the
// status bar (hovered()) and shown by a pointing hand. Control and a single Left click on a
// link opens it, instead of that click's binding, while clickOpens() (off: Control+click runs
// its binding everywhere). A link opens through QDesktopServices; one whose cells show
// something else than its target, or whose scheme is not http, https, ftp, file or mailto,
// is shown in a question first.
class LinkOpener : public QObject
{
    Q_OBJECT

public:
    LinkOpener(TerminalView *view, TerminalScreen *screen, QWidget *dialogParent);

    bool clickOpens() const { return opensOnClick; }
    void setClickOpens(bool on) { opensOnClick = on; }

    // A click the host is to look up: true when it opened (or asked to open) a link, and
    // its binding is not to run.
    bool takeClick(quint8 click, quint8 modifiers, quint8 button, const TerminalHit &hit);
    // The link under the last click or, since, the pointer.
    std::optional<TerminalLink> currentLink() const { return current; }
    void copyLink() const;
    // Opens currentLink(), asking first where it must.
    void openLink();

    static bool needsConfirmation(const TerminalLink &link);
    // Asks first where it must; false when the user declined.
    bool open(const TerminalLink &link);

signals:
    // The target of the link under the pointer; empty when it left it.
    void hovered(const QString &target);
    // Whether there is a currentLink() to copy or open.
    void currentAvailable(bool available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hover(const std::optional<TerminalLink> &link);
    void refresh();
    void setCurrent(const std::optional<TerminalLink> &link);

    TerminalView *view;
    TerminalScreen *screen;
    QWidget *dialogParent;
    bool opensOnClick = true;
    std::optional<TerminalLink> current;
    std::optional<TerminalLink> underPointer;
};
