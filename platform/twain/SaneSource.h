#pragma once
#pragma GCC visibility push(default)
// SaneSource: one TWAIN data source over one SANE device (internal to the source manager).
//
// The source answers the triplets its callers send once it is open (state 4 and above):
// capabilities CAP_XFERCOUNT, ICAP_XFERMECH, ICAP_UNITS and ICAP_COMPRESSION (inches and no
// compression only; every other capability answers TWCC_BADCAP), enabling and disabling, pending
// transfers, and the memory, native and file transfers of DG_IMAGE.
//
// Each page is scanned whole into memory before it is offered; the transfers then hand it out. The
// first page of a batch is scanned on a thread of the source's own, so that enabling (and the Scan
// button of its dialog) answers at once: MSG_XFERREADY follows once the page is there. Every
// further page is scanned by the MSG_ENDXFER that ends the page before it, when more are wanted.
// While the first page is scanned, MSG_PROCESSEVENT answers without waiting; every other triplet
// (MSG_DISABLEDS among them) waits for the page first. The flatbed gives one page per enable; the
// document feeder gives pages until it is empty, CAP_XFERCOUNT is reached or MSG_STOPFEEDER was
// sent. Enabled without its interface and with no page to give (an empty feeder, or a page it
// cannot hand out), the source asks to be closed (MSG_CLOSEDSREQ) and its condition code says why:
// TWCC_NOMEDIA for an empty feeder, TWCC_BADVALUE for a device set to scan in a form the source
// does not take (a mode or depth it lacks, or pages of unknown length).
//
// The source's own user interface is its settings dialog (SourceDialog.h), shown when the source
// is enabled on the UI thread. MSG_ENABLEDS with ShowUI set shows it with Scan and Close: Scan
// applies the settings and starts the pages (MSG_XFERREADY); the dialog stays up for further scans
// until Close asks to be closed (MSG_CLOSEDSREQ). MSG_ENABLEDSUIONLY shows it with OK, which
// applies the settings and reports MSG_CLOSEDSOK, and Cancel (MSG_CLOSEDSREQ). Where no dialog can
// be shown (no application, or another thread), ShowUI scans at once as if Scan had been pressed,
// and MSG_ENABLEDSUIONLY fails with TWCC_BUMMER. MSG_DISABLEDS takes the dialog down.
//
// DAT_CUSTOMDSDATA (state 4) hands out the settings as a block (SettingsBlock.h) in a new global
// memory handle that the caller frees, and takes such a block back: MSG_SET refuses a block that is
// damaged, longer than its handle, or holds settings the device does not allow (TWCC_BADVALUE),
// and then leaves the device as it was.
// Extended image information is not offered (TWCC_BADPROTOCOL).
//
// Events (MSG_XFERREADY, MSG_CLOSEDSREQ, MSG_CLOSEDSOK) are queued and reported through
// MSG_PROCESSEVENT; the source calls the waker given at construction when it queues one from its
// dialog and when its first page is there (from the source's own thread, so the waker must be safe
// to call from any thread), and the manager wakes the caller's window for the others.

#include "platform/twain/SourceDialog.h"
#include "platform/twain/twain.h"

#include <sane/sane.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qvtwain {

class SaneSource {
public:
  // Takes an open SANE handle, which it closes. `lock` is the manager's, held by every call into
  // the source; the dialog's buttons take it too. `wake` is called when an event is queued outside
  // a call (by the dialog's buttons, or by the thread that scans the first page).
  SaneSource(SANE_Handle handle, const TW_IDENTITY& identity, std::recursive_mutex& lock, std::function<void()> wake);
  ~SaneSource();

  const TW_IDENTITY& Identity() const { return m_identity; }
  TW_UINT16 Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
  // The condition code of the last failure, cleared as it is read.
  TW_UINT16 TakeConditionCode();
  bool HasPendingEvent() const { return !m_events.empty(); }

private:
  SaneSource(const SaneSource&) = delete;
  SaneSource& operator=(const SaneSource&) = delete;

  TW_UINT16 Fail(TW_UINT16 condition);
  TW_UINT16 Capability(TW_UINT16 msg, TW_CAPABILITY* cap);
  TW_UINT16 UserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui);
  TW_UINT16 PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS* pending);
  TW_UINT16 ProcessEvent(TW_EVENT* event);
  TW_UINT16 ImageInfo(TW_IMAGEINFO* info);
  TW_UINT16 MemoryTransfer(TW_IMAGEMEMXFER* xfer);
  TW_UINT16 NativeTransfer(TW_HANDLE* dib);
  TW_UINT16 FileTransfer();
  TW_UINT16 SetupFile(TW_UINT16 msg, TW_SETUPFILEXFER* setup);
  TW_UINT16 CustomData(TW_UINT16 msg, TW_CUSTOMDSDATA* data);

  // Starts a batch: its first page is scanned on the reader thread.
  void StartBatch();
  // Once the reader thread is done (waiting for it when `wait`): its page is offered
  // (MSG_XFERREADY), or, without one, the reason is kept and the source asks to be closed, or its
  // dialog says why.
  void TakeFirstPage(bool wait);
  // Offers the first page the reader found, or says why there is none (as above).
  void OfferFirstPage();
  bool ShowDialog(SourceDialog::Kind kind, HWND owner);
  void DialogCommand(int command);
  // The batch is over: the dialog takes over again, or without one the source asks to be closed.
  void BatchDone();

  // Starts the next page and reads it whole: TWCC_SUCCESS, or why the device has none. Changes only
  // the page's own members, so that it can run on the reader thread.
  TW_UINT16 StartPage();
  // Reads the whole of the started page once; false (the reason in m_readFailure) on a read error,
  // also when asked again.
  bool ReadPage();
  // The started page, read: false with the condition code set when it could not be read.
  bool PageAtHand();
  void Drain();
  bool MorePagesWanted() const;
  void EndPages();
  bool IsFeeder() const;

  SANE_Handle m_handle {};
  TW_IDENTITY m_identity {};
  std::recursive_mutex& m_lock;
  std::function<void()> m_wake;
  std::unique_ptr<SourceDialog> m_dialog;
  SourceDialog::Kind m_dialogKind { SourceDialog::Kind::Acquire };
  int m_state { 4 };
  TW_UINT16 m_condition { TWCC_SUCCESS };
  TW_UINT16 m_mechanism { TWSX_NATIVE };
  TW_INT16 m_transferCount { -1 };
  int m_pagesDone { 0 };
  bool m_feederStopped { false };
  std::deque<TW_UINT16> m_events;
  // The thread that scans a batch's first page, and what it found (TWCC_SUCCESS: a page is read).
  std::thread m_reader;
  std::atomic<bool> m_firstPageDone { false };
  TW_UINT16 m_firstPage { TWCC_SUCCESS };
  // The page being transferred: SANE's parameters, its bytes top-down once read, and how many of
  // its rows the memory transfer has handed out.
  SANE_Parameters m_params {};
  double m_dpi { 0 };
  bool m_pageStarted { false };
  bool m_pageRead { false };
  TW_UINT16 m_readFailure { TWCC_SUCCESS };  // why the started page could not be read
  std::vector<unsigned char> m_page;
  int m_rowsSent { 0 };
  std::string m_fileName { "TWAIN.TMP" };
  TW_UINT16 m_fileFormat { TWFF_BMP };
};

}  // namespace qvtwain
#pragma GCC visibility pop
