/*
 * Logs a start-up milestone with the time since static initialization and the process's running
 * totals, read at the moment of the call.
 */
#include "ui/qt/startup/startup_trace.h"

#include <sys/resource.h>

#include <ctime>

#include <QElapsedTimer>
#include <QLoggingCategory>

namespace qv::ui {

namespace {

Q_LOGGING_CATEGORY(lcStartup, "qv.startup", QtWarningMsg)

// Started when the program's static data is set up, before main().
const QElapsedTimer kSinceLoad = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
}();

}  // namespace

void TraceStartup(const char* milestone) {
    // Checked first, so a start with this category's debug output off takes no measurements.
    if (!lcStartup().isDebugEnabled()) {
        return;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    timespec cpu{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    // Linux gives ru_maxrss in KiB already; a CPU time of 1 s and 500,000 ns prints as 1000.50 ms.
    qCDebug(lcStartup, "%8.2f ms  CPU %7.2f ms  peak %6ld KiB  faults %6ld  %s",
            static_cast<double>(kSinceLoad.nsecsElapsed()) / 1e6,
            static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6,
            usage.ru_maxrss, usage.ru_minflt + usage.ru_majflt, milestone);
}

}  // namespace qv::ui
