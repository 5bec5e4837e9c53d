#pragma once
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

  // Starts the scan thread when there is none and waits (up to 5 s) for its window.
  BOOL EnsureScanThread();
  // Takes the engine down to state 1, ends the thread and waits for it.
  BOOL UnloadScanThread();
  TWWnd* Window() const { return m_window; }

  EScannerState GetState();
  BOOL OpenSourceManager();
  BOOL CloseSourceManager();
  BOOL OpenScanner();
  BOOL CloseScanner();
  BOOL SetCurrentScanner(LPCWSTR name);
  BOOL GetCurrentScanner(CString& name);
  // Shows the source manager's selection dialog; the name picked (empty after a cancel, meaning the
  // default source) becomes the current scanner. TRUE when a source was picked.
  BOOL SelectScanner(CString& name);
  CString GetDefaultSourceName();
  BOOL ChangeLang(UINT code);
  UINT GetCurLangID();

  // Posts a start request to the scan thread and answers what enabling the source gave; the
  // callbacks must be stored in the window first. Refused while a transfer runs.
  BOOL StartRequest(int mechanism, int count);
  BOOL Stop(BOOL wait);

  // Where scan threads started from now on look for the source manager; empty (the default): the
  // program's folder.
  static void SetManagerFolder(const CString& folder);

  // The language code of a locale tag such as "DE-CH"; 0 for a tag not known.
  static UINT LanguageCodeOfTag(const CString& tag);

private:
  TWWnd* m_window {};
  ScanThread* m_thread {};
};
