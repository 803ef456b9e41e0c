#include "senttohostlog.h"

#include <QFontDatabase>

SentToHostLog::SentToHostLog(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setPlaceholderText(tr("Nothing sent yet"));
    setMaximumBlockCount(1000);
}

QString SentToHostLog::visible(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\r':
            shown += QLatin1String("\\r");
            break;
        case '\n':
            shown += QLatin1String("\\n");
            break;
        case '\t':
            shown += QLatin1String("\\t");
            break;
        case '\\':
            shown += QLatin1String("\\\\");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                shown += c;
        }
    }
    return shown;
}

void SentToHostLog::send(const QString &actionName, const QString &text)
{
    texts.append(text);
    appendPlainText(QStringLiteral("%1: \"%2\"").arg(actionName, visible(text)));
}
