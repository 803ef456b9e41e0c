#pragma once

#include <QPlainTextEdit>
#include <QStringList>

// What the actions send to the terminal's program, shown line by line: a view for trying
// bindings, hidden unless asked for.
class SentToHostLog : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit SentToHostLog(QWidget *parent = nullptr);

    // Records text as sent by the action named; control characters show as escapes.
    void send(const QString &actionName, const QString &text);
    // Everything sent, one entry per send, as the application would receive it.
    QStringList sentTexts() const { return texts; }

    static QString visible(const QString &text);

private:
    QStringList texts;
};
