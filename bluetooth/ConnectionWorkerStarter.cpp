#include "bluetooth/ConnectionWorkerStarter.h"

namespace tavrel {

WorkerStarter ConnectionWorkerStarter(LinkContext& context) {
  return [&context](SocketHandle connection) {
    return WorkerThread::Start([connection, &context] { return ConnectionWorker(connection, context); });
  };
}

}  // namespace tavrel
