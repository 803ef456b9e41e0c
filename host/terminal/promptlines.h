#pragma once

#include "terminalselection.h"

class TerminalGrid;

// Finding the lines a shell marked (OSC 133) in a grid's screen and scrollback. Lines are
// absolute, as a selection's.
namespace PromptLines {

// The nearest line before (after) an absolute line that has a prompt mark; -1 when none.
qint64 previousPrompt(const TerminalGrid &grid, qint64 line);
qint64 nextPrompt(const TerminalGrid &grid, qint64 line);
// What the last command wrote: from its output mark to the next end or prompt mark, or to
// cursor while it still runs. Empty when no output mark is left.
TerminalSelection lastOutput(const TerminalGrid &grid, const TerminalSelection::End &cursor);

} // namespace PromptLines
