#pragma once
#pragma GCC visibility push(default)
// TWEngine: one connection to the TWAIN source manager and one data source (internal to the
// kernel's scanner services).
//
// The engine loads the source manager ("TWAIN_32.DLL" in the program's folder, or in the folder
// given at construction) at run time, tracks TWAIN's state 1..7 through every call it makes,
// negotiates capabilities and runs the native, file and memory transfers through the virtual hooks
// below, which a derived class replaces to take the images. Every call into the source manager
// holds one process-wide lock.
//
// Each engine has its own source identity, its own reference on the source manager's module and
// its own session with the manager, so two engines in one process do not overwrite each other's
// open source: they may have different sources open and scan at the same time (one device is open
// in one engine at a time). The engine shows no
// messages: a failure is answered (FALSE, or a condition code) and reported to OnError and to the
// error observer.
//
// Threads: an engine is driven from one thread at a time: the scan thread for started transfers,
// the caller's thread for queries and for the source's own dialogs while no transfer runs. Only the
// started and stopped events are waited on from others.

#include "devices/scanner/TWEvent.h"
#include "devices/scanner/IVSErrorObserver.h"

#include "platform/core/CString.h"
#include "platform/core/module.h"
#include "platform/twain/twain.h"

#include <string>
#include <vector>

struct MSG;
class CWnd;

class TWEngine {
public:
  enum Mechanism { kNative = 0, kFile = 1, kMemory = 2 };

  // Null: the source manager is looked for in the program's folder.
  explicit TWEngine(LPCWSTR managerFolder = nullptr);
  virtual ~TWEngine();

  int GetState() const { return m_state; }
  TW_UINT16 GetLastReturnCode() const { return m_returnCode; }
  const TW_IDENTITY& GetAppIdentity() const { return m_appIdentity; }
  const TW_IDENTITY& GetSourceIdentity() const { return m_sourceIdentity; }

  // Source manager.
  BOOL LoadDSM();
  BOOL UnloadDSM();
  BOOL OpenDSM();
  BOOL CloseDSM();

  // Data source.
  BOOL OpenDefaultSource();
  BOOL OpenSourceByName(const CString& name);
  virtual BOOL CloseSource();
  // The source picked in the source manager's selection dialog, empty when none was picked.
  CString SelectSource();
  CString GetDefaultSourceName();

  // Capabilities (state 4 to set, 4 and above to read).
  BOOL SetCapOneValue(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value);
  // Copies the current value, of the type's size, to `out` (at least 4 bytes; 256 for TWTY_STR255).
  BOOL GetCapCurrent(TW_UINT16 cap, TW_UINT16 type, void* out);
  // The current value of an array capability of 16-bit items; FALSE for any other container.
  BOOL GetCapArrayUInt16(TW_UINT16 cap, std::vector<TW_UINT16>& items);
  // The operations (TWQC_ flags) the source supports on the capability, from its one-value answer.
  BOOL QueryCapSupport(TW_UINT16 cap, TW_UINT16& support);
  BOOL SetTransferCount(int count) { return SetCapOneValue(CAP_XFERCOUNT, TWTY_INT16, static_cast<TW_UINT16>(count)); }
  BOOL SetUnits(int units) { return SetCapOneValue(ICAP_UNITS, TWTY_UINT16, static_cast<TW_UINT16>(units)); }
  BOOL SetTransferMechanismCap(int mechanism) {
    return SetCapOneValue(ICAP_XFERMECH, TWTY_UINT16, static_cast<TW_UINT16>(mechanism));
  }
  BOOL GetCapUInt16(TW_UINT16 cap, TW_UINT16& value);
  BOOL GetCapFix32(TW_UINT16 cap, double& value);

  TW_UINT16 GetConditionCode();
  // The source manager's text for its last failure (DAT_STATUSUTF8); empty when it has none.
  std::string GetManagerStatusText(TW_UINT16 condition);
  BOOL DropToState(int target);

  BOOL EnableSource(CWnd* window);
  BOOL EnableSourceUIOnly(CWnd* window);
  BOOL OpenAndEnable(CWnd* window, BOOL uiOnly);
  // Modal runs on the calling thread; see the implementation for the message pump.
  BOOL RunSetupDialog(CWnd* window);
  BOOL RunUIAcquire(CWnd* window);

  // Ends a scan that was started without the source's interface and has not been offered a page
  // yet: the source is disabled, the failed-transfer hook runs and the stop is signalled. Nothing
  // happens otherwise.
  void AbandonStartedScan();

  // Offers a message to the data source (state 5 and above); TRUE when it was the source's.
  BOOL ProcessEvent(MSG* msg);
  // Removes and handles queued messages while the state is above 4: the source's first, then
  // OnThreadMessage, and what neither takes is dispatched.
  void ProcessPendingEvents();

  // Rebuilds the application identity with the language and country of the code's row of the
  // language table (codes outside 0..13 take row 0), after dropping to state 2.
  void SetLanguage(int code);
  // The row's Windows locale identifier.
  static LCID LanguageLcid(int code);

  void SetMechanism(int mechanism) { m_mechanism = mechanism; }
  int GetMechanism() const { return m_mechanism; }
  void SetShowUI(BOOL show) { m_showUI = show; }
  void SetOwnerWindow(CWnd* owner) { m_owner = owner; }
  void SetErrorObserver(IVSErrorObserver* observer) { m_observer = observer; }
  void RequestCancel() { m_cancel = 1; }
  BOOL SettingsAccepted() const { return m_settingsAccepted; }

  TWEvent& Started() { return m_started; }
  TWEvent& Stopped() { return m_stopped; }

protected:
  virtual BOOL OnNegotiate() { return TRUE; }
  virtual void OnTransferReady();
  virtual BOOL DoFileTransfer();
  virtual BOOL DoMemoryTransfer();
  virtual BOOL DoNativeTransfer();
  virtual void OnNativeTransferFailed() {}
  virtual void OnMemoryTransferFailed() {}
  virtual void OnFileTransferFailed() {}
  // Takes the bitmap (a packed DIB in global memory); the engine's own frees it.
  virtual void OnNativeImage(HGLOBAL dib);
  virtual BOOL OnImageInfo(const TW_IMAGEINFO& /*info*/) { return TRUE; }
  virtual BOOL OnMemoryBuffer(int row, TW_IMAGEMEMXFER* xfer);
  virtual BOOL OnMemoryRow(int /*row*/, const BYTE* /*data*/, TW_IMAGEMEMXFER* /*xfer*/) { return TRUE; }
  virtual void OnMemoryTransferDone(BOOL /*ok*/) {}
  virtual BOOL AllocTransferBuffer(TW_UINT32 minSize, TW_UINT32 maxSize, TW_UINT32 preferred, TW_MEMORY* memory);
  virtual void FreeTransferBuffer(TW_MEMORY* memory);
  virtual BOOL OnGetTransferFile(int& /*format*/, TW_SETUPFILEXFER* /*setup*/) { return TRUE; }
  virtual void OnFileTransferDone(const char* /*path*/) {}
  virtual void OnStateChange(int /*state*/) {}
  virtual void OnError(int /*code*/) {}
  // A message of the thread that arrived while a transfer runs and is not the source's; TRUE when
  // it was taken. The thread's own requests (a stop among them) must be served here, since the
  // acquisition loop empties the queue.
  virtual BOOL OnThreadMessage(const MSG& /*msg*/) { return FALSE; }

  BOOL CallSource(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  BOOL CallManager(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  void SetState(int state);
  HWND OwnerHandle() const;

private:
  TWEngine(const TWEngine&) = delete;
  TWEngine& operator=(const TWEngine&) = delete;

  void BuildAppIdentity(int code);
  BOOL SendEvent(TW_UINT16 msg);
  BOOL EnableWith(TW_UINT16 msg, CWnd* window, TW_BOOL showUI, TW_BOOL modalUI);
  // Asks the source for a capability's container and copies it out (the source's block is freed).
  BOOL ReadCapContainer(TW_UINT16 cap, TW_UINT16 msg, TW_UINT16 conType, TW_UINT16& answeredType,
                        std::vector<BYTE>& container);
  BOOL RunModal(CWnd* window);
  // The failed-transfer hook of the current mechanism.
  void TransferFailed();
  // The source asked to be closed before it offered a page to a scan started without its interface
  // (an empty feeder): the observer hears why, the failed-transfer hook runs and the stop is signalled.
  void EndScanWithoutPages();

  CString m_managerPath;
  HMODULE m_module {};
  DSMENTRYPROC m_entry {};
  TW_IDENTITY m_sourceIdentity {};

  int m_state { 1 };
  int m_savedState { 1 };
  TW_IDENTITY m_appIdentity {};
  TW_UINT16 m_returnCode { TWRC_SUCCESS };
  TW_USERINTERFACE m_ui {};
  BOOL m_showUI { 1 };
  TW_PENDINGXFERS m_pending {};
  CWnd* m_owner {};
  int m_mechanism { kNative };
  BYTE m_settingsAccepted { 0 };
  BYTE m_uiShown { 0 };
  BYTE m_cancel { 0 };
  BYTE m_transferOffered { 0 };  // the source offered a transfer since it was enabled
  IVSErrorObserver* m_observer {};
  TWEvent m_started;
  TWEvent m_stopped;
};
#pragma GCC visibility pop
