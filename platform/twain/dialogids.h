#pragma once
#pragma GCC visibility push(default)
// The items of the source manager's dialogs (res/twain.dlg), by which programs and tests that
// drive the dialogs find them.

// The selection dialog: the sources, one line each, the default one selected.
#define IDC_SOURCE_LIST 1200

// The settings dialog: drop-down lists for the mode, depth and scan source; a list that takes a
// typed value for the resolution; edits for the page area's edges (the device's unit, mostly mm).
// Items whose option the device lacks are disabled. The status line says why settings were
// refused or a scan did not start.
#define IDC_SET_MODE 1210
#define IDC_SET_DEPTH 1211
#define IDC_SET_SOURCE 1212
#define IDC_SET_RESOLUTION 1213
#define IDC_SET_LEFT 1214
#define IDC_SET_TOP 1215
#define IDC_SET_RIGHT 1216
#define IDC_SET_BOTTOM 1217
#define IDC_SET_STATUS 1232
#pragma GCC visibility pop
