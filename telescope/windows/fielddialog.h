// The eyepiece, camera and CCD field dialog (template 4034, "Campo oculare / fotocamera / CCD"): the user
// chooses a telescope and an eyepiece or a camera sensor, from the optics databases (telescope/optics.h) or
// typed in, and OK adds the field of view of that combination to the chart at its centre: a circle for an
// eyepiece, a rectangle for a sensor, fixed to the map, to the horizon or to the view direction. Values that
// are not positive numbers make no frame: OK then says so and the dialog stays open.
//
// The databases are read at every opening and written into the per-user data folder after every addition or
// removal; the choices and the values used last are kept in the preferences.
#pragma once

#include <string>
#include <vector>

#include "widgets/helpdialog.h"
#include "telescope/optics.h"

class QListWidget;
class QPushButton;
class QRadioButton;
class TEdit;

class TFieldDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TFieldDialog(QWidget* parent);
  const Topticsdatabases& databases() const { return db_; }
  int fieldfocustype() const { return focustype_; }
  // Controls by name (tests).
  TEdit* telescopefocalfield() const { return telescopefocal; }
  TEdit* opticsfocalfield() const { return opticsfocal; }
  TEdit* sensorwidthfield() const { return sensorwidth; }
  QPushButton* removetelescopebutton() const { return removetelescope; }
  QPushButton* removeopticsbutton() const { return removeoptics; }

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  void switchtype();
  void filllist(int kind);
  void showtelescope();
  void showoptics();
  void add(int kind);
  void remove(int kind);
  // The kind of the second list: eyepieces or sensors.
  int opticskind() const { return focustype_ == 0 ? optics_eyepieces : optics_sensors; }
  // The list and the "Rimuovi" button of a kind.
  QListWidget* listof(int kind) const;
  QPushButton* removebuttonof(int kind) const;

  Topticsdatabases db_;
  int focustype_ = -1;     // `fieldfocustype`: 0 eyepiece, 1 camera; -1 before the first switch
  bool updating_ = false;  // `fieldupdating`: the user, not the dialog, changes the edits
  std::string asked_[opticskinds];  // the last name typed for each kind, proposed again

  QListWidget* telescopes = nullptr;
  TEdit* telescopefocal = nullptr;
  QPushButton* removetelescope = nullptr;
  QRadioButton* eyepiece = nullptr;
  QRadioButton* camera = nullptr;
  QListWidget* opticsbox = nullptr;  // eyepieces or sensors
  TEdit* opticsfocal = nullptr;
  TEdit* apparentfield = nullptr;
  TEdit* sensorwidth = nullptr;
  TEdit* sensorheight = nullptr;
  QPushButton* removeoptics = nullptr;
  QRadioButton* fixedmap = nullptr;
  QRadioButton* fixedhorizon = nullptr;
  QRadioButton* fixedview = nullptr;
  // The controls shown for an eyepiece only and for a sensor only.
  std::vector<QWidget*> eyepieceonly;
  std::vector<QWidget*> sensoronly;
};

// Menu command 2065: runs the dialog; its result (1 when a frame was added).
int runfielddialog(QWidget* parent);
