#pragma once

// What the Qt benchmarks share: milliseconds since a start, the median of a few runs, and a
// process's memory as the system reports it.

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <optional>
#include <vector>

inline double msSince(const QElapsedTimer &start)
{
    return double(start.nsecsElapsed()) / 1e6;
}

// Of at least one value.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A memory field of /proc/PID/status ("VmRSS", "VmHWM"; pid 0: this process) in MiB, where the
// system has one (Linux).
inline std::optional<double> statusMiB(qint64 pid, const char *field)
{
    QFile status(pid ? QString("/proc/%1/status").arg(pid) : QString("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return std::nullopt;
}
