/*
 * Carries out the drawing calls of a device context on its surface. The selected objects, colours,
 * modes, origins and clip live in m_state, which Save and Restore stack. Each call maps logical
 * points to surface pixels (m_origin plus viewport origin minus window origin) and builds an area,
 * a Figure or a blit request. It then opens a Canvas, which brackets BeginAccess and EndAccess and
 * yields the clip in surface pixels. The work goes through Mask and Pattern into FillArea,
 * FillMask, Blit or DrawTextRun, and each returned rectangle is gathered in the Canvas and
 * reported to EndAccess. A memory DC draws on the surface of its selected bitmap; any other DC
 * draws on its device.
 */
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/Text.h"
#include "platform/gdi/gdi.h"

#include <QPainter>

#include <algorithm>
#include <functional>

namespace gdi {

// A figure in surface pixels: an area for the brush and an outline for the pen.
struct Figure {
  // When set, DrawFigure fills this rectangle directly and ignores fillPath.
  std::optional<QRect> fillRect;
  // Filled through a coverage mask, so its edges follow the path's pixel coverage without
  // anti-aliasing.
  std::optional<QPainterPath> fillPath;
  std::vector<QPoint> corners;  // thin pens go from corner to corner pixel by pixel
  QPainterPath outline;         // through pixel centres; wide pens (and thin ones without corners)
  // Whether the thin-pen walk also joins the last corner back to the first; Polyline clears it.
  bool closed { true };
};

namespace {

// On and off runs of styled thin pens, in pixels.
std::vector<bool> DashPattern(int style) {
  // Lengths alternate between on and off, starting with on.
  std::vector<int> runs;
  switch (style) {
    case PS_DASH: runs = {18, 6}; break;
    case PS_DOT: runs = {3, 3}; break;
    case PS_DASHDOT: runs = {9, 6, 3, 6}; break;
    case PS_DASHDOTDOT: runs = {9, 3, 3, 3, 3, 3}; break;
    // An empty pattern makes RasterLine draw every pixel, as for PS_SOLID.
    default: return {};
  }
  std::vector<bool> pattern;
  // Expands the runs into one flag per pixel: PS_DOT gives three true then three false, a period
  // of 6; PS_DASH a period of 24.
  for (size_t i = 0; i < runs.size(); ++i) pattern.insert(pattern.end(), size_t(runs[i]), i % 2 == 0);
  return pattern;
}

// The pixels of a thin line from a to b, b itself excluded. `step` counts pixels along the
// pen's style and carries on across the segments of one figure.
void RasterLine(Mask& mask, QPoint a, QPoint b, const std::vector<bool>& dashes, int64_t& step) {
  // 64-bit differences keep int endpoints far apart from overflowing.
  const int64_t dx = int64_t(b.x()) - a.x();
  const int64_t dy = int64_t(b.y()) - a.y();
  const int64_t adx = dx < 0 ? -dx : dx;
  const int64_t ady = dy < 0 ? -dy : dy;
  // One pixel per step along the longer axis, steps 0 to n-1, so b itself is left for the next
  // segment; equal points draw nothing.
  const int64_t n = std::max(adx, ady);
  if (n == 0) return;
  const int sx = dx < 0 ? -1 : 1;
  const int sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const int64_t minor = xMajor ? ady : adx;
  // Only the steps whose major coordinate falls inside the mask.
  const QRect& r = mask.Bounds();
  const int64_t start = xMajor ? a.x() : a.y();
  const int direction = xMajor ? sx : sy;
  const int64_t low = xMajor ? r.left() : r.top();
  const int64_t high = xMajor ? r.right() : r.bottom();
  // The step range is cut to the mask along the major axis only, so far-off endpoints cost no loop
  // time.
  int64_t first = 0, last = n - 1;
  if (direction > 0) {
    first = std::max(first, low - start);
    last = std::min(last, high - start);
  } else {
    first = std::max(first, start - high);
    last = std::min(last, start - low);
  }
  for (int64_t i = first; i <= last; ++i) {
    // The minor coordinate rounded half away from the start.
    const int64_t m = int64_t((static_cast<unsigned __int128>(i) * minor * 2 + n) / (unsigned __int128)(2 * n));
    const int x = int(xMajor ? a.x() + sx * i : a.x() + sx * m);
    const int y = int(xMajor ? a.y() + sy * m : a.y() + sy * i);
    // The dash index counts from `step`, so pixels skipped by the clip still advance the pattern
    // and the dashes stay in place as the line scrolls.
    const bool on = dashes.empty() || dashes[size_t((step + i) % int64_t(dashes.size()))];
    // Value 1 marks a pen pixel, 2 a gap; DrawFigure pairs these values with the pen and
    // background patterns.
    mask.Set(x, y, on ? 1 : 2);
  }
  // Advances by the whole segment, clipped steps included, so the next segment continues the same
  // dash phase.
  step += n;
}

// The shape drawn by `paint` as coverage of `bounds` (surface pixels), without anti-aliasing.
QImage Coverage(const QRect& bounds, const std::function<void(QPainter&)>& paint) {
  // Starts fully transparent, so only the pixels that `paint` touches carry coverage.
  QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Without anti-aliasing each pixel is either covered or not, which the masks need.
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Lets `paint` use surface coordinates while the image holds only `bounds`.
  painter.translate(-bounds.topLeft());
  paint(painter);
  return image;
}

QRect Bounds(const std::vector<QPoint>& points) {
  // An empty list gives a null rectangle, which adds nothing when united with another.
  QRect r;
  for (const QPoint& p : points) r |= QRect(p, QSize(1, 1));
  return r;
}

QRect Normalised(int left, int top, int right, int bottom) {
  // Takes GDI edges, where right and bottom lie outside, in either order. Example: (10, 5, 2, 8)
  // gives left 2, top 5, right 9, bottom 7, a 8x3 rectangle; equal edges give an empty one.
  return QRect(QPoint(std::min(left, right), std::min(top, bottom)), QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1));
}

// Maps a region to the NULLREGION, SIMPLEREGION or COMPLEXREGION answer of the clip calls.
int RegionKind(const QRegion& region) {
  if (region.isEmpty()) return NULLREGION;
  return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The one-pixel border of a rectangle.
QRegion FrameOf(const QRect& area) { return QRegion(area) - QRegion(area.adjusted(1, 1, -1, -1)); }

QImage CheckerTile() {
  // An 8x8 checker: pixels where x + y is odd are white, the others black.
  QImage tile(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tile.setPixel(x, y, ((x + y) & 1) ? kWhite : kBlack);
  return tile;
}

}  // namespace

// One call's hold on the pixels: BeginAccess when made, EndAccess with what changed at the end.
class DeviceContext::Canvas {
public:
  // A DC without a surface, or a surface without pixels, leaves the canvas false and every drawing
  // call returns its failure value.
  explicit Canvas(const DeviceContext& dc) : m_surface(dc.Surface()) {
    if (!m_surface) return;
    m_image = m_surface->BeginAccess();
    if (!m_image) return;
    // Only Format_RGB32 is drawn on; the access is closed at once with no change so the surface is
    // not left open.
    if (m_image->format() != QImage::Format_RGB32) {
      m_surface->EndAccess(QRect());
      m_image = nullptr;
      return;
    }
    m_monochrome = m_surface->IsMonochrome();
    // Clip in surface pixels: the DC's visible part (or the whole image) cut to the image, then
    // the selected clip, which is kept in device coordinates and therefore shifted by m_origin.
    m_clip = dc.VisibleInSurface(*m_image);
    if (dc.m_state.clip) m_clip &= dc.m_state.clip->translated(dc.m_origin);
    // Logical-to-surface offset taken once, so a canvas reflects the mapping in force when the
    // call began.
    m_offset = dc.SurfaceOffset();
  }
  // Reports the union of all written rectangles, cut to the image; a call that wrote nothing
  // reports an empty rectangle.
  ~Canvas() {
    if (m_image) m_surface->EndAccess(m_changed & m_image->rect());
  }
  // A copy would call EndAccess a second time for the same BeginAccess.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  explicit operator bool() const { return m_image != nullptr; }
  QImage& Image() { return *m_image; }
  const QRegion& Clip() const { return m_clip; }
  bool Mono() const { return m_monochrome; }
  // A logical point in surface pixels, using the offset taken when the canvas was made.
  QPoint At(int x, int y) const { return QPoint(x, y) + m_offset; }
  void Changed(const QRect& rect) { m_changed |= rect; }

private:
  CDCSurface* m_surface;
  QImage* m_image { nullptr };
  QRegion m_clip;
  QPoint m_offset;
  bool m_monochrome { false };
  // Grows with each Changed call and is reported once, at destruction.
  QRect m_changed;
};

// A new DC starts with the stock black pen, white brush, system font and default palette, and no
// clip.
DeviceContext::DeviceContext(std::shared_ptr<CDCSurface> device, QPoint origin, std::optional<QRegion> visible)
    : m_device(std::move(device)), m_origin(origin), m_visible(std::move(visible)) {
  HandleTable& table = HandleTable::Get();
  m_state.pen = std::static_pointer_cast<PenData>(table.Stock(BLACK_PEN));
  m_state.brush = std::static_pointer_cast<BrushData>(table.Stock(WHITE_BRUSH));
  m_state.font = std::static_pointer_cast<FontData>(table.Stock(SYSTEM_FONT));
  m_state.palette = std::static_pointer_cast<PaletteData>(table.Stock(DEFAULT_PALETTE));
}

// A memory DC keeps `reference` only for device capabilities; it draws on the surface of its
// selected bitmap, which starts as the default bitmap.
DeviceContext::DeviceContext(std::shared_ptr<CDCSurface> reference) : DeviceContext(std::move(reference), QPoint(), std::nullopt) {
  m_memory = true;
  m_state.bitmap = HandleTable::Get().DefaultBitmap();
}

// Ends this DC's hold on its bitmap and removes any drag outline it showed, so the presenter keeps
// nothing keyed by a deleted handle.
DeviceContext::~DeviceContext() {
  if (m_state.bitmap) HandleTable::Get().ReleaseBitmap(*m_state.bitmap, handle);
  if (m_outline)
    if (CDragOutlinePresenter* presenter = DragOutlinePresenter()) presenter->Forget(handle);
}

// Null for a memory DC without a bitmap, so every canvas opened on it fails.
CDCSurface* DeviceContext::Surface() const {
  if (m_memory) return m_state.bitmap ? m_state.bitmap->surface.get() : nullptr;
  return m_device.get();
}

bool DeviceContext::IsMonochrome() const {
  const CDCSurface* surface = Surface();
  return surface && surface->IsMonochrome();
}

// Answers from the device, or the reference device of a memory DC, never from the selected bitmap;
// 0 when there is none.
int DeviceContext::GetDeviceCaps(int index) const { return m_device ? m_device->GetDeviceCaps(index) : 0; }

int DeviceContext::Save() {
  // Returns the new depth: the first save is level 1.
  m_saved.push_back(m_state);
  return int(m_saved.size());
}

BOOL DeviceContext::Restore(int level) {
  const int count = int(m_saved.size());
  // A negative level counts back from the newest: with 3 saved, -1 means level 3. Restoring level
  // k takes that state and drops it and every later one, leaving k-1 saved.
  if (level < 0) level = count + 1 + level;
  if (level < 1 || level > count) return FALSE;
  DCState restored = m_saved[size_t(level) - 1];
  m_saved.resize(size_t(level) - 1);
  // The restored bitmap must be selected again through the handle table; if it can no longer be
  // selected, the DC falls back to the default bitmap.
  if (m_memory && restored.bitmap != m_state.bitmap) {
    HandleTable& table = HandleTable::Get();
    if (m_state.bitmap) table.ReleaseBitmap(*m_state.bitmap, handle);
    if (restored.bitmap && !table.SelectBitmap(*restored.bitmap, handle)) restored.bitmap = table.DefaultBitmap();
  }
  m_state = std::move(restored);
  return TRUE;
}

HGDIOBJ DeviceContext::Select(const std::shared_ptr<ObjectData>& object) {
  if (!object) return nullptr;
  // Puts the object in its slot and returns the handle it replaced, or null when the slot was
  // empty.
  auto swap = [](auto& slot, const std::shared_ptr<ObjectData>& next) {
    HGDIOBJ previous = slot ? slot->handle : nullptr;
    slot = std::static_pointer_cast<typename std::decay_t<decltype(slot)>::element_type>(next);
    return previous;
  };
  switch (object->type) {
    case OBJ_PEN: return swap(m_state.pen, object);
    case OBJ_BRUSH: return swap(m_state.brush, object);
    case OBJ_FONT: return swap(m_state.font, object);
    case OBJ_PAL: return swap(m_state.palette, object);
    case OBJ_BITMAP: {
      // Only a memory DC takes a bitmap; any other DC refuses it with null.
      if (!m_memory) return nullptr;
      HandleTable& table = HandleTable::Get();
      auto& bitmap = static_cast<BitmapData&>(*object);
      // A bitmap the table will not give this DC leaves the current selection untouched.
      if (!table.SelectBitmap(bitmap, handle)) return nullptr;
      // Re-selecting the same bitmap keeps its hold; releasing it here would drop the selection
      // just made.
      if (m_state.bitmap && m_state.bitmap.get() != &bitmap) table.ReleaseBitmap(*m_state.bitmap, handle);
      return swap(m_state.bitmap, object);
    }
    // Regions and unknown types are not selected here and give null.
    default: return nullptr;
  }
}

// Null for a type with no slot, and for bitmaps on a DC that is not a memory DC.
HGDIOBJ DeviceContext::Current(DWORD objectType) const {
  const ObjectData* object = nullptr;
  switch (objectType) {
    case OBJ_PEN: object = m_state.pen.get(); break;
    case OBJ_BRUSH: object = m_state.brush.get(); break;
    case OBJ_FONT: object = m_state.font.get(); break;
    case OBJ_PAL: object = m_state.palette.get(); break;
    case OBJ_BITMAP: object = m_state.bitmap.get(); break;
  }
  return object ? object->handle : nullptr;
}

QPoint DeviceContext::ToDevice(POINT logical) const {
  // Translation only. Example: window origin (10, 0) and viewport origin (0, 5) map logical (12,
  // 3) to device (2, 8); ToLogical undoes it.
  return QPoint(logical.x - m_state.windowOrg.x + m_state.viewportOrg.x, logical.y - m_state.windowOrg.y + m_state.viewportOrg.y);
}

POINT DeviceContext::ToLogical(QPoint device) const {
  return POINT{device.x() - m_state.viewportOrg.x + m_state.windowOrg.x, device.y() - m_state.viewportOrg.y + m_state.windowOrg.y};
}

// Add this to a logical point to reach its surface pixel.
QPoint DeviceContext::SurfaceOffset() const { return m_origin + ToDevice(POINT{0, 0}); }

QRect DeviceContext::ToSurface(const RECT& logical) const {
  return Normalised(logical.left, logical.top, logical.right, logical.bottom).translated(SurfaceOffset());
}

QRegion DeviceContext::VisibleInSurface(const QImage& image) const {
  // m_visible is in device coordinates, so it is shifted by m_origin into surface pixels before
  // being cut to the image.
  QRegion visible = m_visible ? m_visible->translated(m_origin) : QRegion(image.rect());
  return visible & image.rect();
}

QRect DeviceContext::DeviceArea() const {
  const CDCSurface* surface = Surface();
  // The surface in device coordinates: with origin (100, 50) and a 400x300 surface it spans (-100,
  // -50) to (299, 249). A visible part cuts this to its bounding rectangle.
  const QRect whole = surface ? QRect(-m_origin, surface->GetSize()) : QRect();
  return m_visible ? (m_visible->boundingRect() & whole) : whole;
}

QRegion DeviceContext::ClipDevice() const {
  const CDCSurface* surface = Surface();
  // Effective clip in device coordinates: surface, visible part and selected clip together; empty
  // without a surface.
  QRegion area = surface ? QRegion(QRect(-m_origin, surface->GetSize())) : QRegion();
  if (m_visible) area &= *m_visible;
  if (m_state.clip) area &= *m_state.clip;
  return area;
}

int DeviceContext::ClipKind() const { return RegionKind(ClipDevice()); }

// `region` is in device coordinates; null removes the selected clip. The result describes the
// effective clip, not `region`.
int DeviceContext::SelectClip(const QRegion* region) {
  if (region) {
    m_state.clip = *region;
  } else {
    m_state.clip.reset();
  }
  return ClipKind();
}

int DeviceContext::IntersectClip(const RECT& logical) {
  const QPoint a = ToDevice(POINT{logical.left, logical.top});
  const QPoint b = ToDevice(POINT{logical.right, logical.bottom});
  const QRegion rect(Normalised(a.x(), a.y(), b.x(), b.y()));
  // Without a selected clip the rectangle itself becomes the clip; ClipDevice still cuts it to the
  // surface.
  m_state.clip = m_state.clip ? (*m_state.clip & rect) : rect;
  return ClipKind();
}

int DeviceContext::ExcludeClip(const RECT& logical) {
  const QPoint a = ToDevice(POINT{logical.left, logical.top});
  const QPoint b = ToDevice(POINT{logical.right, logical.bottom});
  const QRegion rect(Normalised(a.x(), a.y(), b.x(), b.y()));
  // Without a selected clip the exclusion starts from DeviceArea, the bounding rectangle of the
  // visible part rather than its exact shape.
  m_state.clip = (m_state.clip ? *m_state.clip : QRegion(DeviceArea())) - rect;
  return ClipKind();
}

int DeviceContext::GetClipBox(RECT& logical) const {
  const QRegion clip = ClipDevice();
  if (clip.isEmpty()) {
    logical = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  const QRect box = clip.boundingRect();
  const POINT a = ToLogical(box.topLeft());
  // Back to GDI edges: one past the last pixel on the right and bottom, then into logical
  // coordinates.
  const POINT b = ToLogical(box.bottomRight() + QPoint(1, 1));
  logical = RECT{a.x, a.y, b.x, b.y};
  return RegionKind(clip);
}

// Brush tiles line up with device point (0, 0), whatever the viewport and window origins.
QPoint DeviceContext::BrushOrigin() const { return m_origin; }

Pattern DeviceContext::PenPattern(bool monochrome) const {
  Pattern p = Pattern::Solid(PixelFromColour(m_state.pen->logPen.lopnColor));
  // On a monochrome surface the colour is snapped to black or white.
  if (monochrome) p.MakeMonochrome();
  return p;
}

Pattern DeviceContext::BackgroundPattern(bool monochrome) const {
  Pattern p = Pattern::Solid(PixelFromColour(m_state.bkColour));
  if (monochrome) p.MakeMonochrome();
  return p;
}

std::optional<Pattern> DeviceContext::BrushPattern(const BrushData* brush, bool shape, bool monochrome) const {
  return BrushPattern(brush, shape, monochrome, BrushOrigin());
}

std::optional<Pattern> DeviceContext::BrushPattern(const BrushData* brush, bool shape, bool monochrome,
                                                   QPoint origin) const {
  // No pattern means no paint: callers skip the fill for null brushes.
  if (!brush) return std::nullopt;
  Pattern p;
  switch (brush->kind) {
    case BrushData::Kind::Null:
      return std::nullopt;
    case BrushData::Kind::Solid:
      p = Pattern::Solid(PixelFromColour(brush->logBrush.lbColor));
      break;
    case BrushData::Kind::Hatch:
      // Hatch gaps stay untouched only for shapes in TRANSPARENT mode; area fills and blits always
      // paint them in the background colour.
      p = Pattern::TwoColour(brush->tile, PixelFromColour(brush->logBrush.lbColor), PixelFromColour(m_state.bkColour),
                             shape && m_state.bkMode == TRANSPARENT, origin);
      break;
    case BrushData::Kind::MonoPattern:
      // A monochrome pattern brush takes the DC's text and background colours at drawing time.
      p = Pattern::TwoColour(brush->tile, PixelFromColour(m_state.textColour), PixelFromColour(m_state.bkColour), false,
                             origin);
      break;
    case BrushData::Kind::ColourPattern:
      p = Pattern::Tile(brush->tile, origin);
      break;
  }
  if (monochrome) p.MakeMonochrome();
  return p;
}

BOOL DeviceContext::DrawFigure(const Figure& figure) {
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  const bool mono = canvas.Mono();
  // The mix mode is applied to the fill and to the pen alike.
  const uint8_t rop = MixTable(m_state.mixMode);
  const QRect clipBounds = canvas.Clip().boundingRect();
  if (std::optional<Pattern> brush = BrushPattern(m_state.brush.get(), true, mono)) {
    // The fill goes down first so the pen's border is drawn over it.
    if (figure.fillRect) {
      canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), *figure.fillRect, *brush, rop));
    } else if (figure.fillPath) {
      // Path bounds widened by a pixel to catch edge coverage, then cut to the clip so off-surface
      // figures cost nothing.
      const QRect bounds = figure.fillPath->boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & clipBounds;
      if (!bounds.isEmpty()) {
        Mask mask(bounds);
        // Covered pixels get value 3, the slot of the brush in `patterns`.
        mask.SetFromCoverage(Coverage(bounds, [&](QPainter& p) { p.fillPath(*figure.fillPath, Qt::white); }), 3);
        const Pattern* patterns[4] = {nullptr, nullptr, nullptr, &*brush};
        canvas.Changed(FillMask(canvas.Image(), canvas.Clip(), mask, patterns, rop));
      }
    }
  }

  const LOGPEN& pen = m_state.pen->logPen;
  const int style = int(pen.lopnStyle & PS_STYLE_MASK);
  // A null pen ends the figure after its fill.
  if (style == PS_NULL) return TRUE;
  // Widths 0 and 1 are thin; only thin pens take a dash style.
  const bool thin = pen.lopnWidth.x <= 1;
  const int width = std::max<int>(1, pen.lopnWidth.x);
  const QRect shape = Bounds(figure.corners) | figure.outline.boundingRect().toAlignedRect();
  // The padding covers the half width and the round ends of wide pens.
  const QRect bounds = shape.adjusted(-width - 1, -width - 1, width + 1, width + 1) & clipBounds;
  if (bounds.isEmpty()) return TRUE;
  Mask mask(bounds);
  // Wide pens with a dash style draw solid.
  const bool styled = thin && style >= PS_DASH && style <= PS_DASHDOTDOT;
  if (thin && !figure.corners.empty()) {
    const std::vector<bool> dashes = styled ? DashPattern(style) : std::vector<bool>();
    int64_t step = 0;
    const size_t n = figure.corners.size();
    // One shared step counter keeps the dashes running around corners.
    for (size_t i = 0; i + 1 < n; ++i) RasterLine(mask, figure.corners[i], figure.corners[i + 1], dashes, step);
    // Closing walks from the last corner back to the first, so every corner pixel is drawn once.
    if (figure.closed && n > 1) RasterLine(mask, figure.corners[n - 1], figure.corners[0], dashes, step);
  } else {
    QPen qpen(Qt::white);
    // Width 0 is QPainter's one-pixel cosmetic pen, used for thin pens on curves such as ellipses.
    if (thin) {
      qpen.setWidth(0);
    } else {
      qpen.setWidth(width);
      qpen.setCapStyle(Qt::RoundCap);
      qpen.setJoinStyle(Qt::RoundJoin);
    }
    // The stroked pixels take value 1, the pen's slot.
    mask.SetFromCoverage(Coverage(bounds, [&](QPainter& p) { p.strokePath(figure.outline, qpen); }), 1);
  }
  const Pattern penPattern = PenPattern(mono);
  const Pattern gapPattern = BackgroundPattern(mono);
  // Gaps of a styled pen are painted only in OPAQUE mode; otherwise value 2 has no pattern and is
  // left alone.
  const bool gaps = styled && m_state.bkMode == OPAQUE;
  const Pattern* patterns[4] = {nullptr, &penPattern, gaps ? &gapPattern : nullptr, nullptr};
  canvas.Changed(FillMask(canvas.Image(), canvas.Clip(), mask, patterns, rop));
  return TRUE;
}

BOOL DeviceContext::MoveTo(int x, int y, POINT* previous) {
  if (previous) *previous = m_state.position;
  m_state.position = POINT{x, y};
  return TRUE;
}

// The current position moves to the end point even when the drawing fails.
BOOL DeviceContext::LineTo(int x, int y) {
  const POINT from = m_state.position;
  m_state.position = POINT{x, y};
  const POINT points[2] = {from, POINT{x, y}};
  return Polyline(points, 2);
}

BOOL DeviceContext::Polyline(const POINT* points, int count) {
  // Fewer than two points is a failure, not an empty drawing.
  if (!points || count < 2) return FALSE;
  const QPoint offset = SurfaceOffset();
  Figure figure;
  figure.closed = false;
  for (int i = 0; i < count; ++i) {
    const QPoint p = QPoint(points[i].x, points[i].y) + offset;
    figure.corners.push_back(p);
    // Wide pens stroke through pixel centres; the corners serve thin pens.
    const QPointF centre = QPointF(p) + QPointF(0.5, 0.5);
    if (i == 0) {
      figure.outline.moveTo(centre);
    } else {
      figure.outline.lineTo(centre);
    }
  }
  return DrawFigure(figure);
}

BOOL DeviceContext::Polygon(const POINT* points, int count) {
  // Fewer than two points is a failure.
  if (!points || count < 2) return FALSE;
  const QPoint offset = SurfaceOffset();
  Figure figure;
  QPolygonF area;
  for (int i = 0; i < count; ++i) {
    const QPoint p = QPoint(points[i].x, points[i].y) + offset;
    figure.corners.push_back(p);
    // The fill polygon goes through pixel corners, not centres.
    area << QPointF(p);
    const QPointF centre = QPointF(p) + QPointF(0.5, 0.5);
    if (i == 0) {
      figure.outline.moveTo(centre);
    } else {
      figure.outline.lineTo(centre);
    }
  }
  figure.outline.closeSubpath();
  QPainterPath fill;
  // ALTERNATE, and any mode other than WINDING, fills by odd-even.
  fill.setFillRule(m_state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  fill.addPolygon(area);
  fill.closeSubpath();
  figure.fillPath = fill;
  return DrawFigure(figure);
}

BOOL DeviceContext::Rectangle(int left, int top, int right, int bottom) {
  // The box already leaves out the right and bottom edges, so Rectangle(0, 0, 10, 10) covers
  // pixels 0 to 9.
  const QRect box = ToSurface(RECT{left, top, right, bottom});
  if (box.isEmpty()) return TRUE;
  const LOGPEN& pen = m_state.pen->logPen;
  const int style = int(pen.lopnStyle & PS_STYLE_MASK);
  Figure figure;
  // The right column and bottom row of the box stay outside; a pen draws its border, the brush
  // what lies inside that border.
  if (style == PS_NULL) {
    // With a null pen the fill leaves out one more column and row: pixels 0 to 8 in the example.
    figure.fillRect = box.adjusted(0, 0, -1, -1);
  } else {
    // With a pen the border takes pixels 0 and 9 of each side and the brush fills 1 to 8.
    figure.fillRect = box.adjusted(1, 1, -1, -1);
  }
  figure.corners = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
  const int width = std::max<int>(1, pen.lopnWidth.x);
  QRectF centres = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
  // Pulls wide frames inside the box: width 5 moves the centre line from 0.5 to 2.5, and half the
  // width, 2.5, reaches back to the box's edge at 0.
  if (style == PS_INSIDEFRAME && width > 1) {
    const qreal inset = (width - 1) / 2.0;
    centres.adjust(inset, inset, -inset, -inset);
  }
  // Wide pens are stroked along `outline`; the corner walk is for thin pens only.
  if (width > 1) figure.corners.clear();
  figure.outline.addRect(centres);
  return DrawFigure(figure);
}

BOOL DeviceContext::Ellipse(int left, int top, int right, int bottom) {
  const QRect box = ToSurface(RECT{left, top, right, bottom});
  if (box.isEmpty()) return TRUE;
  const LOGPEN& pen = m_state.pen->logPen;
  const int width = std::max<int>(1, pen.lopnWidth.x);
  Figure figure;
  QRectF centres = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath fill;
  // The fill uses the box before any inset, so a wide inside-frame pen covers its outer ring.
  fill.addEllipse(centres);
  figure.fillPath = fill;
  // Same inset as Rectangle; the outline has no corners, so thin pens are stroked by QPainter.
  if ((pen.lopnStyle & PS_STYLE_MASK) == PS_INSIDEFRAME && width > 1) {
    const qreal inset = (width - 1) / 2.0;
    centres.adjust(inset, inset, -inset, -inset);
  }
  figure.outline.addEllipse(centres);
  return DrawFigure(figure);
}

BOOL DeviceContext::PaintArea(const QRegion& area, const BrushData* brush) {
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  // Area fills always use the copy mix and paint hatch gaps; a null brush paints nothing and still
  // succeeds.
  const std::optional<Pattern> pattern = BrushPattern(brush, false, canvas.Mono());
  if (pattern) canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), area, *pattern, kPatCopy));
  return TRUE;
}

BOOL DeviceContext::FillRect(const RECT& rect, const std::shared_ptr<BrushData>& brush) {
  return PaintArea(ToSurface(rect), brush.get());
}

BOOL DeviceContext::FrameRect(const RECT& rect, const std::shared_ptr<BrushData>& brush) {
  // A border one pixel wide; a box two pixels or less across is filled whole.
  return PaintArea(FrameOf(ToSurface(rect)), brush.get());
}

BOOL DeviceContext::FillRegion(const QRegion& logical, const std::shared_ptr<BrushData>& brush) {
  // The region is taken in logical coordinates.
  return PaintArea(logical.translated(SurfaceOffset()), brush.get());
}

BOOL DeviceContext::InvertRect(const RECT& rect) {
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  // Inverts every pixel under the clip; no brush is involved.
  canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), ToSurface(rect), Pattern(), RopTable(DSTINVERT)));
  return TRUE;
}

BOOL DeviceContext::FillSolid(const RECT& rect, COLORREF colour) {
  // Set before the canvas opens, so it changes even when drawing fails.
  m_state.bkColour = colour;  // the fill colour stays the background colour afterwards
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  Pattern pattern = Pattern::Solid(PixelFromColour(colour));
  if (canvas.Mono()) pattern.MakeMonochrome();
  canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), ToSurface(rect), pattern, kPatCopy));
  return TRUE;
}

BOOL DeviceContext::DrawFocusRect(const RECT& rect) {
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  // Every other pixel of a one-pixel frame is inverted, so drawing it again removes it.
  static const QImage checker = CheckerTile();
  // The tile lines up with the brush origin, so repeated focus rectangles land on the same pixels.
  const Pattern pattern = Pattern::TwoColour(checker, kBlack, kWhite, false, BrushOrigin());
  canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), FrameOf(ToSurface(rect)), pattern, RopTable(PATINVERT)));
  return TRUE;
}

void DeviceContext::DragOutline(const RECT* rect, SIZE size, const BrushData* brush) {
  CDragOutlinePresenter* presenter = DragOutlinePresenter();
  // Memory DCs and surfaces with no place on the screen show no outline.
  const std::optional<QPoint> screen = m_memory || !m_device ? std::nullopt : m_device->ScreenPosition();
  if (!presenter || !screen) return;
  // Surface pixels from here on.
  QRegion frame;
  // No rectangle, or a zero thickness on both axes, hides the outline.
  if (rect && (size.cx > 0 || size.cy > 0)) {
    const QRect outer = ToSurface(*rect);
    const int cx = std::max<int>(0, size.cx);
    const int cy = std::max<int>(0, size.cy);
    // A frame of thickness cx at the sides and cy at top and bottom; a negative thickness counts
    // as 0.
    frame = QRegion(outer).subtracted(QRegion(outer.adjusted(cx, cy, -cx, -cy)));
    if (m_visible) frame &= m_visible->translated(m_origin);
    if (m_state.clip) frame &= m_state.clip->translated(m_origin);
  }
  // The tile lies as it would on the surface, so a moving outline keeps its checker in place.
  const QRect bounds = frame.boundingRect();
  const std::optional<Pattern> pattern =
      frame.isEmpty() ? std::nullopt : BrushPattern(brush, false, false, BrushOrigin() - bounds.topLeft());
  // A null brush also hides the outline.
  if (!pattern) {
    if (m_outline) presenter->Hide(handle);
    return;
  }
  const QRegion shape = frame.translated(-bounds.topLeft());
  // Pixels outside `shape` stay black; the presenter shows only the shape.
  QImage picture(bounds.size(), QImage::Format_RGB32);
  picture.fill(kBlack);
  FillArea(picture, shape, shape, *pattern, kPatCopy);
  presenter->Show(handle, bounds.translated(*screen), shape, picture);
  // Remembers that an outline was shown, so later calls and deletion reach the presenter.
  m_outline = true;
}

BOOL DeviceContext::DrawEdge(RECT& rect, UINT edge, UINT flags) {
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  QRect area = ToSurface(rect);
  auto solid = [&](int index) {
    Pattern p = Pattern::Solid(PixelFromColour(GetSysColor(index)));
    if (canvas.Mono()) p.MakeMonochrome();
    return p;
  };
  // Each layer is one pixel: the top-left colour owns the top row and the left column up to the
  // far corner, the bottom-right colour the bottom row and the right column in full.
  auto layer = [&](int topLeft, int bottomRight) {
    if (area.isEmpty()) return;
    const Pattern light = solid(topLeft);
    const Pattern dark = solid(bottomRight);
    const QRect& a = area;
    // The top row stops one pixel short of the right side; the right column takes that corner.
    if (flags & BF_TOP) canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), QRect(a.left(), a.top(), a.width() - 1, 1), light, kPatCopy));
    if (flags & BF_LEFT) canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), QRect(a.left(), a.top(), 1, a.height() - 1), light, kPatCopy));
    if (flags & BF_BOTTOM) canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), QRect(a.left(), a.bottom(), a.width(), 1), dark, kPatCopy));
    if (flags & BF_RIGHT) canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), QRect(a.right(), a.top(), 1, a.height()), dark, kPatCopy));
    // Each drawn side moves in by one pixel for the next layer.
    area.adjust((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? -1 : 0, (flags & BF_BOTTOM) ? -1 : 0);
  };
  // When both outer flags are set, raised wins; the same holds for the inner flags.
  if (edge & BDR_RAISEDOUTER) {
    layer(COLOR_3DLIGHT, COLOR_3DDKSHADOW);
  } else if (edge & BDR_SUNKENOUTER) {
    layer(COLOR_3DSHADOW, COLOR_3DHILIGHT);
  }
  if (edge & BDR_RAISEDINNER) {
    layer(COLOR_3DHILIGHT, COLOR_3DSHADOW);
  } else if (edge & BDR_SUNKENINNER) {
    layer(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  if ((flags & BF_MIDDLE) && !area.isEmpty()) canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), area, solid(COLOR_3DFACE), kPatCopy));
  // Writes back what the edges left. Example: raised outer and inner on all sides of (0, 0, 10,
  // 10) gives (2, 2, 8, 8).
  if (flags & BF_ADJUST) {
    const QRect logical = area.translated(-SurfaceOffset());
    rect = RECT{logical.left(), logical.top(), logical.left() + logical.width(), logical.top() + logical.height()};
  }
  return TRUE;
}

BOOL DeviceContext::DrawSizeGrip(const RECT& rect) {
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  const QRect area = ToSurface(rect);
  if (area.isEmpty()) return TRUE;
  Pattern face = Pattern::Solid(PixelFromColour(GetSysColor(COLOR_3DFACE)));
  Pattern light = Pattern::Solid(PixelFromColour(GetSysColor(COLOR_3DHILIGHT)));
  Pattern shadow = Pattern::Solid(PixelFromColour(GetSysColor(COLOR_3DSHADOW)));
  if (canvas.Mono()) {
    face.MakeMonochrome();
    light.MakeMonochrome();
    shadow.MakeMonochrome();
  }
  canvas.Changed(FillArea(canvas.Image(), canvas.Clip(), area, face, kPatCopy));
  // Diagonal ridges in the bottom-right square: a light line, then two shadow lines, every four pixels.
  const int size = std::min(area.width(), area.height());
  const QPoint corner = area.bottomRight();
  Mask mask(QRect(corner.x() - size + 1, corner.y() - size + 1, size, size));
  for (int d = 0; d < size; ++d) {
    const int kind = d % 4;
    // Counting d from the corner: 0, 1 and each 4k+3 are empty, 4k is a light line and the rest
    // are shadow, so d = 2 is shadow, 4 light, 5 and 6 shadow.
    if (kind == 3 || d < 2) continue;
    // Diagonal d runs from (corner.x - d, corner.y) up to (corner.x, corner.y - d).
    for (int i = 0; i <= d && i < size; ++i) mask.Set(corner.x() - d + i, corner.y() - i, kind == 0 ? 1 : 2);
  }
  const Pattern* patterns[4] = {nullptr, &light, &shadow, nullptr};
  canvas.Changed(FillMask(canvas.Image(), canvas.Clip(), mask, patterns, kPatCopy));
  return TRUE;
}

COLORREF DeviceContext::GetPixel(int x, int y) const {
  Canvas canvas(*this);
  if (!canvas) return CLR_INVALID;
  const QPoint p = canvas.At(x, y);
  // Pixels outside the clip, including off the surface, read as CLR_INVALID.
  if (!canvas.Clip().contains(p)) return CLR_INVALID;
  return ColourFromPixel(reinterpret_cast<const uint32_t*>(canvas.Image().constScanLine(p.y()))[p.x()]);
}

COLORREF DeviceContext::SetPixel(int x, int y, COLORREF colour) {
  Canvas canvas(*this);
  if (!canvas) return CLR_INVALID;
  const QPoint p = canvas.At(x, y);
  if (!canvas.Clip().contains(p)) return CLR_INVALID;
  uint32_t pixel = PixelFromColour(colour);
  // Returns the colour actually stored, which on a monochrome surface is black or white.
  if (canvas.Mono()) pixel = NearestMono(pixel);
  reinterpret_cast<uint32_t*>(canvas.Image().scanLine(p.y()))[p.x()] = pixel;
  canvas.Changed(QRect(p, QSize(1, 1)));
  return ColourFromPixel(pixel);
}

BlitRequest DeviceContext::Request(int x, int y, int width, int height, const QRect& source, int sw, int sh,
                                   DWORD rop) const {
  BlitRequest request;
  request.destination = ToSurface(RECT{x, y, x + width, y + height});
  request.source = source;
  // A mirror appears when destination and source widths differ in sign: width -20 against sw 20
  // flips horizontally.
  request.mirrorX = (width < 0) != (sw < 0);
  request.mirrorY = (height < 0) != (sh < 0);
  request.stretchMode = m_state.stretchMode;
  request.rop = RopTable(rop);
  return request;
}

BOOL DeviceContext::BlitInto(Canvas& canvas, const BlitRequest& request, const PixelSource* source) {
  const std::optional<Pattern> pattern = BrushPattern(m_state.brush.get(), false, canvas.Mono());
  // A brush-reading rop with a null brush leaves the destination unchanged and succeeds.
  if (RopUsesPattern(request.rop) && !pattern) return TRUE;  // the null brush paints nothing
  canvas.Changed(Blit(canvas.Image(), canvas.Clip(), request, source, pattern ? &*pattern : nullptr, canvas.Mono()));
  return TRUE;
}

BOOL DeviceContext::PatBlt(int x, int y, int width, int height, DWORD rop) {
  // A rop that reads a source cannot be done without one.
  if (RopUsesSource(RopTable(rop))) return FALSE;
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  return BlitInto(canvas, Request(x, y, width, height, QRect(), 1, 1, rop), nullptr);
}

BOOL DeviceContext::StretchBlt(int x, int y, int width, int height, DeviceContext* source, int sx, int sy, int sw,
                               int sh, DWORD rop) {
  // Rops that do not read the source need no source DC.
  if (!RopUsesSource(RopTable(rop))) return PatBlt(x, y, width, height, rop);
  // Zero sizes on either side fail.
  if (!source || width == 0 || height == 0 || sw == 0 || sh == 0) return FALSE;
  CDCSurface* sourceSurface = source->Surface();
  if (!sourceSurface) return FALSE;
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  BlitRequest request = Request(x, y, width, height, source->ToSurface(RECT{sx, sy, sx + sw, sy + sh}), sw, sh, rop);

  // Colour and monochrome meet through the text and background colours.
  ImageSource::Mapping mapping = ImageSource::Mapping::None;
  uint32_t fore = kBlack, back = kWhite;
  // Monochrome to colour uses the destination's text and background colours.
  if (sourceSurface->IsMonochrome() && !canvas.Mono()) {
    mapping = ImageSource::Mapping::MonoToColour;
    fore = PixelFromColour(m_state.textColour);
    back = PixelFromColour(m_state.bkColour);
  } else if (!sourceSurface->IsMonochrome() && canvas.Mono()) {
    mapping = ImageSource::Mapping::ColourToMono;
    // Colour to monochrome uses the source DC's background colour.
    back = PixelFromColour(source->m_state.bkColour);
  }

  // Same surface, as in scrolling a window's own image: the canvas already holds its access.
  if (sourceSurface == Surface()) {
    // Within one image: read from a copy, so that overlapping parts move as a whole.
    const QRect part = request.source & canvas.Image().rect();
    if (part.isEmpty()) return TRUE;
    const ImageSource pixels(canvas.Image().copy(part), mapping, fore, back);
    // The source rectangle is moved into the coordinates of the copy.
    request.source.translate(-part.topLeft());
    return BlitInto(canvas, request, &pixels);
  }
  // The destination access is still open while the source is read.
  const QImage* image = sourceSurface->BeginAccess();
  if (!image) return FALSE;
  // Shares the source's data: the blit only reads it.
  const ImageSource pixels(image->format() == QImage::Format_RGB32 ? *image : image->convertToFormat(QImage::Format_RGB32),
                           mapping, fore, back);
  const BOOL done = BlitInto(canvas, request, &pixels);
  // The source was only read, so it reports no change.
  sourceSurface->EndAccess(QRect());
  return done;
}

BOOL DeviceContext::BlitDib(int x, int y, int width, int height, const DibFormat& format, const void* bits, int sx,
                            int sy, int sw, int sh, DWORD rop) {
  if (!bits) return FALSE;
  return BlitSource(x, y, width, height, DibSource(format, bits), sx, sy, sw, sh, rop);
}

BOOL DeviceContext::BlitSource(int x, int y, int width, int height, const PixelSource& source, int sx, int sy, int sw,
                               int sh, DWORD rop) {
  if (width == 0 || height == 0 || sw == 0 || sh == 0) return FALSE;
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  // The source rectangle is in the source's own pixels, without any mapping of this DC.
  return BlitInto(canvas, Request(x, y, width, height, Normalised(sx, sy, sx + sw, sy + sh), sw, sh, rop), &source);
}

BOOL DeviceContext::TextOut(int x, int y, std::u16string_view text) { return ExtTextOut(x, y, 0, nullptr, text); }

BOOL DeviceContext::ExtTextOut(int x, int y, UINT options, const RECT* rect, std::u16string_view text) {
  // Empty text needs no font, so an ETO_OPAQUE fill still works without fonts.
  if (!text.empty() && !FontsAvailable()) return FALSE;
  Canvas canvas(*this);
  if (!canvas) return FALSE;
  const bool mono = canvas.Mono();
  auto pixel = [mono](COLORREF colour) { return mono ? NearestMono(PixelFromColour(colour)) : PixelFromColour(colour); };
  QRegion clip = canvas.Clip();
  if (rect) {
    const QRect area = ToSurface(*rect);
    // ETO_OPAQUE fills with the background colour whatever the background mode.
    if (options & ETO_OPAQUE) canvas.Changed(FillArea(canvas.Image(), clip, area, Pattern::Solid(pixel(m_state.bkColour)), kPatCopy));
    // ETO_CLIPPED keeps the text inside the rectangle as well as the DC's clip.
    if (options & ETO_CLIPPED) clip &= area;
  }
  // Empty text still counts as success after the optional fill.
  if (text.empty()) return TRUE;
  std::optional<uint32_t> background;
  // In TRANSPARENT mode no background is passed and only glyph pixels change.
  if (m_state.bkMode == OPAQUE) background = pixel(m_state.bkColour);
  canvas.Changed(DrawTextRun(canvas.Image(), clip, *m_state.font, mono, canvas.At(x, y), TextRun{std::u16string(text)},
                             pixel(m_state.textColour), background));
  return TRUE;
}

int DeviceContext::DrawText(std::u16string_view text, RECT& rect, UINT format) {
  TEXTMETRICW metrics;
  if (!FontMetrics(*m_state.font, metrics)) return 0;
  const int lineHeight = metrics.tmHeight;
  const int width = rect.right - rect.left;
  const std::vector<TextRun> lines = LayoutText(*m_state.font, text, format, width);
  const int total = lineHeight * int(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    // A negative line width means it was not measured during layout.
    for (const TextRun& line : lines) widest = std::max(widest, line.width >= 0 ? line.width : TextWidth(*m_state.font, line.text));
    rect.right = rect.left + widest;
    rect.bottom = rect.top + total;
    return total;
  }
  int top = rect.top;
  // Vertical placement applies to single lines only. Example: rect top 0, bottom 30, line height
  // 16: DT_VCENTER puts the line at 7, DT_BOTTOM at 14.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      top = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
    } else if (format & DT_BOTTOM) {
      top = rect.bottom - lineHeight;
    }
  }
  Canvas canvas(*this);
  if (!canvas) return 0;
  const bool mono = canvas.Mono();
  auto pixel = [mono](COLORREF colour) { return mono ? NearestMono(PixelFromColour(colour)) : PixelFromColour(colour); };
  QRegion clip = canvas.Clip();
  // Text is cut to the rectangle unless DT_NOCLIP is set.
  if (!(format & DT_NOCLIP)) clip &= ToSurface(rect);
  std::optional<uint32_t> background;
  if (m_state.bkMode == OPAQUE) background = pixel(m_state.bkColour);
  int y = top;
  for (const TextRun& line : lines) {
    const int lineWidth = line.width >= 0 ? line.width : TextWidth(*m_state.font, line.text);
    int x = rect.left;
    if (format & DT_CENTER) {
      // A line wider than the rectangle gets a negative offset and spills out on both sides.
      x = rect.left + (width - lineWidth) / 2;
    } else if (format & DT_RIGHT) {
      x = rect.right - lineWidth;
    }
    canvas.Changed(DrawTextRun(canvas.Image(), clip, *m_state.font, mono, canvas.At(x, y), line, pixel(m_state.textColour), background));
    y += lineHeight;
  }
  // The height from rect.top to the bottom of the text: 7 + 16 = 23 for a centred single line in
  // the example.
  return (top - rect.top) + total;
}

bool DeviceContext::TextExtent(std::u16string_view text, SIZE& size) {
  TEXTMETRICW metrics;
  if (!FontMetrics(*m_state.font, metrics)) return false;
  // Width from the font's measure of the text, height from the font's tmHeight.
  size = SIZE{TextWidth(*m_state.font, text), metrics.tmHeight};
  return true;
}

bool DeviceContext::TextMetrics(TEXTMETRICW& metrics) { return FontMetrics(*m_state.font, metrics); }

}  // namespace gdi
