#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/linux/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamb {

namespace {

QString qpath(const std::string &path)
{
    return QString::fromStdString(path);
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The Exec key's quoting: a path with a blank or a reserved character is one quoted argument, in
// which the four characters the quoting rule names are escaped. Then the string value's own escape
// of the backslash, and "%" doubled so that it is not read as a field code.
std::string execValue(std::string_view executable)
{
    static constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string argument;
    if (executable.find_first_of(reserved) == std::string_view::npos) {
        argument = executable;
    } else {
        argument = "\"";
        for (const char c : executable) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                argument += '\\';
            argument += c;
        }
        argument += '"';
    }
    std::string value;
    for (const char c : argument) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else
            value += c;
    }
    return value;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::string entryPath, std::string executable)
    : m_entryPath(std::move(entryPath))
    , m_executable(std::move(executable))
{
}

std::string XdgAutostartLoginItem::entryText(std::string_view executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=tamb\n"
           "Comment=Keeps the computer awake while AI coding agents work or wait\n"
           "Exec=" + execValue(executable) + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostartLoginItem::isHidden(std::string_view text)
{
    bool inEntryGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inEntryGroup && equals != std::string_view::npos && trimmed(line.substr(0, equals)) == "Hidden")
            return trimmed(line.substr(equals + 1)) == "true";
    }
    return false;
}

bool XdgAutostartLoginItem::isEnabled() const
{
    QFile file(qpath(m_entryPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.read(64 * 1024);
    return !isHidden(std::string_view(text.constData(), std::size_t(text.size())));
}

std::string XdgAutostartLoginItem::setEnabled(bool enabled)
{
    const QString path = qpath(m_entryPath);
    if (!enabled) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return {};
        QFile file(path);
        if (!file.remove())
            return "cannot remove " + m_entryPath + ": " + file.errorString().toStdString();
        return {};
    }

    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory))
        return "cannot create directory " + directory.toStdString();
    // A failed write leaves no entry (or the old one) behind, so the switch reads back as it was.
    return writeFileAtomically(m_entryPath, entryText(m_executable));
}

} // namespace tamb
