#include "autostart/LogonTaskXml.h"

namespace tavrel {

std::string XmlEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string TaskCommandText(const std::string& exePath) {
  bool quoted = exePath.size() >= 2 && exePath.front() == '"' && exePath.back() == '"';
  if (quoted || exePath.find(' ') == std::string::npos) return exePath;
  return '"' + exePath + '"';
}

std::string LogonTriggerXml(const std::string& userId) {
  return "<LogonTrigger><Enabled>true</Enabled><UserId>" + XmlEscaped(userId) + "</UserId></LogonTrigger>";
}

std::string PrincipalXml(const std::string& userId) {
  return "<Principal id=\"Author\"><UserId>" + XmlEscaped(userId) +
         "</UserId><LogonType>InteractiveToken</LogonType><RunLevel>HighestAvailable</RunLevel></Principal>";
}

std::string TaskSettingsXml() {
  return "<Settings>"
         "<MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>"
         "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>"
         "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>"
         "<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>"
         "<Priority>4</Priority>"
         "</Settings>";
}

std::string StartActionXml(const std::string& exePath) {
  std::string folder;
  std::size_t slash = exePath.find_last_of("\\/");
  // A drive's root keeps its backslash: "C:" alone means that drive's current folder.
  if (slash != std::string::npos) folder = exePath.substr(0, slash == 2 && exePath[1] == ':' ? 3 : slash);
  std::string action = "<Exec><Command>" + XmlEscaped(TaskCommandText(exePath)) + "</Command>";
  if (!folder.empty()) action += "<WorkingDirectory>" + XmlEscaped(folder) + "</WorkingDirectory>";
  return action + "</Exec>";
}

std::string LogonTaskXml(const std::string& userId, const std::string& exePath) {
  return "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">"
         "<RegistrationInfo><Description>Tavrel</Description></RegistrationInfo>"
         "<Triggers>" +
         LogonTriggerXml(userId) +
         "</Triggers>"
         "<Principals>" +
         PrincipalXml(userId) + "</Principals>" + TaskSettingsXml() + "<Actions Context=\"Author\">" +
         StartActionXml(exePath) +
         "</Actions>"
         "</Task>";
}

}  // namespace tavrel
