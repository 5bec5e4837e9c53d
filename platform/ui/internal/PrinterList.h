#pragma once
// Internal to platform/ui: included only by its own files (a test of the build checks this).
// Inside the window layer's printing module (PrintModule.h): the printers the spooler functions and
// the print dialogs show, and the settings of a printer job in both forms (DEVMODEW and Qt's
// QPrinter). Only SetPrinterList is the layer's own, which hands the list on to the module.

#include "platform/ui/shell/winspool.h"

#include <QString>

#include <optional>
#include <vector>

class QPrinter;
class QRect;

namespace qvui {

struct PrinterEntry {
  QString name;
  QString driver;   // make and model
  QString port;     // where the printer is (its location or device address)
  QString comment;
  bool isDefault {};
};

// The desktop's printers (through Qt's print support), or the list a test put in their place,
// then the PDF printer (its port the folder of its files), which is the default when there is no
// other printer. The PDF printer is listed under its name in the language of the layer's texts
// (PDF_PRINTER_NAME in English).
std::vector<PrinterEntry> Printers();
// Whether `name` is the PDF printer's: PDF_PRINTER_NAME or its name in any language the layer
// speaks, so that a printer chosen before the language changed is still found.
bool IsPdfPrinter(const QString& name);
// A new empty file there for a job of the title, "<title>.pdf" or "<title> (n).pdf" when that is
// taken; empty when none can be made.
QString NewPdfPrinterFile(const QString& title);
// The printer of that name, as listed now; the PDF printer by any of its names.
std::optional<PrinterEntry> FindPrinter(const QString& name);
QString DefaultPrinterName();
// Replaces the desktop's printers (for tests, hence exported); nullopt gives them back.
__attribute__((visibility("default"))) void SetPrinterList(std::optional<std::vector<PrinterEntry>> printers);

// The settings of a printer: its defaults, changed by `input` where its dmFields say so.
DEVMODEW SettingsOf(const QString& printer, const DEVMODEW* input);
// Puts settings onto a QPrinter (orientation, paper, copies, resolution, colour, duplex).
void ApplySettings(QPrinter& printer, const DEVMODEW& settings);
// Puts settings onto the QPrinter of a job (one for the job's printer) and gives the printable
// area and the paper in its pixels at the resolution it returns: a job's pages are drawn in that
// area and placed on the paper where it lies.
int PrepareJob(QPrinter& printer, const DEVMODEW& settings, QRect& printable, QRect& paper);

// The papers a printer's settings can name (DMPAPER_*), in the order the properties list them.
std::vector<short> PaperCodes();
// The paper's name as the toolkit writes it ("A4", "Letter").
QString PaperName(short code);

// The printer's properties (DocumentProperties' prompt): the paper and its orientation, kept in
// `settings` on OK, and the margins a job of these settings prints within, shown and not changed.
// IDOK, IDCANCEL, or -1 when the dialog could not be made.
int ShowPrinterProperties(HWND owner, const QString& printer, DEVMODEW& settings);

}  // namespace qvui
