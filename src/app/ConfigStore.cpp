#include "ConfigStore.h"

#include "platform/linux/AtomicFile.h"
#include "platform/linux/RegularFile.h"

#include "core/ConfigFile.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace tamb {

namespace {

// Far above any real timeouts file; a file linked to /dev/zero or grown without end is turned down.
constexpr size_t maxConfigSize = 1024 * 1024;

std::string readConfigFile(const std::string &path)
{
    RegularFileRead read = readRegularFile(path, maxConfigSize);
    if (!read.bytes)
        throw std::runtime_error(read.error);
    return std::move(*read.bytes);
}

} // namespace

ConfigStore::ConfigStore(std::string path) : m_path(std::move(path)) {}

ConfigStore::Loaded ConfigStore::load() const
{
    const QString path = QString::fromStdString(m_path);
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Atomic like every write of this file: a torn default file would exist, so it would never
        // be written again and every load would fail until the user saved.
        writeFileAtomically(m_path, ConfigFile::defaultsJSON());
    }

    try {
        return Loaded{ConfigFile::parse(readConfigFile(m_path)).policy(), std::string()};
    } catch (const std::exception &error) {
        return Loaded{std::nullopt, error.what()};
    }
}

std::string ConfigStore::save(const PolicyConfig &config) const
{
    const QString path = QString::fromStdString(m_path);
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory))
        return "cannot create directory " + directory.toStdString();
    return writeFileAtomically(m_path, ConfigFile(config).encoded());
}

} // namespace tamb
