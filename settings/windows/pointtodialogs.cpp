// The point-to-coordinate dialogs (see settings/windows/pointtodialogs.h).
#include "settings/windows/pointtodialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <cmath>
#include <numbers>
#include <utility>

#include "core/base/frames.h"
#include "core/base/refraction.h"
#include "core/solarsystem/observer.h"
#include "widgets/uitext.h"
#include "widgets/validators.h"

namespace {

constexpr double pi = std::numbers::pi;
// The control ids (the tests and the help name the controls by them).
enum : int {
  idcompassgroup = 401, idnorth = 701, idnortheast = 702, ideast = 703, idsoutheast = 704, idsouth = 705,
  idsouthwest = 706, idwest = 707, idnorthwest = 708, idhemisphere = 110, idfirstcaption = 812, idsecondcaption = 813,
  idspacer1 = 122, idspacer2 = 123,
};
// The fields of the two rows (azimuth or right ascension, altitude or declination): the whole degrees or hours,
// minutes, seconds and the fraction of a second.
enum : int {
  idfirstwhole = 101, idfirstminutes = 102, idfirstseconds = 103, idfirstfraction = 104,
  idsecondwhole = 106, idsecondminutes = 107, idsecondseconds = 108, idsecondfraction = 109,
};
constexpr int firstrowids[4] = {idfirstwhole, idfirstminutes, idfirstseconds, idfirstfraction};
constexpr int secondrowids[4] = {idsecondwhole, idsecondminutes, idsecondseconds, idsecondfraction};

// The hemisphere field: only the letters N and S, in either case.
class THemisphereValidator : public TInputValidator {
 public:
  bool isvalidinput(const std::string& text) const override { return isvalid(text); }
  bool isvalid(const std::string& text) const override { return text.find_first_not_of("NnSs") == std::string::npos; }
};

}  // namespace

void viewcentreangles(const T3x3matrix& frame, double& longitude, double& latitude) {
  const T3dvector forward(skycamera.view.m[6], skycamera.view.m[7], skycamera.view.m[8]);
  const T3dvector v = frame * forward;
  if (v.x == 0.0 && v.z == 0.0) {
    longitude = 0.0;
  } else {
    longitude = std::atan2(v.z, v.x);
    if (longitude < 0) longitude += 2.0 * pi;
  }
  latitude = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
}

// ---- Shared rows ----

TPointToBase::Tfields TPointToBase::fieldrow(int captionid, const QString& caption, const int (&ids)[4],
                                             const long (&ranges)[4][2], const char* const (&units)[3]) {
  row();
  addstatic(captionid, caption)->setMinimumWidth(90);
  Tfields edits{};
  for (int k = 0; k < 4; ++k) {
    TEdit* edit = addedit(ids[k], new TMyRangeValidator(ranges[k][0], ranges[k][1]));
    edit->setMaximumWidth(k == 0 ? 44 : 36);
    edit->setAlignment(Qt::AlignRight);
    edits[static_cast<std::size_t>(k)] = edit;
    if (k < 3) addstatic(idnone, QString::fromUtf8(units[k]));
  }
  return edits;
}

Tanglefields TPointToBase::fields(const Tfields& edits) {
  return {tocp1252(edits[0]->text()), tocp1252(edits[1]->text()), tocp1252(edits[2]->text()),
          tocp1252(edits[3]->text())};
}

void TPointToBase::setfields(const Tfields& edits, const Tanglefields& f) {
  const auto quiet = live.quiet();
  edits[0]->setText(fromcp1252(f.whole));
  edits[1]->setText(fromcp1252(f.minutes));
  edits[2]->setText(fromcp1252(f.seconds));
  edits[3]->setText(fromcp1252(f.fraction));
}

// ---- Alt-azimuth ----

TPtCoord2Dialog::TPtCoord2Dialog(QWidget* parent) : TPointToBase(parent, 4005) {
  setWindowTitle(QStringLiteral("Punta coord. altaz."));
  const char* const units[3] = {"°", "'", "''."};
  azimuthrow = fieldrow(idfirstcaption, QStringLiteral("Azimut"), firstrowids, {{0, 359}, {0, 59}, {0, 59}, {0, 99}},
                        units);
  stretch();
  end();
  altituderow = fieldrow(idsecondcaption, QStringLiteral("Altezza"), secondrowids,
                         {{-90, 90}, {0, 59}, {0, 59}, {0, 99}}, units);
  stretch();
  end();
  auto* box = group(idcompassgroup, QStringLiteral("Punti cardinali"));
  auto* points = new QButtonGroup(box);
  row();
  // The chart's compass letters (Italian: "O" for ovest), north through north-west.
  const std::pair<int, Tuitext> names[8] = {
      {idnorth, ui::compassnorth}, {idnortheast, ui::compassnortheast}, {ideast, ui::compasseast},
      {idsoutheast, ui::compasssoutheast}, {idsouth, ui::compasssouth}, {idsouthwest, ui::compasssouthwest},
      {idwest, ui::compasswest}, {idnorthwest, ui::compassnorthwest}};
  for (int k = 0; k < 8; ++k) {
    const auto& [id, text] = names[k];
    compass[static_cast<std::size_t>(k)] = addradio(id, uitext(text));
    points->addButton(compass[static_cast<std::size_t>(k)]);
  }
  end();
  end();
  addbuttons();
  for (const Tfields* r : {&azimuthrow, &altituderow})
    for (TEdit* field : *r) onchange(field, [this] { readfields(); });
  for (int k = 0; k < 8; ++k) oncommand(compass[static_cast<std::size_t>(k)], [this, k] { compasschosen(k); });
}

void TPtCoord2Dialog::setupwindow() {
  viewcentreangles(horizonmatrix, az, alt);
  if (refraction_on) alt = refract(alt);
  fill();
}

void TPtCoord2Dialog::fill() {
  setfields(azimuthrow, azimuthfields(az));
  setfields(altituderow, altitudefields(alt));
}

void TPtCoord2Dialog::readfields() {
  az = readazimuth(fields(azimuthrow));
  alt = readaltitude(fields(altituderow));
  // A typed azimuth is no compass point (an exclusive group would keep its last button checked).
  QButtonGroup* points = compass[0]->group();
  if (points) points->setExclusive(false);
  for (QRadioButton* point : compass) setcheck(point, 0);
  if (points) points->setExclusive(true);
}

void TPtCoord2Dialog::compasschosen(int point) {
  if (checkstate(compass[static_cast<std::size_t>(point)]) != 1) return;
  az = compassazimuth(point);
  setfields(azimuthrow, azimuthfields(az));
}

// ---- Equatorial ----

TPtCoordDialog::TPtCoordDialog(QWidget* parent) : TPointToBase(parent, 4006) {
  setWindowTitle(QStringLiteral("Punta coord. eq."));
  const char* const hours[3] = {"h", "m", "s."};
  const char* const degrees[3] = {"°", "'", "''."};
  rightascensionrow = fieldrow(idfirstcaption, QStringLiteral("A.R."), firstrowids,
                               {{0, 23}, {0, 59}, {0, 59}, {0, 999}}, hours);
  addstatic(idspacer1, QString());
  addstatic(idspacer2, QString());
  stretch();
  end();
  declinationrow = fieldrow(idsecondcaption, QStringLiteral("Dec."), secondrowids,
                            {{0, 90}, {0, 59}, {0, 59}, {0, 99}}, degrees);
  hemisphere = addedit(idhemisphere, new THemisphereValidator);
  hemisphere->setMaxLength(1);
  hemisphere->setMaximumWidth(28);
  stretch();
  end();
  addbuttons();
  for (const Tfields* r : {&rightascensionrow, &declinationrow})
    for (TEdit* field : *r) onchange(field, [this] { readfields(); });
  onchange(hemisphere, [this] { readfields(); });
}

void TPtCoordDialog::setupwindow() {
  viewcentreangles(equatormatrix, ra, dec);
  fill();
}

void TPtCoordDialog::fill() {
  setfields(rightascensionrow, rightascensionfields(ra));
  std::string letter;
  setfields(declinationrow, declinationfields(dec, letter));
  const auto quiet = live.quiet();
  hemisphere->setText(fromcp1252(letter));
}

void TPtCoordDialog::readfields() {
  ra = readrightascension(fields(rightascensionrow));
  dec = readdeclination(fields(declinationrow), tocp1252(hemisphere->text()));
}

// ---- Running ----

int runpointaltazdialog(QWidget* parent, double& azimuth, double& altitude) {
  TPtCoord2Dialog dialog(parent);
  const int result = dialog.Execute();
  if (result == idok) {
    azimuth = dialog.azimuth();
    altitude = dialog.altitude();
  }
  return result;
}

int runpointradecdialog(QWidget* parent, double& ra, double& dec) {
  TPtCoordDialog dialog(parent);
  const int result = dialog.Execute();
  if (result == idok) {
    ra = dialog.rightascension();
    dec = dialog.declination();
  }
  return result;
}
