// The annotations as one list (see annotations/annotationlist.h).
#include "annotations/annotationlist.h"

#include <cstdio>

#include "annotations/textlabels.h"
#include "annotations/tracks.h"
#include "chart/layers/fovframes.h"
#include "chart/view/framestate.h"
#include "chart/view/screencoords.h"
#include "core/base/frames.h"
#include "core/base/uistrings.h"

namespace {

int trackcount() { return static_cast<int>(tracks.size()); }

std::string labeltext(const Ttextlabel& label) {
  std::string text = uistring(ui::annotationtextlabel);
  for (char c : label.text) text.push_back(c == '\n' || c == '\r' ? ' ' : c);
  text += uistring(ui::annotationtextend);
  if (label.mode == labelmode_sky) {
    const int c = constellationof(label.position);
    if (c > 0) {
      text += uistring(ui::constellationprepositions + (c - 1));
      text += uistring(ui::constellationitaliannames + (c - 1));
    }
  }
  return text;
}

std::string fieldtext(const Tfield& f) {
  char a[32], b[32], line[256];
  anglelabel(a, sizeof a, 2 * f.size1);
  if (f.shape == fieldshape_circle) {
    std::snprintf(line, sizeof line, uistring(ui::annotationeyepiece), a);
  } else {
    anglelabel(b, sizeof b, 2 * f.size2);
    std::snprintf(line, sizeof line, uistring(ui::annotationframe), a, b);
  }
  std::string text = line;
  if (f.mode == fieldmode_sky) {
    const int c = constellationof(f.direction);
    if (c > 0) {
      std::snprintf(line, sizeof line, uistring(ui::annotationconstellation),
                    uistring(ui::constellationlatinnames + (c - 1)), uistring(ui::constellationitaliannames + (c - 1)));
      text += line;
    }
  }
  return text;
}

}  // namespace

std::vector<Tannotationentry> annotationentries(std::uint32_t mask) {
  std::vector<Tannotationentry> entries;
  if (mask & annotationkind_label)
    for (std::size_t i = 0; i < textlabels.labels.size(); ++i)
      entries.push_back({annotationkind_label | static_cast<std::uint32_t>(i), labeltext(textlabels.labels[i])});
  if (mask & annotationkind_field)
    for (std::size_t i = 0; i < fieldsofview.frames.size(); ++i)
      entries.push_back({annotationkind_field | static_cast<std::uint32_t>(i), fieldtext(fieldsofview.frames[i])});
  if (mask & annotationkind_track) {
    const int n = trackcount();
    for (int i = 0; i < n; ++i) {
      char line[512];
      std::snprintf(line, sizeof line, uistring(ui::annotationtrack), tracks[static_cast<std::size_t>(i)].name.c_str());
      entries.push_back({annotationkind_track | static_cast<std::uint32_t>(i), line});
    }
  }
  return entries;
}

bool hasannotations() { return !fieldsofview.frames.empty() || !textlabels.labels.empty() || trackcount() > 0; }

bool annotationplacing() { return fieldsofview.placing >= 0 || textlabels.placing >= 0; }

void clearannotations() {
  clearfields();
  cleartracks();
  cleartextlabels();
  view_dirty = 1;
}

bool deleteannotation(std::uint32_t code) {
  if (code == 0 || code == annotationnone) return false;
  const std::uint32_t kind = code & ~annotationindexmask;
  const int index = static_cast<int>(code & annotationindexmask);
  if (kind == annotationkind_label && static_cast<std::size_t>(index) < textlabels.labels.size()) {
    deletetextlabel(index);
  } else if (kind == annotationkind_field && static_cast<std::size_t>(index) < fieldsofview.frames.size()) {
    deletefield(index);
  } else if (kind == annotationkind_track && index < trackcount()) {
    deletetrack(index);
  } else {
    return false;
  }
  view_dirty = 1;
  return true;
}

bool takeupfield(std::uint32_t code) {
  if (code == annotationnone || (code & ~annotationindexmask) != annotationkind_field) return false;
  return takeupfieldat(static_cast<int>(code & annotationindexmask));
}
