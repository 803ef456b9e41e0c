#include "foregroundjob.h"

#include "pty/ptysession.h"

#include <QFile>

#include <unistd.h>

namespace {
// comm holds 15 bytes and a newline; more is not a name.
constexpr qint64 CommLimit = 64;
} // namespace

ForegroundJob ForegroundJob::of(const PtySession &session)
{
    ForegroundJob job;
    if (!session.isRunning() || session.masterFd() < 0)
        return job;
    // The master answers for the terminal's foreground group; a shell with job control gives
    // each job a group of its own, and takes the terminal back at its prompt.
    const pid_t group = ::tcgetpgrp(session.masterFd());
    if (group <= 0 || group == pid_t(session.processId()))
        return job;
    job.processGroup = group;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(group));
    if (comm.open(QIODevice::ReadOnly)) {
        QByteArray bytes = comm.read(CommLimit);
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        job.name = escapedName(bytes);
    }
    return job;
}

QString ForegroundJob::escapedName(const QByteArray &bytes)
{
    QString shown;
    const auto escape = [&shown](char byte) {
        shown += QStringLiteral("\\x%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes.at(i));
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7f || lead == '\\')
                escape(char(lead));
            else
                shown += QLatin1Char(char(lead));
            ++i;
            continue;
        }
        // One UTF-8 sequence, taken whole only when it decodes to a printable character.
        const qsizetype length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        const QByteArray sequence = bytes.mid(i, length);
        const QString decoded = QString::fromUtf8(sequence);
        const uint code = decoded.isEmpty() ? 0 : decoded.toUcs4().value(0);
        if (sequence.size() == length && length > 1 && decoded.toUtf8() == sequence
            && decoded.toUcs4().size() == 1 && QChar::isPrint(code)) {
            shown += decoded;
            i += length;
        } else {
            escape(char(lead));
            ++i;
        }
    }
    return shown;
}
