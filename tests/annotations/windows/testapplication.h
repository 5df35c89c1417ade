// The one application object of the annotation windows' test program, made at its first use: every test file
// of the program shares it, as a program has one.
#pragma once

#include <QApplication>

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "annotationswindows_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
