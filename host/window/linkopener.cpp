/*
 * Tracks the link under the pointer and the link the menu commands act on, and opens or copies the
 * latter. Mouse moves, output and scrolling feed hover(), which updates the highlight, cursor and
 * shown target; a click goes to takeClick(). The two links differ on purpose: leaving a link ends
 * the hover but keeps it current, so the user can still reach the menu. Opening goes through
 * open(), which asks first when needsConfirmation() says so.
 */
#include "linkopener.h"

#include "terminal/terminalscreen.h"
#include "terminalview.h"

#include "hostvocabulary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

namespace {

constexpr int ShownTargetLimit = 300;

bool schemeAllowed(const QString &target)
{
    static const QStringList Allowed = {"http", "https", "ftp", "file", "mailto"};
    // A target without a scheme, such as notes.txt, has an empty one and is not in the list, so it
    // is asked about.
    return Allowed.contains(QUrl(target).scheme().toLower());
}

// A target as the user reads it: the program chose it, so no more of it than fits.
QString shownTarget(const QString &target)
{
    // A target of 300 characters is shown whole; one of 1000 becomes its first 300 and an
    // ellipsis.
    return target.size() > ShownTargetLimit ? target.left(ShownTargetLimit) + QChar(0x2026)
                                            : target;
}

} // namespace

LinkOpener::LinkOpener(TerminalView *view, TerminalScreen *screen, QWidget *dialogParent)
    : QObject(view), view(view), screen(screen), dialogParent(dialogParent)
{
    // A scroll area's mouse events arrive at its viewport, not at the view itself.
    view->viewport()->installEventFilter(this);
    // Output or a scroll under the pointer may change the link there, or take it away.
    connect(screen, &TerminalScreen::changed, this, &LinkOpener::refresh);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &LinkOpener::refresh);
}

void LinkOpener::refresh()
{
    // Without a hovered link, output costs no lookup here; a link arriving under a resting pointer
    // is found at the next move.
    if (!underPointer)
        return;
    const TerminalHit hit = view->hitAt(view->viewport()->mapFromGlobal(QCursor::pos()));
    hover(TerminalLinkFinder::linkAt(screen->grid(), hit.line, hit.cell.x()));
}

bool LinkOpener::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const TerminalHit hit = view->hitAt(move->position().toPoint());
#else
        const TerminalHit hit = view->hitAt(move->pos());
#endif
        hover(TerminalLinkFinder::linkAt(screen->grid(), hit.line, hit.cell.x()));
    } else if (event->type() == QEvent::Leave) {
        hover(std::nullopt);
    }
    // The event is only observed: the base returns false, so the view still handles it.
    return QObject::eventFilter(watched, event);
}

void LinkOpener::hover(const std::optional<TerminalLink> &link)
{
    // Moves within one link end here, without repainting or signals.
    if (link == underPointer)
        return;
    underPointer = link;
    if (link)
        setCurrent(link);
    view->setHoveredLink(link ? TerminalSelection(TerminalSelection::Mode::Stream, link->from,
                                                  link->to)
                              : TerminalSelection());
    view->viewport()->setCursor(link ? Qt::PointingHandCursor : Qt::IBeamCursor);
    emit hovered(link ? shownTarget(link->target) : QString());
}

bool LinkOpener::takeClick(quint8 click, quint8 modifiers, quint8 button, const TerminalHit &hit)
{
    // Done before the tests, so any click off a link clears the current one and disables the menu
    // commands.
    setCurrent(TerminalLinkFinder::linkAt(screen->grid(), hit.line, hit.cell.x()));
    // The modifiers must be Control exactly; Control with Shift is left to the bindings.
    if (!opensOnClick || !current || click != 1 || button != TVRE::LeftButton
        || modifiers != TVRE::ControlBit)
        return false;
    open(*current);
    // The click counts as taken even if the user cancels the question.
    return true;
}

void LinkOpener::setCurrent(const std::optional<TerminalLink> &link)
{
    const bool had = current.has_value();
    current = link;
    // Going from one link to another is silent, as the commands read current only when run.
    if (had != current.has_value())
        emit currentAvailable(current.has_value());
}

void LinkOpener::copyLink() const
{
    if (current)
        QApplication::clipboard()->setText(current->target);
}

void LinkOpener::openLink()
{
    if (current)
        open(*current);
}

bool LinkOpener::needsConfirmation(const TerminalLink &link)
{
    // A hyperlink's text can differ from its target, so that difference asks even for a listed
    // scheme.
    return !schemeAllowed(link.target) || (link.hyperlink && link.text != link.target);
}

bool LinkOpener::open(const TerminalLink &link)
{
    if (needsConfirmation(link)) {
        QMessageBox question(QMessageBox::Question, tr("Open Link"),
                             tr("The program linked this text to another target:"),
                             QMessageBox::Open | QMessageBox::Cancel, dialogParent);
        // Keeps markup in the program's text from being rendered, so it reads as written.
        question.setTextFormat(Qt::PlainText);
        question.setInformativeText(tr("Text: %1\nOpens: %2")
                                        .arg(shownTarget(link.text), shownTarget(link.target)));
        question.button(QMessageBox::Open)->setText(tr("&Open"));
        question.setDefaultButton(QMessageBox::Cancel);
        if (question.exec() != QMessageBox::Open)
            return false;
    }
    // StrictMode makes a malformed target an invalid URL instead of repairing it into something
    // the user was not shown.
    QDesktopServices::openUrl(QUrl(link.target, QUrl::StrictMode));
    return true;
}
