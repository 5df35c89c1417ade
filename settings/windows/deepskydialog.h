// "Impostazioni deep-sky" (template 4015) and the two selections it opens, "Selezione cataloghi" (4013) and
// "Selezione tipi" (4012), which the deep-sky button's popup also opens (commands 2107 and 2108).
//
// Deep-sky settings: 208 "Attiva deep-sky", 209 "Visualizza simboli degli oggetti", the limit slider 100 between
// 102 "meno simboli" and 104 "più simboli", 603 "default", 105 and the limit field 101
// (settings/windows/limitdialog.h); 213 "Mostra numeri di catalogo sotto i simboli" (deepsky_labels bit 1), 210
// "Mostra nomi sotto i simboli" (bit 2), 207 "Visualizza in base alle dimensioni", 202 "Mostra tutte le nebulose
// oscure", 211 "Mostra gli ammassi più grandi di 2°" (hide_big_clusters = 1 - the box), 203 "Mostra tutti gli
// oggetti di magnitudine sconosciuta", 205 "Solo cataloghi selezionati" with 601 "Cataloghi...", 206 "Solo tipi
// selezionati" with 602 "Tipi...", 204 "Mostra immagini Vistane", 212 "Mostra via lattea". Every change is
// applied at once; Cancel puts back the offset, the limit and the twelve settings. Selections confirmed in the
// selection dialogs stay when this dialog is cancelled (they keep and restore their own flags).
//
// Selections: one list 501 of several choices, the 16 catalogues that can be selected in table order, or the 14
// type groups (settings/displaysettings.h). Every change of the selection is applied at once (the opening too:
// a group of which some types are selected shows selected and so selects all its types); Cancel puts every
// flag back as it was when the dialog opened.
#pragma once

#include <cstdint>
#include <vector>

#include "settings/windows/limitdialog.h"

class QCheckBox;
class QListWidget;

class TDeepskyMvDialog : public TLimitDialog {
  Q_OBJECT

 public:
  explicit TDeepskyMvDialog(QWidget* parent);

 protected:
  void setupwindow() override;

 private:
  void copyboxes();
  // 601 and 602: the filter switched on, the selection run, the filter put back when it is not confirmed.
  void selection(QCheckBox* box, std::int32_t& filter, int (*run)(QWidget*));

  // The check boxes that hold their setting as it is.
  struct Tbox {
    QCheckBox* box;
    std::int32_t* setting;
  };
  std::vector<Tbox> boxes;
  QCheckBox* catalogues = nullptr;  // only_selected_catalogs, one of the boxes
  QCheckBox* types = nullptr;       // only_selected_types, one of the boxes
  QCheckBox* numbers = nullptr;     // deepsky_labels bit 1
  QCheckBox* names = nullptr;       // deepsky_labels bit 2
  QCheckBox* bigclusters = nullptr; // 1 - hide_big_clusters
};

class TSelectCatsDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TSelectCatsDialog(QWidget* parent);
  // The list's choices into the flags, and the chart redrawn.
  void apply();
  // The list of catalogues (tests).
  QListWidget* cataloguelist() const { return list; }

 protected:
  void setupwindow() override;

 private:
  void cancelled();

  QListWidget* list = nullptr;
  std::vector<std::int32_t> saved;
};

class TSelectTypesDialog : public THelpDialog {
  Q_OBJECT

 public:
  explicit TSelectTypesDialog(QWidget* parent);
  void apply();
  // The list of types (tests).
  QListWidget* typelist() const { return list; }

 protected:
  void setupwindow() override;

 private:
  void cancelled();

  QListWidget* list = nullptr;
  std::vector<std::int32_t> saved;
};

int rundeepskydialog(QWidget* parent);
int runselectcatalogsdialog(QWidget* parent);
int runselecttypesdialog(QWidget* parent);
