// The chart's services for the window.
#include "shell/chartservices.h"

#include "chart/camera.h"
#include "chart/loader.h"
#include "chart/painter.h"
#include "chart/solidbodies.h"
#include "platform/platform.h"
#include "settings/startup.h"
#include "shell/services.h"
#include "shell/splash.h"

void installchartservices() {
  // The loader's steps and notes go to the splash window and its start-up log.
  loaderhooks.step = [](const std::string& text) {
    if (startupwindow) startupwindow->Step(text);
  };
  loaderhooks.note = [](const std::string& text) {
    if (startupwindow) startupwindow->logline(text);
  };
  // The settings' share: the configuration file (the registry has been read before), the time zone and the
  // sites with the default site. The colour set is the loader's own later step.
  loaderhooks.configuration = [](std::string& note) {
    Tsettingsstartup hooks;
    hooks.registryread = true;
    const Tsettingsstartupreport report = loadsettingsatstartup(hooks);
    note = report.log;
    return report.log.empty() ? 0 : 1;
  };
  loaderhooks.sites = [](std::string&) { return 0; };  // read with the configuration
  // The 3-D bodies, the Milky Way, the zodiacal light and the panorama.
  installbodylayers();

  services.paintsky = [] { paintsky(); };
  services.loadskydata = [] {
    const Tloadresult r = loadskydata();
    if (r.exitcode != 0 && !r.message.empty()) showmessage(r.message.c_str());
    return r.exitcode;
  };
  services.freeskyview = [] { freeskyview(); };
  services.chartdataloaded = [] { return chartdata_loaded != 0; };
  services.zoomstep = [] { return zoomstep; };
  services.setzoomstep = [](int step) { return setzoomstep(step); };
}
