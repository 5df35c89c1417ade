// The object information window, TStarDialog: a modeless window about one sky object, opened by a click on the
// chart (several can be open, one per click). It shows the object's names, its coordinates in one of ten
// coordinate systems, a summary and four pages: the description (the user's text, proper name and picture),
// the position page, the magnitude (or, for minor bodies, orbit) page and the mark page. Its buttons centre the
// chart on the object, point a connected telescope at it or synchronise the telescope on it, show its picture
// and, for stars, the H-R diagram. After every chart frame the open windows rebuild their texts
// (refreshobjectdialogs), so that they follow the simulation clock.
//
// Controls (ids of the dialog framework, widgets/helpdialog.h):
//   1 "Chiudi", 9 "Aiuto"; 301 the coordinate system, 1000/1003 its axis labels, 1002/1004 the coordinates;
//   1005 the summary; 110 the pages: "Descrizione" (501 names, 101 description, 603 "Aggiungi nome proprio...",
//   604 "Salva descrizione", 602 "Immagine"), "Posizione" (801), "Magnitudine"/"Orbita" (802, 609 "diag. H-R"),
//   "Contrassegno" (201 the mark, 701..708 its shape, 102 its text, 608 its colour); 601 "Centra", 606 "Punta",
//   607 "Sincronizza".
#pragma once

#include <QPointer>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "widgets/helpdialog.h"
#include "core/base/object.h"
#include "tools/objectdata.h"
#include "tools/objectinfo.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// What every information window shares: the system and page the next window starts with (the last ones
// chosen), and the open windows in the order they were opened.
struct Tobjectwindowstate {
  int coordsystem = 1;  // "Equatoriali J2000.0 (ICRS)"
  int datapage = 0;     // "Descrizione"
  std::vector<QPointer<class TStarDialog>> dialogs;
  void reset() { *this = Tobjectwindowstate{}; }
};
extern Tobjectwindowstate objectwindowstate;

class TStarDialog : public THelpDialog {
 public:
  // The window keeps its own copy of the object (with its record, for stars and deep-sky objects), so that it
  // shows the same object whatever the sky data do later.
  TStarDialog(QWidget* parent, const Object& object);
  ~TStarDialog() override;

  const Object& object() const { return object_; }
  // Rebuilds the texts, the mark page and the telescope buttons for the chart's clock.
  void refresh();
  // Selects coordinate system k (0..9) and shows the coordinates (the texts are rebuilt unless `fromrefresh`).
  void showcoordinates(int k, bool fromrefresh = false);
  // Shows page 0..3 of the tabs.
  void showdatapage(int page);

  // The texts as shown (UTF-16), for the tests.
  QString summary() const;
  QString positionpage() const;
  QString magnitudepage() const;
  QString description() const;
  void setdescription(const QString& text);  // as typed by the user (sets the modified flag)
  bool descriptionmodified() const;
  const std::string& picturename() const { return picture_; }
  QTabWidget* tabs() const { return tabs_; }
  // Controls by name (tests): the names list, the "Aggiungi nome proprio...", picture and "diag. H-R" buttons,
  // the radio button of mark shape k (tools/objectinfo.h), the telescope's "Punta" and "Sincronizza".
  QListWidget* names() const { return names_; }
  QPushButton* propername() const { return propername_; }
  QPushButton* picturebutton() const { return picturebutton_; }
  QPushButton* hrdiagram() const { return hrdiagram_; }
  QRadioButton* markshape(int k) const { return markshapes_[static_cast<std::size_t>(k)]; }
  QPushButton* gotobutton() const { return goto_; }
  QPushButton* syncbutton() const { return sync_; }

 protected:
  void setupwindow() override;
  void command(int id) override;

 private:
  void buildcontrols();
  void loaddescriptiontext();
  bool savedescriptiontext();
  void fillnames();
  void editpropername();
  void showpicture();
  void centre();
  void telescope(bool gotoobject);
  void updatemark();
  void choosemarkcolour();
  void updatemarkpage();
  void openhrdiagram();
  bool mayclose();

  Object object_;
  std::string picture_;
  Tobjecttexts texts_;
  QTabWidget* tabs_ = nullptr;
  QPlainTextEdit* descriptionedit_ = nullptr;
  QColor markcolour_;
  int system_ = 1;

  // The controls.
  QComboBox* systems_ = nullptr;                  // the coordinate system
  QLabel* longitudelabel_ = nullptr;              // the names and values of the two coordinates
  QLabel* longitude_ = nullptr;
  QLabel* latitudelabel_ = nullptr;
  QLabel* latitude_ = nullptr;
  QPlainTextEdit* summary_ = nullptr;             // the summary above the pages
  QListWidget* names_ = nullptr;                  // the description page: the names
  QPushButton* propername_ = nullptr;             //   "Aggiungi nome proprio..."
  QPushButton* savedescription_ = nullptr;        //   "Salva descrizione"
  QPushButton* picturebutton_ = nullptr;          //   the picture
  QPlainTextEdit* positionpage_ = nullptr;        // the position page
  QPlainTextEdit* magnitudepage_ = nullptr;       // the magnitude page
  QPushButton* hrdiagram_ = nullptr;              //   "diag. H-R"
  QCheckBox* marked_ = nullptr;                   // the mark page: marked or not
  std::array<QRadioButton*, markshapecount> markshapes_{};  //   the shapes (tools/objectinfo.h)
  TEdit* marktext_ = nullptr;                     //   the mark's text
  QPushButton* markcolourbutton_ = nullptr;       //   "Colore..."
  QPushButton* goto_ = nullptr;                   // the telescope's "Punta" and "Sincronizza"
  QPushButton* sync_ = nullptr;
};

// Opens a window on the object, owned by `parent`, at (x, y) of the screen; returns it (it deletes itself when
// closed).
TStarDialog* openobjectinfo(const Object& object, QWidget* parent, int x, int y);
// Rebuilds the texts of every open window, in the order they were opened.
void refreshobjectdialogs();
// The open windows (closed ones are left out).
std::vector<TStarDialog*> openobjectdialogs();
