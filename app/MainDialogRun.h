#pragma once

namespace tavrel {

class CTavrel_host_winApp;

// Runs the main dialog modally and returns when it has ended (its result). Start-up calls it
// last; the program ends after it returns. Windows only.
int RunMainDialog(CTavrel_host_winApp& app);

}  // namespace tavrel
