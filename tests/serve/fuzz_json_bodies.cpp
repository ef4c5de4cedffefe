// libFuzzer target for the request body parser: every body must give commands
// or a field error whose answer is JSON, with no sanitizer report. Built when
// the compiler is Clang (see CMakeLists.txt); the GoogleTest fuzz run covers
// the same ground in bounded rounds under any compiler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "serve/json_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv::serve;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    // The first bytes stand in for a unit from the URL.
    const std::string_view unit = body.substr(0, std::min<std::size_t>(size, 3));
    for (const Commands& parsed : {ParseLightBody(unit, body), ParseBuzzerBody(body),
                                   ParseResetBody(body), ParseBatchBody(body)}) {
        if (const auto* commands = std::get_if<std::vector<qv::control::Command>>(&parsed)) {
            if (commands->empty() || commands->size() > kMaxBatchCommands) {
                std::abort();
            }
        } else {
            const auto& error = std::get<qv::control::FieldError>(parsed);
            if (nlohmann::json::parse(ErrorText(error.message, error.field), nullptr, false)
                    .is_discarded()) {
                std::abort();
            }
        }
    }
    return 0;
}
