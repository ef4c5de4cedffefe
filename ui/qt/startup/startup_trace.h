// Milestones of the program's start, for profiling it:
//   QT_LOGGING_RULES=qv.startup.debug=true qvusb-demo
// prints each with the milliseconds since the program's code was loaded, the
// CPU time of the process so far (from its start), the peak memory so far and
// the page faults so far: each page the process touches first costs one, and
// on a virtual machine they can be a large part of the start.
#pragma once

namespace qv::ui {

void TraceStartup(const char* milestone);

}  // namespace qv::ui
