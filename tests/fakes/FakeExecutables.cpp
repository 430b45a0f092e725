/*
 * Builds the fake tools and reads them back. add() and addScript() write a sh script that appends
 * its arguments to a log beside it (the name plus ".calls") and then runs its body. calls() splits
 * that log back into argument lists. The free helpers wrap Qt file calls: on failure they return
 * false or an empty string, or write nothing.
 */
#include "FakeExecutables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamb::test {

namespace {

// Arguments may hold line feeds (a script passed with -c), so the log separates them with the
// ASCII unit separator and ends each call with the record separator.
constexpr char unitSeparator = '\037';
constexpr char recordSeparator = '\036';

} // namespace

FakeExecutables::FakeExecutables() = default;

std::string FakeExecutables::dir() const
{
    return m_dir.path().toStdString();
}

std::string FakeExecutables::path(const std::string &name) const
{
    return dir() + "/" + name;
}

std::string FakeExecutables::logPath(const std::string &name) const
{
    return path(name + ".calls");
}

std::string FakeExecutables::add(const std::string &name, int exitStatus)
{
    return addScript(name, "exit " + std::to_string(exitStatus));
}

std::string FakeExecutables::addScript(const std::string &name, const std::string &body)
{
    const std::string log = logPath(name);
    // Each argument is printed followed by \037, and one \036 closes the call, so a call with no
    // arguments still leaves a record. Calls append, so the log grows call by call: called with x
    // and y, it gains x\037y\037\036.
    const std::string script = "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\037' \"$a\"; done >> '"
        + log
        + "'\n"
          "printf '\\036' >> '"
        + log + "'\n" + body + "\n";
    const std::string file = path(name);
    writeFile(file, script);
    // Owner read, write and execute, so the script can be run directly by its path.
    QFile::setPermissions(QString::fromStdString(file),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return file;
}

std::vector<std::vector<std::string>> FakeExecutables::calls(const std::string &name) const
{
    std::vector<std::vector<std::string>> result;
    const std::string log = logPath(name);
    if (!fileExists(log))
        return result;
    std::vector<std::string> arguments;
    std::string current;
    // An empty argument between two separators stays an empty string. Text after the last \036 is
    // dropped.
    for (char c : readFile(log)) {
        if (c == unitSeparator) {
            arguments.push_back(current);
            current.clear();
        } else if (c == recordSeparator) {
            result.push_back(arguments);
            arguments.clear();
        } else {
            current += c;
        }
    }
    return result;
}

bool fileExists(const std::string &path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

std::string readFile(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void writeFile(const std::string &path, const std::string &content)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile file(QString::fromStdString(path));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content.data(), static_cast<qint64>(content.size()));
}

} // namespace tamb::test
