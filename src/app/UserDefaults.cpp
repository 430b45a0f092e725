#include "UserDefaults.h"

#include "core/KeyFileText.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/RegularFile.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace tamb {

namespace {

// Far above any real preferences file.
constexpr std::size_t maxFileSize = 1024 * 1024;

struct ParsedFile {
    std::map<std::string, std::string> general;
    std::string otherGroups; // as they stood, headers included
};

ParsedFile parse(std::string_view text)
{
    ParsedFile parsed;
    bool general = true; // keys before any group header belong to the general group
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        const std::string_view line = trimmed(raw);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.front() == '[')
            general = line == "[General]";
        if (!general) {
            parsed.otherGroups.append(raw);
            parsed.otherGroups += '\n';
            continue;
        }
        if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[')
            continue;
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos)
            parsed.general[std::string(trimmed(line.substr(0, equals)))] =
                std::string(trimmed(line.substr(equals + 1)));
    }
    return parsed;
}

} // namespace

UserDefaults::UserDefaults(const std::string &path)
{
    // Something other than a small regular file at the path (a pipe would block the read for ever
    // and a device would never end) is neither read nor replaced: the preferences then live in
    // memory only.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            m_path = path;
        return;
    }
    const RegularFileRead read = readRegularFile(path, maxFileSize);
    if (!read.bytes)
        return;
    m_path = path;
    ParsedFile parsed = parse(*read.bytes);
    m_values = std::move(parsed.general);
    m_otherGroups = std::move(parsed.otherGroups);
}

bool UserDefaults::boolValue(const char *key, bool fallback) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return fallback;
    // As QSettings reads a text as a Bool.
    const std::string &value = found->second;
    return !(value.empty() || value == "0" || value == "false");
}

void UserDefaults::setBool(const char *key, bool value)
{
    set(key, value ? "true" : "false");
}

int UserDefaults::intValue(const char *key, int fallback) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return fallback;
    const std::string &text = found->second;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : fallback;
}

void UserDefaults::setInt(const char *key, int value)
{
    set(key, std::to_string(value));
}

void UserDefaults::set(const char *key, std::string value)
{
    m_values[key] = std::move(value);
    if (m_path.empty())
        return;
    std::string text = "[General]\n";
    for (const auto &[name, written] : m_values)
        text += name + "=" + written + "\n";
    // Groups other than tamb's are someone else's: they stay as they were.
    if (!m_otherGroups.empty())
        text += "\n" + m_otherGroups;
    // A preference that cannot be kept is not worth a message: it holds for this run.
    QDir().mkpath(QFileInfo(QString::fromStdString(m_path)).absolutePath());
    writeFileAtomically(m_path, text);
}

} // namespace tamb
