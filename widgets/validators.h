// Input validators of the dialogs' edit controls and the edit control that asks them.
//
// A validator answers two questions: isvalidinput, for every typed or pasted change (a false answer leaves
// the previous text, silently), and isvalid, for the whole text when the edit loses the focus to another
// control of its dialog (not OK, not Cancel) and when the dialog is about to close with OK (a false answer
// calls error, the focus goes back to the edit and the dialog stays open). Deleting characters is never
// refused. No validator changes the text. Texts are handed over in Windows-1252.
#pragma once

#include <QLineEdit>
#include <QValidator>
#include <string>

#include "core/base/uistrings.h"

// ---- The edit control ---------------------------------------------------------------------------------------
class TInputValidator;

class TEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TEdit(QWidget* parent = nullptr);
  // Takes ownership of the validator (null: none).
  void setinputvalidator(TInputValidator* validator);
  TInputValidator* inputvalidator() const { return checker; }
  // The whole-text check: true when there is no validator or it accepts the text; otherwise the
  // validator's error is shown and the answer is false.
  bool checkwhole();
  // True while a change being made is to be checked keystroke by keystroke (not a deletion).
  bool checkinginput() const { return !deleting; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TInputValidator* checker = nullptr;
  bool deleting = false;
};

// ---- Validators -------------------------------------------------------------------------------------------------
class TInputValidator : public QValidator {
  Q_OBJECT

 public:
  // Each typed change: may the text become this?
  virtual bool isvalidinput(const std::string& text) const;
  // The finished text.
  virtual bool isvalid(const std::string& text) const;
  // Tells the user that the finished text was refused (default: nothing).
  virtual void error(QWidget* owner) const;

  State validate(QString& input, int& pos) const override;
};

// Whole numbers minimum..maximum. Digits after an optional sign "+" or "-" ("-" only when minimum < 0); every
// intermediate text must already be a whole number in range (so with 1..9999 a fifth digit is refused); the
// empty text and a lone sign read as 0. A refused finished text says nothing.
class TMyRangeValidator : public TInputValidator {
  Q_OBJECT

 public:
  TMyRangeValidator(long minimum, long maximum);
  bool isvalidinput(const std::string& text) const override;
  bool isvalid(const std::string& text) const override;

 private:
  bool wholenumberinrange(const std::string& text) const;
  long minimum, maximum;
};

// Limiting magnitudes: characters "0123456789."; the empty text, or a text that starts with a digit, has at
// most one point with at most one digit after it, and a value 0..25.
class TMvValidator : public TInputValidator {
  Q_OBJECT

 public:
  bool isvalidinput(const std::string& text) const override;
  bool isvalid(const std::string& text) const override;
  void error(QWidget* owner) const override;
};

// Texts that match a picture: # digit, ? letter, & letter (upper case), ! any character (upper case),
// @ any character, ; takes the next character literally, *n repeats the next item n times (* alone: any
// number of times), [ ] optional, { } group, ',' separates alternatives; any other character stands for
// itself (letters without regard to case). Typed changes must be the beginning of a match; the finished
// text must match whole.
class TMyPXPictureValidator : public TInputValidator {
  Q_OBJECT

 public:
  TMyPXPictureValidator(const std::string& picture, bool autofill);
  bool isvalidinput(const std::string& text) const override;
  bool isvalid(const std::string& text) const override;
  void error(QWidget* owner) const override;

 private:
  std::string picture;
  bool autofill;  // kept; the program's pictures have no literals to fill
};

// How a text stands to a picture.
enum class Tpicturematch { complete, incomplete, error };
Tpicturematch matchpicture(const std::string& picture, const std::string& text);

// Time spans (validtimespan); a refused text shows UI 43101 "Valore non riconosciuto", caption UI 43100.
class TTimeStringValidator : public TInputValidator {
  Q_OBJECT

 public:
  bool isvalid(const std::string& text) const override;
  void error(QWidget* owner) const override;
};

// Lengths (validlength); the same message as TTimeStringValidator.
class TLengthStringValidator : public TInputValidator {
  Q_OBJECT

 public:
  bool isvalid(const std::string& text) const override;
  void error(QWidget* owner) const override;
};

// Years -1000000..1000000 (the long conversion); a refused text shows UI 43103 with both limits, caption
// UI 43102.
class TYearRangeValidator : public TInputValidator {
  Q_OBJECT

 public:
  static constexpr long minimum = -1000000, maximum = 1000000;
  bool isvalid(const std::string& text) const override;
  void error(QWidget* owner) const override;
};

// Whole numbers minimum..maximum by the long conversion; a refused text shows the UI texts `text` and
// `caption`.
class TMyIntRangeValidator : public TInputValidator {
  Q_OBJECT

 public:
  TMyIntRangeValidator(long minimum, long maximum, Tuitext text, Tuitext caption);
  bool isvalid(const std::string& text) const override;
  void error(QWidget* owner) const override;

 private:
  long minimum, maximum;
  Tuitext text, caption;
};

// The C library's long conversion of the validators: leading blanks, an optional sign, the digits that
// follow; 0 without digits; saturates at the limits of long.
long longconversion(const std::string& text);
