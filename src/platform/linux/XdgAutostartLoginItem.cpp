#include "platform/linux/XdgAutostartLoginItem.h"

#include "core/KeyFileText.h"
#include "platform/linux/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace tamb {

namespace {

QString qpath(const std::string &path)
{
    return QString::fromStdString(path);
}

// One argument of the Exec key: one with a blank or a reserved character is quoted, and in it the
// four characters the quoting rule names are escaped.
std::string execArgument(std::string_view argument)
{
    static constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    if (argument.find_first_of(reserved) == std::string_view::npos)
        return std::string(argument);
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// The Exec key's value: the arguments quoted, then the string value's own escape of the backslash
// and of the line feed, and "%" doubled so that it is not read as a field code.
//
// GLib looks for the program by the first argument as written, before "%%" is read as "%": a path
// with "%" in it is never found, and the whole entry is refused. Such a path is run by the shell as
// its command's name ("$0"), where nothing in it is interpreted.
std::string execValue(std::string_view executable)
{
    std::vector<std::string_view> arguments = {executable};
    if (executable.find('%') != std::string_view::npos)
        arguments = {"/bin/sh", "-c", "exec \"$0\"", executable};
    std::string line;
    for (const std::string_view argument : arguments)
        line += (line.empty() ? "" : " ") + execArgument(argument);
    std::string value;
    for (const char c : line) {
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
    : m_entryPath(std::move(entryPath)), m_executable(std::move(executable))
{
}

std::string XdgAutostartLoginItem::entryText(std::string_view executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=tamb\n"
           "Comment=Keeps the computer awake while AI coding agents work or wait\n"
           "Exec="
        + execValue(executable)
        + "\n"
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
