// The list view (SysListView32) in report view: a header control window over a table view of rows,
// one line each, which keeps nothing per row but its place (a million rows cost a few megabytes).
// Rows keep their texts, an image, a state and the caller's data; a text that is a callback
// (LPSTR_TEXTCALLBACKW), and a sub-item's text that was never set, is asked of the parent with
// LVN_GETDISPINFOW each time it is needed. Owner-drawn lists (LVS_OWNERDRAWFIXED) have their parent draw each row with
// WM_DRAWITEM, in a DC that holds the list's font. State changes are reported with LVN_ITEMCHANGED, header clicks as LVN_COLUMNCLICK; the
// user's clicks and moving keys set the selection mark.
//
// An owner-data list (LVS_OWNERDATA) keeps no rows of the parent's: LVM_SETITEMCOUNT sets how many
// there are, every text is asked of the parent by the row's place (with no item data), and the
// list keeps only each row's state. It takes no rows one by one and does not sort: the parent
// keeps its rows in order and redraws the list.

#include "platform/gdi/CDCSurface.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/internal/ControlWidget.h"
#include "platform/ui/internal/ImageListData.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace qvui {

namespace {

struct Column {
  int fmt {LVCFMT_LEFT};
};

struct Row {
  std::vector<std::optional<QString>> texts;  // none: the parent gives the text
  LPARAM lParam {};
  int image {};
  UINT state {};     // besides selection and focus, which the view keeps
};

struct ListState {
  std::vector<Column> columns;
  std::vector<Row> rows;
  HWND header {};
  HIMAGELIST small {};
  DWORD exStyle {};
  int selectionMark {-1};
  bool reporting {true};
  bool redraw {true};   // WM_SETREDRAW
  size_t pending {};    // rows appended while redrawing is off that the view has not been told of
  size_t pendingColumns {};  // the same of columns
  bool ownerData {};    // LVS_OWNERDATA, fixed when the list is made
  size_t ownerRows {};  // the rows of an owner-data list, which keeps none of them
  Row blank;            // what an owner-data list answers for any of its rows
};

size_t RowCount(const ListState& s) { return s.ownerData ? s.ownerRows : s.rows.size(); }

// A row of the list; for an owner-data list a blank row, the parent's rows having no data here.
Row& RowAt(ListState& s, size_t row) {
  if (!s.ownerData) return s.rows[row];
  s.blank = Row {};
  return s.blank;
}

std::map<HWND, ListState>& States() {
  static std::map<HWND, ListState> states;
  return states;
}

LRESULT Notify(HWND hwnd, UINT code, NMHDR* hdr) {
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  *hdr = NMHDR {hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// The text a caller sets: a string, the callback mark, or (null) an empty text.
std::optional<QString> TextSet(LPCWSTR text) {
  if (text == LPSTR_TEXTCALLBACKW) return std::nullopt;
  return text ? ToQt(text) : QString();
}

QString TextOf(HWND hwnd, int row, int column) {
  ListState& s = States()[hwnd];
  const Row& r = RowAt(s, static_cast<size_t>(row));
  size_t c = static_cast<size_t>(column);
  if (c < r.texts.size() && r.texts[c]) return *r.texts[c];
  WCHAR buffer[520] {};
  NMLVDISPINFOW info {};
  info.item = LVITEMW {LVIF_TEXT, row, column, 0, 0, buffer, 520, 0, r.lParam};
  Notify(hwnd, LVN_GETDISPINFOW, &info.hdr);
  return info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACKW ? ToQt(info.item.pszText) : QString();
}

class RowsModel : public QAbstractTableModel {
public:
  explicit RowsModel(HWND hwnd, QObject* parent) : QAbstractTableModel(parent), m_hwnd(hwnd) {}
  int rowCount(const QModelIndex& parent) const override {
    const ListState& s = States()[m_hwnd];
    return parent.isValid() ? 0 : static_cast<int>(RowCount(s) - s.pending);
  }
  int columnCount(const QModelIndex& parent) const override {
    const ListState& s = States()[m_hwnd];
    return parent.isValid() ? 0 : std::max(1, static_cast<int>(s.columns.size() - s.pendingColumns));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    ListState& s = States()[m_hwnd];
    if (!index.isValid() || index.row() >= static_cast<int>(RowCount(s))) return QVariant();
    const Row& r = RowAt(s, static_cast<size_t>(index.row()));
    switch (role) {
    case Qt::DisplayRole:
      // Callback texts are asked for each time they are shown, as the original control does.
      return TextOf(m_hwnd, index.row(), index.column());
    case Qt::DecorationRole:
      if (index.column() == 0 && s.small) return ImageListPixmap(s.small, r.image);
      return QVariant();
    case Qt::CheckStateRole:
      if (index.column() == 0 && (s.exStyle & LVS_EX_CHECKBOXES))
        return (r.state & LVIS_STATEIMAGEMASK) == static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)) ? Qt::Checked : Qt::Unchecked;
      return QVariant();
    case Qt::TextAlignmentRole: {
      size_t c = static_cast<size_t>(index.column());
      int fmt = c < s.columns.size() ? s.columns[c].fmt & LVCFMT_JUSTIFYMASK : LVCFMT_LEFT;
      Qt::Alignment a = fmt == LVCFMT_RIGHT ? Qt::AlignRight : fmt == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
      return QVariant::fromValue(a | Qt::AlignVCenter);
    }
    default: return QVariant();
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0 && (States()[m_hwnd].exStyle & LVS_EX_CHECKBOXES)) f |= Qt::ItemIsUserCheckable;
    return f;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::CheckStateRole || !index.isValid()) return false;
    Row& r = RowAt(States()[m_hwnd], static_cast<size_t>(index.row()));
    r.state = (r.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(value.toInt() == Qt::Checked ? 2 : 1);
    emit dataChanged(index, index);
    return true;
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  // The rows of an owner-data list: that many, none selected.
  void SetCount(size_t count) {
    beginResetModel();
    States()[m_hwnd].ownerRows = count;
    endResetModel();
  }
  void InsertRow(int at, Row row) {
    beginInsertRows(QModelIndex(), at, at);
    auto& rows = States()[m_hwnd].rows;
    rows.insert(rows.begin() + at, std::move(row));
    endInsertRows();
  }
  // An appended row the view hears of with the others at the next Announce.
  void AppendQuietly(Row row) {
    ListState& s = States()[m_hwnd];
    s.rows.push_back(std::move(row));
    ++s.pending;
  }
  void Announce() {
    ListState& s = States()[m_hwnd];
    if (!s.pending) return;
    beginInsertRows(QModelIndex(), static_cast<int>(s.rows.size() - s.pending), static_cast<int>(s.rows.size()) - 1);
    s.pending = 0;
    endInsertRows();
  }
  void RemoveRow(int at) {
    beginRemoveRows(QModelIndex(), at, at);
    ListState& s = States()[m_hwnd];
    if (s.ownerData) --s.ownerRows;
    else s.rows.erase(s.rows.begin() + at);
    endRemoveRows();
  }
  void ColumnsChanged() {
    beginResetModel();
    endResetModel();
  }
  // One column in at `at` by `insert`: the view keeps the other columns and their widths, so that
  // adding many columns one by one costs no more than each one's own.
  template <typename Insert>
  void InsertColumn(int at, Insert insert) {
    // The first column takes the place of the one a list without columns shows.
    if (States()[m_hwnd].columns.empty()) {
      beginResetModel();
      insert();
      endResetModel();
      return;
    }
    beginInsertColumns(QModelIndex(), at, at);
    insert();
    endInsertColumns();
  }
  // Columns appended while redrawing is off: the view hears of them later, all at once (Announce).
  template <typename Insert>
  void AppendColumnQuietly(Insert insert) {
    insert();
    ++States()[m_hwnd].pendingColumns;
  }
  // The columns appended quietly, told to the view in one piece; answers the first of them.
  int AnnounceColumns() {
    ListState& s = States()[m_hwnd];
    const auto first = static_cast<int>(s.columns.size() - s.pendingColumns);
    // The first columns take the place of the one a list without columns shows.
    if (first == 0) beginResetModel();
    else beginInsertColumns(QModelIndex(), first, static_cast<int>(s.columns.size()) - 1);
    s.pendingColumns = 0;
    if (first == 0) endResetModel();
    else endInsertColumns();
    return first;
  }
  void Changed(int row) {
    emit dataChanged(index(row, 0), index(row, columnCount(QModelIndex()) - 1));
  }

private:
  HWND m_hwnd {};
};

class RowsView : public QTableView {
public:
  explicit RowsView(HWND hwnd, QWidget* parent) : QTableView(parent), m_hwnd(hwnd) {
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  }

  // Every row is as high as a line of text in the list's font with, where the list has them, a
  // check box and an image; no row's texts are asked for it.
  void UpdateRowHeight() {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    const ListState& s = States()[m_hwnd];
    if (s.small) option.features |= QStyleOptionViewItem::HasDecoration;
    if (s.exStyle & LVS_EX_CHECKBOXES) option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    if (height != verticalHeader()->defaultSectionSize()) verticalHeader()->setDefaultSectionSize(height);
  }

  // Brings the row into view at once, rows given just before included.
  void Reveal(int row) {
    executeDelayedItemsLayout();
    scrollTo(model()->index(row, 0));
  }

protected:
  void paintEvent(QPaintEvent* e) override {
    DWORD style = static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_STYLE));
    if (!(style & LVS_OWNERDRAWFIXED)) return QTableView::paintEvent(e);
    QPainter painter(viewport());
    painter.fillRect(e->rect(), palette().base());
    const int rows = model() ? model()->rowCount() : 0;
    const int first = rowAt(e->rect().top());
    if (first < 0) return;
    const int last = rowAt(e->rect().bottom());
    // Each row is drawn as far as the update reaches: its owner draws only the columns there.
    for (int row = first; row <= (last < 0 ? rows - 1 : last); ++row)
      DrawOwnerRow(painter, QRect(e->rect().left(), rowViewportPosition(row), e->rect().width(), rowHeight(row)), row);
  }
  // Left and right scroll the rows sideways, Home and End go to the first and the last row, as in
  // a list of lines rather than a table of cells.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    if (action == MoveLeft || action == MoveRight) {
      QScrollBar* bar = horizontalScrollBar();
      bar->setValue(bar->value() + (action == MoveLeft ? -1 : 1) * bar->singleStep());
      return currentIndex();
    }
    if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
    const QModelIndex moved = QTableView::moveCursor(action, modifiers);
    return moved.isValid() ? moved.siblingAtColumn(currentIndex().isValid() ? currentIndex().column() : 0) : moved;
  }
  void changeEvent(QEvent* e) override {
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange) UpdateRowHeight();
  }

  // The user's click on a row, a moving key (arrows, Home, End, pages) or a key that finds another
  // row makes that row the selection mark, where a range with Shift starts; with Shift held the
  // mark stays.
  void mousePressEvent(QMouseEvent* e) override {
    QTableView::mousePressEvent(e);
    if (QModelIndex at = indexAt(e->position().toPoint()); at.isValid()) Mark(at, e->modifiers());
  }
  void keyPressEvent(QKeyEvent* e) override {
    QPersistentModelIndex before = currentIndex();
    QTableView::keyPressEvent(e);
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    const bool moving = e->key() >= Qt::Key_Home && e->key() <= Qt::Key_PageDown;
    // A moving key that stays on the focused row (Home on the first) still selects it.
    if (moving && current == before && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
        !selectionModel()->isRowSelected(current.row(), QModelIndex()))
      selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (moving || current != before) Mark(current, e->modifiers());
  }

private:
  // The parent draws the whole row into a DC on a picture of it, in the list's coordinates.
  void DrawOwnerRow(QPainter& painter, const QRect& rect, int row) const {
    QPoint client = viewport()->mapTo(parentWidget(), rect.topLeft());
    auto surface = std::make_shared<CImageSurface>(rect.width(), rect.height());
    QImage blank(rect.size(), QImage::Format_RGB32);
    blank.fill(palette().base().color());
    surface->SetImage(blank);
    HDC dc = CreateDCForSurface(surface, -client);
    // The parent draws in the list's font, the one the rows are measured by.
    SelectObject(dc, OwnerDrawFont(m_hwnd));
    UINT state = 0;
    if (selectionModel()->isRowSelected(row, QModelIndex())) state |= ODS_SELECTED;
    if (currentIndex().row() == row && hasFocus()) state |= ODS_FOCUS;
    const Row& r = RowAt(States()[m_hwnd], static_cast<size_t>(row));
    DRAWITEMSTRUCT dis {ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(m_hwnd)), static_cast<UINT>(row), ODA_DRAWENTIRE,
                        state, m_hwnd, dc,
                        RECT {client.x(), client.y(), client.x() + rect.width(), client.y() + rect.height()},
                        static_cast<ULONG_PTR>(r.lParam)};
    if (HWND parent = GetParent(m_hwnd)) SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    DeleteDC(dc);
    painter.drawImage(rect.topLeft(), surface->Image());
  }
  void Mark(const QModelIndex& index, Qt::KeyboardModifiers modifiers) const {
    if (!(modifiers & Qt::ShiftModifier) && States().count(m_hwnd)) States()[m_hwnd].selectionMark = index.row();
  }

  HWND m_hwnd {};
};

class ListPane : public QWidget {
public:
  ListPane(HWND hwnd, QWidget* parent) : QWidget(parent), m_hwnd(hwnd), m_view(new RowsView(hwnd, this)),
                                         m_model(new RowsModel(hwnd, this)) {
    m_view->setModel(m_model);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // The control's focus is the view's: it shows the focused row and takes the arrow keys.
    setFocusProxy(m_view);
    m_view->UpdateRowHeight();
    QObject::connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, [this](int value) {
      SetHeaderOffset(States()[m_hwnd].header, value);
    });
  }
  RowsView* View() const { return m_view; }
  RowsModel* Model() const { return m_model; }
  int HeaderSpace() const {
    HWND header = States()[m_hwnd].header;
    DWORD style = static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_STYLE));
    if (!header || (style & LVS_NOCOLUMNHEADER) || (style & LVS_TYPEMASK) != LVS_REPORT) return 0;
    return HeaderHeight(header);
  }
  // Columns appended while redrawing was off reach the view with the widths the header gave them.
  void AnnounceColumns() {
    HWND header = States()[m_hwnd].header;
    const int first = m_model->AnnounceColumns();
    for (int column = first; column < static_cast<int>(States()[m_hwnd].columns.size()); ++column) {
      HDITEMW w {HDI_WIDTH, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
      SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&w));
      m_view->setColumnWidth(column, w.cxy);
    }
    Layout();
  }
  void Layout() {
    int top = HeaderSpace();
    if (HWND header = States()[m_hwnd].header) {
      ShowWindow(header, top ? SW_SHOWNA : SW_HIDE);
      MoveWindow(header, 0, 0, width(), top, TRUE);
    }
    m_view->setGeometry(0, top, width(), height() - top);
  }

protected:
  void resizeEvent(QResizeEvent*) override { Layout(); }

private:
  HWND m_hwnd {};
  RowsView* m_view {};
  RowsModel* m_model {};
};

QWidget* MakeListView(HWND hwnd, QWidget* host) {
  States()[hwnd] = ListState {};
  auto* pane = new ListPane(hwnd, host);
  RowsView* view = pane->View();
  DWORD style = Find(hwnd)->style;
  States()[hwnd].ownerData = (style & LVS_OWNERDATA) != 0;
  view->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged,
                   [hwnd](const QItemSelection& on, const QItemSelection& off) {
                     auto report = [hwnd](const QItemSelection& range, bool selected) {
                       for (const QModelIndex& i : range.indexes()) {
                         if (i.column() != 0 || !States().count(hwnd)) continue;
                         const Row& r = RowAt(States()[hwnd], static_cast<size_t>(i.row()));
                         NMLISTVIEW nm {};
                         nm.iItem = i.row();
                         nm.uChanged = LVIF_STATE;
                         nm.uNewState = selected ? LVIS_SELECTED : 0;
                         nm.uOldState = selected ? 0 : LVIS_SELECTED;
                         nm.lParam = r.lParam;
                         Notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
                       }
                     };
                     report(off, false);
                     report(on, true);
                   });
  QObject::connect(view, &QTableView::doubleClicked, [hwnd](const QModelIndex& index) {
    NMITEMACTIVATE nm {};
    nm.iItem = index.row();
    nm.iSubItem = index.column();
    Notify(hwnd, NM_DBLCLK, &nm.hdr);
  });
  AdoptControlWidget(hwnd, pane);
  return pane;
}

UINT StateOf(ListPane* pane, ListState& s, int row, UINT mask) {
  UINT state = RowAt(s, static_cast<size_t>(row)).state & ~(LVIS_SELECTED | LVIS_FOCUSED);
  if (pane->View()->selectionModel()->isRowSelected(row, QModelIndex())) state |= LVIS_SELECTED;
  if (pane->View()->currentIndex().row() == row) state |= LVIS_FOCUSED;
  return state & mask;
}

void SetState(HWND hwnd, ListPane* pane, ListState& s, int row, UINT state, UINT mask) {
  QItemSelectionModel* selection = pane->View()->selectionModel();
  QModelIndex index = pane->Model()->index(row, 0);
  if (mask & LVIS_SELECTED)
    selection->select(index, ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  UINT other = mask & ~(LVIS_SELECTED | LVIS_FOCUSED);
  if (other) {
    Row& r = RowAt(s, static_cast<size_t>(row));
    UINT old = r.state;
    r.state = (r.state & ~other) | (state & other);
    if (old != r.state) {
      pane->Model()->Changed(row);
      NMLISTVIEW nm {};
      nm.iItem = row;
      nm.uChanged = LVIF_STATE;
      nm.uOldState = old;
      nm.uNewState = r.state;
      nm.lParam = r.lParam;
      Notify(hwnd, LVN_ITEMCHANGED, &nm.hdr);
    }
  }
}

QRect RowRect(ListPane* pane, int row, int part) {
  QModelIndex first = pane->Model()->index(row, 0);
  QRect r = pane->View()->visualRect(first);
  if (part == LVIR_BOUNDS || part == LVIR_SELECTBOUNDS) {
    int columns = pane->Model()->columnCount(QModelIndex());
    r = r.united(pane->View()->visualRect(pane->Model()->index(row, columns - 1)));
  } else if (part == LVIR_ICON || part == LVIR_LABEL) {
    int iconWidth = pane->View()->model()->data(first, Qt::DecorationRole).isValid() ? pane->View()->iconSize().width() + 4 : 0;
    r = part == LVIR_ICON ? QRect(r.left(), r.top(), iconWidth, r.height()) : r.adjusted(iconWidth, 0, 0, 0);
  }
  return r.translated(pane->View()->viewport()->mapTo(pane, QPoint(0, 0)));
}

// Ascending stable order by the caller's comparison of the rows' data, or with byIndex of their
// places before the sort.
void SortRows(HWND hwnd, ListPane* pane, ListState& s, PFNLVCOMPARE compare, LPARAM data, bool byIndex) {
  std::vector<size_t> order(s.rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto less = [&](size_t a, size_t b) {
    return byIndex ? compare(static_cast<LPARAM>(a), static_cast<LPARAM>(b), data) < 0
                   : compare(s.rows[a].lParam, s.rows[b].lParam, data) < 0;
  };
  // Rows already in order stay where they are: a stable sort would not move one.
  if (std::is_sorted(order.begin(), order.end(), less)) return;
  std::vector<bool> selected(s.rows.size());
  for (size_t i = 0; i < s.rows.size(); ++i) selected[i] = StateOf(pane, s, static_cast<int>(i), LVIS_SELECTED);
  std::stable_sort(order.begin(), order.end(), less);
  std::vector<Row> rows;
  rows.reserve(order.size());
  for (size_t i : order) rows.push_back(std::move(s.rows[i]));
  s.rows = std::move(rows);
  QuietChange quiet(hwnd);
  pane->Model()->Reset();
  for (size_t i = 0; i < order.size(); ++i)
    if (selected[order[i]])
      pane->View()->selectionModel()->select(pane->Model()->index(static_cast<int>(i), 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void SetColumnWidth(ListState& s, ListPane* pane, int column, int width) {
  HDITEMW item {HDI_WIDTH, std::max(width, 0), nullptr, nullptr, 0, 0, 0, 0, 0};
  SendMessageW(s.header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
  pane->View()->setColumnWidth(column, item.cxy);
}

// The width that shows the column's texts whole: the widest row's with a margin of two spaces each
// side (the room a parent drawing the rows leaves), and with the header the title's. An owner-data
// list measures the rows in view: its parent may hold millions and gives each text when asked.
int FittingWidth(HWND hwnd, ListPane* pane, ListState& s, int column, bool withHeader) {
  RowsView* view = pane->View();
  const QFontMetrics metrics(view->font());
  const int margins = 4 * metrics.horizontalAdvance(QLatin1Char(' '));
  int first = 0, end = static_cast<int>(RowCount(s));
  if (s.ownerData) {
    const QModelIndex top = view->indexAt(QPoint(1, 1));
    first = top.isValid() ? top.row() : 0;
    const int page = view->viewport()->height() / std::max(1, view->verticalHeader()->defaultSectionSize()) + 1;
    end = std::min(end, first + page);
  }
  int widest = 0;
  for (int row = first; row < end; ++row) widest = std::max(widest, metrics.horizontalAdvance(TextOf(hwnd, row, column)));
  int width = widest + margins;
  if (column == 0 && s.small) width += view->iconSize().width() + 4;
  if (column == 0 && (s.exStyle & LVS_EX_CHECKBOXES))
    width += view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + 4;
  if (withHeader) width = std::max(width, HeaderWantedWidth(s.header, column));
  return width;
}

int FindRow(ListState& s, HWND hwnd, int after, const LVFINDINFOW& find) {
  int count = static_cast<int>(RowCount(s));
  QString wanted = (find.flags & (LVFI_STRING | LVFI_PARTIAL)) ? ToQt(find.psz) : QString();
  for (int step = 0; step < count; ++step) {
    int i = after + 1 + step;
    if (i >= count) {
      if (!(find.flags & LVFI_WRAP)) break;
      i -= count;
    }
    const Row& r = RowAt(s, static_cast<size_t>(i));
    if ((find.flags & LVFI_PARAM) && r.lParam == find.lParam) return i;
    if (find.flags & (LVFI_STRING | LVFI_PARTIAL)) {
      QString text = TextOf(hwnd, i, 0);
      bool hit = (find.flags & LVFI_PARTIAL) ? text.startsWith(wanted, Qt::CaseInsensitive)
                                              : text.compare(wanted, Qt::CaseInsensitive) == 0;
      if (hit) return i;
    }
  }
  return -1;
}

LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* pane = ControlOf<ListPane>(hwnd);
  if (!pane) return DefControlProc(hwnd, message, wParam, lParam);
  ListState& s = States()[hwnd];
  int count = static_cast<int>(RowCount(s));
  auto index = static_cast<int>(wParam);
  // Rows and columns appended while redrawing is off reach the view in one piece, before anything
  // else can look at them (the header's notes of its own items while it takes a column excepted).
  const auto* inserted = message == LVM_INSERTITEMW ? reinterpret_cast<const LVITEMW*>(lParam) : nullptr;
  const bool appending = inserted && !s.redraw && inserted->iSubItem == 0 && inserted->iItem >= count &&
                         !((inserted->mask & LVIF_STATE) && (inserted->stateMask & (LVIS_SELECTED | LVIS_FOCUSED)));
  const bool appendingColumn = message == LVM_INSERTCOLUMNW && !s.redraw && index >= static_cast<int>(s.columns.size());
  const bool headerItemChanged = message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == HDN_ITEMCHANGEDW;
  if (s.pendingColumns && !appendingColumn && !headerItemChanged) pane->AnnounceColumns();
  if (s.pending && !appending && message != LVM_GETITEMCOUNT) pane->Model()->Announce();
  switch (message) {
  case WM_CREATE:
    s.header = CreateWindowExW(0, WC_HEADERW, u"", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
    pane->Layout();
    return 0;
  case WM_STYLECHANGED:
    if (wParam == static_cast<WPARAM>(GWL_STYLE))
      pane->View()->setSelectionMode((Find(hwnd)->style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                                          : QAbstractItemView::ExtendedSelection);
    pane->Layout();
    return 0;
  case WM_NOTIFY: {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr || hdr->hwndFrom != s.header) return 0;
    auto* nm = reinterpret_cast<NMHEADERW*>(lParam);
    if (hdr->code == HDN_ITEMCLICKW) {
      NMLISTVIEW click {};
      click.iItem = -1;
      click.iSubItem = nm->iItem;
      Notify(hwnd, LVN_COLUMNCLICK, &click.hdr);
    } else if (hdr->code == HDN_DIVIDERDBLCLICKW && nm->iItem >= 0 && nm->iItem < static_cast<int>(s.columns.size())) {
      SetColumnWidth(s, pane, nm->iItem, FittingWidth(hwnd, pane, s, nm->iItem, true));
    } else if (hdr->code == HDN_ITEMCHANGEDW) {
      HDITEMW item {HDI_WIDTH, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
      SendMessageW(s.header, HDM_GETITEMW, static_cast<WPARAM>(nm->iItem), reinterpret_cast<LPARAM>(&item));
      pane->View()->setColumnWidth(nm->iItem, item.cxy);
    }
    // What the header tells the list goes on to the list's parent as well.
    if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, WM_NOTIFY, wParam, lParam);
    return 0;
  }
  case WM_DRAWITEM:
    // The header's owner-drawn items are drawn by the list's parent.
    if (HWND parent = GetParent(hwnd)) return SendMessageW(parent, message, wParam, lParam);
    return 0;
  case LVM_GETHEADER: return reinterpret_cast<LRESULT>(s.header);
  case LVM_INSERTCOLUMNW: {
    auto* col = reinterpret_cast<const LVCOLUMNW*>(lParam);
    if (!col || index < 0) return -1;
    int at = std::min(index, static_cast<int>(s.columns.size()));
    int fmt = (col->mask & LVCF_FMT) ? col->fmt : LVCFMT_LEFT;
    int width = (col->mask & LVCF_WIDTH) ? col->cx : 100;
    HDITEMW item {HDI_TEXT | HDI_FORMAT | HDI_WIDTH, width, (col->mask & LVCF_TEXT) ? col->pszText : const_cast<LPWSTR>(u""),
                  nullptr, 0, HDF_STRING | (fmt & LVCFMT_JUSTIFYMASK), 0, 0, 0};
    SendMessageW(s.header, HDM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    const auto insert = [&s, at, fmt] {
      s.columns.insert(s.columns.begin() + at, Column {fmt});
      for (Row& r : s.rows)
        if (static_cast<size_t>(at) <= r.texts.size()) r.texts.insert(r.texts.begin() + at, std::nullopt);
    };
    if (appendingColumn) {
      pane->Model()->AppendColumnQuietly(insert);
      return at;
    }
    pane->Model()->InsertColumn(at, insert);
    HDITEMW w {HDI_WIDTH, 0, nullptr, nullptr, 0, 0, 0, 0, 0};
    SendMessageW(s.header, HDM_GETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&w));
    pane->View()->setColumnWidth(at, w.cxy);
    pane->Layout();
    return at;
  }
  case LVM_DELETECOLUMN: {
    if (index < 0 || index >= static_cast<int>(s.columns.size())) return FALSE;
    SendMessageW(s.header, HDM_DELETEITEM, wParam, 0);
    s.columns.erase(s.columns.begin() + index);
    for (Row& r : s.rows)
      if (static_cast<size_t>(index) < r.texts.size()) r.texts.erase(r.texts.begin() + index);
    pane->Model()->ColumnsChanged();
    return TRUE;
  }
  case LVM_GETCOLUMNW:
  case LVM_SETCOLUMNW: {
    auto* col = reinterpret_cast<LVCOLUMNW*>(lParam);
    if (!col || index < 0 || index >= static_cast<int>(s.columns.size())) return FALSE;
    HDITEMW item {HDI_TEXT | HDI_FORMAT | HDI_WIDTH, col->cx, col->pszText, nullptr, col->cchTextMax, col->fmt, 0, 0, 0};
    if (message == LVM_GETCOLUMNW) {
      SendMessageW(s.header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&item));
      if (col->mask & LVCF_FMT) col->fmt = s.columns[static_cast<size_t>(index)].fmt;
      if (col->mask & LVCF_WIDTH) col->cx = item.cxy;
      if (col->mask & LVCF_SUBITEM) col->iSubItem = index;
      return TRUE;
    }
    item.mask = ((col->mask & LVCF_TEXT) ? HDI_TEXT : 0) | ((col->mask & LVCF_WIDTH) ? HDI_WIDTH : 0);
    if (col->mask & LVCF_FMT) {
      s.columns[static_cast<size_t>(index)].fmt = col->fmt;
      item.mask |= HDI_FORMAT;
      item.fmt = HDF_STRING | (col->fmt & LVCFMT_JUSTIFYMASK);
    }
    SendMessageW(s.header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&item));
    if (col->mask & LVCF_WIDTH) pane->View()->setColumnWidth(index, col->cx);
    pane->View()->viewport()->update();
    return TRUE;
  }
  case LVM_GETCOLUMNWIDTH: return index >= 0 && index < static_cast<int>(s.columns.size()) ? pane->View()->columnWidth(index) : 0;
  case LVM_SETCOLUMNWIDTH: {
    if (index < 0 || index >= static_cast<int>(s.columns.size())) return FALSE;
    int width = static_cast<short>(LOWORD(lParam));
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
      width = FittingWidth(hwnd, pane, s, index, width == LVSCW_AUTOSIZE_USEHEADER);
      // The last column fitted with its title takes what is left of the list as well.
      if (static_cast<short>(LOWORD(lParam)) == LVSCW_AUTOSIZE_USEHEADER && index + 1 == static_cast<int>(s.columns.size())) {
        int others = 0;
        for (int c = 0; c < index; ++c) others += pane->View()->columnWidth(c);
        width = std::max(width, pane->View()->viewport()->width() - others);
      }
    }
    SetColumnWidth(s, pane, index, width);
    return TRUE;
  }
  case LVM_INSERTITEMW: {
    auto* item = reinterpret_cast<const LVITEMW*>(lParam);
    if (!item || item->iSubItem != 0 || s.ownerData) return -1;
    int at = std::clamp(item->iItem, 0, count);
    Row row;
    // Sub-items' texts take room once they are set; a text the parent gives takes none.
    std::optional<QString> text = (item->mask & LVIF_TEXT) ? TextSet(item->pszText) : QString();
    if (text) row.texts.push_back(std::move(text));
    if (item->mask & LVIF_PARAM) row.lParam = item->lParam;
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask & ~(LVIS_SELECTED | LVIS_FOCUSED);
    if (s.exStyle & LVS_EX_CHECKBOXES && !(row.state & LVIS_STATEIMAGEMASK)) row.state |= INDEXTOSTATEIMAGEMASK(1);
    if (appending) {
      pane->Model()->AppendQuietly(std::move(row));
      return at;
    }
    pane->Model()->InsertRow(at, std::move(row));
    if ((item->mask & LVIF_STATE) && (item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED)))
      SetState(hwnd, pane, s, at, item->state, item->stateMask & (LVIS_SELECTED | LVIS_FOCUSED));
    return at;
  }
  case LVM_DELETEITEM: {
    if (index < 0 || index >= count) return FALSE;
    NMLISTVIEW nm {};
    nm.iItem = index;
    nm.lParam = RowAt(s, static_cast<size_t>(index)).lParam;
    Notify(hwnd, LVN_DELETEITEM, &nm.hdr);
    QuietChange quiet(hwnd);
    pane->Model()->RemoveRow(index);
    return TRUE;
  }
  case LVM_DELETEALLITEMS: {
    NMLISTVIEW all {};
    all.iItem = -1;
    // A non-zero answer spares the per-item notifications.
    bool each = !Notify(hwnd, LVN_DELETEALLITEMS, &all.hdr);
    for (int i = 0; each && i < count; ++i) {
      NMLISTVIEW nm {};
      nm.iItem = i;
      nm.lParam = RowAt(s, static_cast<size_t>(i)).lParam;
      Notify(hwnd, LVN_DELETEITEM, &nm.hdr);
    }
    QuietChange quiet(hwnd);
    s.rows.clear();
    s.ownerRows = 0;
    pane->Model()->Reset();
    s.selectionMark = -1;
    return TRUE;
  }
  case LVM_GETITEMCOUNT: return count;
  case LVM_SETITEMCOUNT:
    if (s.ownerData) {
      QuietChange quiet(hwnd);
      s.selectionMark = -1;
      pane->Model()->SetCount(wParam);
      return TRUE;
    }
    // Room for that many rows at once, so that adding them one by one moves none.
    try {
      s.rows.reserve(std::max(s.rows.size(), static_cast<size_t>(wParam)));
    } catch (const std::exception&) {
      return FALSE;
    }
    return TRUE;
  case LVM_GETITEMW:
  case LVM_SETITEMW: {
    auto* item = reinterpret_cast<LVITEMW*>(lParam);
    if (!item || item->iItem < 0 || item->iItem >= count) return FALSE;
    Row& r = RowAt(s, static_cast<size_t>(item->iItem));
    size_t sub = static_cast<size_t>(std::max(item->iSubItem, 0));
    if (message == LVM_GETITEMW) {
      if ((item->mask & LVIF_TEXT) && item->pszText) CopyOut(TextOf(hwnd, item->iItem, static_cast<int>(sub)), item->pszText, item->cchTextMax);
      if (item->mask & LVIF_PARAM) item->lParam = r.lParam;
      if (item->mask & LVIF_IMAGE) item->iImage = r.image;
      if (item->mask & LVIF_STATE) item->state = StateOf(pane, s, item->iItem, item->stateMask);
      return TRUE;
    }
    if (item->mask & LVIF_TEXT) {
      if (sub >= r.texts.size()) r.texts.resize(sub + 1);
      r.texts[sub] = TextSet(item->pszText);
    }
    if (item->mask & LVIF_PARAM) r.lParam = item->lParam;
    if (item->mask & LVIF_IMAGE) r.image = item->iImage;
    if (item->mask & LVIF_STATE) SetState(hwnd, pane, s, item->iItem, item->state, item->stateMask);
    pane->Model()->Changed(item->iItem);
    return TRUE;
  }
  case LVM_SETITEMTEXTW:
  case LVM_GETITEMTEXTW: {
    auto* item = reinterpret_cast<LVITEMW*>(lParam);
    if (!item || index < 0 || index >= count) return message == LVM_SETITEMTEXTW ? FALSE : 0;
    size_t sub = static_cast<size_t>(std::max(item->iSubItem, 0));
    if (message == LVM_GETITEMTEXTW) return CopyOut(TextOf(hwnd, index, static_cast<int>(sub)), item->pszText, item->cchTextMax);
    Row& r = RowAt(s, static_cast<size_t>(index));
    if (sub >= r.texts.size()) r.texts.resize(sub + 1);
    r.texts[sub] = TextSet(item->pszText);
    pane->Model()->Changed(index);
    return TRUE;
  }
  case LVM_SETITEMSTATE: {
    auto* item = reinterpret_cast<const LVITEMW*>(lParam);
    if (!item) return FALSE;
    if (index == -1) {
      for (int i = 0; i < count; ++i) SetState(hwnd, pane, s, i, item->state, item->stateMask);
      return TRUE;
    }
    if (index < 0 || index >= count) return FALSE;
    SetState(hwnd, pane, s, index, item->state, item->stateMask);
    return TRUE;
  }
  case LVM_GETITEMSTATE: return index >= 0 && index < count ? StateOf(pane, s, index, static_cast<UINT>(lParam)) : 0;
  case LVM_GETSELECTEDCOUNT: return pane->View()->selectionModel()->selectedRows().size();
  case LVM_GETNEXTITEM: {
    UINT flags = static_cast<UINT>(lParam) & 0xFF;
    for (int i = std::max(index + 1, 0); i < count; ++i) {
      if ((flags & LVNI_SELECTED) && !StateOf(pane, s, i, LVIS_SELECTED)) continue;
      if ((flags & LVNI_FOCUSED) && !StateOf(pane, s, i, LVIS_FOCUSED)) continue;
      return i;
    }
    return -1;
  }
  case LVM_SETSELECTIONMARK: {
    int old = s.selectionMark;
    s.selectionMark = static_cast<int>(lParam);
    return old;
  }
  case LVM_GETSELECTIONMARK: return s.selectionMark;
  case LVM_SORTITEMS:
  case LVM_SORTITEMSEX: {
    auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
    if (!compare || s.ownerData) return FALSE;
    SortRows(hwnd, pane, s, compare, static_cast<LPARAM>(wParam), message == LVM_SORTITEMSEX);
    return TRUE;
  }
  case WM_SETREDRAW:
    s.redraw = wParam != 0;
    return DefControlProc(hwnd, message, wParam, lParam);
  case LVM_FINDITEMW: {
    auto* find = reinterpret_cast<const LVFINDINFOW*>(lParam);
    return find ? FindRow(s, hwnd, index, *find) : -1;
  }
  case LVM_ENSUREVISIBLE:
    if (index < 0 || index >= count) return FALSE;
    pane->View()->Reveal(index);
    return TRUE;
  case LVM_GETTOPINDEX: {
    QModelIndex top = pane->View()->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
  }
  case LVM_GETCOUNTPERPAGE: {
    int row = count ? std::max(1, pane->View()->visualRect(pane->Model()->index(0, 0)).height()) : pane->fontMetrics().height() + 4;
    return pane->View()->viewport()->height() / row;
  }
  case LVM_GETITEMRECT: {
    auto* r = reinterpret_cast<RECT*>(lParam);
    if (!r || index < 0 || index >= count) return FALSE;
    QRect rect = RowRect(pane, index, r->left);
    *r = RECT {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    return TRUE;
  }
  case LVM_HITTEST: {
    auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
    if (!hit) return -1;
    QPoint at = pane->View()->viewport()->mapFrom(pane, QPoint(hit->pt.x, hit->pt.y));
    QModelIndex i = pane->View()->indexAt(at);
    hit->iItem = i.isValid() ? i.row() : -1;
    hit->iSubItem = i.isValid() ? i.column() : 0;
    hit->flags = i.isValid() ? LVHT_ONITEMLABEL : at.y() < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
    return hit->iItem;
  }
  case LVM_SETIMAGELIST: {
    HIMAGELIST old = s.small;
    if (wParam == LVSIL_SMALL || wParam == LVSIL_NORMAL) {
      s.small = reinterpret_cast<HIMAGELIST>(lParam);
      QSize size = ImageListSize(s.small);
      if (!size.isEmpty()) pane->View()->setIconSize(size);
      pane->View()->UpdateRowHeight();
      pane->View()->viewport()->update();
    }
    return reinterpret_cast<LRESULT>(old);
  }
  case LVM_SETEXTENDEDLISTVIEWSTYLE: {
    DWORD old = s.exStyle;
    DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
    s.exStyle = (s.exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
    if ((s.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
      for (Row& r : s.rows)
        if (!(r.state & LVIS_STATEIMAGEMASK)) r.state |= INDEXTOSTATEIMAGEMASK(1);
    pane->View()->UpdateRowHeight();
    pane->View()->viewport()->update();
    return old;
  }
  case LVM_GETEXTENDEDLISTVIEWSTYLE: return s.exStyle;
  case LVM_REDRAWITEMS: pane->View()->viewport()->update(); return TRUE;
  case WM_LBUTTONUP:
  case WM_RBUTTONUP: {
    DefControlProc(hwnd, message, wParam, lParam);
    if (!IsWindow(hwnd)) return 0;
    NMITEMACTIVATE nm {};
    QPoint at = pane->View()->viewport()->mapFrom(pane, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    QModelIndex i = pane->View()->indexAt(at);
    nm.iItem = i.isValid() ? i.row() : -1;
    nm.iSubItem = i.isValid() ? i.column() : 0;
    nm.ptAction = POINT {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    Notify(hwnd, message == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, &nm.hdr);
    return 0;
  }
  case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_NCDESTROY:
    States().erase(hwnd);
    return DefControlProc(hwnd, message, wParam, lParam);
  default: return DefControlProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterListViewClass() {
  RegisterControl({WC_LISTVIEWW, ListProc, MakeListView, COLOR_WINDOW});
}

}  // namespace qvui
