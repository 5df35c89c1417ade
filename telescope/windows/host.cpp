/*
 * Passes the telescope windows' requests on: redraws to the chart window, with view_dirty set
 * before the repaint is asked for, and notices and questions to windowservices.
 */
#include "telescope/windows/host.h"

#include "chart/view/framestate.h"
#include "widgets/chartwindow.h"
#include "widgets/windowservices.h"

void telescoperedraw() {
  view_dirty = 1;
  chartwindow().invalidate();
}

void telescopenotice(QWidget* owner, const std::string& text, const std::string& caption) {
  windowservices.notice(owner, text, caption.empty() ? std::string("Messaggio") : caption);
}

bool telescopeaskyes(QWidget* owner, const std::string& text, const std::string& caption) {
  return windowservices.askyes(owner, text, caption);
}
