// Where a device library named without a folder is looked for: the absolute
// folders of LD_LIBRARY_PATH, then the program's own library folder (its
// RUNPATH), then the system's folders. The loader itself would also take an
// empty or relative LD_LIBRARY_PATH element as the current folder, where
// anyone may have left a file of that name; those elements are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct LibrarySearch {
    std::vector<std::string> candidates;  // absolute paths, in the order to try
    std::vector<std::string> skipped;     // LD_LIBRARY_PATH elements left out
};

// `ldLibraryPath` may be null (unset). `programDir` is the folder of the
// running program (empty when unknown) and `bundledDir` the library folder
// relative to it; `systemPaths` are the system's candidates, in order.
LibrarySearch PlanLibrarySearch(std::string_view name, const char* ldLibraryPath,
                                std::string_view programDir, std::string_view bundledDir,
                                const std::vector<std::string>& systemPaths);

// The paths that the loader's cache (the contents of /etc/ld.so.cache) holds
// for `name`, in the cache's order; none when the data is not such a cache.
std::vector<std::string> CachedLibraryPaths(std::string_view cache, std::string_view name);

// The system's candidates for `name` on this machine: the loader's cache,
// then the loader's default folders.
std::vector<std::string> SystemLibraryPaths(std::string_view name);

// The folder of the running program, from /proc/self/exe; empty when unknown.
std::string ProgramDir();

// One line naming the skipped elements, safe to print on a terminal.
std::string SkippedElementsLine(std::string_view name, const std::vector<std::string>& skipped);

}  // namespace qv
