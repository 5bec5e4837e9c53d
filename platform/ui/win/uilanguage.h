#pragma once
#pragma GCC visibility push(default)
// The language of the window layer's own texts.

#include "platform/core/wintypes.h"

// The language of the layer's own texts: the buttons of message boxes, the file and folder dialogs
// and the file dialog's questions. `localeName` is a language as the program's language files name
// theirs ("de-de", "en-us"); the toolkit's own translations for it are loaded (from its
// translations folder, or QV_QT_TRANSLATIONS when set), and English stays where there are none.
// For the whole process, not per thread; FALSE when no translation was found (English then).
BOOL SetUiLanguage(LPCWSTR localeName);
#pragma GCC visibility pop
