/*
 * Checks readRegularFile and readRegularFileHead on a temporary directory holding a small, an
 * empty and an oversized file, a FIFO, and symlinks to a file and to /dev/zero. Each case gives
 * the expected whole read and 4096-byte head read. A whole read must leave error empty exactly
 * when it returns bytes.
 */
#include "platform/linux/RegularFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace tamb {
namespace {

// The ofstream is a temporary: it is flushed and closed at the end of the statement, and an empty
// string still creates an empty file.
void write(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Only a regular file is read, never a pipe (which would block), a device (endless) or a directory;
// the bound turns down a larger file whole and cuts a head.
TEST(RegularFile, ReadsOnlyBoundedRegularFiles)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    write(base + "/small", "hello");
    // 5000 bytes exceed the 4096 bound, so the whole read refuses it while the head read returns
    // its first 4096 bytes.
    write(base + "/large", std::string(5000, 'x'));
    write(base + "/empty", "");
    ASSERT_EQ(::mkfifo((base + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (base + "/zero").c_str()), 0);
    ASSERT_EQ(::symlink("small", (base + "/link").c_str()), 0);

    const struct {
        const char *name;
        std::optional<std::string> whole;
        std::optional<std::string> head;
    } cases[] = {
        {"small", "hello", "hello"},
        {"link", "hello", "hello"},
        {"empty", "", ""},
        {"large", std::nullopt, std::string(4096, 'x')},
        {"fifo", std::nullopt, std::nullopt},
        {"zero", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto &c : cases) {
        // The empty name makes the path "base/", the directory itself.
        const std::string path = base + "/" + c.name;
        const RegularFileRead whole = readRegularFile(path, 4096);
        EXPECT_EQ(whole.bytes, c.whole) << c.name;
        EXPECT_EQ(whole.error.empty(), c.whole.has_value()) << c.name << ": " << whole.error;
        EXPECT_EQ(readRegularFileHead(path, 4096).bytes, c.head) << c.name;
    }
    // Opening the FIFO with no writer, or reading /dev/zero, would stall here, so the elapsed-time
    // bound catches any case that blocks.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(readRegularFile(base + "/fifo", 4096).error, "not a regular file");
    EXPECT_EQ(readRegularFile(base + "/large", 4096).error, "larger than 4096 bytes");
}

} // namespace
} // namespace tamb
