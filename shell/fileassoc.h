// File associations: situation files (".vsit") open with "--activate --load_situation FILE", script packages
// (".vscr") with "--activate --execute_script FILE", through the running instance when there is one.
//
// On a Linux desktop that means, under the user's XDG data folder ($XDG_DATA_HOME, default ~/.local/share)
// and nowhere else:
//   mime/packages/quilmar.xml              the two shared-mime-info types: situations by the globs "*.vsit"
//                                          and "*.sit" and by the tag at the start of the file ("SITUFILE",
//                                          "SITUAZIONE"), which tells a ".sit" situation from another program's
//                                          archive of that name; scripts by "*.vscr"
//   applications/quilmar.desktop           the program in the desktop's application menu
//   applications/quilmar-situation.desktop the handler of application/x-quilmar-situation
//   applications/quilmar-script.desktop    the handler of application/x-quilmar-script
//   icons/hicolor/64x64/...                the program's icon and the two types' icons (the emblem drawn here)
// The program path is always quoted in the Exec lines (a path with blanks stays one argument). Each file is
// written whole (temporary file renamed over the old one), so registering again gives the same files. The
// desktop's caches are then refreshed with update-mime-database and update-desktop-database when they are
// installed.
//
// Registration happens on "--associate_files" (exit code 5) and once when the preference "MustAssociate" asks
// for it at start-up.
#pragma once

#include <QSettings>

#include <functional>
#include <string>

inline constexpr const char* situationmimetype = "application/x-quilmar-situation";
inline constexpr const char* scriptmimetype = "application/x-quilmar-script";

// The user's XDG data folder (ending in '/').
std::string xdgdatahome();

// The Exec value of a desktop entry that runs `program` with `arguments` (already valid Exec text, such as
// "--activate --load_situation %f"): the program path quoted with the escapes of the desktop-entry format.
// Empty when the path cannot be written into a desktop file (a line break or a byte sequence that is not
// UTF-8).
std::string desktopexec(const std::string& program, const std::string& arguments);

// The files' texts for the program at `program` (UTF-8).
std::string mimepackagetext();
std::string launcherdesktoptext(const std::string& program);
std::string situationdesktoptext(const std::string& program);
std::string scriptdesktoptext(const std::string& program);

// Writes the files under `datahome` (xdgdatahome() by default) for the program at `program` (its full
// path). refreshcaches: run the desktop's cache tools afterwards. 0 when every file was written, -1 otherwise
// (failures go to stderr; the files that could be written stay written).
int registerfiletypes(const std::string& program, const std::string& datahome, bool refreshcaches = true);
// registerfiletypes for this executable in the user's folder.
int registerfiletypes();

// Honours the preference "MustAssociate" (group "AppData"): when it holds a non-zero number the file types are
// registered (through `registrar`), and then, zero or not, 0 is written back. A missing value does nothing; a
// value that is no number of at most 4 bytes (text, or more than 4 bytes) is left alone and registers nothing.
void associateonrequest(QSettings& settings, const std::function<void()>& registrar);
