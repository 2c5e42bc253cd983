#pragma once
// The check window "Tavrel の診断": the check of this PC as a list, run again, copied as the
// report's text, and the way to the support log's folder and the touch check. Windows only.
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "check/CheckReport.h"

namespace tavrel {

struct CheckWindowHooks {
  // The touch check, over the check window. Empty: its button is disabled.
  std::function<void(HWND checkWindow)> touchCheck;
};

// Runs the window modally over owner (nullptr for none). runCheck runs on a thread of its own,
// once as the window opens and again for each "run again": it may take seconds, and it may end
// after the window has closed, when its lines go nowhere. folder: the support log's folder
// (empty: none, the button is disabled).
void RunCheckDialog(HWND owner, const std::string& folder, std::function<std::vector<CheckLine>()> runCheck,
                    const CheckWindowHooks& hooks);

}  // namespace tavrel
