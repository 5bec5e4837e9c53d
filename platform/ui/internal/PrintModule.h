#pragma once
// Internal to platform/ui: included only by its own files (a test of the build checks this).
// Inside the window layer: printing is a module of its own (PRINT_MODULE_FILE beside
// libplatform_ui.so) that the layer loads the first time a program prints, so that a program that
// never prints never maps Qt's print support and the print server's client library. The module
// exports one symbol, PRINT_MODULE_ENTRY_POINTS, a table of the functions behind the layer's
// printing calls; its functions have names of its own, so that none stands in for the layer's.

#include "platform/ui/internal/PrinterList.h"
#include "platform/ui/shell/printdlg.h"

#include <memory>

class CDCSurface;

#define PRINT_MODULE_FILE "libplatform_ui_print.so"
#define PRINT_MODULE_ENTRY_POINTS "QvPrintEntryPoints"

namespace qvui {

struct PrintEntryPoints {
  // sizeof(PrintEntryPoints) of the module's build: a module of another build is not used.
  size_t size;
  BOOL (*enumPrinters)(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                       LPDWORD returned);
  BOOL (*getDefaultPrinter)(LPWSTR buffer, LPDWORD size);
  BOOL (*openPrinter)(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
  BOOL (*closePrinter)(HANDLE printer);
  LONG (*documentProperties)(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW output, PDEVMODEW input,
                             DWORD mode);
  BOOL (*printDialog)(LPPRINTDLGW pd);
  // The WINSPOOL driver of CreateDCW: a printer's page surface, null for an unknown printer.
  std::shared_ptr<CDCSurface> (*openPrinterSurface)(LPCWSTR device, LPCWSTR port, const DEVMODEW* settings);
  void (*setPrinterList)(std::optional<std::vector<PrinterEntry>> printers);
};

// The module's side: what the table holds, with the contracts of the calls they stand behind
// (winspool.h, printdlg.h).
BOOL EnumPrinters(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned);
BOOL GetDefaultPrinter(LPWSTR buffer, LPDWORD size);
BOOL OpenPrinterHandle(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
BOOL ClosePrinterHandle(HANDLE printer);
LONG DocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW output, PDEVMODEW input, DWORD mode);
BOOL ShowPrintDialog(LPPRINTDLGW pd);
std::shared_ptr<CDCSurface> OpenPrinterSurface(LPCWSTR device, LPCWSTR port, const DEVMODEW* settings);
void ReplacePrinterList(std::optional<std::vector<PrinterEntry>> printers);

}  // namespace qvui
