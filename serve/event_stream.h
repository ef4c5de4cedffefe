// The event stream of one client: a response that blocks in the client's own
// connection thread until the hub has a new state or a keep-alive is due.
#pragma once

#include <microhttpd.h>

#include "serve/connection_reaper.h"
#include "serve/event_hub.h"

namespace qv::serve {

// Answers the connection with the stream; it stays open with no deadline.
MHD_Result StartEventStream(EventHub& hub, ConnectionReaper& reaper, MHD_Connection* connection);

}  // namespace qv::serve
