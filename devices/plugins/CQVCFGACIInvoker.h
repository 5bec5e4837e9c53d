#pragma once
#pragma GCC visibility push(default)
// The configuration interface of a plug-in: default, current and user-interface configurations,
// their checks and named stores, and the plug-in's own configuration interface inside a host
// window. Configuration data moves between the caller's buffer and the plug-in without copies:
//  - "Get" forms empty the buffer first and fill it only when the plug-in answers TRUE;
//  - "Set", "Validate", "Save" and the interface forms hand the buffer's block to the plug-in and
//    take back whatever block it leaves.
// Names longer than 255 units are refused without a call. Every method raises CQVException (no
// code) while the interface is not connected.

#include <array>

#include "devices/plugins/CQVACIInvoker.h"

class CWnd;

class CQVCFGACIInvoker : public CQVACIInvoker {
public:
  explicit CQVCFGACIInvoker(CQVAPIProxy* proxy) : CQVACIInvoker(proxy) {}

  // Binds all nineteen entries of the interface, or none.
  BOOL CFGACI_Connect();
  void CFGACI_Disconnect();
  BOOL CFGACI_IsConnected() const { return m_entries[0] != nullptr; }

  BOOL CFGACI_GetDefaultConfig(CDPXGMemBuffer& buffer);
  BOOL CFGACI_ValidateConfig(CDPXGMemBuffer& buffer);
  BOOL CFGACI_SaveConfig(CDPXGMemBuffer& buffer, LPCWSTR name);
  BOOL CFGACI_LoadConfig(CDPXGMemBuffer& buffer, LPCWSTR name);
  BOOL CFGACI_GetCurrentConfig(CDPXGMemBuffer& buffer);
  BOOL CFGACI_SetCurrentConfig(CDPXGMemBuffer& buffer);
  BOOL CFGACI_SaveCurrentConfig(LPCWSTR name);
  BOOL CFGACI_LoadCurrentConfig(LPCWSTR name);
  // Whether the plug-in has an interface of its own and whether it allows the host's default one;
  // both 0 unless the plug-in answers TRUE.
  BOOL CFGACI_GetSupportedUIMode(int& ownUI, int& defaultUI);
  // FALSE without a call for a null parent.
  BOOL CFGACI_BeginUI(CDPXGMemBuffer& buffer, CWnd* parent);
  BOOL CFGACI_MoveUI(int x, int y, int width, int height);
  BOOL CFGACI_UpdateUI(int value1, int value2);
  BOOL CFGACI_ValidateUIConfig();
  BOOL CFGACI_GetUIConfig(CDPXGMemBuffer& buffer);
  BOOL CFGACI_SetUIConfig(CDPXGMemBuffer& buffer);
  BOOL CFGACI_SaveUIConfig(LPCWSTR name);
  BOOL CFGACI_LoadUIConfig(LPCWSTR name);
  BOOL CFGACI_EndUI(CDPXGMemBuffer& buffer);
  // FALSE without a call for a null parent or a parent without a window.
  BOOL CFGACI_ShowModalUI(CDPXGMemBuffer& buffer, CWnd* parent);

private:
  enum Entry {
    kGetDefaultConfig, kValidateConfig, kSaveConfig, kLoadConfig, kGetCurrentConfig, kSetCurrentConfig,
    kSaveCurrentConfig, kLoadCurrentConfig, kGetSupportedUIMode, kBeginUI, kMoveUI, kUpdateUI,
    kValidateUIConfig, kGetUIConfig, kSetUIConfig, kSaveUIConfig, kLoadUIConfig, kEndUI, kShowModalUI,
    kEntryCount
  };

  // The plug-in fills the data; the buffer takes it only on TRUE.
  BOOL GetInto(Entry entry, CDPXGMemBuffer& buffer);
  // The buffer's block goes out in `data` and what the plug-in leaves comes back.
  BOOL PassThrough(Entry entry, CDPXGMemBuffer& buffer, QVACI_DATA& data, void* record);
  BOOL CallWithName(Entry entry, LPCWSTR name);

  std::array<void*, kEntryCount> m_entries {};
};
#pragma GCC visibility pop
