// Messages: sending, the thread message queues, posting from any thread, message retrieval,
// translation of key messages into characters, dispatch, and the idle moment of the UI thread.

#include "platform/ui/internal/WindowTable.h"

#include "platform/core/sysinfo.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace qvui {

namespace {

// Links a cross-thread SendMessageW to its answer. The sender keeps the future and the queue item
// keeps this object through the shared pointer, so the UI thread can still set the result after
// the sender has stopped waiting.
struct SentCall {
  std::promise<LRESULT> result;
};

// One entry of a thread queue. An item with `sent` set is never handed to GetMessageW or
// PeekMessageW; ProcessQueue answers it instead.
struct QueueItem {
  QueueItem() = default;
  explicit QueueItem(const MSG& m, QString typed = {}, std::shared_ptr<SentCall> call = {})
      : msg(m), text(std::move(typed)), sent(std::move(call)) {}

  MSG msg {};
  QString text;                      // characters typed with a key-down, for TranslateMessage
  std::shared_ptr<SentCall> sent;    // a SendMessageW from another thread
  // Set only by QueueInput, for key and mouse messages. It is restored before the message is
  // handled, so key-state queries see the keys as they were when the input arrived.
  std::optional<KeyState> keys;      // of a mouse or key message: the keys held as it happened
};

// Covers the key range, the client mouse range and the non-client mouse messages from
// WM_NCMOUSEMOVE to WM_NCMBUTTONDBLCLK. It decides whether QueueInput takes a key-state snapshot.
bool IsKeyOrMouse(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// Registered once, at static initialisation. Posting this event to the Waker makes the UI thread's
// Qt loop call ProcessQueue.
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class Waker;

// The lock guards items, quit and quitCode. `arrived` wakes threads other than the UI thread that
// are blocked in Retrieve. A quit is kept as a flag rather than an item, so Retrieve reports it
// only when no matching message is queued.
struct ThreadQueue {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<QueueItem> items;
  bool quit {};
  int quitCode {};
  Waker* waker {};  // the UI thread's only
};

// Function-local static, so it exists before first use from any thread. It guards the map of
// queues, not the contents of each queue.
std::mutex& QueuesLock() {
  static std::mutex lock;
  return lock;
}

std::map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
  static std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  return queues;
}

// State of the UI thread's pump.
int g_waitDepth = 0;          // GetMessageW/PeekMessageW callers gathering input
// Consulted in Pump before translation; when it returns true, the message goes no further.
MessageFilter g_filter = nullptr;
IdleHandler g_idle = nullptr;
// Starts true, so the idle handler runs at the first idle moment. Activity sets it again; the
// handler clears it by returning FALSE.
bool g_idlePending = true;
// Passed to the idle handler and incremented on each call (0, 1, 2 …). NoteActivity resets it to
// 0.
LONG g_idleCount = 0;
bool g_inIdle = false;
// The last key-down retrieved or pumped, together with its typed text. TranslateMessage only acts
// on a message that matches this one.
MSG g_lastKey {};
QString g_lastKeyText;
DWORD g_lastPos = 0;
LONG g_lastTime = 0;
// Starts off-screen at (-1, -1), so the first mouse move always counts as activity.
POINT g_lastMousePos {-1, -1};

void ProcessQueue();
void OnAboutToBlock();

// Lives on the UI thread. Each wake event posted to it drains that thread's queue.
class Waker : public QObject {
public:
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    ProcessQueue();
    return true;
  }
};

// Looks up an existing queue and returns null for a thread that never made one. It never creates a
// queue.
std::shared_ptr<ThreadQueue> QueueOf(DWORD thread) {
  std::lock_guard<std::mutex> guard(QueuesLock());
  auto it = Queues().find(thread);
  return it == Queues().end() ? nullptr : it->second;
}

// Read from other threads. 0 means no UI queue exists yet, or that it was removed when qApp was
// destroyed.
std::atomic<DWORD> g_uiThread {0};

// Creates the calling thread's queue on first use. On the UI thread it also creates the Waker,
// hooks the dispatcher's aboutToBlock for idle processing, and on qApp destruction erases the
// queue and clears g_uiThread. Clearing it lets waiting senders see that the UI thread is gone.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  DWORD self = GetCurrentThreadId();
  std::lock_guard<std::mutex> guard(QueuesLock());
  auto& q = Queues()[self];
  if (!q) {
    q = std::make_shared<ThreadQueue>();
    if (IsUiThread()) {
      g_uiThread = self;
      q->waker = new Waker;
      QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                       q->waker, &OnAboutToBlock);
      QObject::connect(qApp, &QObject::destroyed, [] {
        std::lock_guard<std::mutex> g(QueuesLock());
        Queues().erase(GetCurrentThreadId());
        g_uiThread = 0;
      });
    }
  }
  return q;
}

// Other threads get null until the UI thread has created its queue.
std::shared_ptr<ThreadQueue> UiQueue() {
  if (IsUiThread()) return CurrentQueue();
  DWORD ui = g_uiThread;
  return ui ? QueueOf(ui) : nullptr;
}

// Both wake paths run: the Qt event for the UI thread's loop, and the condition variable for
// threads blocked in Retrieve.
void Wake(ThreadQueue& q) {
  if (q.waker) QCoreApplication::postEvent(q.waker, new QEvent(kWakeEvent));
  q.arrived.notify_all();
}

// Wake runs after the lock is released. The result is always true; PostMessageW returns it as its
// BOOL.
bool Push(ThreadQueue& q, QueueItem item, bool front = false) {
  {
    std::lock_guard<std::mutex> guard(q.lock);
    if (front) q.items.push_front(std::move(item));
    else q.items.push_back(std::move(item));
  }
  Wake(q);
  return true;
}

// A null hwnd matches any message; otherwise the window or its children match. lo == hi == 0 means
// no range filter. For example, WM_KEYFIRST..WM_KEYLAST passes only key messages.
bool Matches(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// Returns 0 without calling anything for an unknown or remote window.
LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* rec = Find(hwnd);
  if (!rec || rec->remote) return 0;
  return CallWindowProcW(rec->proc, hwnd, message, wParam, lParam);
}

// Paint messages, and mouse moves to the same point, do not restart idle processing. Two
// WM_MOUSEMOVE messages at (10, 20) count once.
void NoteActivity(const MSG& m) {
  if (m.message == WM_PAINT) return;
  if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
    if (m.pt.x == g_lastMousePos.x && m.pt.y == g_lastMousePos.y) return;
    g_lastMousePos = m.pt;
  }
  g_idlePending = true;
  g_idleCount = 0;
}

// A sent call is answered by setting its promise, bypassing the filter and translation. Any other
// message first records its position, time and key for GetMessagePos, GetMessageTime and
// TranslateMessage.
void Pump(QueueItem& item) {
  if (item.sent) {
    item.sent->result.set_value(Deliver(item.msg.hwnd, item.msg.message, item.msg.wParam, item.msg.lParam));
    return;
  }
  MSG m = item.msg;
  if (item.keys) RestoreKeyState(*item.keys);
  // x goes in the low word and y in the high word: (3, 5) becomes 0x00050003. Each coordinate
  // keeps only 16 bits.
  g_lastPos = static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
  g_lastTime = static_cast<LONG>(m.time);
  g_lastKey = m;
  g_lastKeyText = item.text;
  NoteActivity(m);
  if (g_filter && g_filter(&m)) return;
  TranslateMessage(&m);
  DispatchMessageW(&m);
}

// Takes one item at a time and releases the lock before Pump, because handlers may post or send.
// Returns when nothing is left for this mode.
void ProcessQueue() {
  auto q = CurrentQueue();
  for (;;) {
    QueueItem item;
    {
      std::lock_guard<std::mutex> guard(q->lock);
      if (g_waitDepth > 0) {
        // A GetMessageW caller takes the posted messages; messages sent from other threads are
        // answered at once, as the original platform answers them inside its message retrieval.
        auto it = std::find_if(q->items.begin(), q->items.end(), [](const QueueItem& i) { return bool(i.sent); });
        if (it == q->items.end()) return;
        item = std::move(*it);
        q->items.erase(it);
      } else if (q->quit) {
        q->quit = false;
        QCoreApplication::exit(q->quitCode);
        return;
      } else {
        if (q->items.empty()) return;
        item = std::move(q->items.front());
        q->items.pop_front();
      }
    }
    Pump(item);
  }
}

// Runs when the Qt loop is about to sleep, but only if a handler is set, no idle call is in
// progress, no GetMessageW caller is waiting, there has been activity since the handler last
// finished, and the queue is empty.
void OnAboutToBlock() {
  if (!g_idle || g_inIdle || g_waitDepth > 0 || !g_idlePending) return;
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(q->lock);
    if (!q->items.empty()) return;
  }
  g_inIdle = true;
  BOOL more = g_idle(g_idleCount++);
  g_inIdle = false;
  // A TRUE result re-posts a wake event, so the queue is looked at and this hook runs again with
  // the next count.
  if (more) Wake(*q);  // another idle step after a look at the queue, as an idle loop does
  else g_idlePending = false;
}

// Serves both GetMessageW (remove, wait) and PeekMessageW. Other threads block on the condition
// variable. The UI thread runs the Qt loop with g_waitDepth raised, so ProcessQueue leaves posted
// messages for this caller.
bool Retrieve(LPMSG msg, HWND hwnd, UINT lo, UINT hi, bool remove, bool wait) {
  auto q = CurrentQueue();
  bool ui = IsUiThread();
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(q->lock);
      for (auto it = q->items.begin(); it != q->items.end(); ++it) {
        if (it->sent || !Matches(it->msg, hwnd, lo, hi)) continue;
        *msg = it->msg;
        // Key state and the remembered key-down change only when the message is removed. Position
        // and time are updated on a plain peek as well.
        if (remove) {
          g_lastKey = it->msg;
          g_lastKeyText = it->text;
          if (it->keys) RestoreKeyState(*it->keys);
          q->items.erase(it);
        }
        g_lastPos = static_cast<DWORD>(MAKELONG(msg->pt.x, msg->pt.y));
        g_lastTime = static_cast<LONG>(msg->time);
        return true;
      }
      // Reported only when no matching message is queued. Without removal the flag stays for the
      // next call.
      if (q->quit) {
        *msg = MSG {nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, 0, {}};
        if (remove) q->quit = false;
        return true;
      }
      // The loop re-scans after each notify, so spurious wake-ups do no harm.
      if (!ui) {
        if (!wait) return false;
        q->arrived.wait(guard);
        continue;
      }
    }
    if (hwnd && !IsWindow(hwnd)) return false;  // the window died while its messages were awaited
    ++g_waitDepth;
    // Pending Qt events, wake events included, run first. With WaitForMoreEvents the pass blocks
    // until something arrives.
    QCoreApplication::sendPostedEvents();
    if (wait) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    else QCoreApplication::processEvents(QEventLoop::AllEvents);
    ProcessQueue();  // messages sent from other threads meanwhile (the waiter takes the rest)
    --g_waitDepth;
    // A peek makes one Qt pass. It returns false if that pass brought nothing matching; otherwise
    // the loop goes round again to take the message.
    if (!wait) {
      std::lock_guard<std::mutex> guard(q->lock);
      bool any = q->quit || std::any_of(q->items.begin(), q->items.end(), [&](const QueueItem& i) {
                   return !i.sent && Matches(i.msg, hwnd, lo, hi);
                 });
      if (!any) return false;
    }
  }
}

}  // namespace

// Adds input to the calling thread's queue. With no GetMessageW or PeekMessageW caller waiting, it
// is handled at once; otherwise it is left for that caller to take.
void QueueInput(const MSG& msg, const QString& text) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(q->lock);
    QueueItem item(msg, text);
    if (IsKeyOrMouse(msg.message)) item.keys = CurrentKeyState();
    q->items.push_back(std::move(item));
  }
  if (g_waitDepth == 0) ProcessQueue();
}

void SetMessageFilter(MessageFilter filter) { g_filter = filter; }
MessageFilter GetMessageFilter() { return g_filter; }

void EnsureMessageQueue() { CurrentQueue(); }

// On the UI thread this makes sure the queue exists, and with it the aboutToBlock hook that calls
// the handler.
void SetIdleHandler(IdleHandler handler) {
  g_idle = handler;
  if (IsUiThread()) CurrentQueue();
}

// Sent calls are kept, so their senders still get an answer.
void RemovePostedMessages(HWND hwnd) {
  auto q = UiQueue();
  if (!q) return;
  std::lock_guard<std::mutex> guard(q->lock);
  auto& items = q->items;
  items.erase(std::remove_if(items.begin(), items.end(),
                             [hwnd](const QueueItem& i) { return !i.sent && i.msg.hwnd == hwnd; }),
              items.end());
}

// Milliseconds since the first call, which returns 0.
LONG MessageTime() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return static_cast<LONG>(clock.elapsed());
}

}  // namespace qvui

using namespace qvui;

// Every window reports this process's id and the UI thread, or 0 when there is no UI queue.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  if (!IsWindow(hwnd)) return 0;
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return g_uiThread;
}

// On the UI thread the window procedure is called directly. From elsewhere the caller checks every
// 200 ms and gives up with 0 once the UI queue or the window is gone.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (IsUiThread()) return Deliver(hwnd, message, wParam, lParam);
  // From another thread the call waits until the UI thread has handled the message.
  auto q = UiQueue();
  if (!q) return 0;
  auto call = std::make_shared<SentCall>();
  std::future<LRESULT> result = call->result.get_future();
  Push(*q, QueueItem(MSG {hwnd, message, wParam, lParam, 0, {}}, QString(), call));
  while (result.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    if (!UiQueue() || !IsWindow(hwnd)) return 0;
  }
  return result.get();
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window posts to the calling thread's own queue as a thread message.
  if (!hwnd) return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
  WindowRecord* rec = Find(hwnd);
  if (!rec || rec->remote) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto q = UiQueue();
  if (!q) return FALSE;
  POINT pt {};
  return Push(*q, QueueItem(MSG {hwnd, message, wParam, lParam, static_cast<DWORD>(MessageTime()), pt}));
}

// Fails for a thread that has never created a queue.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto q = QueueOf(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return Push(*q, QueueItem(MSG {nullptr, message, wParam, lParam, static_cast<DWORD>(MessageTime()), {}}));
}

// Affects only the calling thread's queue. A second call before the quit is retrieved replaces the
// exit code.
void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(q->lock);
    q->quit = true;
    q->quitCode = exitCode;
  }
  Wake(*q);
}

// Returns -1 for a null msg, for a dead window, or when the window dies while waiting; 0 for
// WM_QUIT; otherwise TRUE.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if ((hwnd && !IsWindow(hwnd)) || !Retrieve(msg, hwnd, filterMin, filterMax, true, true)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  return msg->message != WM_QUIT;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  return Retrieve(msg, hwnd, filterMin, filterMax, removeFlags & PM_REMOVE, false);
}

// Acts only on the key-down last retrieved or pumped, matched by window, message, key and time,
// and only once, because the text is cleared afterwards.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  if (msg->hwnd != g_lastKey.hwnd || msg->message != g_lastKey.message || msg->wParam != g_lastKey.wParam ||
      msg->time != g_lastKey.time || g_lastKeyText.isEmpty())
    return FALSE;
  auto q = CurrentQueue();
  UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  // The characters go to the front of the queue, in order, so they are handled next.
  for (qsizetype i = g_lastKeyText.size(); i-- > 0;) {
    MSG c = *msg;
    c.message = charMessage;
    // Each UTF-16 unit becomes one message, so a surrogate pair gives two.
    c.wParam = g_lastKeyText.at(i).unicode();
    std::lock_guard<std::mutex> guard(q->lock);
    q->items.push_front(QueueItem(c));
  }
  g_lastKeyText.clear();
  Wake(*q);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer message with a callback in lParam calls that callback directly, passing the message
  // time as its last argument.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  return Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetMessagePos() { return g_lastPos; }
LONG GetMessageTime() { return g_lastTime; }

// Names compare case-insensitively, and the same name always gets the same id. Ids count up from
// 0xC000 in order of first registration: the first name gets 0xC000, the second 0xC001. A null or
// empty name gives 0.
UINT RegisterWindowMessageW(LPCWSTR name) {
  static std::mutex lock;
  static std::vector<CString> names;
  if (!name || !*name) return 0;
  std::lock_guard<std::mutex> guard(lock);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].CompareNoCase(name) == 0) return static_cast<UINT>(0xC000 + i);
  names.emplace_back(name);
  return static_cast<UINT>(0xC000 + names.size() - 1);
}
