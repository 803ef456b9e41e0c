#pragma once

#include "terminal/terminalsearch.h"

#include <QFrame>
#include <QTimer>

#include <optional>

class ActionExecutor;
class QLabel;
class QLineEdit;
class QToolButton;
class TerminalScreen;
class TerminalView;

// Edit > Find: a bar over the top right of the view that searches the screen and the
// scrollback as the pattern is typed. Every match is highlighted on the screen and marked in the
// scroll bar; one is the current match, scrolled to and selected (into the primary selection
// too). Enter goes to the next match up the scrollback, Shift+Enter to the next one down, both
// round; Escape closes the bar and the view returns to the bottom.
class FindBar : public QFrame
{
    Q_OBJECT

public:
    FindBar(TerminalScreen *screen, TerminalView *view, ActionExecutor *actions);

    // Shows the bar with the focus in its pattern; the search starts from the bottom of what
    // the view shows.
    void open();
    void dismiss();
    void findOlder();
    void findNewer();

    QLineEdit *patternEdit() const { return pattern; }
    QToolButton *caseButton() const { return matchCase; }
    QToolButton *regularExpressionButton() const { return regular; }
    // "3 of 12", what stopped the search, or why the pattern is no good.
    QString status() const;
    const TerminalSearch::Result &result() const { return found; }
    // The current match's index in result().matches; -1 for none.
    int currentMatch() const { return current; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void search(bool show);
    void showMatch(int index);
    void place();
    void showStatus();

    TerminalScreen *screen;
    TerminalView *view;
    ActionExecutor *actions;
    QLineEdit *pattern;
    QToolButton *matchCase;
    QToolButton *regular;
    QLabel *statusLabel;
    QWidget *marks;
    // The screen's text, read once for every search while the screen does not change.
    TerminalSearch::Text text;
    bool textRead = false;
    TerminalSearch::Result found;
    int current = -1;
    // The match last selected, while it may still be the screen's selection.
    std::optional<TerminalSelection> selectedMatch;
    // Where the search goes from: the start of the current match, or the bottom of the view.
    TerminalSelection::End anchor;
    // Output while the bar is open is searched again a moment after it comes, at most once in
    // that moment however much comes.
    QTimer again;
};
