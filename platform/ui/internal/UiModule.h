#pragma once
// Internal to platform/ui: included only by its own files (a test of the build checks this).
// Inside the window layer: the layer's own module, whose dialog templates (res/ui.dlg) are its own.
// What the printing module (PrintModule.h) uses of it is exported for that module.

#include "platform/core/wintypes.h"

#include <QLocale>
#include <QString>
#include <QStringList>

struct DialogTemplate;

namespace qvui {

HINSTANCE UiModule();
// A template of the layer's own; null when missing (the layer is then built wrongly).
__attribute__((visibility("default"))) const DialogTemplate* UiTemplate(LPCWSTR name);
// What CommDlgExtendedError answers next (0: the last common dialog was cancelled or succeeded).
__attribute__((visibility("default"))) void SetCommonDialogError(DWORD error);
// The user's documents folder (as the desktop names it in its user folders), the home folder
// without one: where the PDF printer writes and where a file dialog opens that is given no folder.
__attribute__((visibility("default"))) QString DocumentsFolder();
// A text of the layer in the language SetUiLanguage chose: `source` is the toolkit's own text in
// `context` (its translations carry it), or with context "qvui" one only this layer has.
__attribute__((visibility("default"))) QString UiText(const char* context, const char* source);
// A text only this layer has (context "qvui") in every language the layer speaks, the source
// first: for names the user may have chosen in one language and that must still be found in another.
__attribute__((visibility("default"))) QStringList UiTextInEveryLanguage(const char* source);
// The locale of the language SetUiLanguage chose (American English until then, and for a language
// the toolkit does not know): the layer's dialogs write and read numbers in it, whatever the
// process's locale is.
__attribute__((visibility("default"))) QLocale UiLocale();
// The texts of a dialog of the layer's own in that language: its caption and the items whose
// template text the toolkit or the layer translates. Exported for the tests that measure the
// layer's templates in each language.
__attribute__((visibility("default"))) void TranslateDialog(HWND dialog);

}  // namespace qvui
