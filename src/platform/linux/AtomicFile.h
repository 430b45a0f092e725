#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace tamb {

// Who may read a file tamb writes.
enum class FileAccess {
    // The user's files (the timeouts file, the autostart entry): created as the umask allows, an
    // existing file keeps its permissions, and a symbolic link is followed, so a file the user keeps
    // elsewhere and links in stays where it is.
    shared,
    // tamb's own records of sessions and working directories: mode 0600, and whatever stands at the
    // path (a symbolic link planted there included) is replaced, never written through.
    ownerOnly,
};

// Writes the whole file through a temporary file beside it, flushed to the disk and then renamed
// over it, so that a reader never sees it half written. Any failure (a full disk at any write, the
// flush or the close) leaves the old file as it was and removes the temporary file. Returns the
// error's text, empty on success.
std::string writeFileAtomically(const std::string &path, std::string_view bytes,
                                FileAccess access = FileAccess::shared);

// Removes the temporary files that writes through writeFileAtomically() with the same access left
// beside `path` when the writer was killed in the middle: only files named as it names them for that
// file, regular files owned by this user, last written longer than `age` ago so that a write in
// progress is never touched. Returns how many were removed; a file that cannot be removed is left.
std::size_t removeStaleTemporaries(const std::string &path, std::chrono::seconds age,
                                   FileAccess access = FileAccess::shared);

// Creates the directory and its missing parents, each with mode 0700, and narrows an existing
// directory of the user's own to 0700 (an earlier run may have made it readable by everyone).
// A symbolic link to a directory is left as the user set it up. Returns the error's text, empty
// on success.
std::string makePrivateDirectory(const std::string &path);

} // namespace tamb
