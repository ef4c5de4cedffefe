// A device library for the end-to-end tests: appends every call as a line to
// the file named by QV_RECORD_LOG, and answers from QV_RESULTS_<function>, a
// comma-separated list of results taken in order (0 once it runs out).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "device/tower_api.h"

namespace {

void Log(const std::string& line) {
    const char* path = std::getenv("QV_RECORD_LOG");
    if (path == nullptr) {
        return;
    }
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

int Answer(const char* function) {
    static std::map<std::string, std::size_t> used;
    const std::string variable = std::string("QV_RESULTS_") + function;
    const char* list = std::getenv(variable.c_str());
    if (list == nullptr) {
        return 0;
    }
    std::size_t index = used[function]++;
    const char* p = list;
    while (index > 0 && p != nullptr) {
        p = std::strchr(p, ',');
        p = p != nullptr ? p + 1 : nullptr;
        --index;
    }
    return p != nullptr && *p != '\0' ? std::atoi(p) : 0;
}

std::string Args(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) {
        s += (s.empty() ? "" : ", ") + std::to_string(v);
    }
    return s;
}

}  // namespace

extern "C" {

int SLT_Open(void) {
    Log("SLT_Open()");
    return Answer("Open");
}
int SLT_Close(void) {
    Log("SLT_Close()");
    return Answer("Close");
}
int SLT_Reset(void) {
    Log("SLT_Reset()");
    return Answer("Reset");
}
int SLT_SetLight(unsigned char unit, unsigned char light) {
    Log("SLT_SetLight(" + Args({unit, light}) + ")");
    return Answer("SetLight");
}
int SLT_SetBuzEx(unsigned char code, unsigned char count, unsigned char pitchA,
                 unsigned char pitchB) {
    Log("SLT_SetBuzEx(" + Args({code, count, pitchA, pitchB}) + ")");
    return Answer("SetBuzEx");
}
}
