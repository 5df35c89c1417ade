// The circumstances of one eclipse, opened from a result list (eclipses/windows/searchdialogs.h).
//
// TMoonEclipseCircumstancesDialog ("Eclisse di Luna"): the text of the type, magnitude and contacts (801), the
// shadow diagram (803) and the Earth map (802). TSolarEclipseCircumstancesDialog ("Eclisse di Sole"): the global
// and the local circumstances (801), the local view (803), the Earth map (802) with its zoom buttons 601 (in)
// and 602 (out) over "dati\earth_2.jpg", "dati\earth_3.jpg" and "dati\earth_4.jpg". Both print their map with
// 603 "Stampa..." and close with 1 "Chiudi".
//
// A press on a map takes an undo snapshot (through the host) and moves the observer onto the Earth at the pressed place; dragging
// with the button held moves it on (the press's snapshot undoes the whole drag). The clock goes to the eclipse's
// maximum (lunar) or to the local maximum at the new place (solar); the solar dialog's text and local view
// follow, with one search of the local circumstances per place.
//
// The dialogs work on a record of the result list's own copy, whose computed values stay there while the list
// lives.
#pragma once

#include <cstdint>

#include "eclipses/circumstances.h"
#include "eclipses/records.h"
#include "eclipses/windows/eclipsehost.h"
#include "widgets/helpdialog.h"

class QLabel;
class TMoonMapWindow;
class TMoonUmbraPathWindow;
class TSolarMapWindow;
class TSolarUmbraPathWindow;

class TMoonEclipseCircumstancesDialog : public THelpDialog {
  Q_OBJECT

 public:
  TMoonEclipseCircumstancesDialog(QWidget* parent, Teclipsehost& host, TMoonEclipse* record);

  TMoonMapWindow* mapwindow() const { return map_; }
  TMoonUmbraPathWindow* pathwindow() const { return path_; }
  // A press (press true) or a drag over the map at a picture position in 1/256 pixel.
  void EvMapClick(std::uint32_t x256, int y256, bool press);

 protected:
  void setupwindow() override;

 private:
  Teclipsehost& host_;
  TMoonEclipse* record_;
  QLabel* text_ = nullptr;
  TMoonMapWindow* map_ = nullptr;
  TMoonUmbraPathWindow* path_ = nullptr;
  bool ready_ = false;
};

class TSolarEclipseCircumstancesDialog : public THelpDialog {
  Q_OBJECT

 public:
  TSolarEclipseCircumstancesDialog(QWidget* parent, Teclipsehost& host, TSolarEclipse* record);

  TSolarMapWindow* mapwindow() const { return map_; }
  TSolarUmbraPathWindow* localwindow() const { return local_; }
  int zoomlevel() const { return zoom_; }
  const Tlocalcache& localcache() const { return cache_; }

  void EvMapClick(std::uint32_t x256, int y256, bool press);
  void CmZoomIn();
  void CmZoomOut();

 protected:
  void setupwindow() override;

 private:
  // The text of the global circumstances and of the local ones at the observer's place.
  void writetext();

  Teclipsehost& host_;
  TSolarEclipse* record_;
  QLabel* text_ = nullptr;
  TSolarMapWindow* map_ = nullptr;
  TSolarUmbraPathWindow* local_ = nullptr;
  int zoom_ = 0;
  bool ready_ = false;
  Tlocalcache cache_;
};
