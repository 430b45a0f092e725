#pragma once

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace tamb::test {

// Small shell scripts in a temporary directory that stand in for system tools: each records its
// argument list, then runs a chosen body (by default it exits with a chosen status). The
// directory and everything in it go with the object.
class FakeExecutables {
public:
    FakeExecutables();

    bool isValid() const { return m_dir.isValid(); }
    std::string dir() const;
    // A path inside the directory, whether or not anything is there.
    std::string path(const std::string &name) const;

    // Writes the executable `name` and returns its path; it exits with exitStatus.
    std::string add(const std::string &name, int exitStatus = 0);
    // Writes the executable `name`, which runs the shell text `body` after recording its arguments.
    std::string addScript(const std::string &name, const std::string &body);

    // The argument lists `name` was called with, oldest first.
    std::vector<std::vector<std::string>> calls(const std::string &name) const;

private:
    std::string logPath(const std::string &name) const;

    QTemporaryDir m_dir;
};

bool fileExists(const std::string &path);
std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &content);

} // namespace tamb::test
