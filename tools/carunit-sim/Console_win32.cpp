#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tools/carunit-sim/Simulator.h"

namespace tavrel::sim {

void PrepareStdout() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace tavrel::sim
