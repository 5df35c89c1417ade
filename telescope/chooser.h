// The driver chooser: the automation class "DriverHelper.Chooser" whose method Choose(current ProgID)
// lets the user pick a telescope driver and returns its ProgID (empty when the user cancels). The choice
// itself goes through a hook that the window layer installs (a dialog listing registeredclasses
// ("Telescope")); without one, the current choice is kept.
#pragma once

#include <functional>
#include <string>
#include <utility>

struct Tchooserresult {
  std::u16string progid;        // the chosen driver; empty: cancelled
  bool servererror = false;     // the chooser fails with a server error carrying these texts
  std::u16string source;
  std::u16string description;
};

// The result of a plain choice.
inline Tchooserresult chosen(std::u16string progid) {
  Tchooserresult r;
  r.progid = std::move(progid);
  return r;
}

using Tchooserhook = std::function<Tchooserresult(const std::u16string& current)>;
// Installs the hook (empty: back to keeping the current choice).
void setchooserhook(Tchooserhook hook);
// Whether a hook is installed.
bool chooserhookinstalled();

inline constexpr const char16_t* chooserprogid = u"DriverHelper.Chooser";

// Registers (again) the chooser class.
void registerchooser();

// Registers the chooser and the telescope simulator with the automation layer, once per run (a class
// unregistered later stays so).
void registerbuiltinautomationclasses();
