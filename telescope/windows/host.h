// The few things the telescope windows do to the chart and the user. They ask through the window services
// (widgets/windowservices.h), owned by the window that asks, and reach the chart through widgets/chartwindow.h;
// the preferences they keep are telescopepreferences (telescope/control.h).
//
// Texts are Windows-1252.
#pragma once

#include <string>

class QWidget;

// The chart is built again and repainted (view_dirty).
void telescoperedraw();
// A notice with an OK button owned by `owner` (null: the main window); an empty caption is the program's notice
// caption.
void telescopenotice(QWidget* owner, const std::string& text, const std::string& caption);
// A Yes/No question owned by `owner`; true for Yes.
bool telescopeaskyes(QWidget* owner, const std::string& text, const std::string& caption);
