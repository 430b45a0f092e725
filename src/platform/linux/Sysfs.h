#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tamb::sysfs {

// The first line of a small attribute file without surrounding blanks; none when it cannot be read.
std::optional<QString> readText(const QString &path);

// An attribute that holds one decimal integer; none when unreadable or not a number.
std::optional<long long> readInteger(const QString &path);

// The entries of a directory matching a wildcard pattern, in natural order (card0-DP-2 before
// card0-DP-10, thermal_zone2 before thermal_zone10), so "the first n" means the same on every run.
QStringList entries(const QString &directory, const QString &pattern);

} // namespace tamb::sysfs
