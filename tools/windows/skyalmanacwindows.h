// The almanac windows of the sky's day and year: the altitude graph of the Sun, the Moon and the chart's centre
// over 24 hours (TAltezze, command 1204), the inner planets at sunrise and sunset (TInterni and its options
// dialog TInterniDialog, 1205), the instantaneous visibility map (TVisibilita, 1206) and the supernova finder
// charts (TCartine, 1207). One object of each per run: the open functions create it on first use and bring it
// forward while it is shown. The computations are in tools/skyalmanac.h.
#pragma once

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <vector>

#include "widgets/helpdialog.h"
#include "widgets/picturewindows.h"
#include "tools/skyalmanac.h"

// ---- Altitude graph ------------------------------------------------------------------------------------------

// "Grafico altezza Sole, Luna e centro video nelle 24 ore" (template 4004): the graph above the buttons 601
// "Giorno precedente", 602 "Giorno successivo", 603 "<-", 604 "->" and 2 "Chiudi". The tables are computed when
// the window opens and when a button is used; the graph is drawn in the plot's own 640 x 350 pixel layout,
// scaled to the window.
class TAltezze final : public THelpDialog {
  Q_OBJECT
 public:
  enum { id_previousday = 601, id_nextday = 602, id_earlier = 603, id_later = 604, id_graph = 900 };
  explicit TAltezze(QWidget* parent);
  const Taltitudetables& tables() const { return tables_; }
  // Recomputes the whole day for the chart's clock and view direction (each opening does it).
  void restart();
  // The graph at its layout size, or at `size` (tests and grabs).
  QImage rendergraph(QSize size = QSize(640, 350)) const;
  // Draws the graph into a 640 x 350 layout.
  void drawgraph(QPainter& painter) const;

 protected:
  void command(int id) override;

 private:
  Taltitudetables tables_;
  QWidget* graph_ = nullptr;
};
TAltezze* openaltezze(QWidget* parent);

// ---- Inner planets -------------------------------------------------------------------------------------------

// "Pianeti interni": a top-level window shown maximised. Its options stay with it for the run; the table is
// recomputed at a paint when the start date, the site or an option changed.
class TInterni final : public QWidget {
  Q_OBJECT
 public:
  explicit TInterni(QWidget* parent);
  Tinneroptions options;
  const Tinnertable& table() const { return table_; }
  // Forces the next paint to recompute (an option changed).
  void invalidatetable() { table_.cachedlatitude = -1000.0; }
  // The window painted at `size` (tests and grabs).
  QImage render(QSize size);
  void drawview(QPainter& painter, QSize size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  Tinnertable table_;
};

// "Opzioni pianeti interni" (template 4024): check boxes 201 "Mercurio", 202 "Venere", 203 "all'alba",
// 204 "al tramonto"; radio buttons 701 .. 704 (date marks) and 705 .. 708 (period). OK stores the options in
// the window and forces a recomputation when one changed.
class TInterniDialog final : public THelpDialog {
  Q_OBJECT
 public:
  enum { id_mercury = 201, id_venus = 202, id_dawn = 203, id_dusk = 204 };
  // The date marks: none, every month, the 1st and 15th of every month, every week.
  enum { id_nomarks = 701, id_monthlymarks = 702, id_halfmonthlymarks = 703, id_weeklymarks = 704 };
  // The period computed: the present year, the next 30, 60 or 120 days.
  enum { id_wholeyear = 705, id_next30days = 706, id_next60days = 707, id_next120days = 708 };
  enum { id_planetsgroup = 401, id_marksgroup = 402, id_periodgroup = 403 };
  TInterniDialog(QWidget* parent, TInterni& target);

 protected:
  void setupwindow() override;
  bool canclose() override;

 private:
  // The date marks' and the periods' radio buttons, in the order of their options.
  static constexpr int markids[4] = {id_nomarks, id_monthlymarks, id_halfmonthlymarks, id_weeklymarks};
  static constexpr int periodids[4] = {id_wholeyear, id_next30days, id_next60days, id_next120days};

  TInterni& target_;
  QCheckBox* mercury_ = nullptr;
  QCheckBox* venus_ = nullptr;
  QCheckBox* dawn_ = nullptr;
  QCheckBox* dusk_ = nullptr;
  QRadioButton* marks_[4] = {};
  QRadioButton* periods_[4] = {};
};
// Opens (or brings forward) the window after its options dialog; null when the dialog was cancelled.
TInterni* openinterni(QWidget* parent);

// ---- Visibility map ------------------------------------------------------------------------------------------

// The map child: "dati\earth_3.jpg" (a blank map of the same size when it cannot be read) with the observer's
// place, the point below the chart's centre and the circles of equal altitude of the centre.
class TVisibilityMap final : public TJPGWindow {
  Q_OBJECT
 public:
  explicit TVisibilityMap(QWidget* parent);
  // Loads the picture and takes the chart's centre in the observer body's frame.
  void SetupWindow();
  const T3dvector& zenithdirection() const { return zenith_; }
  // The overlay in picture pixels.
  void drawoverlay(QPainter& painter, bool night) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  T3dvector zenith_{0, 1, 0};
};

// "Visibilità istantanea": three lines of explanation above the map, shown maximised. The map is a snapshot of
// the moment the window opened.
class TVisibilita final : public QWidget {
  Q_OBJECT
 public:
  explicit TVisibilita(QWidget* parent);
  TVisibilityMap* map() const { return map_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TVisibilityMap* map_;
};
TVisibilita* openvisibilita(QWidget* parent);

// ---- Supernova finder charts ---------------------------------------------------------------------------------

// "Cartine supernovae": the chart names of "cartine\lista.dat" in list 501, the buttons 601 "Mostra cartina",
// 602 "Ingrandisci", 603 "Riduci", 604 "Stampa cartina" and the chart picture.
class TCartine final : public QWidget {
  Q_OBJECT
 public:
  enum { id_list = 501, id_show = 601, id_zoomin = 602, id_zoomout = 603, id_print = 604 };
  explicit TCartine(QWidget* parent);
  // Fills the list from the index (no selection).
  void fill(const std::vector<Tfinderchart>& index);
  QListWidget* list() const { return list_; }
  QPushButton* button(int id) const;
  TJPGWindow* chart() const { return chart_; }
  void command(int id);
  // Loads the selected entry's chart; false (after the message) when it cannot be read.
  bool ShowChart();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QListWidget* list_;
  // The buttons in their order on the window, and their commands.
  static constexpr int buttonids[4] = {id_show, id_zoomin, id_zoomout, id_print};
  QPushButton* buttons_[4];
  TJPGWindow* chart_;
  std::vector<Tfinderchart> index_;
};
// Opens the window when "cartine\lista.dat" can be read; otherwise says why (no charts installed, or an index
// that is no regular file, too large or unreadable) and returns null.
TCartine* opencartine(QWidget* parent);
