// Context help: every dialog and the main window open topics of the program's help, which is a folder of
// local HTML pages ("help\<topic>.html" in the program folder, found without regard to case) shown in the
// desktop's browser. A missing page shows nothing: the request is logged on stderr and answered false. When the
// desktop has no browser to show a page (no opener, or its opener ends with an error) the user is told so with
// the page's path (a warning notice), so that the page can be opened by hand.
#pragma once

#include <functional>
#include <string>

class QWidget;

// The help topic of a dialog made from a template: the template id + 10000, except the three variants
// that share their base dialog's topic (4011 -> 14010, 4070 -> 14069, 5011 -> 15010) and template 105,
// which has no topic (0).
int helpidoftemplate(int templateid);

// The page of a topic; empty when it does not exist. Topic 0 has no page.
std::string helppage(int topic);

// Opens a topic, the contents page ("help\contents.html") or the index page ("help\index.html"). owner
// (may be null, then the desktop) is the window the request comes from: it owns the notice that no browser
// shows the page. True when the page was handed to the browser.
bool showhelpcontext(QWidget* owner, int topic);
bool showhelpcontents(QWidget* owner);
bool showhelpindex(QWidget* owner);

// How a page reaches the browser (default: xdg-open with the page's file URL, or QDesktopServices when the
// desktop has no xdg-open); false when it could not. Tests install their own; an empty function restores the
// default.
using helpopener = std::function<bool(const std::string& path)>;
void sethelpopener(helpopener opener);
