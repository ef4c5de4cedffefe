# Writes a C++ source holding files as string literals, each under the path it
# is served at. Run with -P and:
#   OUTPUT   the source to write
#   ENTRIES  a list of url-path=file pairs, joined with '|'
string(REPLACE "|" ";" entries "${ENTRIES}")
set(body "")
set(table "")
set(index 0)
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} url)
  math(EXPR after "${at} + 1")
  string(SUBSTRING "${entry}" ${after} -1 file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Every byte as an escape: no character can run into the next one.
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
  string(APPEND body "constexpr char kFile${index}[] = \"${escaped}\";\n")
  string(APPEND table "    {\"${url}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Written by serve/embed_files.cmake; do not edit.
#include \"serve/embedded_files.h\"

#include <array>

namespace qv::serve {
namespace {
${body}
constexpr std::array<EmbeddedFile, ${index}> kFiles{{
${table}}};
}  // namespace

const std::span<const EmbeddedFile> kEmbeddedFiles{kFiles};

}  // namespace qv::serve
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
