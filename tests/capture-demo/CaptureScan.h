#pragma once
// Scanning in the demonstration capture program: the virtual scanner hands each page over on its
// scan thread as buffered data; the page goes as a piece through the task pipeline (a reorderer
// that keeps the scan order, then the store stage) and is written into its document as the next
// page, with its thumbnail and preview. The frame hears of every stored page and of the end of
// the batch by messages.
//
// A stop asks the scanner to end the batch: the page the feeder had already taken in is still
// delivered and stored, and nothing after it. Leaving the program stops a running batch, waits
// until every page delivered is stored and then takes the pipeline down.

#include "batchstore/CQVBDEFS.h"
#include "batchstore/pipeline/CQVGTMOperator.h"
#include "devices/scanner/CQVVirtualScanner.h"
#include "devices/scanner/IVSErrorObserver.h"
#include "foundation/imaging/CQVBitmapHandle.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// Posted to the frame: wParam one of the events below, lParam the document.
inline constexpr UINT WM_CAPTURE_SCAN = WM_APP + 0x110;

class CaptureScan;

// A scanned page on its way to the store.
class CapturePage : public CQVGTMPiece {
public:
  CQVBitmapHandle bitmap;
  CString batch;
  ULONG document { 0 };
};

// Hears why the scanner ended a batch early or did not start: the condition code of the last
// data-source call that failed, leaving out the extended image information, which a source need
// not offer, and the scanner library's own text for a scanner that could not be opened.
class CaptureScanErrors : public IVSErrorObserver {
public:
  void OnTwainError(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 returnCode, TW_UINT16 conditionCode) override;
  void OnTwainStatusText(const char* text) override;
  void Clear();
  std::string StatusText();
  std::atomic<TW_UINT16> condition { TWCC_SUCCESS };

private:
  std::mutex m_lock;
  std::string m_text;
};

class CaptureScanner : public CQVVirtualScanner {
public:
  explicit CaptureScanner(CaptureScan& owner) : m_owner(owner) {}
  // The batch ends while the hooks are still this class's.
  ~CaptureScanner() override { UnloadSourceManager(); }

  int Buffer_OnData(void* data, unsigned long length, QVVIRTUALSCANNER_IMAGEINFO* info) override;
  void Buffer_OnStop() override;
  void Buffer_OnCancel() override;

private:
  CaptureScan& m_owner;
};

// The pipeline's last stage: writes each page into the store and releases its piece.
class CaptureStoreStage : public CQVGTMOperator {
public:
  explicit CaptureStoreStage(CaptureScan& owner) : m_owner(owner) {}
  ~CaptureStoreStage() override { StopAndWait(); }

protected:
  void OnProcessTask(uint64_t key, CQVGTMPieceList* list, CQVGTMQueue** outs) override;
  void OnTaskFailed(uint64_t key, CQVGTMPieceList* list) override;

private:
  CaptureScan& m_owner;
};

class CaptureScan {
public:
  enum Event { kPageStored = 1, kPageFailed = 2, kBatchEnded = 3 };
  // How the last batch ended.
  enum End { kEndNone = 0, kEndRunning = 1, kEndFinished = 2, kEndCancelled = 3 };

  CaptureScan();
  ~CaptureScan();

  // Scans every page the scanner gives into the document of the batch under the job root folder;
  // `notify` hears the events. FALSE when the scanner could not be started.
  BOOL Start(HWND notify, const CString& root, const CString& batch, ULONG document);
  // Asks a running batch to stop and notes how many pages had been delivered by then.
  void Stop();
  BOOL IsScanning() const { return m_end == kEndRunning; }
  // Scanning, or pages delivered and not yet stored.
  BOOL IsBusy() const { return IsScanning() || m_stored + m_failed < m_delivered; }
  // Stops a running batch and waits until the pages delivered are stored.
  void Shutdown();

  // Of the last batch.
  int Delivered() const { return m_delivered; }
  int Stored() const { return m_stored; }
  int Failed() const { return m_failed; }
  // Pages delivered when the stop was asked for; -1 when the batch was not stopped.
  int StoppedAt() const { return m_stoppedAt; }
  End HowEnded() const { return m_end; }
  // Why the scanner ended the batch early, in words; empty when it ended as it should (by its stop
  // hook, or stopped by the user), when it never started, or when the scanner gave no reason.
  CString WhyEnded() const;
  // Why the last Start failed, in words: the scanner library's own status text where it gave one,
  // else what the condition code says ("no scanner was found" when there is none).
  CString WhyNotStarted();

private:
  friend class CaptureScanner;
  friend class CaptureStoreStage;

  // On the scan thread: a page delivered, or the end of the batch.
  void Carry(std::unique_ptr<CapturePage> page);
  void Ended(End how);
  // On the store stage.
  BOOL StorePage(CapturePage& page);
  void Notify(Event event, ULONG document);

  // The pipeline; the lists and queues outlive the stages, the stages the scanner.
  CQVGTMPieceList m_pieces;
  CQVGTMQueue m_scanned;
  CQVGTMQueue m_ordered;
  CQVGTMReorderer m_order;
  CaptureStoreStage m_storeStage { *this };
  CQVBDEFS m_store;  // the store stage's own
  CaptureScanErrors m_errors;
  CaptureScanner m_scanner { *this };

  std::atomic<HWND> m_notify { nullptr };
  CString m_batch;
  ULONG m_document { 0 };
  uint64_t m_nextSequence { 0 };
  bool m_pipelineRunning { false };
  std::atomic<int> m_delivered { 0 }, m_stored { 0 }, m_failed { 0 }, m_stoppedAt { -1 };
  std::atomic<End> m_end { kEndNone };
  std::atomic<bool> m_notStarted { false };
};
