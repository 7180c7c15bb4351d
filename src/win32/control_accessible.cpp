/*
 * Builds the IAccessible object that a control hands out for WM_GETOBJECT on its client area.
 * AnswerGetObject asks the system for its standard object for the window, wraps it in a
 * ControlAccessible together with the caller's facts, and returns it through LresultFromObject.
 * The wrapper answers name, value, description, role, state, focus and selection from the facts,
 * with child identifiers 1 to rowCount naming rows 0 to rowCount-1. Parent, default action,
 * selecting, row locations, navigation and hit testing go to the standard object when there is
 * one. Several selected rows come back as a ChildEnumeration that owns its own copy of their
 * identifiers.
 */
#include "win32/control_accessible.h"

#include <oleacc.h>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {

// A child identifier that names the object itself rather than a row.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The length comes from size(), not from a terminating zero. The caller owns the returned BSTR.
BSTR Allocated(const std::wstring& text) {
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The child identifiers of several selected rows, as get_accSelection hands
// them out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ChildEnumeration final : public IEnumVARIANT {
 public:
  // `next` is the index of the first identifier that Next hands out. Clone passes its own index,
  // so the copy goes on from where the original stands.
  explicit ChildEnumeration(std::vector<LONG> children, ULONG next = 0)
      : children_(std::move(children)), next_(next) {}
  ChildEnumeration(const ChildEnumeration&) = delete;
  ChildEnumeration& operator=(const ChildEnumeration&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IEnumVARIANT))) {
      *object = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  // Writes at most `count` items, starting at next_. With 3 children and next_ at 1, Next(5, ...)
  // writes 2 items, sets *fetched to 2 and returns S_FALSE.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    if (items == nullptr) return E_POINTER;
    ULONG given = 0;
    for (; given < count && next_ < children_.size(); ++given, ++next_) {
      VariantInit(&items[given]);
      items[given].vt = VT_I4;
      items[given].lVal = children_[next_];
    }
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // Clamped at the end of the list. With 3 children and next_ at 1, Skip(5) leaves next_ at 3
    // and returns S_FALSE.
    next_ = std::min<std::size_t>(next_ + count, children_.size());
    return next_ < children_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    next_ = 0;
    return S_OK;
  }
  // The copy starts with its own single reference, which the caller releases.
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
    if (copy == nullptr) return E_POINTER;
    *copy = new (std::nothrow) ChildEnumeration(children_, static_cast<ULONG>(next_));
    return *copy != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~ChildEnumeration() = default;

  // Starts at 1 because the creator holds the first reference. get_accSelection passes that
  // reference straight to its caller without an AddRef.
  LONG references_ = 1;
  std::vector<LONG> children_;
  std::size_t next_;
};
#pragma GCC diagnostic pop

// A COM object is destroyed by its own Release, never through a pointer to
// its interface, which therefore has no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ControlAccessible final : public IAccessible {
 public:
  // Takes over one reference to `standard`, which the destructor releases. `standard` is null when
  // the system object could not be made, and every call that would be passed on then answers
  // E_NOTIMPL or S_FALSE.
  ControlAccessible(HWND window, AccessibleFacts facts, IAccessible* standard)
      : window_(window), facts_(std::move(facts)), standard_(standard) {}
  ControlAccessible(const ControlAccessible&) = delete;
  ControlAccessible& operator=(const ControlAccessible&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDispatch)) ||
        IsEqualIID(id, __uuidof(IAccessible))) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // Screen readers use the IAccessible methods directly; the dispatch
  // interface is there only because IAccessible derives from it.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_ != nullptr ? standard_->get_accParent(parent) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    *count = facts_.rowCount ? facts_.rowCount() : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
    // Rows are simple elements of this object, not objects of their own.
    if (child == nullptr) return E_POINTER;
    *child = nullptr;
    // S_FALSE with a null object tells the caller that the identifier is a simple element, to be
    // asked about through this object.
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (IsSelf(child)) {
      *name = Allocated(facts_.name ? facts_.name() : std::wstring());
      return S_OK;
    }
    // Row is non-negative only when rowCount is set, so rowReading is called only then. Facts that
    // set rowCount must also set rowReading.
    const int row = Row(child);
    if (row < 0) return E_INVALIDARG;
    *name = Allocated(facts_.rowReading(row));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    // The password field refuses its value, rows have no value, and anything else, such as the
    // folder field's text, comes from the standard object.
    if (IsSelf(child) && facts_.protectedText) return E_ACCESSDENIED;
    if (Row(child) >= 0) return S_FALSE;
    return standard_ != nullptr ? standard_->get_accValue(child, value) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (description == nullptr) return E_POINTER;
    *description = nullptr;
    // Only the control itself has a description, and an empty text counts as none.
    if (!IsSelf(child) || !facts_.description) return S_FALSE;
    const std::wstring text = facts_.description();
    if (text.empty()) return S_FALSE;
    *description = Allocated(text);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    VariantInit(role);
    role->vt = VT_I4;
    if (IsSelf(child)) {
      role->lVal = facts_.role;
      return S_OK;
    }
    // An identifier outside 1 to rowCount is rejected; every valid row answers as a list item.
    if (Row(child) < 0) return E_INVALIDARG;
    role->lVal = ROLE_SYSTEM_LISTITEM;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    VariantInit(state);
    state->vt = VT_I4;
    LONG bits = 0;
    if (IsSelf(child)) {
      if (!IsWindowEnabled(window_)) bits |= STATE_SYSTEM_UNAVAILABLE;
      if (!IsWindowVisible(window_)) bits |= STATE_SYSTEM_INVISIBLE;
      if (GetFocus() == window_) bits |= STATE_SYSTEM_FOCUSED;
      // The speed buttons take no focus; the fields and the list do.
      if (facts_.role != ROLE_SYSTEM_PUSHBUTTON) bits |= STATE_SYSTEM_FOCUSABLE;
      if (facts_.protectedText) bits |= STATE_SYSTEM_PROTECTED;
      if (facts_.readOnly) bits |= STATE_SYSTEM_READONLY;
      // Having a rowMarked function at all marks the control as a list whose selection is its
      // marks.
      if (facts_.rowMarked) bits |= STATE_SYSTEM_MULTISELECTABLE;
      state->lVal = bits;
      return S_OK;
    }
    const int row = Row(child);
    if (row < 0) return E_INVALIDARG;
    bits = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_MULTISELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (facts_.rowMarked && facts_.rowMarked(row)) bits |= STATE_SYSTEM_SELECTED;
    // rowCurrent is called without a check, so facts with rows must set it too. A row counts as
    // focused only while the list itself holds the focus.
    if (facts_.rowCurrent(row) && GetFocus() == window_) bits |= STATE_SYSTEM_FOCUSED;
    state->lVal = bits;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    if (help == nullptr) return E_POINTER;
    *help = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
    if (shortcut == nullptr) return E_POINTER;
    *shortcut = nullptr;
    return S_FALSE;
  }
  // The list that has the focus gives it to its current row.
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    VariantInit(focus);
    // An unfocused window leaves the variant VT_EMPTY and returns S_FALSE.
    if (GetFocus() != window_) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    // The last current row found wins, and its identifier is one above its index: a current row 2
    // gives lVal 3. With no current row the control itself keeps the focus.
    if (facts_.rowCount && facts_.rowCurrent) {
      for (int row = 0; row < facts_.rowCount(); ++row)
        if (facts_.rowCurrent(row)) focus->lVal = row + 1;
    }
    return S_OK;
  }
  // The marked rows: none, one by its identifier, or several as an
  // enumeration of their identifiers.
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    // Without marks the selection is the standard object's. With marks, rowCount is called
    // unguarded, so facts that set rowMarked must also set rowCount.
    if (!facts_.rowMarked)
      return standard_ != nullptr ? standard_->get_accSelection(selection) : S_FALSE;
    if (selection == nullptr) return E_POINTER;
    VariantInit(selection);
    std::vector<LONG> marked;
    for (int row = 0; row < facts_.rowCount(); ++row)
      if (facts_.rowMarked(row)) marked.push_back(row + 1);
    if (marked.empty()) return S_FALSE;
    if (marked.size() == 1) {
      selection->vt = VT_I4;
      selection->lVal = marked.front();
      return S_OK;
    }
    // The enumeration's starting reference goes to the caller through punkVal.
    auto* children = new (std::nothrow) ChildEnumeration(std::move(marked));
    if (children == nullptr) return E_OUTOFMEMORY;
    selection->vt = VT_UNKNOWN;
    selection->punkVal = children;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_ != nullptr ? standard_->get_accDefaultAction(child, action) : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return standard_ != nullptr ? standard_->accSelect(flags, child) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    // Gives the window's rectangle in screen coordinates for the control itself, or for anything
    // when there is no standard object. Rows are placed by the standard object.
    if (IsSelf(child) || standard_ == nullptr) {
      RECT box;
      if (!GetWindowRect(window_, &box)) return E_FAIL;
      *left = box.left;
      *top = box.top;
      *width = box.right - box.left;
      *height = box.bottom - box.top;
      return S_OK;
    }
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_ != nullptr ? standard_->accNavigate(direction, start, end) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return standard_ != nullptr ? standard_->accHitTest(left, top, child) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_ != nullptr ? standard_->accDoDefaultAction(child) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Private, so that only Release can destroy the object.
  ~ControlAccessible() {
    if (standard_ != nullptr) standard_->Release();
  }

  // The 0-based row a child identifier names; -1 for none.
  int Row(const VARIANT& child) const {
    // Identifier 1 names row 0. With 4 rows, identifier 4 gives row 3, while 5 and CHILDID_SELF
    // (0) both give -1.
    if (child.vt != VT_I4 || !facts_.rowCount) return -1;
    const LONG index = child.lVal - 1;
    return index >= 0 && index < facts_.rowCount() ? static_cast<int>(index) : -1;
  }

  LONG references_ = 1;
  HWND window_;
  AccessibleFacts facts_;
  IAccessible* standard_;
};
#pragma GCC diagnostic pop

}  // namespace

LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, const AccessibleFacts& facts) {
  // Only the client area is answered here; returning 0 leaves every other object identifier to the
  // system.
  if (static_cast<LONG>(lParam) != OBJID_CLIENT) return 0;
  IAccessible* standard = nullptr;
  // A failed call leaves `standard` null, and the object then answers from the facts alone.
  if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&standard))))
    standard = nullptr;
  // The object keeps its own copy of the facts. Their functions are called anew on each request,
  // so the answers follow the control as it changes.
  auto* object = new (std::nothrow) ControlAccessible(window, facts, standard);
  if (object == nullptr) {
    if (standard != nullptr) standard->Release();
    return 0;
  }
  // LresultFromObject takes a reference of its own. Releasing the creator's reference afterwards
  // keeps the object alive only while a client holds it, and frees it if marshalling failed.
  const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wParam, object);
  object->Release();
  return answer;
}
