// Times SLT_SetLight round trips against a running virtual tower and prints
// the median and 99th percentile in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "device/tower_api.h"

// Opens the tower once, times each SLT_SetLight call on its own with the steady clock, then resets
// and closes it before sorting the samples. The first failing call ends the run with status 1 and
// no figures, so a printed summary covers all rounds.
int main(int argc, char** argv) {
    const long requested = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    const std::size_t rounds = requested > 0 ? static_cast<std::size_t>(requested) : 20000;

    if (const int opened = SLT_Open(); opened != 0) {
        std::fprintf(stderr, "SLT_Open failed: %d\n", opened);
        return 1;
    }
    std::vector<double> micros;
    micros.reserve(rounds);
    for (std::size_t i = 0; i < rounds; ++i) {
        // Units cycle through 10 to 14 and codes through 0 to 5, so all 30 pairs occur before one
        // repeats; round 7 sends unit 12, code 1.
        const auto unit = static_cast<unsigned char>(10 + i % 5);
        const auto code = static_cast<unsigned char>(i % 6);
        const auto start = std::chrono::steady_clock::now();
        const int result = SLT_SetLight(unit, code);
        const auto stop = std::chrono::steady_clock::now();
        if (result != 0) {
            std::fprintf(stderr, "SLT_SetLight failed at round %zu: %d\n", i, result);
            return 1;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
    }
    SLT_Reset();
    SLT_Close();

    std::sort(micros.begin(), micros.end());
    // Relies on the sort above: 200 samples put the median at index 100.
    const auto at = [&](double q) {
        return micros[std::min(micros.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(micros.size())))];
    };
    std::printf("rounds %zu\nmedian_us %.1f\np99_us %.1f\nmax_us %.1f\n", micros.size(), at(0.5),
                at(0.99), micros.back());
    return 0;
}
