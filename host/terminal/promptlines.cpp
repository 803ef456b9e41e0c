#include "promptlines.h"

#include "terminalgrid.h"

namespace PromptLines {

namespace {

// The marks of an absolute line; null for a line that is not there.
const PromptMarks *marksOf(const TerminalGrid &grid, qint64 line)
{
    const qint64 at = line - grid.linesScrolledOff();
    if (at < -grid.scrollbackLines() || at >= grid.rows())
        return nullptr;
    return &grid.line(int(at))->prompt;
}

qint64 firstLine(const TerminalGrid &grid)
{
    return grid.linesScrolledOff() - grid.scrollbackLines();
}

qint64 lastLine(const TerminalGrid &grid)
{
    return grid.linesScrolledOff() + grid.rows() - 1;
}

// A mark's place as a selection's end: its column, clamped to the line as it is now.
TerminalSelection::End endAt(const TerminalGrid &grid, qint64 line, PromptMarks::Kind kind)
{
    return {line, qMin(marksOf(grid, line)->column(kind), grid.columns())};
}

} // namespace

qint64 previousPrompt(const TerminalGrid &grid, qint64 line)
{
    for (qint64 at = qMin(line - 1, lastLine(grid)); at >= firstLine(grid); --at) {
        if (marksOf(grid, at)->has(PromptMarks::Prompt))
            return at;
    }
    return -1;
}

qint64 nextPrompt(const TerminalGrid &grid, qint64 line)
{
    for (qint64 at = qMax(line + 1, firstLine(grid)); at <= lastLine(grid); ++at) {
        if (marksOf(grid, at)->has(PromptMarks::Prompt))
            return at;
    }
    return -1;
}

// A line may hold the end of one command and the next one's prompt and output, in the order
// the shell sent them, which the line does not keep: on one line, an end or prompt mark ends
// the output only when it is at or after the output mark's column.
TerminalSelection lastOutput(const TerminalGrid &grid, const TerminalSelection::End &cursor)
{
    qint64 start = -1;
    for (qint64 at = lastLine(grid); at >= firstLine(grid); --at) {
        if (marksOf(grid, at)->has(PromptMarks::Output)) {
            start = at;
            break;
        }
    }
    if (start < 0)
        return TerminalSelection();
    const TerminalSelection::End from = endAt(grid, start, PromptMarks::Output);
    TerminalSelection::End to = cursor;
    for (qint64 at = start; at <= lastLine(grid); ++at) {
        const PromptMarks &marks = *marksOf(grid, at);
        int column = -1;
        for (PromptMarks::Kind kind : {PromptMarks::Finished, PromptMarks::Prompt}) {
            if (!marks.has(kind) || (at == start && marks.column(kind) < from.column))
                continue;
            const int end = endAt(grid, at, kind).column;
            column = column < 0 ? end : qMin(column, end);
        }
        if (column >= 0) {
            to = {at, column};
            break;
        }
    }
    return TerminalSelection(TerminalSelection::Mode::Stream, from, to);
}

} // namespace PromptLines
