#include <cstdio>
#include <fcntl.h>

#include <io.h>

#include "tools/carunit-sim/Simulator.h"

namespace tavrel::sim {

void PrepareStdout() { _setmode(_fileno(stdout), _O_BINARY); }

}  // namespace tavrel::sim
