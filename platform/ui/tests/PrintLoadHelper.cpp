// A program for the test of printing loaded on first use: it makes a window and a dialog as a
// program does, then makes one printing call (its first argument: EnumPrintersW,
// GetDefaultPrinterW, CreateDCW or PrintDlgW), and reports on standard output which of the
// printing libraries its process had mapped before and after the call, and how the call went:
//
//   BEFORE <names, or none>
//   RESULT ok | RESULT failed <GetLastError> <CommDlgExtendedError>
//   AFTER <names, or none>

#include "platform/core/globalmem.h"
#include "platform/core/module.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/shell/commdlg.h"
#include "platform/ui/shell/printdlg.h"
#include "platform/ui/shell/winspool.h"
#include "platform/ui/win/winctrl.h"
#include "platform/ui/win/winuser.h"

#include <QApplication>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The printing libraries the process has mapped, by file name.
std::string MappedPrinting() {
  std::set<std::string> names;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::string name = line.substr(line.rfind('/') == std::string::npos ? line.size() : line.rfind('/') + 1);
    for (const char* wanted : {"libQt6PrintSupport", "libcups", "libplatform_ui_print"})
      if (name.rfind(wanted, 0) == 0) names.insert(name);
  }
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
  return text.empty() ? "none" : text;
}

INT_PTR DialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

bool Print(const std::string& call) {
  if (call == "EnumPrintersW") {
    DWORD needed = 0, returned = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    if (needed == 0) return false;
    std::vector<BYTE> buffer(needed);
    return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned) && returned > 0;
  }
  if (call == "GetDefaultPrinterW") {
    WCHAR name[256] {};
    DWORD size = 256;
    return GetDefaultPrinterW(name, &size);
  }
  if (call == "CreateDCW") {
    HDC dc = CreateDCW(u"WINSPOOL", PDF_PRINTER_NAME, nullptr, nullptr);
    if (dc) DeleteDC(dc);
    return dc != nullptr;
  }
  PRINTDLGW pd {};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  const bool chosen = PrintDlgW(&pd);
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  return chosen;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  WNDCLASSW wc {0, DefWindowProcW, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"QV-PRINT-LOAD-TEST"};
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, u"Print load", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), u"IDD_ALL_CONTROLS", window, &DialogProc, 0);
  if (!window || !dialog) return 2;
  ShowWindow(dialog, SW_SHOW);
  QApplication::processEvents();
  std::printf("BEFORE %s\n", MappedPrinting().c_str());
  SetLastError(ERROR_SUCCESS);
  if (Print(argc > 1 ? argv[1] : "")) std::printf("RESULT ok\n");
  else std::printf("RESULT failed %u %u\n", GetLastError(), CommDlgExtendedError());
  std::printf("AFTER %s\n", MappedPrinting().c_str());
  DestroyWindow(dialog);
  DestroyWindow(window);
  return 0;
}
