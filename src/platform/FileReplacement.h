#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorsett {

// The file that writing to `path` really changes: `path` itself, or, when it
// is a symbolic link (a settings file kept in a dotfiles folder), the file at
// the end of its chain of links, which need not exist yet. Nothing, with the
// system's error number in `error`, when a link cannot be read or the chain
// is too long.
std::optional<std::filesystem::path> fileBehindLinks(const std::filesystem::path& path,
                                                     int* error = nullptr);

// Writes all of `bytes` to `descriptor`, resuming a write that a signal or a
// full pipe cut short; false, with errno set, when the system refuses it.
bool writeAllToDescriptor(int descriptor, std::string_view bytes);

// Replaces the file at `path` with `bytes` in one step: the bytes go into a
// new file beside it, which is synced and then renamed over it, so a reader
// sees the old or the new contents, never a part. A symbolic link stays a
// link and the file it leads to is replaced, in that file's own folder. The
// replaced file keeps its permissions; a file that did not exist is made
// with `newFileMode` as far as the creation mask allows. The new file's
// temporary name fits the folder's limit on names, however long the name
// being replaced is. Nothing when it worked, else the system's error
// number; nothing is left behind by a failed write.
std::optional<int> replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                         mode_t newFileMode = 0600);

}  // namespace vorsett
