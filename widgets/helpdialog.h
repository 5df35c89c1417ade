// The dialog base of the program, THelpDialog, with its controls found by id, the "Aiuto" button, input
// checks on focus-out and OK, and the live-apply helper; the wait cursor; the chart-changed hook.
//
// Controls are numbered by kind, as every dialog of the program numbers them: OK 1, Cancel 2, Help 9, edit
// controls from 101, check boxes from 201, combo boxes from 301, group boxes from 401, list boxes from 501,
// push buttons from 601, radio buttons from 701, static texts from 801, scroll and track bars from 901 (a
// dialog may give a label an id of another range; the id is a name, the kind is the widget's). A dialog
// builds its controls with the add... functions, which place them in the current box of a small layout
// stack, and reacts to them by id:
//
//   oncommand(id, f)  a push button, check box or radio button was clicked (by the user or by click());
//   onchange(id, f)   an edit's text changed, a combo or list box's selection changed, a track bar moved.
//
// A dialog keeps the controls that the add... functions return as its members and names them in both calls
// (oncommand(browse, f)); the id stays the control's name for tests and help pages, never looked up again.
//
// Commands 1, 2 and 9 are the dialog's own: OK checks every edit that has a validator, runs the dialog's
// OK handler (when one is registered) and closes with 1; Cancel (also Esc and the window's close button)
// restores what the live-apply helper kept, runs the Cancel handler and closes with 2; Help opens the
// dialog's help topic. Notifications are not delivered while setupwindow runs or while the dialog writes
// its own controls inside a quiet() scope.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TEdit;
class TInputValidator;
class TTrackBar;

// ---- Control ids ---------------------------------------------------------------------------------------
enum class Tcontrolkind { other, ok, cancel, help, edit, check, combo, group, list, button, radio, label, bar };
// The kind that an id stands for by the numbering above; ids outside every range are "other".
Tcontrolkind controlkindofid(int id);

// A control that nothing names (a caption, a separator) is placed under idnone: it is kept under no id, so no
// lookup finds it and no two of them clash.
inline constexpr int idnone = 0;
inline constexpr int idok = 1;
inline constexpr int idcancel = 2;
inline constexpr int idhelp = 9;

// ---- Chart changed ------------------------------------------------------------------------------------------
// Dialogs change the program's settings directly; after a change that the chart shows they call
// chartchanged, which repaints the chart (widgets/chartwindow.h).
void chartchanged();

// ---- Live apply -------------------------------------------------------------------------------------------
// The pattern of the settings dialogs that apply every change at once so the chart behind them follows:
// keep() the settings when the dialog opens, write them on every change and call changed(), and on Cancel
// restore() puts the kept values back. While the dialog writes its own controls (quiet()), the
// notifications those writes cause are not delivered, so a change does not come back as a second change.
class Tliveapply {
 public:
  // Remembers the present value of a setting; restore() writes it back.
  template <class T>
  void keep(T& setting) {
    T saved = setting;
    restorers.push_back([&setting, saved] { setting = saved; });
  }
  // Remembers an action that puts something back (a setting with side effects).
  void keep(std::function<void()> restorer) { restorers.push_back(std::move(restorer)); }
  // Writes the kept values back in the order they were kept. Returns false when nothing was kept.
  bool restore();
  // Forgets the kept values (OK, or to keep them afresh).
  void forget() { restorers.clear(); }
  bool keeping() const { return !restorers.empty(); }

  // A change was applied: the chart redraws (unless a quiet scope is open).
  void changed() const;

  // Scope during which the dialog's own writes are not notified.
  class Tquiet {
   public:
    explicit Tquiet(Tliveapply& owner) : owner(&owner) { ++owner.quietdepth; }
    Tquiet(Tquiet&& other) noexcept : owner(other.owner) { other.owner = nullptr; }
    Tquiet(const Tquiet&) = delete;
    Tquiet& operator=(const Tquiet&) = delete;
    Tquiet& operator=(Tquiet&&) = delete;
    ~Tquiet() {
      if (owner) --owner->quietdepth;
    }

   private:
    Tliveapply* owner;
  };
  [[nodiscard]] Tquiet quiet() { return Tquiet(*this); }
  bool isquiet() const { return quietdepth > 0; }

 private:
  std::vector<std::function<void()>> restorers;
  int quietdepth = 0;
};

// ---- Wait cursor ---------------------------------------------------------------------------------------------
// The hourglass for the lifetime of the object. Objects nest: each restores the cursor that was current
// when it was made, so the last one gone leaves the cursor as it was before the first.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  bool active = false;
};

// ---- The dialog base --------------------------------------------------------------------------------------------
class THelpDialog : public QDialog {
  Q_OBJECT

 public:
  // parent: the owner window (may be null); resourceid: the dialog's template number, which names its help
  // topic (helpidoftemplate).
  THelpDialog(QWidget* parent, int resourceid);
  ~THelpDialog() override;

  int resourceid() const { return resource; }
  // The context help id (0: none, "Aiuto" does nothing).
  int helpid() const { return helptopic; }

  // Runs the dialog modally; returns the id that ended it (1 OK, 2 Cancel, or what closedialog gave).
  int Execute();
  // Shows the dialog modelessly.
  void Create();
  // Runs setupwindow once (Execute, Create and the first show do it; tests call it to drive a dialog unshown).
  void setupdialog();

  // ---- Controls by id ----
  QWidget* control(int id) const;
  template <class T>
  T* control(int id) const {
    return qobject_cast<T*>(control(id));
  }

  // The text of an edit, combo box (its current text), label, button or group box.
  QString text(int id) const;
  // Sets that text. For an edit this is a change: its onchange handler runs unless quiet.
  void settext(int id, const QString& text);
  // Check state of a check box or radio button: 0, 1, or 2 (indeterminate); -1 for another control.
  int checkstate(int id) const;
  // Sets it without a notification (like the framework's SetCheck).
  void setcheck(int id, int state);
  // Selection of a combo or list box (-1: none); selecting notifies onchange.
  int selection(int id) const;
  void select(int id, int index);
  // Acts as a click of the user on a push button, check box or radio button (commands 1, 2 and 9 too).
  void click(int id);
  void enable(int id, bool on);

  // ---- Reactions ----
  void oncommand(int id, std::function<void()> handler);
  void oncommands(int first, int last, std::function<void(int id)> handler);
  void onchange(int id, std::function<void()> handler);
  // The same for a control the dialog placed (add... or bind) and kept; a control it never placed is an error.
  void oncommand(const QWidget* control, std::function<void()> handler);
  void onchange(const QWidget* control, std::function<void()> handler);
  // The id under which a placed control was registered (0: none).
  int idof(const QWidget* control) const;

  // ---- The same by the control itself (one placed with an add... function, group() or bind()) ----
  // Its check state as checkstate(id) gives it: 0, 1, 2 (indeterminate), -1 when not checkable.
  static int checkstate(const QAbstractButton* control);
  // Sets it as setcheck(id) does (no notification; 0 on a radio button clears its group's choice).
  static void setcheck(QAbstractButton* control, int state);

  // Closes the dialog with a result (Execute returns it).
  void closedialog(int result);

  // The dialog's live-apply helper (restored automatically by Cancel).
  Tliveapply live;

  // Checks every edit that has a validator, in id order; the first refusal reports its error, takes the
  // focus back and answers false.
  bool validateall();

 protected:
  // Fills the controls from the settings; notifications are off while it runs.
  virtual void setupwindow() {}
  // Called by OK after the edits passed their checks; false keeps the dialog open.
  virtual bool canclose() { return true; }
  // Every command (button click) arrives here; the default handles 1, 2 and 9 and calls the handlers.
  virtual void command(int id);

  // ---- Building ----
  // Controls are created in the current box: the dialog's main column, or the innermost box opened with
  // row(), column() or group() and not yet closed with end().
  TEdit* addedit(int id, TInputValidator* validator = nullptr);
  QCheckBox* addcheck(int id, const QString& text);
  QComboBox* addcombo(int id);
  QListWidget* addlist(int id);
  QPushButton* addbutton(int id, const QString& text);
  QRadioButton* addradio(int id, const QString& text);
  QLabel* addstatic(int id, const QString& text);
  TTrackBar* addtrackbar(int id);
  // Places any widget (a control of the program's own, a picture) under an id and wires its notifications.
  template <class T>
  T* addcontrol(int id, T* widget) {
    placecontrol(id, widget);
    return widget;
  }
  // Registers an id for a widget that the dialog placed itself. An id names one control: placing a second one under
  // an id the dialog holds is an error (an assertion in debug builds; otherwise the first control stays, the second
  // gets no id and no reactions, and the clash is logged on stderr). The add... functions and group() place
  // through it.
  void bind(int id, QWidget* widget);
  QBoxLayout* row();
  QBoxLayout* column();
  QGroupBox* group(int id, const QString& title);
  void end();
  void stretch();
  // The button row: "OK" (1), "Annulla" (2) and, unless help is false, "Aiuto" (9).
  void addbuttons(bool help = true);
  QBoxLayout* currentbox() const;

  void accept() override;
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void placecontrol(int id, QWidget* widget);
  void notifychange(int id);
  void wire(int id, QWidget* widget);
  void focuschanged(QWidget* old, QWidget* now);

  int resource;
  int helptopic;
  bool setupdone = false;
  bool closing = false;
  bool checkingfocus = false;
  std::map<int, QPointer<QWidget>> controls;
  std::map<int, std::function<void()>> commandhandlers;
  std::vector<std::tuple<int, int, std::function<void(int)>>> rangehandlers;
  std::map<int, std::function<void()>> changehandlers;
  std::vector<QBoxLayout*> boxes;
};
