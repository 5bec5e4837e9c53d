/*
 * Wraps a progress bar window: each method sends one PBM_ message. The bar keeps its range,
 * position and step itself, so these calls read and change only the control's state.
 */
#pragma once
#pragma GCC visibility push(default)
// CProgressCtrl: a progress bar.

#include "platform/ui/afx/CWnd.h"
#include "platform/ui/comctl/commctrl.h"

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(PROGRESS_CLASSW, nullptr, style, rect, parent, id);
  }
  // Both limits are packed into one lParam and so must fit in 16 bits; SetRange32 takes the full
  // int range.
  void SetRange(short low, short high) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(low, high)); }
  void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
  void GetRange(int& low, int& high) const {
    PBRANGE range {};
    // The whole range goes into the PBRANGE; TRUE only makes the reply the low limit, which is
    // ignored here.
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    low = range.iLow;
    high = range.iHigh;
  }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  // Answers the position before the move, as SetPos and StepIt do.
  int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};
#pragma GCC visibility pop
