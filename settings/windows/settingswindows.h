// The settings windows of the time and the place, as the shell calls them: each run function shows its dialog
// modally over `parent` (the sky view) and returns 1 when it ended with OK, 2 otherwise. The quick location pad
// is modeless (settings/windows/quicklocationpad.h).
#pragma once

class QWidget;

int runtimedialog(QWidget* parent);       // "Data e ora"
int runlocationdialog(QWidget* parent);   // "Database località"
int runanimationdialog(QWidget* parent);  // "Controlli animazione"
int runkeysdialog(QWidget* parent);       // key steps
void openquicklocation(QWidget* parent);  // "Posizionamento"
void refreshquicklocation();
void closequicklocation();

// Display settings: magnification, projection, colours, advanced configuration (settings/windows/advanced.h for
// the preferences it edits), the point-to-coordinate dialogs (settings/windows/pointtodialogs.h), and the
// whole-sky overview, the legend and the about box (settings/windows/skywindows.h).
int runzoomdialog(QWidget* parent);        // "Imposta ingrandimento"
int runprojectiondialog(QWidget* parent);  // "Impostazioni mappa"
int runcolourdialog(QWidget* parent);      // "Imposta colori"
