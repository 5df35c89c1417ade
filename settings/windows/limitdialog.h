// The limiting-magnitude controls shared by the star and the deep-sky settings: the slider (100, 50..150, a
// tick every 10, 100 the automatic limit of the field) and the number field (101, the limit in magnitudes).
// Moving the slider, typing a limit or the "default" button set the limit and its offset from the automatic
// limit at once, so the chart behind follows (settings/displaysettings.h has the scale). The base is the
// automatic limit of the field when the dialog opens; Cancel puts the offset and the limit back.
#pragma once

#include <cstdint>

#include "settings/displaysettings.h"
#include "widgets/helpdialog.h"

class TEdit;
class TTrackBar;

inline constexpr int limitsliderid = 100;
inline constexpr int limitfieldid = 101;

class TLimitDialog : public THelpDialog {
  Q_OBJECT

 public:
  ~TLimitDialog() override;
  int base() const { return limitbase_; }
  // The slider and the field show the limit of the offset as it is now (the program changed it while the
  // dialog is open).
  void followoffset();
  // The slider (tests).
  TTrackBar* limitbar() const { return slider; }

 protected:
  // limit: the chart's limit of the kind (1/100 mag); offset: its offset setting.
  TLimitDialog(QWidget* parent, int resourceid, const Tlimitscale& scale, int& limit, std::int32_t& offset);
  // The slider between its two end labels.
  void addlimitslider(int lessid, const QString& less, int moreid, const QString& more);
  // The "default" button, the caption and the number field.
  void addlimitfield(int defaultid, int captionid, const QString& caption);
  // In setupwindow: the base, the limit from the offset, both kept for Cancel, the slider and the field.
  void setuplimit();

 private:
  void slidermoved();
  void limittyped();
  void backtodefault();
  void writefield();
  void moveslider(int position);

  TTrackBar* slider = nullptr;
  TEdit* field = nullptr;
  Tlimitscale scale;
  int& limit;
  std::int32_t& offset;
  int limitbase_ = 0;
};

// Every open limit dialog follows its offset: the program calls this after it put an offset back itself (the
// too-many-stars question answered Yes while the star settings are open).
void refreshlimitdialogs();
