// Printing as the window layer offers it. The spooler's functions, the print dialog and the
// WINSPOOL driver of CreateDCW live in the printing module (PrintModule.h), which is loaded the
// first time one of them is called: Qt's print support and the print server's client bring a
// dozen libraries that every program would otherwise load, and resolve, at each start. The calls
// here only forward to the module's table; CPrintDialog, which programs derive from and link
// against, stays here over PrintDlgW.
//
// When the module cannot be loaded (it is missing, or is of another build), every printing call
// fails as the system's calls do when their provider is missing, never worse: the spooler's
// functions answer FALSE (DocumentPropertiesW a negative number) with ERROR_MOD_NOT_FOUND,
// CreateDCW(u"WINSPOOL", ...) answers null, and PrintDlgW answers FALSE with CommDlgExtendedError
// PDERR_LOADDRVFAILURE. The cause is written to the standard error once.

#include "platform/ui/internal/PrintModule.h"

#include "platform/core/globalmem.h"
#include "platform/gdi/CDCSurface.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/internal/UiModule.h"
#include "platform/ui/shell/commdlg.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace qvui {

namespace {

const PrintEntryPoints* LoadModule() {
  // Beside this library, as every library of the program is: found by an address of its own.
  Dl_info self {};
  if (!::dladdr(reinterpret_cast<const void*>(&LoadModule), &self) || !self.dli_fname) return nullptr;
  std::string path = self.dli_fname;
  const size_t slash = path.rfind('/');
  path = (slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1)) + PRINT_MODULE_FILE;
  // The module stays loaded to the end: its surfaces and dialogs may outlive any caller.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "printing is not available: %s\n", ::dlerror());
    return nullptr;
  }
  const auto* table = static_cast<const PrintEntryPoints*>(::dlsym(module, PRINT_MODULE_ENTRY_POINTS));
  if (!table || table->size != sizeof(PrintEntryPoints)) {
    std::fprintf(stderr, "printing is not available: %s is of another build\n", path.c_str());
    return nullptr;
  }
  return table;
}

// The module's table, loaded by the first caller (others wait for it); null when it cannot be.
const PrintEntryPoints* Module() {
  static const PrintEntryPoints* const table = LoadModule();
  return table;
}

BOOL Unavailable() {
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}

// The drawing layer learns of printers when this library loads; the module only when one is used.
const bool g_registered = [] {
  RegisterDCDriver(u"WINSPOOL", [](LPCWSTR device, LPCWSTR port, const DEVMODEW* settings) -> std::shared_ptr<CDCSurface> {
    const PrintEntryPoints* module = Module();
    if (!module) {
      Unavailable();
      return nullptr;
    }
    return module->openPrinterSurface(device, port, settings);
  });
  return true;
}();

}  // namespace

void SetPrinterList(std::optional<std::vector<PrinterEntry>> printers) {
  if (const PrintEntryPoints* module = Module()) module->setPrinterList(std::move(printers));
}

}  // namespace qvui

using namespace qvui;

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  const PrintEntryPoints* module = Module();
  if (!module) {
    if (needed) *needed = 0;
    if (returned) *returned = 0;
    return Unavailable();
  }
  return module->enumPrinters(flags, name, level, buffer, size, needed, returned);
}

BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size) {
  const PrintEntryPoints* module = Module();
  return module ? module->getDefaultPrinter(buffer, size) : Unavailable();
}

BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
  const PrintEntryPoints* module = Module();
  if (!module) {
    if (printer) *printer = nullptr;
    return Unavailable();
  }
  return module->openPrinter(name, printer, defaults);
}

BOOL ClosePrinter(HANDLE printer) {
  const PrintEntryPoints* module = Module();
  return module ? module->closePrinter(printer) : Unavailable();
}

LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW output, PDEVMODEW input, DWORD mode) {
  const PrintEntryPoints* module = Module();
  if (!module) {
    Unavailable();
    return -1;
  }
  return module->documentProperties(owner, printer, deviceName, output, input, mode);
}

BOOL PrintDlgW(LPPRINTDLGW pd) {
  const PrintEntryPoints* module = Module();
  if (!module) {
    if (pd) pd->hDC = nullptr;
    SetCommonDialogError(PDERR_LOADDRVFAILURE);
    return Unavailable();
  }
  return module->printDialog(pd);
}

IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent) {
  m_pParentWnd = parent;
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
  m_pd.nCopies = 1;
  m_pd.nFromPage = m_pd.nToPage = 1;
  m_pd.nMinPage = 1;
  m_pd.nMaxPage = 0xFFFF;
}

CPrintDialog::~CPrintDialog() {
  if (m_pd.hDC) DeleteDC(m_pd.hDC);
  Release();
}

void CPrintDialog::Release() {
  if (m_pd.hDevMode) GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) GlobalFree(m_pd.hDevNames);
  m_pd.hDevMode = m_pd.hDevNames = nullptr;
}

INT_PTR CPrintDialog::DoModal() {
  if (m_pd.hDC) {
    DeleteDC(m_pd.hDC);
    m_pd.hDC = nullptr;
  }
  m_pd.hwndOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : (AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
  return PrintDlgW(&m_pd) ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::GetDefaults() {
  Release();
  DWORD flags = m_pd.Flags;
  m_pd.Flags = (flags | PD_RETURNDEFAULT) & ~PD_RETURNDC;
  BOOL found = PrintDlgW(&m_pd);
  m_pd.Flags = flags;
  return found;
}

HGLOBAL CreateDevNames(LPCWSTR driver, LPCWSTR device, LPCWSTR port, BOOL isDefault) {
  const std::u16string texts[] = {driver ? driver : u"", device ? device : u"", port ? port : u""};
  size_t units = sizeof(DEVNAMES) / sizeof(WCHAR);
  for (const std::u16string& t : texts) units += t.size() + 1;
  // The offsets are counted in WORDs.
  if (units > 0xFFFF) return nullptr;
  HGLOBAL block = GlobalAlloc(GHND, units * sizeof(WCHAR));
  auto* names = static_cast<DEVNAMES*>(block ? GlobalLock(block) : nullptr);
  if (!names) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  auto* base = reinterpret_cast<WCHAR*>(names);
  WORD at = sizeof(DEVNAMES) / sizeof(WCHAR);
  WORD* offsets[] = {&names->wDriverOffset, &names->wDeviceOffset, &names->wOutputOffset};
  for (int i = 0; i < 3; ++i) {
    *offsets[i] = at;
    std::memcpy(base + at, texts[i].c_str(), (texts[i].size() + 1) * sizeof(WCHAR));
    at = static_cast<WORD>(at + texts[i].size() + 1);
  }
  names->wDefault = isDefault ? DN_DEFAULTPRN : 0;
  GlobalUnlock(block);
  return block;
}

CString GetDevName(HGLOBAL names, WORD DEVNAMES::*field) {
  const size_t units = names ? GlobalSize(names) / sizeof(WCHAR) : 0;
  auto* n = static_cast<DEVNAMES*>(units >= sizeof(DEVNAMES) / sizeof(WCHAR) ? GlobalLock(names) : nullptr);
  if (!n) return CString();
  // A name runs to its terminator within the block, whoever made the block.
  const auto* base = reinterpret_cast<LPCWSTR>(n);
  size_t end = n->*field;
  while (end < units && base[end]) ++end;
  CString text = n->*field < units ? CString(base + n->*field, static_cast<int>(end - n->*field)) : CString();
  GlobalUnlock(names);
  return text;
}

CString CPrintDialog::GetDeviceName() const { return GetDevName(m_pd.hDevNames, &DEVNAMES::wDeviceOffset); }
CString CPrintDialog::GetDriverName() const { return GetDevName(m_pd.hDevNames, &DEVNAMES::wDriverOffset); }
CString CPrintDialog::GetPortName() const { return GetDevName(m_pd.hDevNames, &DEVNAMES::wOutputOffset); }

LPDEVMODEW CPrintDialog::GetDevMode() const {
  return static_cast<LPDEVMODEW>(m_pd.hDevMode ? GlobalLock(m_pd.hDevMode) : nullptr);
}

int CPrintDialog::GetCopies() const {
  if (!(m_pd.Flags & PD_USEDEVMODECOPIES)) return m_pd.nCopies;
  LPDEVMODEW dm = GetDevMode();
  int copies = dm ? dm->dmCopies : 1;
  if (dm) GlobalUnlock(m_pd.hDevMode);
  return copies;
}

HDC CPrintDialog::CreatePrinterDC() {
  if (m_pd.hDC) DeleteDC(m_pd.hDC);
  LPDEVMODEW dm = GetDevMode();
  CString device = GetDeviceName();
  m_pd.hDC = CreateDCW(u"WINSPOOL", device.GetString(), nullptr, dm);
  if (dm) GlobalUnlock(m_pd.hDevMode);
  return m_pd.hDC;
}
