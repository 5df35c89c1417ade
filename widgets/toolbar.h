// The main window's toolbar: 23 flat command buttons behind a gripper, dockable at any edge of the main
// window or floating. Each button shows a command's action (the program makes the actions, one path for the
// menus, the keys and the toolbar): a click triggers it, and the button is greyed or Down as the action is
// disabled or checked; the right button opens a popup of related commands, the actions the program gives the
// button. Two buttons change their picture with the program state, and every glyph is recoloured for night
// vision.
//
// The glyphs are 16-colour pictures drawn by the program (glyphs.cpp), numbered like the button's picture.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QToolBar>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
#include "core/base/uistrings.h"
#include "widgets/bitmaps.h"

class QMenu;

// ---- Tables ----------------------------------------------------------------------------------------------------
struct Ttoolbarbutton {
  int command;
  int glyph;                        // picture number
  std::optional<Tuitext> tooltip;  // none for the script button
};
inline constexpr int toolbarbuttoncount = 23;
extern const std::array<Ttoolbarbutton, toolbarbuttoncount> toolbarbuttons;

struct Tbuttonmenuitem {
  int command;
  Tuitext text;
};
// The popup items of a button, in menu order; empty for a button without a popup.
std::vector<Tbuttonmenuitem> buttonmenuitems(int command);

// ---- Glyphs ----------------------------------------------------------------------------------------------------
// What a button's picture depends on besides the button.
struct Ttoolbarstate {
  bool animating = false;      // time is running
  bool scriptrunning = false;  // a script runs and does not wait for the user
};
// The state the toolbar paints (default: both false); the window sets it and repaints the toolbars when a command
// starts or stops the animation or a script, and after a chart frame that finds it changed.
extern Ttoolbarstate toolbarstate;

// The faces of a glyph: every glyph has its plain face; a few have a face of their own for the pressed button
// (the closed padlock) or for night vision (the night-vision button's red eye).
enum class Tglyphface { plain, pressed, night };
// The toolbar's pictures, by glyph number and face (kept by name, widgets/bitmaps.h: no other picture can take
// a face's place).
void registerglyph(int glyph, Tglyphface face, bitmapdrawer drawer);
bool hasglyph(int glyph, Tglyphface face);
// The face's picture, or a null image when the glyph has no such face.
QImage loadglyph(int glyph, Tglyphface face);
// Every face the toolbar draws (registertoolbarglyphs), in the order registered.
std::vector<std::pair<int, Tglyphface>> toolbarfaces();

struct Tglyphchoice {
  int id;            // the glyph
  Tglyphface face;   // its face shown
  bool nightglyph;   // the night face was chosen: its palette entry 12 keeps its colour
};
// The picture of a button: 2084 shows 2082 while animating, 2092 shows 2195 while a script runs; a Down
// button shows its pressed face when the glyph has one; night vision shows the night face of a button that is
// not down when the glyph has one. Faces that do not exist fall back to the plain face.
Tglyphchoice toolbarglyph(int command, int glyph, bool down, bool night, const Ttoolbarstate& state);

// The glyph as the button paints it: the picture's background colour (its pixel at 0, 0) becomes the
// button face; a disabled glyph becomes a silhouette in the highlight colour; in night vision every other
// palette entry becomes pure red of level 0.3 R + 0.5 G + 0.2 B (except entry 12 of a night picture, kept), and
// passes through the presentation ramp (bitmaps.h). A missing picture gives a blank glyph.
QImage toolbarglyphimage(const Tglyphchoice& choice, bool enabled, bool night, const QPalette& palette);

// The glyph size in pixels.
inline constexpr int toolbarglyphsize = 24;
// Registers the toolbar's glyph drawings (done by the toolbar; idempotent).
void registertoolbarglyphs();
// The 16 colours of the glyphs (the standard colours of 16-colour pictures, in their usual order).
const QList<QRgb>& glyphpalette();

// ---- Widgets ----------------------------------------------------------------------------------------------------
class TButtonGadget2 : public QAbstractButton {
  Q_OBJECT

 public:
  TButtonGadget2(QWidget* parent, const Ttoolbarbutton& button);
  int command() const { return info.command; }
  // The button's command: a click triggers it; the button is enabled as it is and Down while it is checked.
  void setaction(QAction* action);
  QAction* action() const { return act.data(); }
  // The popup's items (empty: no popup).
  void setmenuactions(const QList<QAction*>& actions);
  // The Up or Down state.
  bool isdownstate() const { return downstate; }
  void setdownstate(bool down);
  bool ishot() const { return hot; }
  // The glyph the next paint shows.
  Tglyphchoice glyph() const;
  QSize sizeHint() const override;
  // Fills the popup menu with this button's items; false when it has none.
  bool fillmenu(QMenu& menu) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The right button's press already opened the button's own popup: the context-menu event that follows it is
  // taken here and goes no further (the frame would offer its toolbar menu).
  void contextMenuEvent(QContextMenuEvent* event) override;
  // A greyed button still opens its popup on the right button: the popup's commands are enabled one by one.
  bool event(QEvent* event) override;

 private:
  // Takes the state of the action.
  void follow();

  Ttoolbarbutton info;
  QPointer<QAction> act;
  QList<QPointer<QAction>> menuactions;
  bool hot = false;
  bool downstate = false;
};

class TDockableGadgetWindow2 : public QToolBar {
  Q_OBJECT

 public:
  explicit TDockableGadgetWindow2(QWidget* parent = nullptr);

  TButtonGadget2* button(int command) const;
  // The command of the button under the mouse, 0 when none (F1 over a button opens topic 20000 + id).
  int hotbutton() const;
  // The shared popup menu; empty until a button's popup is shown.
  QMenu* buttonmenu() const { return menu; }
  // Shows a button's popup centred under it, 3 pixels above its lower edge; false when it has none.
  bool popup(TButtonGadget2* button);
  // Where popup() puts the menu's top-left corner for a menu of that width, in global coordinates.
  QPoint popupposition(const TButtonGadget2* button, int menuwidth) const;

 private:
  std::vector<TButtonGadget2*> buttons;
  QMenu* menu;
};

// Asks for the toolbar's repaint (its glyphs follow the animation and script state): it comes with the window's
// next paint, never inside the paint of another widget (the sky view refreshes the bars from its own paint).
void refreshtoolbar();
