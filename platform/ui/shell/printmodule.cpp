// The printing module's one exported symbol: the table of its entry points, which the window layer
// takes by name when it loads the module (printing.cpp).

#include "platform/ui/internal/PrintModule.h"

extern "C" __attribute__((visibility("default"))) const qvui::PrintEntryPoints QvPrintEntryPoints {
    sizeof(qvui::PrintEntryPoints),
    &qvui::EnumPrinters,
    &qvui::GetDefaultPrinter,
    &qvui::OpenPrinterHandle,
    &qvui::ClosePrinterHandle,
    &qvui::DocumentProperties,
    &qvui::ShowPrintDialog,
    &qvui::OpenPrinterSurface,
    &qvui::ReplacePrinterList,
};
