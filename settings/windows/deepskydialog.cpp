// "Impostazioni deep-sky" and the catalogue and type selections (see settings/windows/deepskydialog.h).
#include "settings/windows/deepskydialog.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "chart/view/display.h"
#include "settings/displaysettings.h"
#include "widgets/uitext.h"
#include "sky/catalogs.h"
#include "sky/deepskyfilter.h"
#include "sky/sectors.h"

namespace {

// The control ids (the tests and the help name the controls by them).
enum : int {
  idlist = 501, idshow = 208, idsymbols = 209, idless = 102, idmore = 104, iddefault = 603, idlimitcaption = 105,
  idnumbers = 213, idnames = 210, idbysize = 207, iddarknebulae = 202, idbigclusters = 211, idunknownmag = 203,
  idcatalogues = 205, idchoosecatalogues = 601, idtypes = 206, idchoosetypes = 602, idimages = 204,
  idmilkyway = 212,
};

// The list of a selection: several choices, in table order.
QListWidget* addselectionlist(QListWidget* list) {
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  list->setSortingEnabled(false);
  list->setMinimumHeight(260);
  return list;
}

bool itemselected(const QListWidget* list, int i) {
  const QListWidgetItem* item = list->item(i);
  return item != nullptr && item->isSelected();
}

}  // namespace

// ---- Impostazioni deep-sky ----------------------------------------------------------------------------------------

TDeepskyMvDialog::TDeepskyMvDialog(QWidget* parent)
    : TLimitDialog(parent, 4015, deepskylimitscale, deepsky_limit_mag, deepsky_mag_offset) {
  setWindowTitle(QStringLiteral("Impostazioni deep-sky"));
  auto addbox = [this](int id, const char* caption, std::int32_t* setting) {
    QCheckBox* box = addcheck(id, QString::fromUtf8(caption));
    boxes.push_back({box, setting});
    return box;
  };
  addbox(idshow, "Attiva deep-sky", &show_deepsky);
  addbox(idsymbols, "Visualizza simboli degli oggetti", &show_deepsky_symbols);
  addlimitslider(idless, QStringLiteral("meno simboli"), idmore, QStringLiteral("più simboli"));
  addlimitfield(iddefault, idlimitcaption, QStringLiteral("Magnitudine limite a questa scala"));
  numbers = addcheck(idnumbers, QStringLiteral("Mostra numeri di catalogo sotto i simboli"));
  names = addcheck(idnames, QStringLiteral("Mostra nomi sotto i simboli"));
  addbox(idbysize, "Visualizza in base alle dimensioni", &deepsky_by_size);
  addbox(iddarknebulae, "Mostra tutte le nebulose oscure", &show_all_dark_nebulae);
  bigclusters = addcheck(idbigclusters, QStringLiteral("Mostra gli ammassi più grandi di 2°"));
  addbox(idunknownmag, "Mostra tutti gli oggetti di magnitudine sconosciuta", &show_unknown_mag_objects);
  row();
  catalogues = addbox(idcatalogues, "Solo cataloghi selezionati", &only_selected_catalogs);
  stretch();
  QPushButton* choosecatalogues = addbutton(idchoosecatalogues, QStringLiteral("Cataloghi..."));
  end();
  row();
  types = addbox(idtypes, "Solo tipi selezionati", &only_selected_types);
  stretch();
  QPushButton* choosetypes = addbutton(idchoosetypes, QStringLiteral("Tipi..."));
  end();
  addbox(idimages, "Mostra immagini Vistane", &show_deepsky_images);
  addbox(idmilkyway, "Mostra via lattea", &show_milky_way);
  addbuttons();
  for (QCheckBox* box : {numbers, names, bigclusters}) oncommand(box, [this] { copyboxes(); });
  for (const Tbox& b : boxes) oncommand(b.box, [this] { copyboxes(); });
  oncommand(choosecatalogues, [this] { selection(catalogues, only_selected_catalogs, runselectcatalogsdialog); });
  oncommand(choosetypes, [this] { selection(types, only_selected_types, runselecttypesdialog); });
  oncommand(idok, [this] { copyboxes(); });
}

void TDeepskyMvDialog::setupwindow() {
  setuplimit();
  for (const Tbox& b : boxes) live.keep(*b.setting);
  live.keep(deepsky_labels);
  live.keep(hide_big_clusters);
  for (const Tbox& b : boxes) setcheck(b.box, *b.setting ? 1 : 0);
  setcheck(numbers, (deepsky_labels & 1) ? 1 : 0);
  setcheck(names, (deepsky_labels & 2) ? 1 : 0);
  setcheck(bigclusters, hide_big_clusters ? 0 : 1);
}

void TDeepskyMvDialog::copyboxes() {
  for (const Tbox& b : boxes) *b.setting = checkstate(b.box) == 1 ? 1 : 0;
  deepsky_labels = (checkstate(numbers) == 1 ? 1 : 0) + (checkstate(names) == 1 ? 2 : 0);
  hide_big_clusters = 1 - (checkstate(bigclusters) == 1 ? 1 : 0);
  live.changed();
}

void TDeepskyMvDialog::selection(QCheckBox* box, std::int32_t& filter, int (*run)(QWidget*)) {
  const std::int32_t was = filter;
  filter = 1;
  setcheck(box, 1);
  copyboxes();
  if (run(this) != idok) {
    filter = was;
    setcheck(box, was ? 1 : 0);
    live.changed();
  }
}

int rundeepskydialog(QWidget* parent) {
  TDeepskyMvDialog dialog(parent);
  return dialog.Execute();
}

// ---- Selezione cataloghi ------------------------------------------------------------------------------------------

TSelectCatsDialog::TSelectCatsDialog(QWidget* parent) : THelpDialog(parent, 4013) {
  setWindowTitle(QStringLiteral("Selezione cataloghi"));
  list = addselectionlist(addlist(idlist));
  addbuttons();
  onchange(list, [this] { apply(); });
  oncommand(idok, [this] { apply(); });
  oncommand(idcancel, [this] { cancelled(); });
}

void TSelectCatsDialog::cancelled() {
  const auto quiet = live.quiet();
  for (int i = 0; i < selectabledeepskycatalogs; ++i) {
    deepsky_catalog_selected[i] = saved[static_cast<std::size_t>(i)];
    if (QListWidgetItem* item = list->item(i)) item->setSelected(saved[static_cast<std::size_t>(i)] != 0);
  }
  chartchanged();
}

void TSelectCatsDialog::setupwindow() {
  saved.assign(deepsky_catalog_selected, deepsky_catalog_selected + selectabledeepskycatalogs);
  for (int i = 0; i < selectabledeepskycatalogs; ++i) {
    const TCatalog* catalogue = deepskycatalog(i);
    list->addItem(fromcp1252(catalogue != nullptr ? catalogue->shortname : ""));
    list->item(i)->setSelected(deepsky_catalog_selected[i] != 0);
  }
  apply();
}

void TSelectCatsDialog::apply() {
  for (int i = 0; i < selectabledeepskycatalogs; ++i) deepsky_catalog_selected[i] = itemselected(list, i) ? 1 : 0;
  // The chart is redrawn by the window's one redraw, whoever opened the dialog.
  chartchanged();
}

int runselectcatalogsdialog(QWidget* parent) {
  TSelectCatsDialog dialog(parent);
  return dialog.Execute();
}

// ---- Selezione tipi -------------------------------------------------------------------------------------------------

TSelectTypesDialog::TSelectTypesDialog(QWidget* parent) : THelpDialog(parent, 4012) {
  setWindowTitle(QStringLiteral("Selezione tipi"));
  list = addselectionlist(addlist(idlist));
  addbuttons();
  onchange(list, [this] { apply(); });
  oncommand(idok, [this] { apply(); });
  oncommand(idcancel, [this] { cancelled(); });
}

void TSelectTypesDialog::cancelled() {
  std::copy(saved.begin(), saved.end(), deepsky_type_selected);
  chartchanged();
}

void TSelectTypesDialog::setupwindow() {
  saved.assign(deepsky_type_selected, deepsky_type_selected + deepskytypecount);
  for (const Tdeepskytypegroup& group : deepskytypegroups()) {
    list->addItem(fromcp1252(group.name));
    list->item(list->count() - 1)->setSelected(typegroupselected(group, deepsky_type_selected));
  }
  apply();
}

void TSelectTypesDialog::apply() {
  const auto& groups = deepskytypegroups();
  for (int i = 0; i < list->count() && i < static_cast<int>(groups.size()); ++i)
    settypegroup(groups[static_cast<std::size_t>(i)], itemselected(list, i), deepsky_type_selected);
  chartchanged();
}

int runselecttypesdialog(QWidget* parent) {
  TSelectTypesDialog dialog(parent);
  return dialog.Execute();
}
