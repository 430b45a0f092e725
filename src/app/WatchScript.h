#pragma once

#include <string_view>

namespace tamb {

// The Lua program that the companion tool's watcher command runs (the value of its "-e"): it prints
// the watcher lines that VekParser reads. Built from watch.lua beside this header.
std::string_view watchScript();

} // namespace tamb
