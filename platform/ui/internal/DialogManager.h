#pragma once
// Internal to platform/ui: included only by its own files (a test of the build checks this).
// Inside the window layer: making dialogs from templates and running their modal loops, shared by
// the dialog functions and CDialog.

#include "platform/ui/win/dialogtemplate.h"
#include "platform/ui/win/winctrl.h"

class CWnd;

namespace qvui {

// Where a dialog that lives inside another window goes (property pages, form views, the panels of
// file dialogs): a child with these styles added, this ID, at this rectangle (the template's
// place and size when null).
struct ChildPlacement {
  DWORD style {};
  UINT id {};
  const RECT* rect {};
};

// Makes the dialog window (attached to `object` when given, before its first message), its items
// in template order with the dialog's font, and sends WM_INITDIALOG. `param` goes to WM_CREATE (as
// the creation parameter) and to WM_INITDIALOG. The window is shown only when the template says
// WS_VISIBLE. Null when the window or an item cannot be made.
HWND CreateDialogWindow(const DialogTemplate& dialogTemplate, HINSTANCE instance, HWND parent, DLGPROC proc,
                        LPARAM param, CWnd* object, const ChildPlacement* child = nullptr);

// What a modal loop offers each message to first; TRUE eats it.
using DialogFilter = BOOL (*)(HWND dialog, MSG* msg);
// Shows the dialog and runs its loop until EndDialog (at once when it ended already); answers the
// code EndDialog was given. The dialog is not destroyed.
INT_PTR RunModalLoop(HWND dialog, DialogFilter filter);

// A top-level window was activated. When it is disabled because a modal loop runs for a dialog it
// owns (directly or through other dialogs), the activation goes on to that dialog, as a click on a
// disabled owner brings its dialog forward: the keyboard stays with the dialog even when the
// desktop hands it to the owner late.
void PassActivationToModalDialog(HWND activated);

// Whether a key message pressed in the dialog is the dialog's own: its navigation keys and what
// its focused control asks for (WM_GETDLGCODE): cursor keys, typed characters, a text field's
// editing keys, or everything. Key-ups and Alt keys count as the dialog's (the dialog manager
// decides on them). Other keys (function keys, Ctrl with a letter outside a text field) are left
// to the windows that own the dialog, whose accelerators may take them.
BOOL DialogKeepsKey(HWND dialog, const MSG* msg);

// The owner a modal dialog disables: the top-level window of `parent`, or of the main window.
HWND ModalOwner(HWND parent);

}  // namespace qvui
