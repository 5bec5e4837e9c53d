#pragma once
#pragma GCC visibility push(default)
// CQVScannerController: the virtual scanner's link to its scan thread (internal to the kernel).
// It starts the thread on first use, posts start and stop requests to the thread's window and
// waits for their answers, and calls the window's engine directly for everything else.

#include "devices/scanner/ScanThread.h"

enum EScannerState {
  kScannerNoThread = 0,
  kScannerPreSession = 1,
  kScannerManagerLoaded = 2,
  kScannerManagerOpen = 3,
  kScannerSourceOpen = 4,
  kScannerSourceEnabled = 5,
  kScannerTransferReady = 6,
  kScannerTransferring = 7,
};

class CQVScannerController {
public:
  CQVScannerController() = default;
  ~CQVScannerController();
  CQVScannerController(const CQVScannerController&) = delete;
  CQVScannerController& operator=(const CQVScannerController&) = delete;

  // Starts the scan thread when there is none and waits (up to 5 s) for its window; answers as
  // soon as the window is there, at once when it already is.
  BOOL EnsureScanThread();
  // Ends the thread and waits for it: a running transfer is stopped (its stop hooks run), then the
  // engine is taken down to state 1 on the scan thread.
  BOOL UnloadScanThread();
  TWWnd* Window() const { return m_window; }

  EScannerState GetState();
  BOOL OpenSourceManager();
  BOOL CloseSourceManager();
  BOOL OpenScanner();
  BOOL CloseScanner();
  BOOL SetCurrentScanner(LPCWSTR name);
  BOOL GetCurrentScanner(CString& name);
  // Shows the source manager's selection dialog; the name picked becomes the current scanner. After
  // a cancel `name` is empty and the current scanner stays. TRUE when a source was picked.
  BOOL SelectScanner(CString& name);
  CString GetDefaultSourceName();
  BOOL ChangeLang(UINT code);
  UINT GetCurLangID();

  // Posts a start request to the scan thread and answers what enabling the source gave; the
  // callbacks must be stored in the window first. Refused while a transfer runs.
  BOOL StartRequest(int mechanism, int count);
  BOOL Stop(BOOL wait);
  // Acquires through the source's own interface on the calling thread, `parent` disabled meanwhile;
  // the images go to `callback` with `object`. Refused while a transfer runs.
  BOOL StartUI(CWnd* parent, TWNativeCallback callback, void* object);

  // Queries and settings of the source, on the calling thread; see TWWnd. Each is refused (FALSE,
  // or -1 from Setup) while a transfer runs.
  int Setup(CWnd* parent);
  BOOL GetSettings(void*& data, int& length);
  BOOL SetSettings(const void* data, int length);
  BOOL GetScannerModel(CString& model);
  BOOL GetScannerSerialNumber(CString& serial);
  // A cached mask is answered even while a transfer runs.
  BOOL GetEnabledCameras(BYTE& mask);
  BOOL SetEnabledCameras(BYTE mask);
  BOOL GetCameraInfo(VSCAMERA_INFO* info);
  BOOL GetTransferOrder(WORD& order);
  // Leaves `source` as it is when refused.
  BOOL GetPaperSource(int& source);
  BOOL GetCurProfile(CString& key, CString& name, CString& text);
  BOOL SetCurProfile(LPCWSTR text, BOOL byName);
  BOOL GetProfileList(CArray<TW_PROFILES>& list);
  // Needs the source open (state 4 or above); does not open it.
  BOOL QueryCapSupport(WORD cap, WORD& support);
  BOOL EnableWarmupMsg(BOOL enable);

  // Where scan threads started from now on look for the source manager; empty (the default): the
  // program's folder.
  static void SetManagerFolder(const CString& folder);

  // The language code of a locale tag such as "de-ch", in any case; a tag not in the table takes
  // the code of its language's first row, and 0 when its language is not there either.
  static UINT LanguageCodeOfTag(const CString& tag);

private:
  // The scan thread's window when no transfer runs (state 4 or below), else null.
  TWWnd* IdleWindow();

  TWWnd* m_window {};
  ScanThread* m_thread {};
};
#pragma GCC visibility pop
