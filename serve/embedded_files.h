// Files built into the program: the web page, the artwork and the OpenAPI
// document, each under the path it is served at.
#pragma once

#include <span>
#include <string_view>

namespace qv::serve {

struct EmbeddedFile {
    std::string_view path;  // "/index.html", "/art/bitmap_129.svg", "/api/v1/openapi.json"
    std::string_view bytes;
};

// Written at build time by embed_files.cmake.
extern const std::span<const EmbeddedFile> kEmbeddedFiles;

inline const EmbeddedFile* FindEmbeddedFile(std::string_view path) {
    for (const EmbeddedFile& file : kEmbeddedFiles) {
        if (file.path == path) {
            return &file;
        }
    }
    return nullptr;
}

}  // namespace qv::serve
