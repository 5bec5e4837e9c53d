// SourceDialog: filling the settings dialog from the device's options and reading it back.
#include "platform/twain/SourceDialog.h"

#include "platform/core/CString.h"
#include "platform/core/module.h"
#include "platform/twain/SaneOptions.h"
#include "platform/twain/dialogids.h"
#include "platform/ui/win/winctrl.h"
#include "platform/ui/win/dialogtemplate.h"

#include <QCoreApplication>
#include <QThread>

#include <map>

namespace qvtwain {
namespace {

// Sent to a dialog whose object is gone: the window goes too.
constexpr UINT kDetached = WM_APP + 0x71;

// The dialog items of one option: the item that shows it and its label.
struct Row {
  const char* option;
  int item;
  int label;
  const char16_t* name;  // for the status line
};

// Fill and Accept visit the rows in this order, and the settings Accept applies keep it.
constexpr Row kRows[] = {
    {"mode", IDC_SET_MODE, 1220, u"Scan mode"},      {"depth", IDC_SET_DEPTH, 1221, u"Bit depth"},
    {"source", IDC_SET_SOURCE, 1222, u"Scan source"}, {"resolution", IDC_SET_RESOLUTION, 1223, u"Resolution"},
    {"tl-x", IDC_SET_LEFT, 1224, u"Left"},            {"tl-y", IDC_SET_TOP, 1225, u"Top"},
    {"br-x", IDC_SET_RIGHT, 1226, u"Right"},          {"br-y", IDC_SET_BOTTOM, 1227, u"Bottom"},
};
constexpr int kResolutionLimits = 1230;
constexpr int kAreaLimits = 1231;
// Resolutions offered in the list when the device takes any value of a range.
constexpr int kCommonResolutions[] = {75, 100, 150, 200, 300, 400, 600, 1200};

// Dialogs and the locks their handlers take, so that a window outliving its object is known.
struct Registered {
  // Each registered window maps to its object and the lock its handlers take. Lookups copy the
  // entry out under g_registryLock, so no handler holds the registry lock while it waits for the
  // source's lock.
  SourceDialog* dialog;
  std::recursive_mutex* lock;
};
std::mutex g_registryLock;
std::map<HWND, Registered> g_registry;

std::recursive_mutex* LockOf(HWND hwnd) {
  std::lock_guard<std::mutex> hold(g_registryLock);
  const auto found = g_registry.find(hwnd);
  return found == g_registry.end() ? nullptr : found->second.lock;
}

SourceDialog* DialogOf(HWND hwnd) {
  std::lock_guard<std::mutex> hold(g_registryLock);
  const auto found = g_registry.find(hwnd);
  return found == g_registry.end() ? nullptr : found->second.dialog;
}

// The low two style bits pick the combo box kind. Only a drop-down list has no edit field, so its
// value must come from the selected line.
bool IsDropDownList(HWND item) { return (GetWindowLongW(item, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST; }

bool IsComboBox(int id) { return id == IDC_SET_MODE || id == IDC_SET_DEPTH || id == IDC_SET_SOURCE || id == IDC_SET_RESOLUTION; }

std::u16string WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  // The buffer has one more character for the terminating NUL, then shrinks to the count actually
  // copied.
  std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return text;
}

// The values a list offers for the option, as text: its list, or the steps of a short range (the
// common resolutions within a long one).
std::vector<std::string> Choices(const SANE_Option_Descriptor* d) {
  std::vector<std::string> choices;
  if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
    for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) choices.emplace_back(*s);
  } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
    for (SANE_Word i = 1; i <= d->constraint.word_list[0]; ++i) choices.push_back(FormatNumber(d, d->constraint.word_list[i]));
  } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
    const SANE_Range* r = d->constraint.range;
    // A quant of 0 allows any value; stepping by 1 keeps the loop finite, and int64_t keeps max -
    // min from overflowing.
    const int64_t step = r->quant > 0 ? r->quant : 1;
    // Fewer than 32 steps lists every step: min 0, max 10, quant 2 gives six choices (0, 2, … 10).
    // A wider range offers only the common resolutions the descriptor allows, made fixed-point
    // with SANE_FIX for a fixed option.
    if ((static_cast<int64_t>(r->max) - r->min) / step < 32) {
      for (int64_t v = r->min; v <= r->max; v += step) choices.push_back(FormatNumber(d, static_cast<SANE_Word>(v)));
    } else {
      for (int dpi : kCommonResolutions) {
        const SourceSetting s {"", false, d->type == SANE_TYPE_FIXED ? SANE_FIX(dpi) : dpi, {}};
        if (Allows(d, s)) choices.push_back(FormatNumber(d, s.number));
      }
    }
  }
  return choices;
}

std::string Limits(const SANE_Option_Descriptor* d) {
  std::string text;
  if (d->constraint_type == SANE_CONSTRAINT_RANGE)
    text = FormatNumber(d, d->constraint.range->min) + " to " + FormatNumber(d, d->constraint.range->max);
  const std::string unit = UnitName(d->unit);
  // The range text is followed by the unit name, and either one stands alone when the other is
  // empty.
  return text.empty() ? unit : unit.empty() ? text : text + " " + unit;
}

}  // namespace

bool SourceDialog::CanShow() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

const DialogTemplate* SourceDialog::Template(LPCWSTR name) {
  // Not by this module's record: a manager loaded again after FreeLibrary is the same library
  // (it is never unloaded) under a new record, and its templates stay with the first one.
  return FindDialogTemplate(nullptr, name);
}

std::unique_ptr<SourceDialog> SourceDialog::Show(SANE_Handle device, Kind kind, const std::string& title, HWND owner,
                                                 std::recursive_mutex& lock, Handler handler) {
  if (!CanShow()) return nullptr;
  // WM_INITDIALOG sets m_hwnd and fills the items during CreateDialogIndirectParamW. Registration
  // comes after that, so until then LockOf finds nothing and the buttons do nothing.
  std::unique_ptr<SourceDialog> dialog(new SourceDialog(device, kind, std::move(handler)));
  dialog->m_title = title;
  if (owner && !IsWindow(owner)) owner = nullptr;
  const DialogTemplate* form = Template(u"QVTWAIN_IDD_SETTINGS");
  // On this and the next failure the unique_ptr deletes the object unregistered.
  if (!form) return nullptr;
  HWND hwnd = CreateDialogIndirectParamW(GetModuleFromAddress(reinterpret_cast<const void*>(&SourceDialog::Procedure)),
                                         form, owner, &SourceDialog::Procedure, reinterpret_cast<LPARAM>(dialog.get()));
  if (!hwnd) return nullptr;
  {
    std::lock_guard<std::mutex> hold(g_registryLock);
    g_registry[hwnd] = {dialog.get(), &lock};
  }
  ShowWindow(hwnd, SW_SHOW);
  return dialog;
}

SourceDialog::~SourceDialog() {
  {
    std::lock_guard<std::mutex> hold(g_registryLock);
    // Erasing first means a handler still waiting for the lock finds no object afterwards and does
    // nothing.
    g_registry.erase(m_hwnd);
  }
  if (!m_hwnd) return;
  // On the UI thread the window goes now, and its WM_DESTROY finds no entry, so the handler is not
  // called. On any other thread the UI thread is asked to destroy it later.
  if (CanShow())
    DestroyWindow(m_hwnd);
  else
    PostMessageW(m_hwnd, kDetached, 0, 0);
}

INT_PTR SourceDialog::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    auto* self = reinterpret_cast<SourceDialog*>(lParam);
    self->m_hwnd = dialog;
    self->Fill();
    return TRUE;
  }
  case kDetached: DestroyWindow(dialog); return TRUE;
  case WM_COMMAND:
  case WM_DESTROY: {
    // Destruction counts as Cancel, so the source hears Close however the window goes.
    const int id = message == WM_DESTROY ? IDCANCEL : LOWORD(wParam);
    if (id != IDOK && id != IDCANCEL) return FALSE;
    std::recursive_mutex* lock = LockOf(dialog);
    // A command of an unregistered window is marked handled and does nothing.
    if (!lock) return message == WM_COMMAND;
    std::lock_guard<std::recursive_mutex> hold(*lock);
    // The object may have gone while this thread waited for the lock; a window destroyed while
    // its object lives was destroyed from outside, and its source hears Close.
    SourceDialog* self = DialogOf(dialog);
    if (!self) return message == WM_COMMAND;
    if (message == WM_DESTROY) {
      {
        std::lock_guard<std::mutex> registry(g_registryLock);
        // The entry is removed and m_hwnd cleared before the handler runs, so IsOpen turns false
        // and the later destructor neither erases nor destroys anything.
        g_registry.erase(dialog);
      }
      self->m_hwnd = nullptr;
    }
    // OK goes through Accept, which calls the handler only once the settings are applied.
    if (id == IDOK)
      self->Accept();
    else
      self->m_handler(IDCANCEL);
    return message == WM_COMMAND;
  }
  default: return FALSE;
  }
}

void SourceDialog::Fill() {
  SetWindowTextW(m_hwnd, CString::FromUtf8(m_title));
  if (m_kind == Kind::Acquire) {
    // Only an acquisition relabels the buttons; SettingsOnly keeps the template's OK and Cancel.
    SetDlgItemTextW(m_hwnd, IDOK, u"&Scan");
    SetDlgItemTextW(m_hwnd, IDCANCEL, u"Close");
  }
  const std::vector<SourceSetting> current = ReadSettings(m_device);
  for (const Row& row : kRows) {
    HWND item = GetDlgItem(m_hwnd, row.item);
    const SANE_Option_Descriptor* d = nullptr;
    const auto value = std::find_if(current.begin(), current.end(), [&](const SourceSetting& s) { return s.name == row.option; });
    // A row is disabled when the option is missing, has no current value, or is a string without a
    // list. Accept skips disabled items, so these are never applied.
    if (FindOption(m_device, row.option, &d) < 0 || value == current.end() ||
        (d->type == SANE_TYPE_STRING && d->constraint_type != SANE_CONSTRAINT_STRING_LIST)) {
      EnableWindow(item, FALSE);
      EnableWindow(GetDlgItem(m_hwnd, row.label), FALSE);
      continue;
    }
    const std::string shown = value->isText ? value->text : FormatNumber(d, value->number);
    if (IsComboBox(row.item)) {
      for (const std::string& choice : Choices(d)) {
        const LRESULT index = SendMessageW(item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(CString::FromUtf8(choice).GetString()));
        // Only a choice whose text matches the current value exactly is selected. Otherwise a
        // drop-down list keeps no selection, and Accept then skips that option.
        if (choice == shown) SendMessageW(item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      }
    }
    // Editable combo boxes and edit fields show the current value as typed text.
    if (!IsComboBox(row.item) || !IsDropDownList(item)) SetWindowTextW(item, CString::FromUtf8(shown));
    if (row.item == IDC_SET_RESOLUTION) SetDlgItemTextW(m_hwnd, kResolutionLimits, CString::FromUtf8(Limits(d)));
  }
  const SANE_Option_Descriptor* across = nullptr;
  const SANE_Option_Descriptor* down = nullptr;
  // The area limits come only from br-x and br-y, shown when the device has both.
  if (FindOption(m_device, "br-x", &across) >= 0 && FindOption(m_device, "br-y", &down) >= 0)
    SetDlgItemTextW(m_hwnd, kAreaLimits,
                    CString::FromUtf8("Across " + Limits(across) + ", down " + Limits(down)));
}

void SourceDialog::Accept() {
  std::vector<SourceSetting> settings;
  for (const Row& row : kRows) {
    HWND item = GetDlgItem(m_hwnd, row.item);
    const SANE_Option_Descriptor* d = nullptr;
    if (!IsWindowEnabled(item) || FindOption(m_device, row.option, &d) < 0) continue;
    std::u16string text;
    if (IsComboBox(row.item) && IsDropDownList(item)) {
      const LRESULT index = SendMessageW(item, CB_GETCURSEL, 0, 0);
      if (index < 0) continue;
      const LRESULT length = SendMessageW(item, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
      // The buffer has one more character for the NUL; a failing CB_GETLBTEXT leaves it empty.
      text.assign(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
      text.resize(static_cast<size_t>(
          std::max<LRESULT>(SendMessageW(item, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())), 0)));
    } else {
      text = WindowText(item);
    }
    SourceSetting s {row.option, d->type == SANE_TYPE_STRING, 0, {}};
    const std::string utf8 = CString(text.c_str()).ToUtf8();
    if (s.isText)
      s.text = utf8;
    // The first value refused stops Accept: its item takes the focus and nothing is applied.
    if ((!s.isText && !ParseNumber(d, utf8, s.number)) || !Allows(d, s)) {
      const std::string limits = Limits(d);
      SetStatus(std::u16string(row.name) + u": the scanner does not take \u201C" + text + u"\u201D" +
                (limits.empty() ? u"" : u" (" + std::u16string(CString::FromUtf8(limits).GetString()) + u")") + u".");
      SetFocus(item);
      return;
    }
    settings.push_back(std::move(s));
  }
  // All checked values are applied together; a refusal keeps the dialog up with the reason shown.
  if (!ApplySettings(m_device, settings)) {
    SetStatus(u"The scanner refused these settings; check the page area.");
    return;
  }
  SetStatus(u"");
  m_handler(IDOK);
}

void SourceDialog::SetStatus(const std::u16string& text) {
  // Text is written only on the UI thread to a live window; anywhere else it is dropped.
  if (CanShow() && m_hwnd) SetDlgItemTextW(m_hwnd, IDC_SET_STATUS, text.c_str());
}

void SourceDialog::SetBusy(bool busy) {
  if (!CanShow() || !m_hwnd) return;
  // Both buttons are disabled while busy, so neither a second Scan nor Close can come during a
  // scan.
  for (int id : {IDOK, IDCANCEL}) EnableWindow(GetDlgItem(m_hwnd, id), !busy);
  if (busy) SetStatus(u"Scanning\u2026");
}

void SourceDialog::Hide() {
  if (CanShow() && m_hwnd) ShowWindow(m_hwnd, SW_HIDE);
}

bool SourceDialog::IsDialogMessage(MSG* message) {
  // A hidden dialog is not visible, so its keys are left to the application.
  return CanShow() && message && IsWindowVisible(m_hwnd) && IsDialogMessageW(m_hwnd, message);
}

}  // namespace qvtwain
