#pragma once

#include <QtGlobal>

#include <array>

// Where a shell marked a line (OSC 133): the start of its prompt (A), of the command typed
// (B), of the command's output (C) and its end (D). A line keeps the column of the last mark
// of each kind, so however many marks a program sends, a line holds at most four.
struct PromptMarks
{
    enum Kind : quint8 { Prompt, Command, Output, Finished };
    static constexpr int Kinds = 4;

    bool has(Kind kind) const { return kinds & (1u << kind); }
    int column(Kind kind) const { return columns[kind]; }
    void set(Kind kind, int column)
    {
        kinds |= quint8(1u << kind);
        columns[kind] = quint16(column);
    }
    bool isEmpty() const { return kinds == 0; }

    quint8 kinds = 0;
    std::array<quint16, Kinds> columns{};
};
