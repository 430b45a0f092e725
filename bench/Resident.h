#pragma once

#include <QByteArray>
#include <QFile>

#include <cstring>

// A size in kB from this process's /proc status ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toLong();
    return -1;
}

// Resident set size of this process in kB; -1 when it cannot be read.
inline long residentKilobytes()
{
    return statusKilobytes("VmRSS:");
}

// The most this process has held resident so far, in kB; -1 when it cannot be read.
inline long peakResidentKilobytes()
{
    return statusKilobytes("VmHWM:");
}
