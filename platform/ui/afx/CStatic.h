/*
 * Wraps a STATIC window; its methods send STM_ messages to read and swap the bitmap it shows.
 */
#pragma once
#pragma GCC visibility push(default)
// CStatic: a STATIC control.

#include "platform/ui/afx/CWnd.h"
#include "platform/ui/win/winctrl.h"

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
public:
  BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
    return CWnd::Create(WC_STATICW, text, style, rect, parent, id);
  }
  // Answers the bitmap shown before, which the control stops using. The control must have the
  // SS_BITMAP style.
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
};
#pragma GCC visibility pop
