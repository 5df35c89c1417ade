// "Data e ora": the chart's clock as a Julian date (TT), a TT row, a universal-time row and a local row, each
// recomputed from the one the user edits; the time zone (51 fixed zones or the system's), daylight time, UT1 and
// a manual Delta T (settings/timesetting.h).
//
// Controls: 100 Julian date; rows of day, month, year, hour, minute, second, millisecond: TT 101-106 and 119, UT
// 107-112 and 120, local 113-118 and 121 (in the order of the date format), each row with its spin arrows 901,
// 902, 903 that step the focused field; 135 Delta T; 302 fixed zone; 201 system zone, 202 daylight time, 203 UT1,
// 204 manual Delta T; 601 midnight, 603 the computer's time, 604-606 J2000.0, B1950.0, B1875.0; labels 801 (date
// format), 802 (the universal row) and 805 (Delta T). The simplified template (simplified_dialogs) has the local
// row without milliseconds, 903, 202, 603, 302 and 201.
//
// The zone, daylight, UT1 and Delta T settings follow the controls at once; OK sets the clock; Cancel and the
// window's close button put back the zone, the daylight flag, UT1 and Delta T as they were.
#pragma once

#include <array>

#include "settings/timesetting.h"
#include "widgets/helpdialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class TEdit;
class TSpinArrows;

class TTimeDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TTimeDialog(QWidget* parent);

  const Ttimeform& form() const { return time; }
  bool simplified() const { return simple; }
  // The spin arrows of a row (901, 902, 903): code 0 line up (+1), 1 line down (-1), for the focused field.
  void spin(int barid, int code);
  // Controls by name (tests); null where the simplified dialog lacks them. Field k of a row: 0 day, 1 month,
  // 2 year, 3 hour, 4 minute, 5 second, 6 millisecond.
  TEdit* julianfield() const { return julian; }
  TEdit* ttfield(int k) const { return ttrow.fields[static_cast<std::size_t>(k)]; }
  TEdit* utfield(int k) const { return utrow.fields[static_cast<std::size_t>(k)]; }
  TEdit* localfield(int k) const { return localrow.fields[static_cast<std::size_t>(k)]; }
  QComboBox* zonescombo() const { return zones; }
  QCheckBox* daylightbox() const { return daylight; }

 protected:
  void setupwindow() override;

 private:
  // The forms of the clock that the dialog shows, each recomputed from the one the user edits.
  enum class Tform { none, julian, tt, ut, local };
  // A row of fields: day, month, year, hour, minute, second, millisecond (null in the simplified dialog), its
  // arrows. A row the dialog does not show has no fields.
  struct Trow {
    Tform form;
    Ttimerow which;
    std::array<TEdit*, 7> fields{};
    TSpinArrows* arrows = nullptr;
  };
  using Trowids = std::array<int, 7>;
  QLabel* buildrow(Trow& row, int labelid, const QString& label, const Trowids& ids, int barid, bool freeyear,
                   bool leapsecond);
  void readrow(const Trow& row, Tdatetime& record) const;
  void writerow(const Trow& row, const Tdatetime& record);
  void showall(Tform except);  // writes every form but this one
  void updatelabels();
  void recompute(Tform from);  // Tform::none: a new Julian date set by a button
  void julianedited();
  void deltatedited();
  void zonechosen();
  void systemzonechecked();
  void daylightchecked();
  void ut1checked();
  void manualdeltatchecked();
  void midnightclicked();
  void systemtimeclicked();
  void showsystemzone();
  void accepted();
  Tform recomputefromzone() const { return simple ? Tform::local : Tform::ut; }

  bool simple;
  int layout;  // dateformat of the rows
  bool systemzone = true;
  int zoneindex = gmtzoneindex;
  Ttimeform time;

  TEdit* julian = nullptr;  // null in the simplified dialog, as are the TT and UT rows and the Delta T controls
  Trow ttrow{Tform::tt, Ttimerow::tt};
  Trow utrow{Tform::ut, Ttimerow::ut};
  Trow localrow{Tform::local, Ttimerow::local};
  QLabel* universallabel = nullptr;
  QLabel* formatlabel = nullptr;
  QLabel* deltatlabel = nullptr;
  TEdit* deltat = nullptr;
  QComboBox* zones = nullptr;
  QCheckBox* systemzonebox = nullptr;
  QCheckBox* daylight = nullptr;
  QCheckBox* ut1 = nullptr;
  QCheckBox* manualdeltatbox = nullptr;
};
