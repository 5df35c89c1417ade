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
