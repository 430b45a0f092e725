/*
 * Writes the bytes through QSaveFile, returning the first error text met, or an empty string.
 */
#include "AtomicFile.h"

#include <QSaveFile>

namespace tamb {

QString writeFileAtomically(const QString &path, const std::string &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return file.errorString();
    // Only commit replaces the target; an early return leaves it untouched.
    if (!file.commit())
        return file.errorString();
    return QString();
}

} // namespace tamb
