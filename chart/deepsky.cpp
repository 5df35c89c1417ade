#include "chart/deepsky.h"

#include "chart/display.h"
#include "core/base/projection.h"

Tdeepskyfilter framedeepskyfilter() {
  Tdeepskyswitches s;
  s.limit_mag = deepsky_limit_mag;
  s.by_size = deepsky_by_size;
  s.all_dark_nebulae = displaywords.show_all_dark_nebulae;
  s.unknown_mag = displaywords.show_unknown_mag_objects;
  s.only_types = displaywords.only_selected_types;
  s.type_selected = displaywords.deepsky_type_selected;
  s.only_catalogues = displaywords.only_selected_catalogs;
  s.catalogue_selected = displaywords.deepsky_catalog_selected;
  s.hide_big_clusters = displaywords.hide_big_clusters;
  s.field = chartview.field;
  return makedeepskyfilter(s);
}
