#include "widgets/validators.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <charconv>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/base/angletext.h"
#include "core/base/uistrings.h"
#include "widgets/uitext.h"
#include "widgets/windowservices.h"

// ---- The edit control ------------------------------------------------------------------------------------------

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::setinputvalidator(TInputValidator* validator) {
  if (checker != nullptr && checker != validator) delete checker;
  checker = validator;
  if (checker != nullptr) checker->setParent(this);
  setValidator(checker);
}

bool TEdit::checkwhole() {
  if (checker == nullptr || checker->isvalid(tocp1252(text()))) return true;
  checker->error(this);
  return false;
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  // Deleting is never refused; typing and pasting are checked.
  const bool deletion = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
                        event->matches(QKeySequence::Cut) || event->matches(QKeySequence::DeleteStartOfWord) ||
                        event->matches(QKeySequence::DeleteEndOfWord) ||
                        event->matches(QKeySequence::DeleteEndOfLine) ||
                        event->matches(QKeySequence::DeleteCompleteLine);
  deleting = deletion;
  QLineEdit::keyPressEvent(event);
  deleting = false;
}

// ---- Validator base ----------------------------------------------------------------------------------------------

bool TInputValidator::isvalidinput(const std::string&) const { return true; }
bool TInputValidator::isvalid(const std::string&) const { return true; }
void TInputValidator::error(QWidget*) const {}

QValidator::State TInputValidator::validate(QString& input, int&) const {
  const std::string text = tocp1252(input);
  const auto* edit = qobject_cast<const TEdit*>(parent());
  const bool checkinput = edit == nullptr || edit->checkinginput();
  if (checkinput && !isvalidinput(text)) return Invalid;
  return isvalid(text) ? Acceptable : Intermediate;
}

namespace {

bool isdigit1252(char c) { return c >= '0' && c <= '9'; }

bool isletter1252(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // Windows-1252 letters: Š Œ Ž š œ ž Ÿ and the Latin-1 letters from À, without × and ÷.
  if (c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F) return true;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

char upper1252(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The box that refuses a finished text, owned by the edit control's window.
void refuse(QWidget* edit, const std::string& text, const std::string& caption) {
  windowservices.notice(edit ? edit->window() : nullptr, text, caption);
}

// Such a box of two UI texts.
void showuierror(QWidget* edit, Tuitext text, Tuitext caption) {
  refuse(edit, uistring(text), uistring(caption));
}

}  // namespace

long longconversion(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && isdigit1252(text[i]); ++i) {
    const int digit = text[i] - '0';
    if (negative) {
      value = value < (LONG_MIN + digit) / 10 ? LONG_MIN : value * 10 - digit;
    } else {
      value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
    }
  }
  return value;
}

// ---- TMyRangeValidator -----------------------------------------------------------------------------------------------

TMyRangeValidator::TMyRangeValidator(long minimum, long maximum) : minimum(minimum), maximum(maximum) {}

// The range test itself, apart from the virtual isvalid: a validator that leaves the finished text to its
// dialog (settings/windows/typingfilter.h) still filters every keystroke by it.
bool TMyRangeValidator::wholenumberinrange(const std::string& text) const {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    // A sign only in front: "27-3" reads 27 but becomes -273 when its second sign is deleted.
    const bool sign = k == 0 && (c == '+' || (c == '-' && minimum < 0));
    if (!sign && !isdigit1252(c)) return false;
  }
  const long value = longconversion(text);
  return value >= minimum && value <= maximum;
}

bool TMyRangeValidator::isvalidinput(const std::string& text) const { return wholenumberinrange(text); }

bool TMyRangeValidator::isvalid(const std::string& text) const { return wholenumberinrange(text); }

// ---- TMvValidator ------------------------------------------------------------------------------------------------------

bool TMvValidator::isvalidinput(const std::string& text) const {
  if (text.empty()) return true;
  if (!isdigit1252(text[0])) return false;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (ec != std::errc() || value < 0 || value > 25) return false;
  bool point = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '.') {
      if (point) return false;
      point = true;
    } else if (!isdigit1252(text[k])) {
      return false;
    } else if (point && k + 1 != text.size()) {
      return false;  // a second decimal
    }
  }
  return true;
}

bool TMvValidator::isvalid(const std::string& text) const {
  for (const char c : text)
    if (!isdigit1252(c) && c != '.') return false;
  return true;
}

void TMvValidator::error(QWidget* owner) const {
  refuse(owner, "Il campo contiene caratteri non validi: sono ammesse solo cifre e il punto decimale.",
                    uistring(ui::validatorerror));
}

// ---- Pictures ----------------------------------------------------------------------------------------------------------

namespace {

// A parsed picture: a tree of items.
struct Tpicturenode {
  enum Kind { anydigit, anyletter, anyupper, anychar, anycharupper, literal, sequence, alternatives, optional, repeat };
  Kind kind = sequence;
  char c = 0;      // literal
  int count = -1;  // repeat: times, -1 any number
  std::vector<Tpicturenode> kids;
};

class Tpictureparser {
 public:
  explicit Tpictureparser(const std::string& picture) : p(picture) {}

  Tpicturenode parse() { return alternativesuntil('\0'); }

 private:
  // Alternatives separated by ',' up to the closing character (or the end; a missing closer is forgiven).
  Tpicturenode alternativesuntil(char closer) {
    Tpicturenode alt;
    alt.kind = Tpicturenode::alternatives;
    alt.kids.push_back(sequenceuntil(closer));
    while (i < p.size() && p[i] == ',') {
      ++i;
      alt.kids.push_back(sequenceuntil(closer));
    }
    if (closer != '\0' && i < p.size() && p[i] == closer) ++i;
    return alt;
  }

  Tpicturenode sequenceuntil(char closer) {
    Tpicturenode seq;
    seq.kind = Tpicturenode::sequence;
    while (i < p.size() && p[i] != ',' && !(closer != '\0' && p[i] == closer)) seq.kids.push_back(item());
    return seq;
  }

  Tpicturenode item() {
    Tpicturenode n;
    const char c = p[i++];
    switch (c) {
      case '#': n.kind = Tpicturenode::anydigit; break;
      case '?': n.kind = Tpicturenode::anyletter; break;
      case '&': n.kind = Tpicturenode::anyupper; break;
      case '@': n.kind = Tpicturenode::anychar; break;
      case '!': n.kind = Tpicturenode::anycharupper; break;
      case ';':
        n.kind = Tpicturenode::literal;
        n.c = i < p.size() ? p[i++] : ';';
        break;
      case '[':
        n.kind = Tpicturenode::optional;
        n.kids.push_back(alternativesuntil(']'));
        break;
      case '{': n = alternativesuntil('}'); break;
      case '*': {
        n.kind = Tpicturenode::repeat;
        int count = -1;
        while (i < p.size() && isdigit1252(p[i])) {
          count = (count < 0 ? 0 : count) * 10 + (p[i++] - '0');
          if (count > 1000) count = 1000;  // a picture is a short text; keep the work bounded
        }
        n.count = count;
        if (i < p.size() && p[i] != ',' && p[i] != ']' && p[i] != '}') n.kids.push_back(item());
        break;
      }
      default:
        n.kind = Tpicturenode::literal;
        n.c = c;
        break;
    }
    return n;
  }

  const std::string& p;
  std::size_t i = 0;
};

// Where a node can end when it starts at a position of the text, and whether the text ran out inside it
// (it could go on with more characters). Memoised by node and start, so the work is polynomial.
class Tpicturematcher {
 public:
  explicit Tpicturematcher(const std::string& text) : t(text) {}

  struct Tends {
    std::set<std::size_t> ends;
    bool partial = false;
  };

  Tends match(const Tpicturenode& n, std::size_t i) {
    const auto key = std::make_pair(&n, i);
    if (const auto it = memo.find(key); it != memo.end()) return it->second;
    Tends r = compute(n, i);
    memo[key] = r;
    return r;
  }

 private:
  bool accepts(const Tpicturenode& n, char c) const {
    switch (n.kind) {
      case Tpicturenode::anydigit: return isdigit1252(c);
      case Tpicturenode::anyletter:
      case Tpicturenode::anyupper: return isletter1252(c);
      case Tpicturenode::anychar:
      case Tpicturenode::anycharupper: return true;
      case Tpicturenode::literal: return upper1252(c) == upper1252(n.c);
      default: return false;
    }
  }

  // The positions reached by the kids one after the other, count times (or any number of times).
  Tends chain(const std::vector<Tpicturenode>& kids, std::size_t i, bool repeated, int count) {
    Tends r;
    std::set<std::size_t> at{i};
    if (!repeated) {
      for (const auto& kid : kids) {
        std::set<std::size_t> next;
        for (const std::size_t p : at) {
          const Tends e = match(kid, p);
          r.partial |= e.partial;
          next.insert(e.ends.begin(), e.ends.end());
        }
        at = std::move(next);
      }
      r.ends = std::move(at);
      return r;
    }
    if (kids.empty()) {
      r.ends = at;
      return r;
    }
    if (count >= 0) {
      for (int k = 0; k < count && !at.empty(); ++k) {
        std::set<std::size_t> next;
        for (const std::size_t p : at) {
          const Tends e = match(kids[0], p);
          r.partial |= e.partial;
          next.insert(e.ends.begin(), e.ends.end());
        }
        at = std::move(next);
      }
      r.ends = std::move(at);
      return r;
    }
    // Any number of times: every position reachable by steps that move forward.
    std::vector<std::size_t> frontier{i};
    r.ends.insert(i);
    while (!frontier.empty()) {
      const std::size_t p = frontier.back();
      frontier.pop_back();
      const Tends e = match(kids[0], p);
      r.partial |= e.partial;
      for (const std::size_t q : e.ends)
        if (q > p && r.ends.insert(q).second) frontier.push_back(q);
    }
    return r;
  }

  Tends compute(const Tpicturenode& n, std::size_t i) {
    Tends r;
    switch (n.kind) {
      case Tpicturenode::sequence: return chain(n.kids, i, false, 0);
      case Tpicturenode::repeat: return chain(n.kids, i, true, n.count);
      case Tpicturenode::alternatives:
        for (const auto& kid : n.kids) {
          const Tends e = match(kid, i);
          r.partial |= e.partial;
          r.ends.insert(e.ends.begin(), e.ends.end());
        }
        return r;
      case Tpicturenode::optional:
        r = chain(n.kids, i, false, 0);
        r.ends.insert(i);
        return r;
      default:
        if (i >= t.size())
          r.partial = true;
        else if (accepts(n, t[i]))
          r.ends.insert(i + 1);
        return r;
    }
  }

  const std::string& t;
  std::map<std::pair<const Tpicturenode*, std::size_t>, Tends> memo;
};

}  // namespace

Tpicturematch matchpicture(const std::string& picture, const std::string& text) {
  const Tpicturenode root = Tpictureparser(picture).parse();
  Tpicturematcher matcher(text);
  const auto result = matcher.match(root, 0);
  if (result.ends.count(text.size()) != 0) return Tpicturematch::complete;
  return result.partial ? Tpicturematch::incomplete : Tpicturematch::error;
}

TMyPXPictureValidator::TMyPXPictureValidator(const std::string& picture, bool autofill)
    : picture(picture), autofill(autofill) {}

bool TMyPXPictureValidator::isvalidinput(const std::string& text) const {
  return matchpicture(picture, text) != Tpicturematch::error;
}

bool TMyPXPictureValidator::isvalid(const std::string& text) const {
  return matchpicture(picture, text) == Tpicturematch::complete;
}

void TMyPXPictureValidator::error(QWidget* owner) const {
  refuse(owner, "Il testo non corrisponde al formato richiesto: " + picture, uistring(ui::validatorerror));
}

// ---- Time spans, lengths, years, ranges with messages ------------------------------------------------------------

bool TTimeStringValidator::isvalid(const std::string& text) const { return validtimespan(text.c_str()) != 0; }
void TTimeStringValidator::error(QWidget* owner) const { showuierror(owner, ui::valuenotrecognised, ui::validatorerror); }

bool TLengthStringValidator::isvalid(const std::string& text) const { return validlength(text.c_str()) != 0; }
void TLengthStringValidator::error(QWidget* owner) const { showuierror(owner, ui::valuenotrecognised, ui::validatorerror); }

bool TYearRangeValidator::isvalid(const std::string& text) const {
  const long year = longconversion(text);
  return year >= minimum && year <= maximum;
}

void TYearRangeValidator::error(QWidget* owner) const {
  // The text holds two %d; they are filled here rather than by printf from a table text.
  std::string message = uistring(ui::yearoutofrange);
  for (const long limit : {minimum, maximum}) {
    const std::size_t at = message.find("%d");
    if (at == std::string::npos) break;
    message.replace(at, 2, std::to_string(limit));
  }
  refuse(owner, message, uistring(ui::yearoutofrangecaption));
}

TMyIntRangeValidator::TMyIntRangeValidator(long minimum, long maximum, Tuitext text, Tuitext caption)
    : minimum(minimum), maximum(maximum), text(text), caption(caption) {}

bool TMyIntRangeValidator::isvalid(const std::string& text) const {
  const long value = longconversion(text);
  return value >= minimum && value <= maximum;
}

void TMyIntRangeValidator::error(QWidget* owner) const { showuierror(owner, text, caption); }
