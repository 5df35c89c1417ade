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
  limitdialogs().push_back(this);
}

TLimitDialog::~TLimitDialog() { std::erase(limitdialogs(), this); }

void refreshlimitdialogs() {
  for (TLimitDialog* dialog : limitdialogs()) dialog->followoffset();
}

void TLimitDialog::followoffset() {
  limit = limitbase_ + offset;
  moveslider(limitslider(limit, limitbase_));
  writefield();
}

void TLimitDialog::moveslider(int position) {
  const auto quiet = live.quiet();
  slider->MoveThumb(position);
}

void TLimitDialog::addlimitslider(int lessid, const QString& less, int moreid, const QString& more) {
  row();
  addstatic(lessid, less);
  slider = addtrackbar(limitsliderid);
  slider->SetRange(limitsliderminimum, limitslidermaximum);
  // One step is 0.1 mag: the ticks mark whole magnitudes and positions do not snap to them.
  slider->SetTicFreq(limitsliderticks, false);
  slider->setPageStep(limitsliderticks);
  slider->setMinimumWidth(200);
  addstatic(moreid, more);
  end();
  onchange(slider, [this] { slidermoved(); });
}

void TLimitDialog::addlimitfield(int defaultid, int captionid, const QString& caption) {
  row();
  QPushButton* backbutton = addbutton(defaultid, QStringLiteral("default"));
  addstatic(captionid, caption);
  field = addedit(limitfieldid, new Ttypingfilter<TMvValidator>);
  field->setMaximumWidth(60);
  field->setAlignment(Qt::AlignRight);
  end();
  oncommand(backbutton, [this] { backtodefault(); });
  onchange(field, [this] { limittyped(); });
}

void TLimitDialog::setuplimit() {
  limitbase_ = limitbase(scale, view_field);
  live.keep(offset);
  live.keep(limit);
  limit = limitbase_ + offset;
  slider->MoveThumb(limitslider(limit, limitbase_));
  writefield();
}

void TLimitDialog::writefield() {
  const auto quiet = live.quiet();
  field->setText(fromcp1252(limittext(limit)));
}

void TLimitDialog::slidermoved() {
  limit = sliderlimit(slider->GetPosition(), limitbase_);
  writefield();
  offset = limit - limitbase_;
  live.changed();
}

void TLimitDialog::limittyped() {
  limit = typedlimit(tocp1252(field->text()), limitbase_);
  moveslider(limitslider(limit, limitbase_));
  offset = limit - limitbase_;
  live.changed();
}

void TLimitDialog::backtodefault() {
  moveslider(limitslidercentre);
  limit = sliderlimit(limitslidercentre, limitbase_);
  writefield();
  offset = 0;
  live.changed();
}
