#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tamb {

// The first line of a small kernel text file (sysfs, procfs) without surrounding white space; none
// when it cannot be read.
inline std::optional<std::string> readFirstLine(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

} // namespace tamb
