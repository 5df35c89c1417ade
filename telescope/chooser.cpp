/*
 * Offers the driver choice as an automation class. Tdispatchobject::Invoke unpacks a call for
 * member(), which turns the argument into text, asks the hook and returns a string or a server
 * error. The hook sits in one static slot that every chooser object shares, so installing another
 * affects objects that already exist.
 */
#include "telescope/chooser.h"

#include "telescope/com.h"
#include "telescope/simulator.h"

using namespace com;

namespace {

Tchooserhook& hook() {
  static Tchooserhook h;
  return h;
}

class Tchooser : public Tdispatchobject {
 public:
  Tchooser() : Tdispatchobject({u"Choose"}) {}

 protected:
  HRESULT member(int, std::uint16_t flags, const std::vector<const VARIANT*>& args, VARIANT* result,
                 EXCEPINFO* excepinfo) override {
    if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
    if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
    VARIANT text;
    VariantInit(&text);
    // An EMPTY argument becomes the empty text, and a number its decimal text; NULL and objects
    // are refused.
    if (FAILED(VariantChangeType(&text, args[0], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
    const std::u16string current = text.bstrVal != nullptr ? std::u16string(text.bstrVal) : std::u16string();
    VariantClear(&text);

    Tchooserresult choice;
    if (hook())
      choice = hook()(current);
    else
      choice.progid = current;
    if (choice.servererror) return servererror(excepinfo, E_FAIL, 0, choice.source, choice.description);
    if (result != nullptr) {
      // The caller owns this string; Invoke has already reset result.
      result->bstrVal = SysAllocString(choice.progid.c_str());
      result->vt = VT_BSTR;
    }
    return S_OK;
  }
};

}  // namespace

void setchooserhook(Tchooserhook h) { hook() = std::move(h); }

bool chooserhookinstalled() { return static_cast<bool>(hook()); }

void registerchooser() {
  registerclass({chooserprogid, "{5A1B6C00-3F29-4E57-9C1D-6E0C2B7A4D01}", "", "Scelta del driver",
                 [] { return static_cast<IDispatch*>(new Tchooser()); }});
}

void registerbuiltinautomationclasses() {
  static bool done = false;
  if (done) return;
  done = true;
  registerchooser();
  registersimulator();
}
