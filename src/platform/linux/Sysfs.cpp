/*
 * Small readers for kernel attribute trees. readText takes at most the first 4096 bytes through a
 * bounded regular-file read and keeps the trimmed first line. readInteger parses that line.
 * entries lists the names matching a pattern in a directory and sorts them with naturalLess, so
 * that numbered entries come in numeric order.
 */
#include "platform/linux/Sysfs.h"

#include "platform/linux/RegularFile.h"

#include <QDir>

#include <algorithm>

namespace tamb::sysfs {

std::optional<QString> readText(const QString &path)
{
    // Attributes are a page at most; a bounded read of a regular file keeps a wrong root from
    // blocking or flooding.
    const RegularFileRead read = readRegularFileHead(path.toStdString(), 4096);
    if (!read.bytes)
        return std::nullopt;
    QByteArray bytes = QByteArray::fromStdString(*read.bytes);
    // Only the first line is kept: "45000\nx" gives "45000".
    if (const auto end = bytes.indexOf('\n'); end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes).trimmed();
}

std::optional<long long> readInteger(const QString &path)
{
    const auto text = readText(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Text such as "45000" parses, while "enabled" or an empty line makes ok false and yields
    // none.
    const long long value = text->toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

namespace {

// Digit runs compare by their value, everything else character by character.
bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Example: for "zone10" against "zone2", the runs compare as 10 > 2, so "zone2" sorts
        // first.
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            const auto na = a.mid(i, ei - i).toULongLong(), nb = b.mid(j, ej - j).toULongLong();
            if (na != nb)
                return na < nb;
            i = ei, j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i, ++j;
        }
    }
    // When one name runs out first, the shorter remainder sorts first; if the remainders are
    // equal, a plain comparison breaks ties such as "a02" against "a2", so the order stays strict.
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b;
}

} // namespace

QStringList entries(const QString &directory, const QString &pattern)
{
    QStringList names = QDir(directory).entryList(
        {pattern}, QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

} // namespace tamb::sysfs
