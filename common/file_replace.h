// Replacing a file so that a failed or interrupted write never damages it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv {

// Replaces the file at `path` with `bytes` so that a failed save never damages
// the old file: the bytes go to a temporary file `<file>.<8 hex digits>` in the
// same folder, which is flushed and then renamed over the old one, and the
// folder is flushed so the new name lasts. The new file keeps the old one's
// permissions (a new one gets 0666 less the umask). A link at `path` stays; the
// file it leads to is replaced in its own folder, and a link that leads nowhere
// fails. A file marked read-only is left alone and the save fails. Returns
// false on any failure, with no temporary left behind.
bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Removes regular files named `<file>.<8 hex digits>` (what a killed save
// leaves) beside `path` and, when `path` is a link, beside its target. Links
// and other files under such names are left alone.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace qv
