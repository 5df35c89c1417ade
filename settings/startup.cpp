// The settings' share of the start-up (see settings/startup.h).
#include "settings/startup.h"

#include "core/base/calendar.h"
#include "core/base/datafiles.h"
#include "core/model/skymodel.h"
#include "core/base/timescales.h"
#include "platform/platform.h"
#include "settings/quicklocation.h"
#include "settings/timesetting.h"

Tsettingsstartupreport loadsettingsatstartup(const Tsettingsstartup& hooks) {
  Tsettingsstartupreport report;
  resetconfiguration(hooks.registryread);
  if (hooks.readregistry) hooks.readregistry();

  // The configuration file replaces the registry's words; a missing one is written with the defaults.
  report.configuration = loadconfiguration(&report.configurationread);
  if (report.configuration != 0) {
    report.configurationwritten = saveconfiguration();
    if (report.configurationwritten != 0) report.log += configurationpath() + ": cannot be written\n";
  }
  for (int word : report.configurationread.rejected)
    report.log += configurationpath() + ": word " + std::to_string(word) + " (" +
                  config_table[static_cast<std::size_t>(word)].name + ") out of range, default kept\n";

  // The colour set rewrites the colour items and their option words.
  if (hooks.loadcolorset) {
    if (std::FILE* f = opendatafile("dati\\default.clr", "rb")) {
      hooks.loadcolorset(f);
      std::fclose(f);
      report.colourset = true;
    }
  }

  // Local time follows the system's zone, whatever the file said.
  Tdatetime now;
  getutcnow(now);
  timezoneinfo = platform::localtimezoneinfo(now.year);

  report.sites = loadsites();
  if (!report.sites.report.empty()) report.log += report.sites.report + "\n";
  report.defaultsite = selectsite(defaultsitename);
  skyhooks.updateobserversite = updateobserversite;
  skyhooks.keepobserveroutside = keepobserveroutside;
  zone_index = zoneindexofbias(timezoneinfo.Bias);
  return report;
}
