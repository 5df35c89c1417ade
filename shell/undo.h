// The undo ring and the quick situations.
//
// Before a command or a mouse action changes the chart, the caller takes an undo snapshot: a complete
// situation file (shell/situation.h) in this run's own folder under the per-user cache. The ring holds up to
// 100 snapshots under 100 reused names ("undo000.sit" .. "undo099.sit", index mod 100); undo and redo load
// them back. Three indices describe it:
//   oldest   the lowest index whose snapshot may still be loaded
//   newest   the index just after the newest snapshot written
//   current  the snapshot that holds the displayed state, or the next one to write
// with oldest <= current <= newest and current - oldest <= 100. When newest passes 199 all three drop by 100
// (naming the same files).
//
// Quick situations are ten user slots (keys 0-9 load, Ctrl+0-9 save: "qsit00.sit" .. "qsit09.sit") and the
// slot -1 of the exit situation ("qsit-1.sit"). They are kept across runs in the per-user data folder
// ($XDG_DATA_HOME/quilmar/), shared by every window of the user. Only the snapshots are per instance: they live
// in the run's folder under the per-user cache, which is removed at exit (two programs running at once never
// share a ring).
//
// User-interface thread only.
#pragma once

#include <string>

struct Tundoring {
  int oldest = 0;
  int newest = 0;
  int current = 0;
  void reset() { *this = Tundoring{}; }
};
extern Tundoring undoring;

inline constexpr int undoslots = 100;

// The run's folder (created on first use) and the file of ring index i.
std::string undofolder();
std::string undofile(int index);
// The file of quick situation n (0..9, or -1 for the exit situation) in the per-user data folder (created when
// missing).
std::string quicksituationfile(int n);
// Removes the run's folder and everything in it (at exit).
void removeundofolder();
// The start-up's sweep of what killed runs left in the per-user folders: the run folders ("run-PID") of
// processes that no longer exist, and the temporary files of situation saves killed half-way ("*.sit.XXXXXX",
// "*.vsit.XXXXXX", see wholefile::removeorphantemporaries) in the cache folder, the data folder and its
// SAVED folder. Returns the number of folders and files removed.
int sweeporphans();

void undosnapshot();
void undodrop();
bool canundo();
bool canredo();
void undostep();
void redostep();
void loadquicksituation(int n);
int savequicksituation(int n);
