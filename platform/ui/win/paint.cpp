// Painting: each window keeps what was drawn into it in a surface of its own, so drawing outside a
// paint message stays; the update region collects what must be drawn again, WM_NCPAINT and
// WM_PAINT draw it, and the widget copies the surface to the screen.

#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/internal/WindowHost.h"
#include "platform/ui/internal/WindowTable.h"

#include <QPaintEvent>
#include <QPainter>

#include <vector>

namespace qvui {

namespace {

// While it is set, Invalidate, InvalidateFrame and FlushToScreen do not request updates for that
// window, because its widget is already copying the surface.
HWND g_painting = nullptr;  // the window whose widget is copying its surface to the screen
// Only one window at a time can hold the lock; the desktop can hold it too.
HWND g_locked = nullptr;    // the window whose updates are locked (LockWindowUpdate)

// RECT has exclusive right and bottom edges; QRect's are inclusive. {0, 0, 10, 5} becomes a 10×5
// QRect at the origin.
QRect FromRect(LPCRECT r) { return QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)); }

}  // namespace

// Only records the new size; the image is rebuilt lazily by Current. m_kept is the part of the old
// pixels to keep. Going from 100×50 to 80×60 keeps 80×50; discard keeps nothing.
void WindowSurface::Resize(QSize size, bool discard) {
  if (size == m_size) return;
  m_kept = discard ? QSize() : m_kept.boundedTo(size);
  m_size = size;
}

// When the size has changed, a new image is filled with the window colour and the kept part is
// copied over. Source composition makes the copied pixels replace the fill exactly.
const QImage& WindowSurface::Current() {
  if (Image().size() == m_size && m_kept == m_size) return Image();
  QImage image(m_size, QImage::Format_RGB32);
  image.fill(SysColor(COLOR_WINDOW));
  if (!m_kept.isEmpty()) {
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), Image(), QRect(QPoint(0, 0), m_kept));
  }
  SetImage(std::move(image));
  m_kept = m_size;
  return Image();
}

// Makes sure the image has its current size before anyone draws into it.
QImage* WindowSurface::BeginAccess() {
  Current();
  return CImageSurface::BeginAccess();
}

// Pushes only the changed area to the screen; nothing happens if it is empty or the window is
// gone.
void WindowSurface::EndAccess(const QRect& changed) {
  if (changed.isEmpty()) return;
  if (WindowRecord* rec = Find(m_hwnd)) FlushToScreen(*rec, changed);
}

// The surface starts at the frame's top-left, so the frame offset is added to the window origin.
std::optional<QPoint> WindowSurface::ScreenPosition() const {
  const WindowRecord* rec = Find(m_hwnd);
  if (!rec) return std::nullopt;
  return WindowOrigin(*rec) + QPoint(rec->frame.left(), rec->frame.top());
}

QColor SysColor(int index) {
  COLORREF c = GetSysColor(index);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Client coordinates in the surface are offset by the frame's top-left.
QRect ClientInSurface(const WindowRecord& rec) { return rec.client.translated(-rec.frame.left(), -rec.frame.top()); }

// The first call asks for the size and the second fills the buffer. A failure or size mismatch
// gives an empty region.
QRegion RegionOf(HRGN region) {
  QRegion out;
  DWORD size = GetRegionData(region, 0, nullptr);
  if (!size) return out;
  std::vector<BYTE> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(region, size, data) != size) return out;
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) out += FromRect(&rects[i]);
  return out;
}

void ResizeSurface(WindowRecord& rec, bool redrawAll) {
  // For a top-level window the frame margins are left out of the surface; for a child the whole
  // window is the surface. Either is at least 1×1.
  QSize size = IsTopLevel(rec) ? rec.window.marginsRemoved(rec.frame).size() : rec.window.size();
  size = size.expandedTo(QSize(1, 1));
  QRect oldClient = rec.paintedClient;
  if (!rec.surface) rec.surface = std::make_shared<WindowSurface>(rec.handle, size);
  else rec.surface->Resize(size, redrawAll);
  rec.paintedClient = rec.client;
  QRect client(QPoint(), rec.client.size());
  // If the client moved, or everything must be redrawn, the whole client is invalidated. Otherwise
  // only the newly uncovered part is: growing from 100×50 to 120×50 invalidates the strip at x
  // 100..119.
  if (redrawAll || oldClient.topLeft() != rec.client.topLeft()) {
    Invalidate(rec, QRegion(client), true);
  } else {
    Invalidate(rec, QRegion(client).subtracted(QRegion(QRect(QPoint(), oldClient.size()))), true);
  }
}

void FlushToScreen(WindowRecord& rec, const QRect& surfaceRect) {
  // Skipped during the window's own paint event, which copies the surface anyway.
  if (!rec.host || rec.handle == g_painting || surfaceRect.isEmpty()) return;
  rec.host->update(surfaceRect);
}

// Qt repaints a widget without the widgets inside it: a control's own inner widgets (the rows
// of a list, the items of a tree) show what the window shows, so they are invalidated with it.
// Widgets of other windows inside it are left alone, as child windows are.
void InvalidateInner(QWidget* widget, HWND hwnd, const QRegion& area) {
  for (QObject* object : widget->children()) {
    auto* inner = qobject_cast<QWidget*>(object);
    // Separate windows, hidden widgets and widgets owned by another window are skipped.
    if (!inner || inner->isWindow() || !inner->isVisible() || WindowOfWidget(inner) != hwnd) continue;
    // The area moves into the inner widget's coordinates and is clipped to it before recursing.
    const QRegion part = area.translated(-inner->pos()).intersected(inner->rect());
    if (part.isEmpty()) continue;
    inner->update(part);
    InvalidateInner(inner, hwnd, part);
  }
}

void Invalidate(WindowRecord& rec, const QRegion& clientRegion, bool erase) {
  // Clipped to the client. The erase flag, once set, stays until it is validated or erased.
  QRegion r = clientRegion.intersected(QRect(QPoint(), rec.client.size()));
  if (r.isEmpty()) return;
  rec.invalid += r;
  rec.eraseInvalid = rec.eraseInvalid || erase;
  if (!rec.host || rec.handle == g_painting) return;
  // The invalid region is in client coordinates and is moved into surface coordinates for the
  // widget.
  rec.host->update(r.translated(ClientInSurface(rec).topLeft()));
  if (rec.clientWidget) InvalidateInner(rec.clientWidget, rec.handle, r);
}

void InvalidateFrame(WindowRecord& rec) {
  rec.frameInvalid = true;
  if (rec.host && rec.handle != g_painting) rec.host->update();
}

HDC SurfaceDC(WindowRecord& rec, bool window, const QRegion* visible) {
  if (!rec.surface) return nullptr;
  // The DC's origin is the window's or the client's top-left inside the surface, and its clip is
  // that area, narrowed by `visible` when given.
  QPoint origin = window ? QPoint(-rec.frame.left(), -rec.frame.top()) : ClientInSurface(rec).topLeft();
  QRegion area = window ? QRegion(QRect(QPoint(), rec.window.size())) : QRegion(QRect(QPoint(), rec.client.size()));
  if (visible) area &= *visible;
  return CreateDCForSurface(rec.surface, origin, area);
}

// Runs at most once per erase request. The DC is clipped to the invalid region, which stays
// invalid for WM_PAINT.
void EraseNow(HWND hwnd) {
  WindowRecord* rec = Find(hwnd);
  if (!rec || !rec->eraseInvalid) return;
  rec->eraseInvalid = false;
  QRegion area = rec->invalid;
  HDC dc = SurfaceDC(*rec, false, &area);
  SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  DeleteDC(dc);
}

void PaintNow(HWND hwnd) {
  WindowRecord* rec = Find(hwnd);
  // Does nothing while BeginPaint is active, during destruction, or for a hidden window.
  if (!rec || rec->paintDepth > 0 || rec->destroying || !IsWindowVisible(hwnd)) return;
  if (rec->frameInvalid) {
    rec->frameInvalid = false;
    SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    // The record is looked up again after each send, because the handler may have destroyed the
    // window.
    rec = Find(hwnd);
    if (!rec) return;
  }
  if (rec->invalid.isEmpty()) return;
  SendMessageW(hwnd, WM_PAINT, 0, 0);
  // A handler that neither painted nor let the default validate would be asked again and again.
  rec = Find(hwnd);
  if (rec && rec->paintDepth == 0 && !rec->invalid.isEmpty()) {
    rec->invalid = QRegion();
    rec->eraseInvalid = false;
  }
}

// A BeginPaint/EndPaint pair erases if asked and validates everything without drawing.
void ValidatePaint(HWND hwnd) {
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
}

BOOL EraseBackground(WindowRecord& rec, HDC dc) {
  auto value = reinterpret_cast<std::uintptr_t>(rec.windowClass->background);
  if (!value || !dc) return FALSE;
  // A class background of COLOR_x + 1 stands for that system colour.
  HBRUSH brush = value <= 31 ? GetSysColorBrush(static_cast<int>(value) - 1) : rec.windowClass->background;
  CRect client(0, 0, rec.client.width(), rec.client.height());
  CDC::FromHandle(dc)->FillRect(&client, CBrush::FromHandle(brush));
  return TRUE;
}

// Pending WM_NCPAINT and WM_PAINT run with g_painting set, so their drawing does not ask for
// another update. The previous value is restored for nested calls, and the exposed rect is then
// copied from the surface.
void WindowHost::paintEvent(QPaintEvent* e) {
  HWND saved = g_painting;
  g_painting = m_hwnd;
  PaintNow(m_hwnd);
  g_painting = saved;
  WindowRecord* rec = Find(m_hwnd);
  if (!rec || !rec->surface) return;
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(e->rect(), rec->surface->Current(), e->rect());
}

}  // namespace qvui

using namespace qvui;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  WindowRecord* rec = Get(hwnd);
  if (!rec || !paint) return nullptr;
  *paint = PAINTSTRUCT {};
  // Raised before erasing, so PaintNow called from a WM_ERASEBKGND handler returns at once.
  ++rec->paintDepth;
  bool erase = rec->eraseInvalid;
  if (erase) {
    EraseNow(hwnd);
    rec = Find(hwnd);
    if (!rec) return nullptr;
  }
  // The region is kept before it is cleared, so the DC is clipped to what was invalid.
  QRegion area = rec->invalid;
  QRect bounds = area.boundingRect();
  // Exclusive edges. An empty invalid region gives an all-zero rectangle.
  paint->rcPaint = RECT {bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()};
  // FALSE because any erasing has already been done above.
  paint->fErase = FALSE;
  // BeginPaint validates: what is drawn from here on is what was asked for.
  rec->invalid = QRegion();
  paint->hdc = SurfaceDC(*rec, false, &area);
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) DeleteDC(paint->hdc);
  // Never drops below zero.
  if (WindowRecord* rec = Find(hwnd); rec && rec->paintDepth > 0) --rec->paintDepth;
  return TRUE;
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  // A null window or the desktop gets a display DC.
  if (!hwnd || hwnd == GetDesktopWindow()) return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  WindowRecord* rec = Get(hwnd);
  if (!rec || rec->remote) return nullptr;
  bool window = flags & DCX_WINDOW;
  QRegion visible = window ? QRegion(QRect(QPoint(), rec->window.size())) : QRegion(QRect(QPoint(), rec->client.size()));
  // The clip flags apply only when a region is given. The region is converted but not deleted.
  if (clip && (flags & DCX_INTERSECTRGN)) visible &= RegionOf(clip);
  if (clip && (flags & DCX_EXCLUDERGN)) visible -= RegionOf(clip);
  return SurfaceDC(*rec, window, &visible);
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_CACHE); }
HDC GetWindowDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE); }
// Returns 1 when the DC was deleted.
int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

BOOL LockWindowUpdate(HWND hwnd) {
  // Handles are never reused, so a lock held by a window that is gone is simply dropped.
  if (g_locked && g_locked != GetDesktopWindow() && !IsLive(g_locked)) g_locked = nullptr;
  // A null window releases the lock whoever holds it. A second window cannot take a lock that is
  // already held.
  if (!hwnd) {
    g_locked = nullptr;
    return TRUE;
  }
  if (hwnd != GetDesktopWindow() && !Get(hwnd)) return FALSE;
  if (g_locked) return FALSE;
  g_locked = hwnd;
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
  if (!hwnd) {
    // A null window invalidates the whole client of every top-level window.
    for (HWND h : TopLevelWindows()) InvalidateRect(h, nullptr, erase);
    return TRUE;
  }
  WindowRecord* rec = Get(hwnd);
  if (!rec || rec->remote) return FALSE;
  QRect all(QPoint(), rec->client.size());
  Invalidate(*rec, QRegion(rect ? FromRect(rect) : all), erase);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  WindowRecord* rec = Get(hwnd);
  if (!rec || rec->remote) return FALSE;
  Invalidate(*rec, region ? RegionOf(region) : QRegion(QRect(QPoint(), rec->client.size())), erase);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT rect) {
  WindowRecord* rec = Get(hwnd);
  if (!rec) return FALSE;
  // Validating everything also clears the erase flag; a partial validation leaves it set.
  if (!rect) {
    rec->invalid = QRegion();
    rec->eraseInvalid = false;
  } else {
    rec->invalid -= FromRect(rect);
  }
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!Get(hwnd)) return FALSE;
  PaintNow(hwnd);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, LPCRECT rect, HRGN region, UINT flags) {
  WindowRecord* rec = Get(hwnd);
  if (!rec) return FALSE;
  // A region takes precedence over a rect; with neither, the whole client is used.
  QRegion area(QRect(QPoint(), rec->client.size()));
  if (region) area = RegionOf(region);
  else if (rect) area = QRegion(FromRect(rect));
  if (flags & RDW_INVALIDATE) Invalidate(*rec, area, flags & RDW_ERASE);
  if (flags & RDW_FRAME) InvalidateFrame(*rec);
  if (flags & RDW_VALIDATE) rec->invalid -= area;
  if (flags & RDW_ALLCHILDREN) {
    std::vector<HWND> children = rec->children;
    // The list is copied because handlers may add or remove children. Children get the same flags,
    // minus the immediate update.
    for (HWND child : children) RedrawWindow(child, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & RDW_ERASENOW) EraseNow(hwnd);
  // The parent paints first, then a second pass updates the children, so children are drawn over
  // their parent.
  if (flags & RDW_UPDATENOW) {
    PaintNow(hwnd);
    if (WindowRecord* again = Find(hwnd); again && (flags & RDW_ALLCHILDREN)) {
      std::vector<HWND> children = again->children;
      for (HWND child : children) RedrawWindow(child, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  WindowRecord* rec = Get(hwnd);
  if (!rec) return FALSE;
  QRect b = rec->invalid.boundingRect();
  if (rect) *rect = RECT {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  // Erasing happens only when something is invalid.
  if (erase && !b.isEmpty()) EraseNow(hwnd);
  return !b.isEmpty();
}

// Takes ownership of the region and deletes it. The mask is moved into widget coordinates by the
// frame offset.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  WindowRecord* rec = Get(hwnd);
  if (!rec || rec->remote) return 0;
  rec->shaped = region != nullptr;
  rec->shape = region ? RegionOf(region) : QRegion();
  if (region) DeleteObject(region);
  if (rec->host) {
    if (rec->shaped) rec->host->setMask(rec->shape.translated(-rec->frame.left(), -rec->frame.top()));
    else rec->host->clearMask();
  }
  if (redraw) RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  WindowRecord* rec = Get(hwnd);
  if (!rec || !rec->shaped || !region) return ERROR;
  SetRectRgn(region, 0, 0, 0, 0);
  for (const QRect& r : rec->shape) {
    // QRect edges are inclusive, so 1 is added to make RECT-style exclusive edges. The result is
    // the region type from GetRgnBox.
    HRGN part = CreateRectRgn(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  RECT box;
  return GetRgnBox(region, &box);
}
