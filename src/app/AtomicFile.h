#pragma once

#include <QString>

#include <string>

namespace tamb {

// Writes the whole file through a temporary file and a rename, so a reader never sees it half
// written and a crash or a full disk never leaves it torn. Returns the error text, empty on success.
QString writeFileAtomically(const QString &path, const std::string &bytes);

} // namespace tamb
