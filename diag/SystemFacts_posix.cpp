#include "diag/SystemFacts.h"

#include <sys/utsname.h>
#include <unistd.h>

namespace tavrel {

SystemFacts ReadSystemFacts() {
  SystemFacts facts;
  struct utsname name {};
  if (::uname(&name) == 0) facts.osVersion = std::string(name.sysname) + " " + name.release;
  facts.elevated = ::geteuid() == 0 ? 1 : 0;
  return facts;
}

}  // namespace tavrel
