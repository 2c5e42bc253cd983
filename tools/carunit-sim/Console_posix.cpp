#include "tools/carunit-sim/Simulator.h"

namespace tavrel::sim {

void PrepareStdout() {}

}  // namespace tavrel::sim
