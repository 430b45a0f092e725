#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// The bytes of a file under tests/fixtures, e.g. fixtureText("pmset/on-battery.txt").
inline std::string fixtureText(const std::string &relativePath)
{
    std::ifstream in(std::string(TAMB_FIXTURES) + "/" + relativePath, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture " + relativePath);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
