// The limiting-magnitude controls (see settings/windows/limitdialog.h).
#include "settings/windows/limitdialog.h"

#include <QPushButton>

#include <vector>

#include "chart/view/display.h"
#include "settings/windows/typingfilter.h"
#include "widgets/trackbar.h"
#include "widgets/uitext.h"

namespace {
// The limit dialogs that exist (one at a time in practice: they are modal).
std::vector<TLimitDialog*>& limitdialogs() {
  static std::vector<TLimitDialog*> open;
  return open;
}
}  // namespace

TLimitDialog::TLimitDialog(QWidget* parent, int resourceid, const Tlimitscale& scale, int& limit,
                           std::int32_t& offset)
    : THelpDialog(parent, resourceid), scale(scale), limit(limit), offset(offset) {
  onchange(limitsliderid, [this] { slidermoved(); });
  onchange(limitfieldid, [this] { limittyped(); });
  limitdialogs().push_back(this);
}

TLimitDialog::~TLimitDialog() { std::erase(limitdialogs(), this); }

void refreshlimitdialogs() {
  for (TLimitDialog* dialog : limitdialogs()) dialog->followoffset();
}

void TLimitDialog::followoffset() {
  limit = limitbase_ + offset;
  {
    const auto quiet = live.quiet();
    control<TTrackBar>(limitsliderid)->MoveThumb(limitslider(limit, limitbase_));
  }
  writefield();
}

void TLimitDialog::addlimitslider(int lessid, const QString& less, int moreid, const QString& more) {
  row();
  addstatic(lessid, less);
  TTrackBar* bar = addtrackbar(limitsliderid);
  bar->SetRange(limitsliderminimum, limitslidermaximum);
  // One step is 0.1 mag: the ticks mark whole magnitudes and positions do not snap to them.
  bar->SetTicFreq(limitsliderticks, false);
  bar->setPageStep(limitsliderticks);
  bar->setMinimumWidth(200);
  addstatic(moreid, more);
  end();
}

void TLimitDialog::addlimitfield(int defaultid, int captionid, const QString& caption) {
  row();
  addbutton(defaultid, QStringLiteral("default"));
  addstatic(captionid, caption);
  TEdit* field = addedit(limitfieldid, new Ttypingfilter<TMvValidator>);
  field->setMaximumWidth(60);
  field->setAlignment(Qt::AlignRight);
  end();
  oncommand(defaultid, [this] { backtodefault(); });
}

void TLimitDialog::setuplimit() {
  limitbase_ = limitbase(scale, view_field);
  live.keep(offset);
  live.keep(limit);
  limit = limitbase_ + offset;
  control<TTrackBar>(limitsliderid)->MoveThumb(limitslider(limit, limitbase_));
  writefield();
}

void TLimitDialog::writefield() {
  const auto quiet = live.quiet();
  settext(limitfieldid, fromcp1252(limittext(limit)));
}

void TLimitDialog::slidermoved() {
  limit = sliderlimit(control<TTrackBar>(limitsliderid)->GetPosition(), limitbase_);
  writefield();
  offset = limit - limitbase_;
  live.changed();
}

void TLimitDialog::limittyped() {
  limit = typedlimit(tocp1252(text(limitfieldid)), limitbase_);
  {
    const auto quiet = live.quiet();
    control<TTrackBar>(limitsliderid)->MoveThumb(limitslider(limit, limitbase_));
  }
  offset = limit - limitbase_;
  live.changed();
}

void TLimitDialog::backtodefault() {
  {
    const auto quiet = live.quiet();
    control<TTrackBar>(limitsliderid)->MoveThumb(limitslidercentre);
  }
  limit = sliderlimit(limitslidercentre, limitbase_);
  writefield();
  offset = 0;
  live.changed();
}
