#pragma once
// The scheduled task that starts the program at logon, as Task Scheduler XML. Registering the
// whole document (rather than setting each property through the COM objects) lets the task
// hold exactly what is written here.
#include <string>

namespace tavrel {

// The task's name in the Task Scheduler's root folder.
inline constexpr char LogonTaskName[] = "Tavrel";

// Text with the five XML specials written as entities, for element content and attributes.
std::string XmlEscaped(const std::string& text);

// The executable as the task's command: quoted when it holds a space (and not quoted already),
// so the whole path names the program.
std::string TaskCommandText(const std::string& exePath);

// The parts of the task, each a complete element.
// Starts the task when userId (DOMAIN\name) logs on, and only then.
std::string LogonTriggerXml(const std::string& userId);
// Runs as userId with the highest privileges, in the user's own logon session (no password
// stored).
std::string PrincipalXml(const std::string& userId);
// No time limit, on battery too, no second copy while one runs, and normal priority (4): the
// default, 7, is below normal, and the program would lose the processor to the navigation
// software it serves.
std::string TaskSettingsXml();
// Starts the executable without arguments, in its own folder.
std::string StartActionXml(const std::string& exePath);

// The whole task definition (UTF-8 text, no XML declaration, so it can be handed over as
// UTF-16 unchanged).
std::string LogonTaskXml(const std::string& userId, const std::string& exePath);

}  // namespace tavrel
