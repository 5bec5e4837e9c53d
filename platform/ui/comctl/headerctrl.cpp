// The header control (SysHeader32) over QHeaderView: titles, widths and formats per item, a bitmap
// beside the title (HDF_BITMAP), owner-drawn items (HDF_OWNERDRAW: WM_DRAWITEM to the parent),
// clicks (HDN_ITEMCLICKW), double clicks on a divider (HDN_DIVIDERDBLCLICKW) and the end of a
// resize by the user (HDN_ENDTRACKW).

#include "platform/gdi/CDCSurface.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/comctl/commctrl.h"
#include "platform/ui/internal/ControlWidget.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionHeader>

#include <memory>
#include <vector>

namespace qvui {

namespace {

struct HeaderItem {
  QString text;
  int fmt {HDF_LEFT | HDF_STRING};
  LPARAM lParam {};
  HBITMAP bitmap {};
};

class HeaderView : public QHeaderView {
public:
  HeaderView(HWND hwnd, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_hwnd(hwnd), m_model(new QStandardItemModel(0, 0, this)) {
    setModel(m_model);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionClicked, [this](int section) { Notify(HDN_ITEMCLICKW, section); });
    connect(this, &QHeaderView::sectionHandleDoubleClicked, [this](int section) { Notify(HDN_DIVIDERDBLCLICKW, section); });
    connect(this, &QHeaderView::sectionResized, [this](int section, int, int) {
      m_resized = section;
      if (!QuietChange::IsQuiet(m_hwnd)) Notify(HDN_ITEMCHANGEDW, section);
    });
  }

  std::vector<HeaderItem> items;

  void Insert(int at, const HeaderItem& item, int width) {
    items.insert(items.begin() + at, item);
    m_model->insertColumn(at);
    m_model->setHeaderData(at, Qt::Horizontal, item.text);
    resizeSection(at, width);
    Align(at);
  }
  void Remove(int at) {
    items.erase(items.begin() + at);
    m_model->removeColumn(at);
  }
  // A section's height: one line of text in the header's font and style, with a section's
  // margins. Every section has that height, whatever its text; the view's own size hint measures
  // up to two hundred sections instead, afresh each time a column comes or goes, which a list
  // pays at every column it inserts.
  int LineHeight() const {
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = 0;
    option.text = QStringLiteral("Xg");
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this).height();
  }

  void Align(int at) {
    int fmt = items[static_cast<size_t>(at)].fmt & HDF_JUSTIFYMASK;
    Qt::Alignment a = fmt == HDF_RIGHT ? Qt::AlignRight : fmt == HDF_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    m_model->setHeaderData(at, Qt::Horizontal, QVariant::fromValue(a | Qt::AlignVCenter), Qt::TextAlignmentRole);
    m_model->setHeaderData(at, Qt::Horizontal, items[static_cast<size_t>(at)].text);
    viewport()->update();
  }

  // The room left and right of a title.
  int TitleMargin() const { return style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 2; }
  // The width that shows the item's title whole: the title, its margins and a bitmap beside it.
  // An owner-drawn item is given room for a mark as well, where its owner shows a sort arrow.
  int WantedWidth(int at) const {
    const HeaderItem& item = items[static_cast<size_t>(at)];
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(item.text) + 2 * TitleMargin();
    if ((item.fmt & HDF_BITMAP) && item.bitmap) width += ImageOfBitmap(item.bitmap).width() + TitleMargin();
    if (item.fmt & HDF_OWNERDRAW) width += 4 * metrics.horizontalAdvance(QLatin1Char(' '));
    return width;
  }

  LRESULT Notify(UINT code, int item, HDITEMW* data = nullptr) {
    HWND parent = GetParent(m_hwnd);
    if (!parent) return 0;
    NMHEADERW nm {NMHDR {m_hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd)), code}, item, 0, data};
    return SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  }

protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override {
    if (section < 0 || section >= static_cast<int>(items.size())) return QHeaderView::paintSection(painter, rect, section);
    const HeaderItem& item = items[static_cast<size_t>(section)];
    if (item.fmt & HDF_OWNERDRAW) {
      PaintOwnerDrawn(painter, rect, section);
      return;
    }
    const QImage image = (item.fmt & HDF_BITMAP) && item.bitmap ? ImageOfBitmap(item.bitmap) : QImage();
    // The style leaves the painter clipped to nothing; the title and the bitmap need the section.
    painter->save();
    m_titleApart = !image.isNull();
    QHeaderView::paintSection(painter, rect, section);
    m_titleApart = false;
    painter->restore();
    if (!image.isNull()) PaintTitleAndBitmap(painter, rect, item, image, section == m_pressed);
  }
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (m_titleApart) option->text.clear();
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    int resized = m_resized;
    m_resized = -1;
    Press(-1);
    QHeaderView::mouseReleaseEvent(e);
    if (resized >= 0) Notify(HDN_ENDTRACKW, resized);
  }
  void mousePressEvent(QMouseEvent* e) override {
    m_resized = -1;
    // An item is pressed by the left button on it; near its right edge the button sizes it.
    int x = e->position().toPoint().x();
    int section = logicalIndexAt(x);
    int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    bool sizing = section >= 0 && x >= sectionViewportPosition(section) + sectionSize(section) - grip;
    Press(e->button() == Qt::LeftButton && !sizing ? section : -1);
    QHeaderView::mousePressEvent(e);
  }

private:
  // The title keeps the room it needs and the bitmap sits beside it, on the side the format says;
  // the title is cut short only where the item cannot hold both.
  void PaintTitleAndBitmap(QPainter* painter, const QRect& rect, const HeaderItem& item, const QImage& image, bool pressed) const {
    const int margin = TitleMargin();
    const QFontMetrics metrics(font());
    const int room = std::max(0, rect.width() - 2 * margin - image.width() - margin);
    const QString title = metrics.elidedText(item.text, Qt::ElideRight, room);
    const int titleWidth = title.isEmpty() ? 0 : metrics.horizontalAdvance(title);
    const int both = titleWidth + (titleWidth ? margin : 0) + image.width();
    const int align = item.fmt & HDF_JUSTIFYMASK;
    const int inner = rect.width() - 2 * margin;
    int x = rect.left() + margin + (align == HDF_RIGHT ? inner - both : align == HDF_CENTER ? (inner - both) / 2 : 0);
    x = std::max(x, rect.left() + margin);
    const QPoint press = pressed ? QPoint(1, 1) : QPoint();
    const bool right = item.fmt & HDF_BITMAP_ON_RIGHT;
    const int titleX = right ? x : x + image.width() + margin;
    const int imageX = right ? x + titleWidth + (titleWidth ? margin : 0) : x;
    painter->save();
    painter->setClipRect(rect);
    painter->setFont(font());
    painter->setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter->drawText(QRect(titleX, rect.top(), titleWidth, rect.height()).translated(press), Qt::AlignLeft | Qt::AlignVCenter, title);
    painter->drawImage(QPoint(imageX, rect.top() + (rect.height() - image.height()) / 2) + press, image);
    painter->restore();
  }

  void Press(int section) {
    if (m_pressed == section) return;
    m_pressed = section;
    viewport()->update();
  }

  // The parent draws the item into a DC on a picture of it.
  void PaintOwnerDrawn(QPainter* painter, const QRect& rect, int section) const {
    HWND parent = GetParent(m_hwnd);
    auto surface = std::make_shared<CImageSurface>(rect.width(), rect.height());
    surface->SetImage([&] {
      QImage blank(rect.size(), QImage::Format_RGB32);
      blank.fill(palette().button().color());
      return blank;
    }());
    HDC dc = CreateDCForSurface(surface, QPoint(-rect.left(), -rect.top()));
    // In the header's font, as the items it draws itself.
    SelectObject(dc, OwnerDrawFont(m_hwnd));
    DRAWITEMSTRUCT dis {ODT_HEADER, static_cast<UINT>(GetDlgCtrlID(m_hwnd)), static_cast<UINT>(section), ODA_DRAWENTIRE,
                        section == m_pressed ? static_cast<UINT>(ODS_SELECTED) : 0u, m_hwnd, dc, RECT {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1},
                        static_cast<ULONG_PTR>(items[static_cast<size_t>(section)].lParam)};
    if (parent) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    DeleteDC(dc);
    painter->drawImage(rect.topLeft(), surface->Image());
  }

  HWND m_hwnd {};
  QStandardItemModel* m_model {};
  int m_resized {-1};
  int m_pressed {-1};  // the item the left button holds down
  mutable bool m_titleApart {};  // the section is painted without its title, which is drawn beside its bitmap
};

QWidget* MakeHeader(HWND hwnd, QWidget* host) {
  auto* header = new HeaderView(hwnd, host);
  AdoptControlWidget(hwnd, header);
  return header;
}

void Read(HeaderView* header, int at, HDITEMW& item) {
  const HeaderItem& h = header->items[static_cast<size_t>(at)];
  if (item.mask & HDI_WIDTH) item.cxy = header->sectionSize(at);
  if ((item.mask & HDI_TEXT) && item.pszText) CopyOut(h.text, item.pszText, item.cchTextMax);
  if (item.mask & HDI_FORMAT) item.fmt = h.fmt;
  if (item.mask & HDI_LPARAM) item.lParam = h.lParam;
  if (item.mask & HDI_BITMAP) item.hbm = h.bitmap;
  if (item.mask & HDI_ORDER) item.iOrder = header->visualIndex(at);
}

void Write(HeaderView* header, int at, const HDITEMW& item) {
  HeaderItem& h = header->items[static_cast<size_t>(at)];
  if (item.mask & HDI_TEXT) h.text = ToQt(item.pszText);
  if (item.mask & HDI_FORMAT) h.fmt = item.fmt;
  if (item.mask & HDI_LPARAM) h.lParam = item.lParam;
  if (item.mask & HDI_BITMAP) h.bitmap = item.hbm;
  if (item.mask & HDI_WIDTH) header->resizeSection(at, std::max(item.cxy, 0));
  header->Align(at);
}

LRESULT HeaderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* header = ControlOf<HeaderView>(hwnd);
  if (!header) return DefControlProc(hwnd, message, wParam, lParam);
  int count = static_cast<int>(header->items.size());
  auto index = static_cast<int>(wParam);
  switch (message) {
  case HDM_GETITEMCOUNT: return count;
  case HDM_INSERTITEMW: {
    auto* item = reinterpret_cast<const HDITEMW*>(lParam);
    if (!item || index < 0) return -1;
    int at = std::min(index, count);
    QuietChange quiet(hwnd);
    header->Insert(at, HeaderItem {}, (item->mask & HDI_WIDTH) ? item->cxy : 100);
    Write(header, at, *item);
    return at;
  }
  case HDM_DELETEITEM:
    if (index < 0 || index >= count) return FALSE;
    header->Remove(index);
    return TRUE;
  case HDM_GETITEMW:
  case HDM_SETITEMW: {
    auto* item = reinterpret_cast<HDITEMW*>(lParam);
    if (!item || index < 0 || index >= count) return FALSE;
    if (message == HDM_GETITEMW) {
      Read(header, index, *item);
    } else {
      QuietChange quiet(hwnd);
      Write(header, index, *item);
    }
    return TRUE;
  }
  case HDM_GETITEMRECT: {
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r || index < 0 || index >= count) return FALSE;
    int left = header->sectionViewportPosition(index);
    *r = RECT {left, 0, left + header->sectionSize(index), header->height()};
    return TRUE;
  }
  case WM_SIZE: header->setFixedHeight(HIWORD(lParam)); return DefControlProc(hwnd, message, wParam, lParam);
  default: return DefControlProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int HeaderHeight(HWND header) {
  auto* view = ControlOf<HeaderView>(header);
  return view ? std::max(view->LineHeight(), view->fontMetrics().height() + 8) : 0;
}

int HeaderWantedWidth(HWND header, int item) {
  auto* view = ControlOf<HeaderView>(header);
  return view && item >= 0 && item < static_cast<int>(view->items.size()) ? view->WantedWidth(item) : 0;
}

void SetHeaderOffset(HWND header, int offset) {
  if (auto* view = ControlOf<HeaderView>(header)) view->setOffset(offset);
}

void RegisterHeaderClass() {
  RegisterControl({WC_HEADERW, HeaderProc, MakeHeader, COLOR_BTNFACE});
}

}  // namespace qvui
