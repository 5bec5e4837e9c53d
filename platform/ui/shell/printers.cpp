// Printers and their settings: enumeration, defaults, DEVMODEW and its QPrinter form, and the
// spooler's functions. Part of the printing module, which the layer loads on first use.

#include "platform/ui/internal/PrinterList.h"
#include "platform/ui/internal/PrintModule.h"

#include "platform/ui/internal/ControlWidget.h"
#include "platform/ui/internal/UiModule.h"
#include "platform/ui/internal/WindowHost.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace qvui {

namespace {

// Built on first use, so the lock exists before any caller reaches it, whatever the order of
// static start-up; it guards only Replacement().
std::mutex& ListLock() {
  static std::mutex lock;
  return lock;
}

// When set, even to an empty vector, Printers() lists exactly this and never asks Qt; when empty
// (nullopt), Qt's printers are listed.
std::optional<std::vector<PrinterEntry>>& Replacement() {
  static std::optional<std::vector<PrinterEntry>> list;
  return list;
}

struct PaperCode {
  short code;
  QPageSize::PageSizeId id;
};
// The only paper sizes known in both directions: SettingsOf, ApplySettings, PaperCodes and
// PaperName all read this table, so a code missing here becomes A4 in ApplySettings and has no
// name in PaperName.
const PaperCode kPapers[] = {
    {DMPAPER_LETTER, QPageSize::Letter}, {DMPAPER_LEGAL, QPageSize::Legal}, {DMPAPER_A3, QPageSize::A3},
    {DMPAPER_A4, QPageSize::A4},         {DMPAPER_A5, QPageSize::A5},
};

// Keeps at most room - 1 UTF-16 units and always writes a terminator, so room must be at least 1;
// with room 32 a 40-unit name keeps its first 31 units.
void CopyName(WCHAR* out, size_t room, const QString& text) {
  size_t n = std::min(static_cast<size_t>(text.size()), room - 1);
  std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, out);
  out[n] = 0;
}

// What OpenPrinterHandle hands out as a HANDLE: only the printer's name, read by
// DocumentProperties and deleted by ClosePrinterHandle.
struct PrinterHandle {
  QString name;
};

}  // namespace

// The replacement is copied under the lock, so the Qt queries and the PDF check below run without
// holding it. Qt's make and model fill the driver, its location the port and its description the
// comment.
std::vector<PrinterEntry> Printers() {
  std::optional<std::vector<PrinterEntry>> replaced;
  {
    std::lock_guard<std::mutex> guard(ListLock());
    replaced = Replacement();
  }
  std::vector<PrinterEntry> list = replaced.value_or(std::vector<PrinterEntry> {});
  if (!replaced) {
    QString def = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
      list.push_back({info.printerName(), info.makeAndModel(), info.location(), info.description(),
                      info.printerName() == def});
  }
  // The PDF printer is there with or without a print server, and the default when it is alone. It
  // is listed under its name in the language of the layer's texts.
  const bool named = std::any_of(list.begin(), list.end(), [](const PrinterEntry& p) { return IsPdfPrinter(p.name); });
  // The PDF entry is the default only when nothing else is listed; its port is the documents
  // folder that NewPdfPrinterFile writes into.
  if (!named)
    list.push_back({UiText("qvui", "Print to PDF file"), UiText("qvui", "PDF file"), DocumentsFolder(),
                    UiText("qvui", "Writes each job as a PDF file into the folder"), list.empty()});
  return list;
}

// Matches the PDF printer's name in every language of the texts, so a name saved under one
// language still finds the entry made under another; the list is built once, on the first call.
bool IsPdfPrinter(const QString& name) {
  static const QStringList names = UiTextInEveryLanguage("Print to PDF file");
  return names.contains(name);
}

// Slashes and control characters become '-', and "Print" is put in front of an empty stem or one
// starting with a dot: "" gives "Print" and ".x" gives "Print.x". Empty when the folder cannot be
// made.
QString NewPdfPrinterFile(const QString& title) {
  QString stem = title.trimmed();
  for (QChar& c : stem)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) c = QLatin1Char('-');
  if (stem.isEmpty() || stem.startsWith(QLatin1Char('.'))) stem.prepend(QStringLiteral("Print"));
  const QDir folder(DocumentsFolder());
  if (!folder.mkpath(QStringLiteral("."))) return QString();
  // The name is taken by making the file, so two jobs of the same title never share one.
  for (int n = 1; n < 10000; ++n) {
    const QString name = n == 1 ? stem + QStringLiteral(".pdf") : QStringLiteral("%1 (%2).pdf").arg(stem).arg(n);
    QFile file(folder.filePath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return file.fileName();
    if (!file.exists()) return QString();
  }
  return QString();
}

// A PDF name in any language matches the listed PDF printer whatever language it is listed in; the
// entry comes back as a copy.
std::optional<PrinterEntry> FindPrinter(const QString& name) {
  const bool pdf = IsPdfPrinter(name);
  for (PrinterEntry& p : Printers())
    if (p.name == name || (pdf && IsPdfPrinter(p.name))) return p;
  return std::nullopt;
}

// The first entry marked default; empty when a replaced or Qt list marks none.
QString DefaultPrinterName() {
  for (const PrinterEntry& p : Printers())
    if (p.isDefault) return p.name;
  return QString();
}

// Passing nullopt goes back to Qt's printers.
void ReplacePrinterList(std::optional<std::vector<PrinterEntry>> printers) {
  std::lock_guard<std::mutex> guard(ListLock());
  Replacement() = std::move(printers);
}

// Fixed defaults first (portrait, A4, one copy, 300 dpi, colour, one-sided, collated), then the
// printer's own default paper when kPapers holds it, then each field the input marks in dmFields.
DEVMODEW SettingsOf(const QString& printer, const DEVMODEW* input) {
  DEVMODEW dm {};
  CopyName(dm.dmDeviceName, CCHDEVICENAME, printer);
  dm.dmSpecVersion = 0x0401;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR | DM_DUPLEX |
                DM_COLLATE;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmCopies = 1;
  dm.dmPrintQuality = dm.dmYResolution = 300;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmDuplex = DMDUP_SIMPLEX;
  dm.dmCollate = DMCOLLATE_TRUE;
  dm.dmScale = 100;
  QPrinterInfo info = QPrinterInfo::printerInfo(printer);
  if (!info.isNull()) {
    QPageSize size = info.defaultPageSize();
    for (const PaperCode& p : kPapers)
      if (p.id == size.id()) dm.dmPaperSize = p.code;
  }
  if (input) {
    // Any orientation but landscape is read as portrait. Copies are held to 1..999, so 0 gives 1
    // and 5000 gives 999; a paper code is taken as given, even one kPapers lacks.
    if (input->dmFields & DM_ORIENTATION) dm.dmOrientation = input->dmOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (input->dmFields & DM_PAPERSIZE) dm.dmPaperSize = input->dmPaperSize;
    if (input->dmFields & DM_COPIES) dm.dmCopies = static_cast<short>(std::clamp<int>(input->dmCopies, 1, 999));
    // Zero and negative quality or resolution are ignored and the 300 stays.
    if ((input->dmFields & DM_PRINTQUALITY) && input->dmPrintQuality > 0) dm.dmPrintQuality = input->dmPrintQuality;
    if ((input->dmFields & DM_YRESOLUTION) && input->dmYResolution > 0) dm.dmYResolution = input->dmYResolution;
    if (input->dmFields & DM_COLOR) dm.dmColor = input->dmColor;
    if (input->dmFields & DM_DUPLEX) dm.dmDuplex = input->dmDuplex;
    if (input->dmFields & DM_COLLATE) dm.dmCollate = input->dmCollate;
  }
  return dm;
}

// A paper code kPapers lacks prints on A4.
void ApplySettings(QPrinter& printer, const DEVMODEW& dm) {
  QPageSize::PageSizeId paper = QPageSize::A4;
  for (const PaperCode& p : kPapers)
    if (p.code == dm.dmPaperSize) paper = p.id;
  printer.setPageSize(QPageSize(paper));
  printer.setPageOrientation(dm.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setCopyCount(std::max<int>(dm.dmCopies, 1));
  printer.setCollateCopies(dm.dmCollate == DMCOLLATE_TRUE);
  // Pages are drawn in memory: keep them at printing resolutions a page image can hold.
  printer.setResolution(std::clamp<int>(dm.dmPrintQuality > 0 ? dm.dmPrintQuality : 300, 72, 600));
  printer.setColorMode(dm.dmColor == DMCOLOR_MONOCHROME ? QPrinter::GrayScale : QPrinter::Color);
  // Vertical duplex maps to the long side, horizontal to the short side, anything else to
  // one-sided.
  printer.setDuplex(dm.dmDuplex == DMDUP_VERTICAL     ? QPrinter::DuplexLongSide
                    : dm.dmDuplex == DMDUP_HORIZONTAL ? QPrinter::DuplexShortSide
                                                      : QPrinter::DuplexNone);
}

// Settings are applied before reading the layout so both rectangles reflect the chosen paper and
// orientation; with full page off, drawing coordinates start at the printable area. Both
// rectangles are in pixels at the returned resolution.
int PrepareJob(QPrinter& printer, const DEVMODEW& settings, QRect& printable, QRect& paper) {
  ApplySettings(printer, settings);
  printer.setFullPage(false);
  const int dpi = printer.resolution();
  printable = printer.pageLayout().paintRectPixels(dpi);
  paper = printer.pageLayout().fullRectPixels(dpi);
  return dpi;
}

// In kPapers order.
std::vector<short> PaperCodes() {
  std::vector<short> codes;
  for (const PaperCode& p : kPapers) codes.push_back(p.code);
  return codes;
}

QString PaperName(short code) {
  for (const PaperCode& p : kPapers)
    if (p.code == code) return QPageSize(p.id).name();
  return QString();
}

// The name argument is not read. Only PRINTER_ENUM_DEFAULT alone keeps just the default entry;
// with LOCAL or CONNECTIONS every entry is kept; with none of the three the list is empty.
BOOL EnumPrinters(DWORD flags, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned || (level != 1 && level != 2 && level != 4)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<PrinterEntry> printers;
  if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_DEFAULT))
    for (PrinterEntry& p : Printers())
      if (!(flags & PRINTER_ENUM_DEFAULT) || (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS)) || p.isDefault)
        printers.push_back(p);
  size_t record = level == 1 ? sizeof(PRINTER_INFO_1W) : level == 2 ? sizeof(PRINTER_INFO_2W) : sizeof(PRINTER_INFO_4W);
  // Records first, then the settings of level 2, then the texts.
  size_t total = record * printers.size();
  size_t settingsAt = total;
  if (level == 2) total += sizeof(DEVMODEW) * printers.size();
  auto textBytes = [](const QString& s) { return (static_cast<size_t>(s.size()) + 1) * sizeof(WCHAR); };
  for (const PrinterEntry& p : printers)
    total += textBytes(p.name) + textBytes(p.driver) + textBytes(p.port) + textBytes(p.comment);
  *needed = static_cast<DWORD>(total);
  *returned = 0;
  if (!buffer || size < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(buffer, 0, total);
  size_t textAt = settingsAt + (level == 2 ? sizeof(DEVMODEW) * printers.size() : 0);
  auto put = [&](const QString& s) {
    auto* out = reinterpret_cast<LPWSTR>(buffer + textAt);
    std::copy_n(reinterpret_cast<const char16_t*>(s.utf16()), s.size(), out);
    out[s.size()] = 0;
    textAt += textBytes(s);
    return out;
  };
  for (size_t i = 0; i < printers.size(); ++i) {
    const PrinterEntry& p = printers[i];
    BYTE* at = buffer + record * i;
    // Every entry is reported as local.
    DWORD attributes = (p.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0) | PRINTER_ATTRIBUTE_LOCAL;
    if (level == 1) {
      auto* info = reinterpret_cast<PRINTER_INFO_1W*>(at);
      info->pName = put(p.name);
      info->pDescription = put(p.driver);
      info->pComment = put(p.comment);
      // The port is written though level 1 has no field for it: room is counted for all four texts
      // of each printer, and each level writes all four so textAt ends exactly at the counted
      // total.
      put(p.port);
    } else if (level == 2) {
      auto* info = reinterpret_cast<PRINTER_INFO_2W*>(at);
      auto* dm = reinterpret_cast<DEVMODEW*>(buffer + settingsAt + sizeof(DEVMODEW) * i);
      *dm = SettingsOf(p.name, nullptr);
      info->pPrinterName = put(p.name);
      info->pDriverName = put(p.driver);
      info->pPortName = put(p.port);
      info->pComment = put(p.comment);
      info->pDevMode = dm;
      info->Attributes = attributes;
    } else {
      auto* info = reinterpret_cast<PRINTER_INFO_4W*>(at);
      info->pPrinterName = put(p.name);
      info->Attributes = attributes;
      put(p.driver);
      put(p.port);
      put(p.comment);
    }
  }
  *returned = static_cast<DWORD>(printers.size());
  return TRUE;
}

// *size counts WCHARs including the terminator and is set even when the buffer is too small:
// "Office" gives 7.
BOOL GetDefaultPrinter(LPWSTR buffer, LPDWORD size) {
  if (!size) return FALSE;
  QString name = DefaultPrinterName();
  if (name.isEmpty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  DWORD room = *size;
  *size = static_cast<DWORD>(name.size() + 1);
  if (!buffer || room < *size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  CopyOut(name, buffer, static_cast<int>(room));
  return TRUE;
}

// A null name opens the default printer; with no default the empty name is looked up and fails.
// The defaults argument is not read. The handle must be given back to ClosePrinterHandle.
BOOL OpenPrinterHandle(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW*) {
  if (!printer) return FALSE;
  *printer = nullptr;
  QString wanted = name ? ToQt(name) : DefaultPrinterName();
  if (!IsPdfPrinter(wanted) && !FindPrinter(wanted)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  *printer = reinterpret_cast<HANDLE>(new PrinterHandle {wanted});
  return TRUE;
}

// The handle must have come from OpenPrinterHandle; any other value is deleted as if it had.
BOOL ClosePrinterHandle(HANDLE printer) {
  if (!printer) return FALSE;
  delete reinterpret_cast<PrinterHandle*>(printer);
  return TRUE;
}

// deviceName wins over the handle. Mode 0 asks only for the size; input is read only with
// DM_IN_BUFFER and output written only with DM_OUT_BUFFER.
LONG DocumentProperties(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW output, PDEVMODEW input, DWORD mode) {
  QString name = deviceName ? ToQt(deviceName) : printer ? reinterpret_cast<PrinterHandle*>(printer)->name : QString();
  if (name.isEmpty()) return -1;
  if (mode == 0) return sizeof(DEVMODEW);
  DEVMODEW settings = SettingsOf(name, (mode & DM_IN_BUFFER) ? input : nullptr);
  if (mode & DM_IN_PROMPT) {
    const int answer = ShowPrinterProperties(owner, name, settings);
    // Any answer but IDOK from the properties dialog is returned as is, and output is left
    // untouched.
    if (answer != IDOK) return answer;
  }
  if ((mode & DM_OUT_BUFFER) && output) *output = settings;
  return IDOK;
}

}  // namespace qvui
