// The source manager's entry point. Each application that opens it (MSG_OPENDSM gives it its Id)
// has a session of its own: the window its events wake and at most one open source. Several
// applications of a process may have it open at once, each with its own source; a device is open
// in one of them at a time. SANE is started with the first session and ended with the last.
//
// Sources are SANE's devices; a source's ProductName is the device's SANE name, its Manufacturer
// and ProductFamily the device's vendor and model. The default source is the one last picked in
// the selection dialog while the process runs, else the first device.
//
// DAT_STATUSUTF8 with MSG_GET answers the text of the manager's last failure where SANE said why
// (its own status text, as sane_strstatus gives it: a device that could not be opened, SANE that
// could not be started or could not list its devices); no text (Size 0) otherwise, as for a
// source that is not there.
//
// MSG_USERSELECT shows the selection dialog (SelectDialog.h) with the source the identity names,
// else the default one, selected: the source picked becomes the default and its identity is
// answered; Cancel answers TWRC_CANCEL. Where no dialog can be shown (no application, or called
// off the UI thread) it fails with TWCC_BUMMER; without any device, with TWCC_NODS.
//
// An event of the open source wakes the window given at MSG_OPENDSM with a message registered as
// "TWAIN source event" (without a window, the thread that enabled the source gets it as a thread
// message); MSG_PROCESSEVENT with any message then reports the event. The source's
// own message answers TWRC_DSEVENT with MSG_NULL when nothing is left to report.
#include "platform/twain/SaneSource.h"
#include "platform/twain/SelectDialog.h"
#include "platform/twain/twain.h"
#include "platform/core/globalmem.h"
#include "platform/core/thread.h"
#include "platform/ui/win/winuser.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qvtwain {
namespace {

// Where an application's source events wake it: the window given at MSG_OPENDSM, else the thread
// that enabled the source. Set under the session lock, read without it by the thread on which a
// source scans its first page.
struct EventTarget {
  std::atomic<HWND> parent {};
  std::atomic<DWORD> thread { 0 };
};

// One application's session.
struct Application {
  std::shared_ptr<EventTarget> target { std::make_shared<EventTarget>() };
  std::unique_ptr<SaneSource> source;
};

// What the process shares: the lock every call holds, the manager's condition code, the Ids given
// out, the default source and the open sessions by application Id.
struct Session {
  std::recursive_mutex lock;
  TW_UINT16 condition { TWCC_SUCCESS };
  // SANE's text for the manager's last failure; empty when SANE gave no status for it.
  std::string statusText;
  // What SANE answered when its devices were last listed.
  SANE_Status listStatus { SANE_STATUS_GOOD };
  TW_UINT32 nextId { 1 };
  // The SANE name of the source picked last; kept when the manager closes.
  std::string defaultName;
  std::map<TW_UINT32, Application> applications;
};

Session& TheSession() {
  static Session session;
  return session;
}

// The session of the application `origin`, or null when it has not opened the manager.
Application* ApplicationOf(Session& s, const TW_IDENTITY& origin) {
  const auto found = s.applications.find(origin.Id);
  return found == s.applications.end() ? nullptr : &found->second;
}

UINT WakeMessage() {
  static const UINT message = RegisterWindowMessageW(u"TWAIN source event");
  return message;
}

void CopyText(TW_STR32& into, const char* text) {
  std::memset(into, 0, sizeof into);
  if (text) std::strncpy(into, text, sizeof into - 1);
}

TW_UINT16 Fail(Session& s, TW_UINT16 condition) {
  s.condition = condition;
  s.statusText.clear();
  return TWRC_FAILURE;
}

// A failure SANE said the reason of.
TW_UINT16 FailSane(Session& s, TW_UINT16 condition, SANE_Status status) {
  Fail(s, condition);
  if (const char* text = status != SANE_STATUS_GOOD ? sane_strstatus(status) : nullptr) s.statusText = text;
  return TWRC_FAILURE;
}

TW_UINT16 StatusText(const Session& s, TW_STATUSUTF8* status) {
  status->Size = 0;
  status->UTF8string = nullptr;
  if (s.statusText.empty()) return TWRC_SUCCESS;
  const size_t size = s.statusText.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND, size);
  void* bytes = memory ? GlobalLock(memory) : nullptr;
  if (!bytes) {
    if (memory) GlobalFree(memory);
    return TWRC_FAILURE;
  }
  std::memcpy(bytes, s.statusText.c_str(), size);
  GlobalUnlock(memory);
  status->Size = static_cast<TW_UINT32>(size);
  status->UTF8string = memory;
  return TWRC_SUCCESS;
}

void Describe(const SANE_Device& device, TW_IDENTITY& identity) {
  std::memset(&identity, 0, sizeof identity);
  identity.Version.MajorNum = 1;
  identity.Version.Language = 13;
  identity.Version.Country = 1;
  identity.ProtocolMajor = 1;
  identity.ProtocolMinor = 9;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyText(identity.Manufacturer, device.vendor);
  CopyText(identity.ProductFamily, device.model);
  CopyText(identity.ProductName, device.name);
}

// SANE's devices (valid until it is asked again), or null; what SANE answered is kept in the
// session.
const SANE_Device** Devices() {
  const SANE_Device** devices = nullptr;
  TheSession().listStatus = sane_get_devices(&devices, SANE_TRUE);
  return TheSession().listStatus == SANE_STATUS_GOOD ? devices : nullptr;
}

// The device whose SANE name is `name`, or null.
const SANE_Device* FindDevice(const char* name) {
  const SANE_Device** devices = Devices();
  for (const SANE_Device** d = devices; d && *d; ++d)
    if (std::strncmp((*d)->name, name, sizeof(TW_STR32)) == 0) return *d;
  return nullptr;
}

// The default source: the one picked last while it is there, else the first device; or null.
const SANE_Device* DefaultDevice(const Session& s) {
  if (const SANE_Device* picked = s.defaultName.empty() ? nullptr : FindDevice(s.defaultName.c_str())) return picked;
  const SANE_Device** devices = Devices();
  return devices ? devices[0] : nullptr;
}

void Wake(const EventTarget& target) {
  const HWND parent = target.parent;
  if (parent && IsWindow(parent))
    PostMessageW(parent, WakeMessage(), 0, 0);
  else
    PostThreadMessageW(target.thread, WakeMessage(), 0, 0);
}

TW_UINT16 UserSelect(Session& s, const Application& a, TW_IDENTITY* identity) {
  // Names are copied first: the dialog's loop may see SANE's list asked for again.
  std::vector<std::string> names, lines;
  for (const SANE_Device** d = Devices(); d && *d; ++d) {
    names.emplace_back((*d)->name);
    lines.push_back(std::string((*d)->vendor) + " " + (*d)->model + " (" + (*d)->name + ")");
  }
  if (names.empty()) return Fail(s, TWCC_NODS);
  char wanted[sizeof(TW_STR32) + 1] = {};
  std::memcpy(wanted, identity->ProductName, sizeof(TW_STR32));
  const SANE_Device* preselected = wanted[0] && FindDevice(wanted) ? FindDevice(wanted) : DefaultDevice(s);
  int current = 0;
  for (size_t i = 0; i < names.size(); ++i)
    if (preselected && names[i] == preselected->name) current = static_cast<int>(i);
  const int picked = ChooseSource(a.target->parent, lines, current);
  if (picked == kSelectNotShown) return Fail(s, TWCC_BUMMER);
  if (picked == kSelectCancelled) return TWRC_CANCEL;
  const SANE_Device* device = FindDevice(names[static_cast<size_t>(picked)].c_str());
  if (!device) return Fail(s, TWCC_NODS);
  s.defaultName = device->name;
  Describe(*device, *identity);
  return TWRC_SUCCESS;
}

TW_UINT16 OpenSource(Session& s, TW_UINT32 application, TW_IDENTITY* wanted) {
  Application& a = s.applications[application];
  if (a.source) return Fail(s, TWCC_MAXCONNECTIONS);
  char name[sizeof(TW_STR32) + 1] = {};
  std::memcpy(name, wanted->ProductName, sizeof(TW_STR32));
  const SANE_Device* device = name[0] ? FindDevice(name) : DefaultDevice(s);
  if (!device) return FailSane(s, TWCC_NODS, s.listStatus);
  SANE_Handle handle = nullptr;
  if (const SANE_Status opened = sane_open(device->name, &handle); opened != SANE_STATUS_GOOD)
    return FailSane(s, TWCC_CHECKDEVICEONLINE, opened);
  Describe(*device, *wanted);
  wanted->Id = s.nextId++;
  a.source = std::make_unique<SaneSource>(handle, *wanted, s.lock, [target = a.target] { Wake(*target); });
  return TWRC_SUCCESS;
}

TW_UINT16 ManagerEntry(Session& s, TW_IDENTITY* origin, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data) {
  if (dat == DAT_PARENT && msg == MSG_OPENDSM) {
    if (ApplicationOf(s, *origin)) return Fail(s, TWCC_SEQERROR);
    SANE_Int version = 0;
    if (s.applications.empty()) {
      if (const SANE_Status started = sane_init(&version, nullptr); started != SANE_STATUS_GOOD)
        return FailSane(s, TWCC_BUMMER, started);
    }
    origin->Id = s.nextId++;
    s.applications[origin->Id].target->parent = data ? *static_cast<HWND*>(data) : HWND {};
    return TWRC_SUCCESS;
  }
  if (dat == DAT_STATUS && msg == MSG_GET) {
    if (!data) return Fail(s, TWCC_BADVALUE);
    static_cast<TW_STATUS*>(data)->ConditionCode = s.condition;
    s.condition = TWCC_SUCCESS;
    return TWRC_SUCCESS;
  }
  if (dat == DAT_STATUSUTF8 && msg == MSG_GET) {
    if (!data) return Fail(s, TWCC_BADVALUE);
    return StatusText(s, static_cast<TW_STATUSUTF8*>(data));
  }
  Application* a = ApplicationOf(s, *origin);
  if (!a) return Fail(s, TWCC_SEQERROR);
  if (dat == DAT_PARENT && msg == MSG_CLOSEDSM) {
    if (a->source) return Fail(s, TWCC_SEQERROR);
    s.applications.erase(origin->Id);
    if (s.applications.empty()) sane_exit();
    return TWRC_SUCCESS;
  }
  if (dat != DAT_IDENTITY || !data) return Fail(s, TWCC_BADPROTOCOL);
  auto* identity = static_cast<TW_IDENTITY*>(data);
  switch (msg) {
  case MSG_GETDEFAULT: {
    const SANE_Device* device = DefaultDevice(s);
    if (!device) return Fail(s, TWCC_NODS);
    Describe(*device, *identity);
    return TWRC_SUCCESS;
  }
  case MSG_OPENDS: return OpenSource(s, origin->Id, identity);
  // The selection dialog's loop runs with the session lock held. The lock is recursive and the
  // dialog comes up on the UI thread only, so that thread's calls from inside the loop go through
  // and another thread's calls wait until the pick is made.
  case MSG_USERSELECT: return UserSelect(s, *a, identity);
  case MSG_CLOSEDS:
    if (!a->source || a->source->Identity().Id != identity->Id) return Fail(s, TWCC_NODS);
    a->source.reset();
    return TWRC_SUCCESS;
  default: return Fail(s, TWCC_BADPROTOCOL);
  }
}

}  // namespace
}  // namespace qvtwain

extern "C" __attribute__((visibility("default"))) TW_UINT16 DSM_Entry(pTW_IDENTITY pOrigin, pTW_IDENTITY pDest,
                                                                       TW_UINT32 DG, TW_UINT16 DAT, TW_UINT16 MSG,
                                                                       TW_MEMREF pData) {
  using namespace qvtwain;
  Session& s = TheSession();
  std::lock_guard<std::recursive_mutex> hold(s.lock);
  if (!pOrigin) return Fail(s, TWCC_BADVALUE);
  // Identity triplets are the manager's even when addressed to the source (MSG_CLOSEDS).
  if (!pDest || (DG == DG_CONTROL && DAT == DAT_IDENTITY))
    return DG == DG_CONTROL ? ManagerEntry(s, pOrigin, DAT, MSG, pData) : Fail(s, TWCC_BADPROTOCOL);
  Application* a = ApplicationOf(s, *pOrigin);
  if (!a || !a->source || pDest->Id != a->source->Identity().Id) return Fail(s, TWCC_BADDEST);
  SaneSource& source = *a->source;
  if (DG == DG_CONTROL && DAT == DAT_STATUS && MSG == MSG_GET) {
    if (!pData) return TWRC_FAILURE;
    static_cast<TW_STATUS*>(pData)->ConditionCode = source.TakeConditionCode();
    return TWRC_SUCCESS;
  }
  const bool processEvent = DG == DG_CONTROL && DAT == DAT_EVENT && MSG == MSG_PROCESSEVENT;
  if (DG == DG_CONTROL && DAT == DAT_USERINTERFACE && (MSG == MSG_ENABLEDS || MSG == MSG_ENABLEDSUIONLY))
    a->target->thread = GetCurrentThreadId();
  TW_UINT16 rc = source.Entry(DG, DAT, MSG, pData);
  if (processEvent && rc == TWRC_NOTDSEVENT) {
    // Our own wake-up message is spent here rather than reaching the window.
    const auto* event = static_cast<const ::MSG*>(static_cast<TW_EVENT*>(pData)->pEvent);
    if (event && event->message == WakeMessage()) rc = TWRC_DSEVENT;
  }
  if (!processEvent && source.HasPendingEvent()) Wake(*a->target);
  return rc;
}
