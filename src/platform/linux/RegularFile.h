#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tamb {

// Reading a file that anyone may have put in tamb's way. The path must name a regular file: a pipe
// or a device is never read (opening never blocks, so a FIFO swapped in cannot stall the caller),
// and the read stops at the bound, so /dev/zero or a runaway file costs no more than the bound.
struct RegularFileRead {
    std::optional<std::string> bytes; // none on any failure
    std::string error;                // why, for the log
};

// The whole file; fails when it holds more than `maxSize` bytes.
RegularFileRead readRegularFile(const std::string &path, std::size_t maxSize);

// Its first `maxSize` bytes at most, for files whose head is all that matters (kernel attributes).
RegularFileRead readRegularFileHead(const std::string &path, std::size_t maxSize);

} // namespace tamb
