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

    // Records bytes as sent by the action named. The line shows only how many bytes of which
    // kind: what is pasted may be a password.
    void send(const QString &actionName, const QByteArray &bytes);
    // Everything sent, one entry per send, as the application would receive it.
    QStringList sentTexts() const { return texts; }

    // "12 bytes: 10 of text, 2 control", the kinds there are.
    static QString describe(const QByteArray &bytes);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStringList texts;
    // The lines sent while the log was hidden, laid out only once it shows: laying out a line
    // costs a paste a sixth of a millisecond before its echo is drawn.
    QStringList unshown;
};
