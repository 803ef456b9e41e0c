/*
 * Searches the terminal's text for a typed pattern and steps through the matches, painting a tick
 * for them over the scroll bar. An edit, a toggled button or a delayed timer runs search(), which
 * reads the screen's text if it is stale, replaces found and picks current from anchor;
 * showMatch() then scrolls, selects and moves anchor to that match. The view and the tick widget
 * hold pointers into found, so closing the bar empties it and takes the view's pointer back.
 * Positions use line numbers that count on from lines already scrolled off, so they hold while
 * output moves the text.
 */
#include "findbar.h"

#include "actionexecutor.h"
#include "terminal/terminalscreen.h"
#include "terminalview.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int AgainMilliseconds = 250;
constexpr int Gap = 4;

// Strict order by line, then column; the binary search in search() relies on equal ends being
// neither before the other.
bool before(const TerminalSelection::End &a, const TerminalSelection::End &b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// A tick in the scroll bar for every line with a match, over the bar and transparent to the
// mouse.
class FindMarks : public QWidget
{
public:
    // The tick widget is a child of the bar it covers and keeps found's address, so each paint
    // reads whatever the latest search left there.
    FindMarks(QScrollBar *bar, const TerminalScreen *screen, const TerminalSearch::Result *found)
        : QWidget(bar), bar(bar), screen(screen), found(found)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->installEventFilter(this);
        setGeometry(bar->rect());
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(bar->rect());
        // False lets the scroll bar handle the event as well.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        // The style works out the groove from the bar's range, page and rectangle, so the option
        // is filled in as for painting the bar itself.
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                          QStyle::SC_ScrollBarGroove, bar);
        // The number of the oldest line still held: with 1000 lines scrolled off and 200 kept, it
        // is 800.
        const qint64 oldest = screen->linesScrolledOff() - screen->scrollbackLines();
        // At least 1, as it divides below.
        const qint64 lines = qMax(1, screen->scrollbackLines() + screen->rows());
        QPainter painter(this);
        const QColor colour = QColor::fromRgb(FoundBackgroundTick);
        int lastY = -1;
        for (const TerminalSearch::Match &match : found->matches) {
            // Lines can leave the scrollback between a search and this paint. A match wholly above
            // the oldest line is skipped; one that began above it and reaches into the kept text
            // is marked at the top.
            if (match.end.line < oldest)
                continue;
            const qint64 line = qMax(match.start.line, oldest) - oldest;
            const int y = groove.top() + int(line * groove.height() / lines);
            // Matches come in order of their start, so comparing with the last tick is enough to
            // draw one per pixel row.
            if (y == lastY)
                continue;
            painter.fillRect(groove.left(), y, groove.width(), 2, colour);
            lastY = y;
        }
    }

private:
    static constexpr QRgb FoundBackgroundTick = 0xffe0a000u;
    QScrollBar *bar;
    const TerminalScreen *screen;
    const TerminalSearch::Result *found;
};

// Made without a parent; adding it to the bar's layout gives it one.
QToolButton *toolButton(const QString &text, const QString &tip, bool checkable)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setToolTip(tip);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    // A click on one leaves the keys in the pattern, where Enter and Escape work.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The marks are handed found's address before found is constructed, which is fine as the
// constructor only stores it.
FindBar::FindBar(TerminalScreen *screen, TerminalView *view, ActionExecutor *actions)
    : QFrame(view),
      screen(screen),
      view(view),
      actions(actions),
      pattern(new QLineEdit),
      matchCase(toolButton(QStringLiteral("Aa"), tr("Match case"), true)),
      regular(toolButton(QStringLiteral(".*"), tr("Regular expression"), true)),
      statusLabel(new QLabel),
      marks(new FindMarks(view->verticalScrollBar(), screen, &found))
{
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    pattern->setPlaceholderText(tr("Find"));
    pattern->setClearButtonEnabled(true);
    pattern->installEventFilter(this);
    statusLabel->setObjectName(QStringLiteral("findStatus"));
    QToolButton *older = toolButton(QStringLiteral("\u2191"), tr("Next match up (Enter)"), false);
    QToolButton *newer =
        toolButton(QStringLiteral("\u2193"), tr("Next match down (Shift+Enter)"), false);
    QToolButton *close = toolButton(QStringLiteral("\u2715"), tr("Close (Escape)"), false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(Gap, 2, Gap, 2);
    layout->setSpacing(2);
    for (QWidget *part : {static_cast<QWidget *>(pattern), static_cast<QWidget *>(matchCase),
                          static_cast<QWidget *>(regular), static_cast<QWidget *>(older),
                          static_cast<QWidget *>(newer), static_cast<QWidget *>(statusLabel),
                          static_cast<QWidget *>(close)})
        layout->addWidget(part);
    pattern->setMinimumWidth(fontMetrics().averageCharWidth() * 24);
    // The anchor stays at the current match's start, so typing more of a word keeps that match as
    // long as it still fits.
    connect(pattern, &QLineEdit::textChanged, this, [this] { search(true); });
    connect(matchCase, &QToolButton::toggled, this, [this] { search(true); });
    connect(regular, &QToolButton::toggled, this, [this] { search(true); });
    connect(older, &QToolButton::clicked, this, &FindBar::findOlder);
    connect(newer, &QToolButton::clicked, this, &FindBar::findNewer);
    connect(close, &QToolButton::clicked, this, &FindBar::dismiss);
    again.setSingleShot(true);
    again.setInterval(AgainMilliseconds);
    connect(&again, &QTimer::timeout, this, [this] { search(false); });
    connect(screen, &TerminalScreen::changed, this, [this] {
        // Noted even while the bar is hidden, so that the next search reads the text afresh.
        textRead = false;
        if (!isVisible())
            return;
        // A running timer is not restarted: with output every 10 ms the search still comes 250 ms
        // after the first change, instead of being put off for as long as output flows.
        if (!again.isActive())
            again.start();
        // The lines move under the ticks as the scrollback grows.
        marks->update();
    });
    view->installEventFilter(this);
    marks->hide();
    hide();
}

void FindBar::open()
{
    if (!isVisible()) {
        anchor = {screen->linesScrolledOff() + screen->rows() - 1 - view->scrollOffset(),
                  screen->columns()};
        show();
        marks->show();
        place();
        raise();
        search(true);
    }
    pattern->setFocus();
    pattern->selectAll();
}

void FindBar::dismiss()
{
    if (!isVisible())
        return;
    hide();
    marks->hide();
    // A search still pending would hand the view matches again after the bar has closed.
    again.stop();
    found = TerminalSearch::Result();
    text = TerminalSearch::Text();
    textRead = false;
    current = -1;
    view->setFound(nullptr);
    marks->update();
    view->scrollToBottom();
    view->setFocus();
}

// Up the scrollback: to older text.
void FindBar::findOlder()
{
    const int count = int(found.matches.size());
    if (count > 0)
        showMatch(current <= 0 ? count - 1 : current - 1);
}

void FindBar::findNewer()
{
    const int count = int(found.matches.size());
    if (count > 0)
        showMatch(current < 0 || current >= count - 1 ? 0 : current + 1);
}

// The current match is the last one that starts at the anchor or before it, else the first.
void FindBar::search(bool show)
{
    TerminalSearch::Query query;
    query.pattern = pattern->text();
    query.caseSensitive = matchCase->isChecked();
    query.regularExpression = regular->isChecked();
    if (!textRead)
        text = TerminalSearch::Text(screen->grid());
    textRead = true;
    found = TerminalSearch::find(text, query);
    const auto after = std::upper_bound(
        found.matches.begin(), found.matches.end(), anchor,
        [](const TerminalSelection::End &at, const TerminalSearch::Match &m) {
            return before(at, m.start);
        });
    current = found.matches.empty() ? -1 : qMax(0, int(after - found.matches.begin()) - 1);
    view->setFound(&found.matches);
    marks->update();
    // A search after new output passes false: it updates the count and highlights without moving
    // the view or the selection.
    if (show && current >= 0) {
        showMatch(current);
        return;
    }
    // A search that found nothing leaves no earlier match selected, as if it were one; a
    // selection the user made since stays.
    if (current < 0 && selectedMatch) {
        const TerminalSelection shown = screen->selection();
        if (shown.mode() == selectedMatch->mode() && shown.anchor() == selectedMatch->anchor()
            && shown.extent() == selectedMatch->extent())
            screen->setSelection(TerminalSelection());
        selectedMatch.reset();
    }
    showStatus();
}

// Scrolled to, when it is not shown, with some lines above it, and selected.
void FindBar::showMatch(int index)
{
    current = index;
    const TerminalSearch::Match &match = found.matches[size_t(index)];
    anchor = match.start;
    // Counted from the top of the screen at the bottom of the scrollback, so negative for a line
    // in the scrollback; adding the scroll offset gives its row in the view.
    const int line = int(match.start.line - screen->linesScrolledOff());
    const int row = line + view->scrollOffset();
    if (row < 0 || row >= screen->rows())
        view->scrollBy(qBound(0, screen->rows() / 3 - line, screen->scrollbackLines())
                       - view->scrollOffset());
    selectedMatch = TerminalSelection(TerminalSelection::Mode::Stream, match.start, match.end);
    actions->selectFound(*selectedMatch);
    showStatus();
}

QString FindBar::status() const
{
    // An error comes first, since a pattern that failed would otherwise read as having no matches.
    if (!found.error.isEmpty())
        return tr("Not a regular expression: %1").arg(found.error);
    if (pattern->text().isEmpty())
        return QString();
    QStringList parts;
    parts << (found.matches.empty()
                  ? tr("No matches")
                  : tr("%1 of %2").arg(current + 1).arg(found.matches.size()));
    if (found.tooManyMatches)
        parts << tr("stopped at the newest %1").arg(TerminalSearch::MaximumMatches);
    // A search that was stopped reports that alone, not the count of lines cut short.
    if (found.stoppedEarly)
        parts << tr("stopped: the expression takes too long on each line");
    else if (found.limitedLines > 0)
        parts << (found.limitedLines == 1
                      ? tr("1 line not searched to the end")
                      : tr("%1 lines not searched to the end").arg(found.limitedLines));
    if (found.splitLines)
        parts << tr("long lines searched in pieces");
    return parts.join(QStringLiteral("; "));
}

void FindBar::showStatus()
{
    // This local hides the member of the same name, which holds the screen's text.
    const QString text = status();
    statusLabel->setText(text);
    statusLabel->setToolTip(text);
    // The new text changes the width wanted, so the bar is placed again to keep its right edge
    // where it was.
    adjustSize();
    place();
}

void FindBar::place()
{
    // In the view's coordinates, as the bar is a child of the view and not of its viewport.
    const QRect area = view->viewport()->geometry();
    const int width = qMin(sizeHint().width(), area.width() - 2 * Gap);
    // QRect's right() is the last pixel inside, hence the 1. In an area 800 wide from 0, a bar of
    // 300 starts at 799 + 1 - 4 - 300 = 496 and ends 4 short of the edge.
    setGeometry(area.right() + 1 - Gap - width, area.top() + Gap, width, sizeHint().height());
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view && event->type() == QEvent::Resize && isVisible())
        place();
    if (watched == pattern && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findNewer();
            else
                findOlder();
            // Taken here, so the line edit does not handle Enter too.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// For Escape when the key reaches the bar itself and not the pattern, whose keys are filtered
// above.
void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        dismiss();
    else
        QFrame::keyPressEvent(event);
}
