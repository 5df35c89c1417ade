// The settings windows, as the shell calls them: each run function shows its dialog modally over `parent` (the
// sky view) and returns 1 when it ended with OK, 2 otherwise. The quick location pad is modeless
// (settings/windows/quicklocationpad.h).
#pragma once

class QWidget;

// The time and the place.
int runtimedialog(QWidget* parent);       // "Data e ora"
int runlocationdialog(QWidget* parent);   // "Database località"
int runanimationdialog(QWidget* parent);  // "Controlli animazione"
int runkeysdialog(QWidget* parent);       // key steps
void openquicklocation(QWidget* parent);  // "Posizionamento"
void refreshquicklocation();
void closequicklocation();

// The display settings.
int runstardialog(QWidget* parent);            // "Impostazioni stelle"
int rundeepskydialog(QWidget* parent);         // "Impostazioni deep-sky"
int runselectcatalogsdialog(QWidget* parent);  // "Selezione cataloghi"
int runselecttypesdialog(QWidget* parent);     // "Selezione tipi"
int runrefractiondialog(QWidget* parent);      // "Rifrazione"
int runlightpollutiondialog(QWidget* parent);  // "Inquinamento luminoso"
int runplanetsdialog(QWidget* parent);         // "Pianeti"
int runreferencelinesdialog(QWidget* parent);  // "Linee di riferimento"
int runconstellationsdialog(QWidget* parent);  // "Costellazioni"
int runorientationdialog(QWidget* parent);     // "Orientamento"

// Display settings: magnification, projection, colours, advanced configuration (settings/windows/advanced.h for
// the preferences it edits), the point-to-coordinate dialogs (settings/windows/pointtodialogs.h), and the
// whole-sky overview, the legend and the about box (settings/windows/skywindows.h).
int runzoomdialog(QWidget* parent);        // "Imposta ingrandimento"
int runprojectiondialog(QWidget* parent, bool& nightvision);  // "Impostazioni mappa"
int runcolourdialog(QWidget* parent);      // "Imposta colori"
