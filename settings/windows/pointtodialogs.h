// The point-to-coordinate dialogs: "Punta coord. altaz." (TPtCoord2Dialog, template 4005) takes an azimuth and
// an altitude, "Punta coord. eq." (TPtCoordDialog, template 4006) a right ascension and a declination of date.
// Both open on the direction of the chart's centre, read their fields again on every keystroke
// (settings/pointto.h) and end with OK holding the angles, which the caller turns the chart to.
//
// Alt-az controls: azimuth 101 degrees (0-359), 102 minutes, 103 seconds, 104 hundredths of a second; altitude
// 106 signed degrees (-90..90), 107, 108, 109; compass points 701-708 ("N" ... "NW"), a choice setting the
// azimuth to that point; unit labels after the first three fields of each row. Equatorial controls: right
// ascension 101 hours (0-23), 102, 103, 104 thousandths of a second; declination 106 degrees (0-90), 107, 108,
// 109, 110 the hemisphere ("N" or "S"); unit labels as above, spacers 122 and 123. Every number field checks its
// range.
#pragma once

#include <array>

#include "core/base/vecmath.h"
#include "settings/pointto.h"
#include "widgets/helpdialog.h"

class QRadioButton;
class TEdit;

// What both dialogs share: rows of four number fields with their unit labels.
class TPointToBase : public THelpDialog {
  Q_OBJECT

 public:
  TPointToBase(QWidget* parent, int resourceid) : THelpDialog(parent, resourceid) {}

 protected:
  // The four fields of an angle: whole units, minutes, seconds, the fraction of a second.
  using Tfields = std::array<TEdit*, 4>;
  // Opens a row (the caller adds what follows and closes it): a caption, then the four fields limited to the
  // ranges, the unit labels after the first three.
  Tfields fieldrow(int captionid, const QString& caption, const int (&ids)[4], const long (&ranges)[4][2],
                   const char* const (&units)[3]);
  static Tanglefields fields(const Tfields& edits);
  void setfields(const Tfields& edits, const Tanglefields& f);
};

class TPtCoord2Dialog : public TPointToBase {
  Q_OBJECT

 public:
  explicit TPtCoord2Dialog(QWidget* parent);
  // The angles the fields hold: azimuth from north through east; altitude apparent while refraction is on.
  double azimuth() const { return az; }
  double altitude() const { return alt; }

 protected:
  void setupwindow() override;

 private:
  void fill();
  void readfields();
  void compasschosen(int point);

  double az = 0, alt = 0;
  Tfields azimuthrow{};
  Tfields altituderow{};
  std::array<QRadioButton*, 8> compass{};  // the points of compassazimuth: north, then clockwise
};

class TPtCoordDialog : public TPointToBase {
  Q_OBJECT

 public:
  explicit TPtCoordDialog(QWidget* parent);
  double rightascension() const { return ra; }
  double declination() const { return dec; }

 protected:
  void setupwindow() override;

 private:
  void fill();
  void readfields();

  double ra = 0, dec = 0;
  Tfields rightascensionrow{};
  Tfields declinationrow{};
  TEdit* hemisphere = nullptr;
};

// The chart's view direction in a frame (the rows of the frame matrix are its axes in the scene): the
// longitude from the frame's x axis towards its z axis (0 when the view lies along the pole) and the latitude.
void viewcentreangles(const T3x3matrix& frame, double& longitude, double& latitude);

// Runs a dialog modally over the sky view; 1 with the angles (radians) when it ended with OK, 2 otherwise.
int runpointaltazdialog(QWidget* parent, double& azimuth, double& altitude);
int runpointradecdialog(QWidget* parent, double& ra, double& dec);
