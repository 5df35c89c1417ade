// The rows of the menu "?" (see shell/menucommands.h).
#include "shell/menucommands.h"

#include "settings/windows/skywindows.h"
#include "shell/mainframe.h"
#include "shell/startup.h"
#include "widgets/help.h"

namespace {

using namespace menurows;

// Supplies the rows for the help menu: two open the on-line help at its contents or its index, and
// after a separator the third shows the about dialog with the build's version text.
constexpr Tcommandrow rows[] = {
    item(C::helpcontents, M::help, "&Guida in linea", 0, [] { showhelpcontents(mainframe); }, nullptr, frame),
    item(C::helpindex, M::help, "&Indice", 0, [] { showhelpindex(mainframe); }, nullptr, frame),
    separator(M::help),
    item(C::about, M::help, "&Riguardo Quilmar...", 0, [] { runaboutdialog(mainframe, buildversiontext()); }, nullptr,
         frame),
};

}  // namespace

std::span<const Tcommandrow> helpmenurows() { return rows; }
