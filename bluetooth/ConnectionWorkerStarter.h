#pragma once
#include "bluetooth/RfcommHost.h"
#include "link/ConnectionWorker.h"

namespace tavrel {

// The product's worker starter: a ConnectionWorker thread over the accepted socket.
WorkerStarter ConnectionWorkerStarter(LinkContext& context);

}  // namespace tavrel
