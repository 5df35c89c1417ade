// "Località": the observer's site. A stored site of the site list (combo 301, type-ahead) or a position typed in
// degrees, minutes and seconds (latitude 101-104 with the hemisphere letter 105, longitude 106-109 with the east
// or west letter 110, height 111 as a length), the body the observer stands on (list 501), the special views
// (202 at the Sun's centre, 201 at the body's centre, 203 an absolute position in space), adding and removing
// stored sites (601, 602; both write the site file at once, as a note in the dialog says), and the world map
// (603, settings/windows/sitemap.h). Labels 801-803 name the three coordinates.
//
// Nothing changes the observer before OK: the map's clicks too write only the dialog's copy, so Cancel and the
// close button leave the observer as it was. OK applies the site, the air of the new body and height and, after
// asking, the site's time zone. The simplified template (simplified_dialogs) has the combo box, the position
// without hundredths of a second, the height and the map button only.
#pragma once

#include <array>

#include "settings/location.h"
#include "widgets/helpdialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class TEdit;
class TIncrementalComboBox;
class TIncrementalListBox;
class TLocationMap;

class TLocationDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TLocationDialog(QWidget* parent);
  ~TLocationDialog() override;

  // The dialog's working copy.
  struct Tworking {
    double latitude = 0, longitude = 0, height = 0;  // radians (longitude east negative), metres
    int siteindex = 0;
    bool planetocentric = false, heliocentric = false, absolute = false;
    int body = 3;
    int zone = 0;  // quarter-hours east, sitenozone: none
  };
  const Tworking& working() const { return site; }
  bool simplified() const { return simple; }

  // The map's two calls: a clicked position (shown, copied into the user-defined entry, which is selected), and
  // the shown position.
  void setposition(double latitude, double longitude, double height, int body, bool centre, bool absolute);
  void shownposition(double& latitude, double& longitude, double& height, int& body, bool& absolute,
                     bool& centre) const;
  TLocationMap* map() const;
  // Controls by name (tests); null where the simplified dialog lacks them. Latitude field k: 0 degrees, 1
  // minutes, 2 seconds, 3 hundredths.
  TEdit* latitudefield(int k) const { return latitudefields[static_cast<std::size_t>(k)]; }
  TEdit* longitudeletterfield() const { return longitudeletter; }
  QCheckBox* absolutebox() const { return absolute; }
  QPushButton* siteaddbutton() const { return addsitebutton; }
  QPushButton* siteremovebutton() const { return removesitebutton; }
  QPushButton* mapopenbutton() const { return mapbutton; }
  TIncrementalComboBox* sitescombo() const { return sites; }
  TIncrementalListBox* bodieslist() const { return bodies; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  void showposition();
  void readposition();
  void refreshlabels();
  void updatemapbutton();
  // Writes the dialog's position into the user-defined entry of the list (entry 0).
  void keeptyped();
  void sitechosen();
  void addsite();
  void removesite();
  void convert();
  void bodychosen();
  void centreview(QCheckBox* box);
  void mapclicked();
  void setcentreview(bool helio, bool planeto);
  void enableposition();
  void apply();
  bool centre() const { return site.planetocentric || site.heliocentric; }

  bool simple;
  Tworking site;
  // The controls; those the simplified dialog lacks are null.
  TIncrementalComboBox* sites = nullptr;
  QLabel* latitudelabel = nullptr;
  QLabel* longitudelabel = nullptr;
  QLabel* heightlabel = nullptr;
  // Degrees, minutes, seconds, hundredths of a second; then the hemisphere letter.
  std::array<TEdit*, 4> latitudefields{};
  TEdit* latitudeletter = nullptr;
  std::array<TEdit*, 4> longitudefields{};
  TEdit* longitudeletter = nullptr;  // east or west
  TEdit* heightfield = nullptr;
  QCheckBox* planetocentric = nullptr;
  QCheckBox* heliocentric = nullptr;
  QCheckBox* absolute = nullptr;
  QPushButton* addsitebutton = nullptr;
  QPushButton* removesitebutton = nullptr;
  TIncrementalListBox* bodies = nullptr;
  QPushButton* mapbutton = nullptr;
  double openheight = 0;
  int openbody = 3;
  bool openabsolute = false;
};

// Runs the dialog modally; 1 when it ended with OK.
int runlocationdialog(QWidget* parent);
