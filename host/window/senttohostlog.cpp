#include "senttohostlog.h"

#include <QFontDatabase>

#include <utility>

SentToHostLog::SentToHostLog(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setPlaceholderText(tr("Nothing sent yet"));
    setMaximumBlockCount(1000);
}

QString SentToHostLog::describe(const QByteArray &bytes)
{
    qsizetype control = 0;
    qsizetype escapes = 0;
    for (const char c : bytes) {
        const uchar byte = uchar(c);
        escapes += byte == 0x1b;
        control += byte < 0x20 || byte == 0x7f;
    }
    QStringList kinds;
    if (const qsizetype text = bytes.size() - control; text > 0)
        kinds << tr("%1 of text").arg(text);
    if (control - escapes > 0)
        kinds << tr("%1 control").arg(control - escapes);
    if (escapes > 0)
        kinds << (escapes == 1 ? tr("1 escape") : tr("%1 escapes").arg(escapes));
    const QString count = bytes.size() == 1 ? tr("1 byte") : tr("%1 bytes").arg(bytes.size());
    return kinds.isEmpty() ? count : count + QStringLiteral(": ") + kinds.join(QStringLiteral(", "));
}

void SentToHostLog::send(const QString &actionName, const QByteArray &bytes)
{
    texts.append(QString::fromUtf8(bytes));
    const QString line = QStringLiteral("%1: %2").arg(actionName, describe(bytes));
    if (isVisible()) {
        appendPlainText(line);
        return;
    }
    unshown.append(line);
    // No more than the log would keep.
    if (unshown.size() > maximumBlockCount())
        unshown.removeFirst();
}

void SentToHostLog::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    for (const QString &line : std::as_const(unshown))
        appendPlainText(line);
    unshown.clear();
}
