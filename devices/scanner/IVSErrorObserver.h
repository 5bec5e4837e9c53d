#pragma once
#pragma GCC visibility push(default)
// IVSErrorObserver: hears of every data-source call that failed or was cancelled, with the
// triplet, the return code and the source's condition code. Called on the thread that made the
// call (the scan thread for transfers). A scan that the source closes before its first page (an
// empty feeder) is reported as a cancelled MSG_ENABLEDS with the source's condition code. A source
// that could not be opened is reported as a failed MSG_OPENDS with the manager's condition code,
// followed by the manager's text for it (the scanner library's own status text, where it gave
// one).

#include "platform/twain/twain.h"

class IVSErrorObserver {
public:
  virtual void OnTwainError(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 returnCode,
                            TW_UINT16 conditionCode) = 0;
  // The text of the failure just reported, in UTF-8; called only when the manager has one.
  virtual void OnTwainStatusText(const char* /*text*/) {}

protected:
  ~IVSErrorObserver() = default;
};
#pragma GCC visibility pop
