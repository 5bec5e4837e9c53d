// SaneSource: capabilities, enabling, pending transfers and the three transfer mechanisms over
// one SANE device. The source keeps TWAIN's states 4 (open) to 7 (transferring) and refuses a
// triplet sent in the wrong one with TWCC_SEQERROR.
#include "platform/twain/SaneSource.h"

#include "platform/core/globalmem.h"
#include "platform/twain/PageImage.h"
#include "platform/twain/SaneOptions.h"
#include "platform/ui/win/winctrl.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace qvtwain {
namespace {

// Held from a page's sane_start until the page is read to its end, by every source of the process.
// Backends that read on a thread of their own hand the thread its device through one place per
// process, which the start of another device (another application's source) would overwrite
// before the thread has taken it; a page read to its end has been taken.
std::mutex& PageStartLock() {
  // One function-local static shared by every SaneSource in the process, created on first use.
  static std::mutex lock;
  return lock;
}

constexpr TW_UINT16 CAP_FEEDERENABLED = 0x1002;
// Target size of one memory-transfer strip, rounded down to whole rows by DAT_SETUPMEMXFER.
constexpr TW_UINT32 kPreferredStrip = 64 * 1024;

// Busy and cover-open both ask the user to check the device; statuses not listed become
// TWCC_OPERATIONERROR.
TW_UINT16 ConditionOf(SANE_Status status) {
  switch (status) {
  case SANE_STATUS_NO_MEM: return TWCC_LOWMEMORY;
  case SANE_STATUS_JAMMED: return TWCC_PAPERJAM;
  case SANE_STATUS_NO_DOCS: return TWCC_NOMEDIA;
  case SANE_STATUS_INVAL: return TWCC_BADVALUE;
  case SANE_STATUS_ACCESS_DENIED: return TWCC_DENIED;
  case SANE_STATUS_DEVICE_BUSY:
  case SANE_STATUS_COVER_OPEN: return TWCC_CHECKDEVICEONLINE;
  default: return TWCC_OPERATIONERROR;
  }
}

// Zero when the device has no one-word resolution option or will not report it; an integer option
// is returned as is.
double Resolution(SANE_Handle handle) {
  const SANE_Option_Descriptor* d = nullptr;
  const SANE_Int option = FindOption(handle, SANE_NAME_SCAN_RESOLUTION, &d);
  SANE_Word value = 0;
  if (option < 0 || d->size != static_cast<SANE_Int>(sizeof value) ||
      sane_control_option(handle, option, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
    return 0;
  if (d->type != SANE_TYPE_FIXED) return value;
  // Some backends (the test backend among them) keep a whole number in their fixed-point
  // resolution; no scanner works below one dot per inch.
  return SANE_UNFIX(value) < 1.0 ? value : SANE_UNFIX(value);
}

// The feeder choice of the device's "source" option, or null when it has none.
const char* FeederChoice(const SANE_Option_Descriptor* d) {
  if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return nullptr;
  // Only a string list is searched, and the first entry containing either word wins.
  for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
    if (std::strstr(*s, "Feeder") || std::strstr(*s, "ADF")) return *s;
  return nullptr;
}

// A one-value container in a new global block, or null.
TW_HANDLE MakeOneValue(TW_UINT16 type, TW_UINT32 item) {
  // GHND gives a moveable, zero-filled block; the caller owns it once returned.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
  if (!block) return nullptr;
  auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(block));
  one->ItemType = type;
  one->Item = item;
  GlobalUnlock(block);
  return block;
}

bool ReadOneValue(TW_HANDLE block, TW_UINT32& item) {
  if (!block || GlobalSize(block) < sizeof(TW_ONEVALUE)) return false;
  const auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(block));
  if (!one) return false;
  item = one->Item;
  GlobalUnlock(block);
  return true;
}

}  // namespace

// The destructor closes the handle, so the source keeps it for its whole life.
SaneSource::SaneSource(SANE_Handle handle, const TW_IDENTITY& identity, std::recursive_mutex& lock,
                       std::function<void()> wake)
    : m_handle(handle), m_identity(identity), m_lock(lock), m_wake(std::move(wake)) {}

SaneSource::~SaneSource() {
  // The reader thread uses the handle and members, so it is joined before the dialog goes and the
  // device is closed.
  if (m_reader.joinable()) m_reader.join();
  m_dialog.reset();
  sane_cancel(m_handle);
  sane_close(m_handle);
}

TW_UINT16 SaneSource::Fail(TW_UINT16 condition) {
  // The condition stays until TakeConditionCode reads it, so the caller can ask after the failure.
  m_condition = condition;
  return TWRC_FAILURE;
}

TW_UINT16 SaneSource::TakeConditionCode() {
  const TW_UINT16 code = m_condition;
  // Reading clears the code: a second query reports success.
  m_condition = TWCC_SUCCESS;
  return code;
}

TW_UINT16 SaneSource::Entry(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  // Event processing only looks whether the first page has come; every other triplet waits for
  // it, since it may touch the device or the page.
  TakeFirstPage(!(dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT));
  // Only MSG_STOPFEEDER may come without a structure; PendingTransfers checks its pointer before
  // writing the count.
  if (!data && !(dg == DG_CONTROL && dat == DAT_PENDINGXFERS && msg == MSG_STOPFEEDER))
    return Fail(TWCC_BADVALUE);
  if (dg == DG_CONTROL) {
    switch (dat) {
    case DAT_CAPABILITY: return Capability(msg, static_cast<TW_CAPABILITY*>(data));
    case DAT_USERINTERFACE: return UserInterface(msg, static_cast<TW_USERINTERFACE*>(data));
    case DAT_PENDINGXFERS: return PendingTransfers(msg, static_cast<TW_PENDINGXFERS*>(data));
    case DAT_EVENT:
      if (msg == MSG_PROCESSEVENT) return ProcessEvent(static_cast<TW_EVENT*>(data));
      break;
    case DAT_SETUPMEMXFER:
      if (msg == MSG_GET) {
        // Buffer sizes depend on the page's parameters, which exist only after StartPage
        // succeeded.
        if (m_state < 4 || !m_pageStarted) return Fail(TWCC_SEQERROR);
        auto* setup = static_cast<TW_SETUPMEMXFER*>(data);
        const auto row = static_cast<TW_UINT32>(m_params.bytes_per_line);
        setup->MinBufSize = row;
        setup->MaxBufSize = std::max(row, static_cast<TW_UINT32>(m_page.size()));
        // With 3000-byte rows, 65536 / 3000 = 21 rows give 63000 bytes; a row longer than the
        // strip yields 0 and the max falls back to one row.
        setup->Preferred = std::max(row, kPreferredStrip / std::max<TW_UINT32>(row, 1) * row);
        return TWRC_SUCCESS;
      }
      break;
    case DAT_SETUPFILEXFER: return SetupFile(msg, static_cast<TW_SETUPFILEXFER*>(data));
    case DAT_CUSTOMDSDATA: return CustomData(msg, static_cast<TW_CUSTOMDSDATA*>(data));
    default: break;
    }
  } else if (dg == DG_IMAGE && msg == MSG_GET) {
    switch (dat) {
    case DAT_IMAGEINFO: return ImageInfo(static_cast<TW_IMAGEINFO*>(data));
    case DAT_IMAGEMEMXFER: return MemoryTransfer(static_cast<TW_IMAGEMEMXFER*>(data));
    case DAT_IMAGENATIVEXFER: return NativeTransfer(static_cast<TW_HANDLE*>(data));
    case DAT_IMAGEFILEXFER: return FileTransfer();
    default: break;
    }
  }
  return Fail(TWCC_BADPROTOCOL);
}

TW_UINT16 SaneSource::Capability(TW_UINT16 msg, TW_CAPABILITY* cap) {
  const bool set = msg == MSG_SET;
  if (!set && msg != MSG_GET && msg != MSG_GETCURRENT) return Fail(TWCC_CAPBADOPERATION);
  // Capabilities change only in state 4 and only through one-value containers; reads work in any
  // state.
  if (set && m_state != 4) return Fail(TWCC_CAPSEQERROR);
  TW_UINT32 item = 0;
  if (set && (cap->ConType != TWON_ONEVALUE || !ReadOneValue(cap->hContainer, item))) return Fail(TWCC_BADVALUE);
  TW_UINT16 type = TWTY_UINT16;
  TW_UINT32 current = 0;
  switch (cap->Cap) {
  case CAP_XFERCOUNT:
    type = TWTY_INT16;
    // A negative count means as many pages as the device gives; sent back as 16 bits, -1 reads as
    // 0xFFFF in the container.
    if (set) m_transferCount = static_cast<TW_INT16>(item);
    current = static_cast<TW_UINT16>(m_transferCount);
    break;
  case ICAP_XFERMECH:
    if (set && item > TWSX_MEMORY) return Fail(TWCC_BADVALUE);
    if (set) m_mechanism = static_cast<TW_UINT16>(item);
    current = m_mechanism;
    break;
  case ICAP_UNITS:
    if (set && static_cast<TW_UINT16>(item) != TWUN_INCHES) return Fail(TWCC_BADVALUE);
    current = TWUN_INCHES;
    break;
  case ICAP_COMPRESSION:
    if (set && static_cast<TW_UINT16>(item) != TWCP_NONE) return Fail(TWCC_BADVALUE);
    current = TWCP_NONE;
    break;
  case CAP_FEEDERENABLED: {
    type = TWTY_BOOL;
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int option = FindOption(m_handle, SANE_NAME_SCAN_SOURCE, &d);
    const char* feeder = option >= 0 ? FeederChoice(d) : nullptr;
    if (!feeder) return Fail(TWCC_CAPUNSUPPORTED);
    if (set) {
      // A non-zero item selects the feeder entry; zero selects the first entry of the device's
      // source list.
      const char* choice = item ? feeder : d->constraint.string_list[0];
      // The zeroed buffer is at least one byte and strncpy leaves its last byte alone, so the
      // value stays terminated.
      std::vector<char> value(static_cast<size_t>(std::max<SANE_Int>(d->size, 1)));
      std::strncpy(value.data(), choice, value.size() - 1);
      if (sane_control_option(m_handle, option, SANE_ACTION_SET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return Fail(TWCC_BADVALUE);
    }
    // Read back from the device, so GET reports what the device actually took.
    current = IsFeeder() ? 1 : 0;
    break;
  }
  default: return Fail(TWCC_BADCAP);
  }
  // MSG_SET hands back no container; GET and GETCURRENT get a new block the caller owns.
  if (set) return TWRC_SUCCESS;
  cap->ConType = TWON_ONEVALUE;
  cap->hContainer = MakeOneValue(type, current);
  return cap->hContainer ? TWRC_SUCCESS : Fail(TWCC_LOWMEMORY);
}

bool SaneSource::IsFeeder() const {
  const SANE_Option_Descriptor* d = nullptr;
  const SANE_Int option = FindOption(m_handle, SANE_NAME_SCAN_SOURCE, &d);
  if (option < 0 || d->type != SANE_TYPE_STRING || d->size <= 0) return false;
  std::vector<char> value(static_cast<size_t>(d->size) + 1);
  if (sane_control_option(m_handle, option, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
    return false;
  // True only when the current source value matches the feeder entry exactly.
  const char* feeder = FeederChoice(d);
  return feeder && std::strcmp(value.data(), feeder) == 0;
}

TW_UINT16 SaneSource::UserInterface(TW_UINT16 msg, TW_USERINTERFACE* ui) {
  switch (msg) {
  case MSG_ENABLEDS:
    if (m_state != 4) return Fail(TWCC_SEQERROR);
    // The state moves to 5 before the dialog opens so a failed open can fall back to 4; with the
    // dialog shown, scanning waits for its OK.
    m_state = 5;
    if (ui->ShowUI && SourceDialog::CanShow()) {
      if (ShowDialog(SourceDialog::Kind::Acquire, static_cast<HWND>(ui->hParent))) return TWRC_SUCCESS;
      m_state = 4;
      return Fail(TWCC_BUMMER);
    }
    // Without a dialog the first page is scanned at once, on the reader thread when one can be
    // made.
    StartBatch();
    return TWRC_SUCCESS;
  case MSG_ENABLEDSUIONLY:
    if (m_state != 4) return Fail(TWCC_SEQERROR);
    if (!SourceDialog::CanShow()) return Fail(TWCC_BUMMER);
    if (!ShowDialog(SourceDialog::Kind::SettingsOnly, static_cast<HWND>(ui->hParent))) return Fail(TWCC_BUMMER);
    // Settings-only mode reaches state 5 only once the dialog is up; no pages are scanned in it.
    m_state = 5;
    return TWRC_SUCCESS;
  case MSG_DISABLEDS:
    // Also before the caller has seen a pending transfer: the pages are then dropped.
    if (m_state != 5 && !(m_state == 6 && !m_events.empty())) return Fail(TWCC_SEQERROR);
    // EndPages reads out and cancels a started page before the events and dialog go.
    EndPages();
    m_events.clear();
    m_dialog.reset();
    m_state = 4;
    return TWRC_SUCCESS;
  default: return Fail(TWCC_BADPROTOCOL);
  }
}

void SaneSource::StartBatch() {
  // Counters reset on the calling thread before the reader starts, so the reader and later ENDXFER
  // see a fresh batch.
  m_pagesDone = 0;
  m_feederStopped = false;
  m_firstPageDone = false;
  try {
    m_reader = std::thread([this] {
      // The reader only scans the first page and flags it; the TWAIN state changes later in
      // OfferFirstPage, on the caller's thread.
      m_firstPage = StartPage();
      m_firstPageDone = true;
      // The result is taken up by TakeFirstPage on the next triplet; m_wake, when set, is called
      // from the reader thread.
      if (m_wake) m_wake();
    });
  } catch (const std::system_error&) {
    // Without a thread to spare, the page is scanned here.
    m_firstPage = StartPage();
    OfferFirstPage();
  }
}

void SaneSource::TakeFirstPage(bool wait) {
  // Without wait the join happens only once the reader has finished, so event processing never
  // blocks on a scan; with wait it blocks until the page is in.
  if (!m_reader.joinable() || (!wait && !m_firstPageDone)) return;
  m_reader.join();
  OfferFirstPage();
}

void SaneSource::OfferFirstPage() {
  if (m_state != 5) return;
  const bool dialog = m_dialog && m_dialog->IsOpen() && m_dialogKind == SourceDialog::Kind::Acquire;
  // Success makes state 6 and queues MSG_XFERREADY for ProcessEvent to deliver.
  if (m_firstPage == TWCC_SUCCESS) {
    m_state = 6;
    m_events.push_back(MSG_XFERREADY);
    return;
  }
  // A failed start is kept as the condition; an open acquire dialog shows it and stays ready for
  // another OK, otherwise the source asks to close.
  m_condition = m_firstPage;
  if (dialog) {
    m_dialog->SetBusy(false);
    m_dialog->SetStatus(m_firstPage == TWCC_NOMEDIA ? u"There is no page to scan." : u"The scanner could not start the scan.");
  } else {
    // Nothing to scan: the source asks to be closed, as one would after the user gave up.
    m_events.push_back(MSG_CLOSEDSREQ);
  }
}

bool SaneSource::ShowDialog(SourceDialog::Kind kind, HWND owner) {
  m_dialogKind = kind;
  const std::string title = std::string(m_identity.Manufacturer) + " " + m_identity.ProductFamily;
  // The callback runs DialogCommand, which takes m_lock itself.
  m_dialog = SourceDialog::Show(m_handle, kind, title, owner, m_lock, [this](int command) { DialogCommand(command); });
  // A null dialog means it could not be shown; callers then fail with TWCC_BUMMER.
  return m_dialog != nullptr;
}

void SaneSource::DialogCommand(int command) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // Commands are ignored outside state 5, e.g. once the first page has been offered.
  if (m_state != 5) return;
  if (command == IDOK && m_dialogKind == SourceDialog::Kind::Acquire) {
    // The reader wakes the caller once the first page is there.
    if (m_reader.joinable()) return;
    m_dialog->SetBusy(true);
    StartBatch();
    return;
  }
  m_dialog->Hide();
  // OK from the settings-only dialog reports MSG_CLOSEDSOK; any other command, including cancel in
  // acquire mode, asks to close.
  m_events.push_back(command == IDOK ? MSG_CLOSEDSOK : MSG_CLOSEDSREQ);
  if (m_wake) m_wake();
}

void SaneSource::BatchDone() {
  // Ends the batch's device state; an open acquire dialog is made ready for another scan instead
  // of asking to close.
  EndPages();
  if (m_dialog && m_dialog->IsOpen() && m_dialogKind == SourceDialog::Kind::Acquire) {
    m_dialog->SetBusy(false);
    m_dialog->SetStatus(u"");
  } else {
    m_events.push_back(MSG_CLOSEDSREQ);
  }
}

TW_UINT16 SaneSource::CustomData(TW_UINT16 msg, TW_CUSTOMDSDATA* data) {
  if (m_state != 4) return Fail(TWCC_SEQERROR);
  if (msg == MSG_GET) {
    // The current settings are serialised into a new global block that the caller owns; InfoLength
    // gives its used size.
    const std::vector<unsigned char> block = WriteSettingsBlock(ReadSettings(m_handle));
    HGLOBAL handle = GlobalAlloc(GHND, block.size());
    void* into = handle ? GlobalLock(handle) : nullptr;
    if (!into) {
      if (handle) GlobalFree(handle);
      return Fail(TWCC_LOWMEMORY);
    }
    std::memcpy(into, block.data(), block.size());
    GlobalUnlock(handle);
    data->InfoLength = static_cast<TW_UINT32>(block.size());
    data->hData = handle;
    return TWRC_SUCCESS;
  }
  if (msg != MSG_SET) return Fail(TWCC_BADPROTOCOL);
  // InfoLength may not exceed the block, so the parser never reads past it.
  if (!data->hData || data->InfoLength > GlobalSize(data->hData)) return Fail(TWCC_BADVALUE);
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(data->hData));
  if (!bytes) return Fail(TWCC_BADVALUE);
  std::vector<SourceSetting> settings;
  const bool read = ReadSettingsBlock(bytes, data->InfoLength, settings);
  GlobalUnlock(data->hData);
  // A block that does not parse, or settings ApplySettings refuses, fail with TWCC_BADVALUE;
  // ApplySettings restores the old values after a refused set.
  if (!read || !ApplySettings(m_handle, settings)) return Fail(TWCC_BADVALUE);
  return TWRC_SUCCESS;
}

TW_UINT16 SaneSource::PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS* pending) {
  switch (msg) {
  case MSG_ENDXFER: {
    if (m_state != 6 && m_state != 7) return Fail(TWCC_SEQERROR);
    m_pageStarted = m_pageRead = false;
    // The page just sent counts toward CAP_XFERCOUNT before the next is wanted.
    ++m_pagesDone;
    bool more = false;
    if (MorePagesWanted()) {
      const TW_UINT16 started = StartPage();
      more = started == TWCC_SUCCESS;
      // A failed next page still ends the transfer successfully; its condition waits for
      // TakeConditionCode.
      if (!more) m_condition = started;
    }
    m_state = more ? 6 : 5;
    if (!more) BatchDone();
    // With CAP_XFERCOUNT 5 and 2 pages done the count is 3; an unlimited count reports 0xFFFF, an
    // ended batch 0.
    if (pending) pending->Count = more ? (m_transferCount > 0 ? m_transferCount - m_pagesDone : 0xFFFF) : 0;
    return TWRC_SUCCESS;
  }
  case MSG_RESET:
    // Drops the remaining pages; the page in hand is drained and cancelled by BatchDone.
    if (m_state != 6) return Fail(TWCC_SEQERROR);
    m_state = 5;
    BatchDone();
    if (pending) pending->Count = 0;
    return TWRC_SUCCESS;
  case MSG_STOPFEEDER:
    if (m_state != 6) return Fail(TWCC_SEQERROR);
    // The page already started can still be transferred; MorePagesWanted returns false after it,
    // so its ENDXFER ends the batch.
    m_feederStopped = true;
    if (pending) pending->Count = 1;
    return TWRC_SUCCESS;
  case MSG_GET:
    if (pending) pending->Count = m_state >= 6 ? (m_transferCount > 0 ? m_transferCount - m_pagesDone : 0xFFFF) : 0;
    return TWRC_SUCCESS;
  default: return Fail(TWCC_BADPROTOCOL);
  }
}

TW_UINT16 SaneSource::ProcessEvent(TW_EVENT* event) {
  if (m_events.empty()) {
    event->TWMessage = MSG_NULL;
    // With nothing queued the event goes to the dialog; TWRC_DSEVENT tells the caller the dialog
    // consumed it.
    const bool dialogs = m_dialog && m_dialog->IsDialogMessage(static_cast<MSG*>(event->pEvent));
    return dialogs ? TWRC_DSEVENT : TWRC_NOTDSEVENT;
  }
  // Queued messages go out one per call, oldest first.
  event->TWMessage = m_events.front();
  m_events.pop_front();
  return TWRC_DSEVENT;
}

bool SaneSource::MorePagesWanted() const {
  // Only a feeder scans more than one page: with another source selected, or after MSG_STOPFEEDER,
  // each batch ends after its first page; with a count of 3 and 3 done it ends too.
  if (m_feederStopped || !IsFeeder()) return false;
  return m_transferCount < 0 || m_pagesDone < m_transferCount;
}

TW_UINT16 SaneSource::StartPage() {
  // Each page starts with an empty buffer and cleared read state, so a previous failure does not
  // carry over.
  m_page.clear();
  m_rowsSent = 0;
  m_pageRead = false;
  m_readFailure = TWCC_SUCCESS;
  // Read before the start: a device may refuse option access while it scans.
  m_dpi = Resolution(m_handle);
  // The lock covers sane_start through ReadPage, since the guard lives to the end of the function.
  std::lock_guard<std::mutex> hold(PageStartLock());
  const SANE_Status status = sane_start(m_handle);
  // Returns a condition code rather than a return code; callers store failures as the condition.
  if (status != SANE_STATUS_GOOD) return ConditionOf(status);
  if (sane_get_parameters(m_handle, &m_params) != SANE_STATUS_GOOD) {
    // A started device is drained before the cancel, as Drain explains.
    Drain();
    sane_cancel(m_handle);
    return TWCC_OPERATIONERROR;
  }
  if (!PageImage::IsSupported(m_params)) {
    // The device scans in a form the source cannot hand out (a mode or depth it does not take, or
    // a page of unknown length): the settings are what has to change.
    Drain();
    sane_cancel(m_handle);
    return TWCC_BADVALUE;
  }
  m_pageStarted = true;
  // The page is read whole at once (see PageStartLock). A read error waits for the transfer that
  // asks for the page.
  ReadPage();
  return TWCC_SUCCESS;
}

bool SaneSource::PageAtHand() {
  if (ReadPage()) return true;
  // Copies a read failure into the condition so the failing transfer reports it.
  m_condition = m_readFailure;
  return false;
}

bool SaneSource::ReadPage() {
  // Reading is done once per page; after a failure it is not retried until the next StartPage.
  if (m_pageRead) return true;
  if (m_readFailure != TWCC_SUCCESS) return false;
  // E.g. 2550-byte rows by 3300 lines allocate 8415000 bytes, zero-filled so rows a device never
  // sends stay zero.
  const size_t size = static_cast<size_t>(m_params.bytes_per_line) * static_cast<size_t>(m_params.lines);
  try {
    m_page.assign(size, 0);
  } catch (const std::bad_alloc&) {
    m_readFailure = TWCC_LOWMEMORY;
    Drain();
    sane_cancel(m_handle);
    return false;
  }
  size_t filled = 0;
  for (;;) {
    SANE_Int got = 0;
    // A device that gives more than it announced has the surplus dropped.
    unsigned char scratch[4096];
    const bool full = filled >= size;
    SANE_Byte* into = full ? scratch : m_page.data() + filled;
    // Each read asks for at most 1 MiB into the page, or 4096 bytes into scratch once the page is
    // full.
    const auto room = static_cast<SANE_Int>(full ? sizeof scratch : std::min<size_t>(size - filled, 1 << 20));
    const SANE_Status status = sane_read(m_handle, into, room, &got);
    if (status == SANE_STATUS_EOF) break;
    if (status != SANE_STATUS_GOOD) {
      // A read error is kept as the condition for the transfer and the device is cancelled without
      // draining.
      m_readFailure = ConditionOf(status);
      sane_cancel(m_handle);
      return false;
    }
    // Negative counts are treated as zero.
    if (!full) filled += static_cast<size_t>(std::max<SANE_Int>(got, 0));
  }
  // Bits past the last pixel of a 1-bit row are left undefined by some devices.
  if (m_params.depth == 1 && m_params.pixels_per_line % 8) {
    // With 10 pixels a row, 10 % 8 = 2 keeps the top two bits (0xFF << 6 = 0xC0) of byte 1 and
    // clears the rest.
    const auto mask = static_cast<unsigned char>(0xFF << (8 - m_params.pixels_per_line % 8));
    const size_t last = static_cast<size_t>(m_params.pixels_per_line / 8);
    for (size_t row = 0; row < static_cast<size_t>(m_params.lines); ++row)
      m_page[row * static_cast<size_t>(m_params.bytes_per_line) + last] &= mask;
  }
  m_pageRead = true;
  return true;
}

void SaneSource::Drain() {
  // A started page is read to its end before a cancel: cancelling a device while it still
  // delivers leaves some backends' reader threads stuck.
  unsigned char scratch[1 << 16];
  SANE_Int got = 0;
  // Stops on EOF or any error; the data read is discarded.
  while (sane_read(m_handle, scratch, sizeof scratch, &got) == SANE_STATUS_GOOD) {
  }
}

void SaneSource::EndPages() {
  // Drains only a page still mid-read; a page read whole or one that failed is cancelled directly.
  if (m_pageStarted && !m_pageRead && m_readFailure == TWCC_SUCCESS) Drain();
  sane_cancel(m_handle);
  m_pageStarted = m_pageRead = false;
  m_page.clear();
}

TW_UINT16 SaneSource::ImageInfo(TW_IMAGEINFO* info) {
  if (m_state != 6 && m_state != 7) return Fail(TWCC_SEQERROR);
  // The description is built from the page parameters in states 6 and 7, before or during a
  // transfer.
  PageImage page {m_params, m_dpi, &m_page};
  page.Describe(*info);
  return TWRC_SUCCESS;
}

TW_UINT16 SaneSource::MemoryTransfer(TW_IMAGEMEMXFER* xfer) {
  if (m_state != 6 && m_state != 7) return Fail(TWCC_SEQERROR);
  if (!PageAtHand()) {
    // A failed read drops back to state 6 with the condition set by PageAtHand.
    m_state = 6;
    return TWRC_FAILURE;
  }
  const auto row = static_cast<TW_UINT32>(m_params.bytes_per_line);
  void* into = xfer->Memory.TheMem;
  const bool handle = (xfer->Memory.Flags & TWMF_HANDLE) != 0;
  if (handle) into = GlobalLock(xfer->Memory.TheMem);
  // The buffer must hold at least one whole row.
  if (!into || xfer->Memory.Length < row) {
    if (handle && into) GlobalUnlock(xfer->Memory.TheMem);
    return Fail(TWCC_BADVALUE);
  }
  // Whole rows only: a 10000-byte buffer with 3000-byte rows takes 3 rows, and the last strip
  // takes what is left.
  const int rows = std::min<int>(static_cast<int>(xfer->Memory.Length / row), m_params.lines - m_rowsSent);
  std::memcpy(into, m_page.data() + static_cast<size_t>(m_rowsSent) * row, static_cast<size_t>(rows) * row);
  if (handle) GlobalUnlock(xfer->Memory.TheMem);
  xfer->Compression = TWCP_NONE;
  xfer->BytesPerRow = row;
  xfer->Columns = static_cast<TW_UINT32>(m_params.pixels_per_line);
  xfer->Rows = static_cast<TW_UINT32>(rows);
  xfer->XOffset = 0;
  xfer->YOffset = static_cast<TW_UINT32>(m_rowsSent);
  xfer->BytesWritten = static_cast<TW_UINT32>(rows) * row;
  m_rowsSent += rows;
  m_state = 7;
  // TWRC_XFERDONE comes with the strip that sends the last row; the source stays in state 7 until
  // MSG_ENDXFER.
  return m_rowsSent >= m_params.lines ? TWRC_XFERDONE : TWRC_SUCCESS;
}

TW_UINT16 SaneSource::NativeTransfer(TW_HANDLE* dib) {
  // The native transfer hands over the whole page at once, so it starts only from state 6.
  if (m_state != 6) return Fail(TWCC_SEQERROR);
  if (!PageAtHand()) return TWRC_FAILURE;
  PageImage page {m_params, m_dpi, &m_page};
  *dib = page.MakeDib();
  if (!*dib) return Fail(TWCC_LOWMEMORY);
  m_state = 7;
  return TWRC_XFERDONE;
}

TW_UINT16 SaneSource::SetupFile(TW_UINT16 msg, TW_SETUPFILEXFER* setup) {
  if (msg == MSG_GET || msg == MSG_GETDEFAULT) {
    if (m_state < 4) return Fail(TWCC_SEQERROR);
    std::memset(setup->FileName, 0, sizeof setup->FileName);
    // The name is truncated to the structure's buffer and stays terminated by the memset.
    std::strncpy(setup->FileName, m_fileName.c_str(), sizeof setup->FileName - 1);
    setup->Format = m_fileFormat;
    setup->VRefNum = 0;
    return TWRC_SUCCESS;
  }
  if (msg != MSG_SET) return Fail(TWCC_BADPROTOCOL);
  // The file can be chosen before enabling or between pages, in states 4 and 6.
  if (m_state != 4 && m_state != 6) return Fail(TWCC_SEQERROR);
  if (setup->Format != TWFF_TIFF && setup->Format != TWFF_BMP) return Fail(TWCC_BADVALUE);
  // The name must end inside the fixed buffer and not be empty.
  if (!std::memchr(setup->FileName, 0, sizeof setup->FileName) || !setup->FileName[0]) return Fail(TWCC_BADVALUE);
  m_fileName = setup->FileName;
  m_fileFormat = setup->Format;
  return TWRC_SUCCESS;
}

TW_UINT16 SaneSource::FileTransfer() {
  if (m_state != 6) return Fail(TWCC_SEQERROR);
  if (!PageAtHand()) return TWRC_FAILURE;
  PageImage page {m_params, m_dpi, &m_page};
  // Any format other than TIFF is written as BMP; SetupFile lets in only those two.
  const bool written = m_fileFormat == TWFF_TIFF ? page.WriteTiff(m_fileName) : page.WriteBmp(m_fileName);
  if (!written) return Fail(TWCC_FILEWRITEERROR);
  m_state = 7;
  return TWRC_XFERDONE;
}

}  // namespace qvtwain
