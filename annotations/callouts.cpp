// The callouts on screen (see annotations/callouts.h).
#include "annotations/callouts.h"

std::vector<Tcallout> callouts;

int addcallout(const std::string& text, const Tlogfont* font, double boxx, double boxy, double anchorx, double anchory,
               std::uint32_t textcolour, std::uint32_t backgroundcolour, std::uint32_t bordercolour, int kind) {
  Tcallout c;
  c.kind = kind;
  c.text = text;
  if (font) c.font = *font;
  c.boxx = boxx;
  c.boxy = boxy;
  c.anchorx = anchorx;
  c.anchory = anchory;
  c.textcolour = textcolour;
  c.backgroundcolour = backgroundcolour;
  c.bordercolour = bordercolour;
  callouts.push_back(std::move(c));
  return static_cast<int>(callouts.size()) - 1;
}

int deletecallout(const std::string& text) {
  for (auto it = callouts.begin(); it != callouts.end(); ++it) {
    if (it->text != text) continue;
    callouts.erase(it);
    return 1;
  }
  return 0;
}

void clearcallouts() { callouts.clear(); }
