// Menus: the menu model behind HMENU handles, menu templates, the menu bar of a top-level window
// (a QMenuBar in its non-client area) and pop-up menus. Menus are built into Qt menus when they
// open, after the owner window has had WM_INITMENUPOPUP to bring the items up to date.

#include "platform/ui/internal/WindowHost.h"
#include "platform/ui/internal/WindowTable.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qvui {

namespace {

// One menu entry. ItemFromFlags gives it either a command id or a sub-menu, never both.
struct MenuItem {
  UINT type {};   // MFT_* (MFT_SEPARATOR, breaks, MFT_RADIOCHECK, MFT_OWNERDRAW, MFT_BITMAP)
  UINT state {};  // MFS_* (grayed, checked, default)
  // The command sent with WM_COMMAND. ItemFromFlags leaves it 0 for sub-menu items.
  UINT id {};
  // The item owns this menu: DestroyMenu, DeleteMenu and ModifyMenuW destroy it along with the
  // item.
  HMENU submenu {};
  // Stays empty for separators, bitmap items and owner-drawn items.
  CString text;
  // The check bitmaps set by SetMenuItemBitmaps feed the item's Qt icon, and ModifyMenuW carries
  // them over.
  HBITMAP checked {};
  HBITMAP unchecked {};
  // Stored and handed back by GetMenuItemInfoW; AddItems does not draw it.
  HBITMAP bitmap {};
  // The owner-draw pointer or the MIIM_DATA value.
  ULONG_PTR data {};
};

struct MenuRecord {
  std::vector<MenuItem> items;
  // True for menus made by CreatePopupMenu.
  bool popup {};
  // SetMenu sets this and clears it on the window's previous menu. MarkBarChanged redraws only
  // when it is set.
  HWND bar {};  // the window whose menu bar this is
};

// Every live menu. A handle is valid exactly while it is listed here, which FindMenu and IsMenu
// rely on.
std::map<HMENU, std::unique_ptr<MenuRecord>>& Menus() {
  static std::map<HMENU, std::unique_ptr<MenuRecord>> menus;
  return menus;
}

HMENU NewMenu(bool popup) {
  static std::uintptr_t next = 0x20000;
  // Each handle is a counter value 4 above the previous one. It is never a real pointer and is
  // never reused during a run.
  HMENU h = reinterpret_cast<HMENU>(next += 4);
  auto rec = std::make_unique<MenuRecord>();
  rec->popup = popup;
  Menus()[h] = std::move(rec);
  return h;
}

MenuRecord* FindMenu(HMENU menu) {
  auto it = Menus().find(menu);
  if (it == Menus().end()) {
    // The error code is set here, so callers only have to return failure.
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// The item named by position or by command; a command is looked for in sub-menus too.
MenuItem* FindItem(HMENU menu, UINT item, bool byPosition, HMENU* owner = nullptr) {
  // A command is searched depth-first in item order, and the first match wins. Sub-menu items are
  // descended into but never matched themselves. owner receives the menu that directly holds the
  // item.
  MenuRecord* rec = FindMenu(menu);
  if (!rec) return nullptr;
  if (byPosition) {
    // A position past the end returns null without setting an error.
    if (item >= rec->items.size()) return nullptr;
    if (owner) *owner = menu;
    return &rec->items[item];
  }
  for (MenuItem& it : rec->items) {
    if (!it.submenu && it.id == item) {
      if (owner) *owner = menu;
      return &it;
    }
    if (it.submenu)
      if (MenuItem* found = FindItem(it.submenu, item, false, owner)) return found;
  }
  return nullptr;
}

MenuItem ItemFromFlags(UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  MenuItem item;
  // The MF_ bits split between type and state. MF_STRING is zero, so a plain text item has no type
  // bits.
  item.type = flags & (MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK | MF_OWNERDRAW | MF_BITMAP | MF_RIGHTJUSTIFY);
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
  if (flags & MF_POPUP) item.submenu = reinterpret_cast<HMENU>(idOrPopup);
  else item.id = static_cast<UINT>(idOrPopup);
  // As in the Win32 call, the text argument carries the bitmap handle or the owner-draw data when
  // those flags are set.
  if (flags & MF_BITMAP) item.bitmap = reinterpret_cast<HBITMAP>(const_cast<LPWSTR>(text));
  else if (flags & MF_OWNERDRAW) item.data = reinterpret_cast<ULONG_PTR>(text);
  else if (!(flags & MF_SEPARATOR) && text) item.text = text;
  return item;
}

UINT FlagsOf(const MenuItem& item) {
  // MF_ and MFT_/MFS_ bits share values, so type and state can simply be ORed back together.
  UINT flags = item.type | item.state;
  if (item.submenu) flags |= MF_POPUP;
  return flags;
}

void MarkBarChanged(HMENU menu);

// ---- Qt menus -----------------------------------------------------------------------------------

void FillMenu(QMenu* qmenu, HMENU menu, HWND owner, bool post);

// Appends the items of menu, in order, to a QMenu or a QMenuBar. A sub-menu stays empty until it
// opens. post decides whether choosing a command posts WM_COMMAND itself or leaves it to the
// caller, which reads the chosen action.
void AddItems(QWidget* target, HMENU menu, HWND owner, bool post) {
  MenuRecord* rec = FindMenu(menu);
  if (!rec) return;
  int index = 0;
  for (const MenuItem& item : rec->items) {
    // Separators are counted too; this position goes to the owner as the low word of
    // WM_INITMENUPOPUP.
    int position = index++;
    QString text = QString::fromStdU16String(item.text.Str());
    auto* qmenu = qobject_cast<QMenu*>(target);
    // A break on the bar itself is dropped, since qmenu is null there.
    if (item.type & (MF_MENUBREAK | MF_MENUBARBREAK)) {
      // Qt menus have no columns: a break becomes a separator line.
      if (qmenu && position > 0) qmenu->addSeparator();
    }
    if (item.type & MF_SEPARATOR) {
      if (qmenu) qmenu->addSeparator();
      continue;
    }
    if (item.submenu) {
      // The QMenu is a child of target, which is how FillMenu and RealizeMenuBar later find it and
      // delete it.
      auto* sub = new QMenu(text, target);
      HMENU submenu = item.submenu;
      // Each opening sends WM_INITMENUPOPUP and then rebuilds the QMenu from the current record,
      // so changes the owner makes in its handler show up. The owner is checked in case it has
      // been destroyed.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, submenu, owner, position, post] {
        if (IsWindow(owner))
          SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(submenu), MAKELPARAM(position, FALSE));
        FillMenu(sub, submenu, owner, post);
      });
      // A disabled sub-menu cannot be opened.
      sub->menuAction()->setEnabled(!(item.state & (MF_GRAYED | MF_DISABLED)));
      if (qmenu) qmenu->addMenu(sub);
      else if (auto* bar = qobject_cast<QMenuBar*>(target)) bar->addMenu(sub);
      continue;
    }
    auto* action = new QAction(text, target);
    // TrackPopupMenu reads the chosen command back from this data.
    action->setData(item.id);
    action->setEnabled(!(item.state & (MF_GRAYED | MF_DISABLED)));
    bool checked = item.state & MF_CHECKED;
    // Only items that are checked, have check bitmaps or are radio items become checkable; other
    // items show no check mark.
    if (checked || item.checked || item.unchecked || (item.type & MFT_RADIOCHECK)) {
      action->setCheckable(true);
      action->setChecked(checked);
    }
    QIcon icon = MenuIcon(item.unchecked, item.checked);
    if (!icon.isNull()) action->setIcon(icon);
    // Without post nothing is connected, so choosing an item only closes the menu, and exec
    // reports the choice.
    if (post) {
      UINT id = item.id;
      QObject::connect(action, &QAction::triggered, action, [owner, id] {
        // As on the original platform, a menu command is posted: it runs after the menu closed.
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
      });
    }
    target->addAction(action);
  }
}

void FillMenu(QMenu* qmenu, HMENU menu, HWND owner, bool post) {
  // Actions this menu owns are deleted. Others, such as a sub-menu's own action, are only removed.
  for (QAction* a : qmenu->actions()) {
    qmenu->removeAction(a);
    if (a->parent() == qmenu) delete a;
  }
  // Child QMenus from the previous opening are deleted later rather than at once.
  for (QMenu* child : qmenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
  AddItems(qmenu, menu, owner, post);
}

void MarkBarChanged(HMENU menu) {
  MenuRecord* rec = FindMenu(menu);
  // Redraws only when menu is a window's menu bar; DrawMenuBar rebuilds the whole bar.
  if (rec && rec->bar) DrawMenuBar(rec->bar);
}

}  // namespace

namespace {

// A menu bar that shows the item the keyboard has chosen in menu mode (F10, or Alt alone) as the
// desktop's style shows an open menu's item; the style alone highlights it only while it is open.
class MenuBarWidget : public QMenuBar {
public:
  using QMenuBar::QMenuBar;

  // The bar's own keyboard mode, entered as when Alt is pressed and released with no other key.
  // The bar watches its window for that; it is told directly here, since the window layer turns
  // key events into messages before the bar's watch would see them.
  void EnterKeyboardMode() {
    // Does nothing while the bar is hidden or empty, or while an item is already active.
    if (!isVisible() || activeAction() || actions().isEmpty()) return;
    // A modifier key's event reports the modifiers as they are after it: Alt held.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    // The bar's event filter is fed a press and then a release, as if they came from its window.
    eventFilter(window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    eventFilter(window(), &release);
  }

protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override {
    QMenuBar::initStyleOption(option, action);
    // Drawing the keyboard-selected item as sunken makes it look like an open one.
    if (option->state & QStyle::State_Selected) option->state |= QStyle::State_Sunken;
  }
};

}  // namespace

void EnterMenuMode(WindowRecord& rec) {
  // Does nothing unless the window's bar is a MenuBarWidget.
  if (auto* bar = dynamic_cast<MenuBarWidget*>(rec.menuBar.data())) bar->EnterKeyboardMode();
}

void RealizeMenuBar(WindowRecord& rec) {
  // Without a menu or a host widget, the bar is removed instead.
  if (!rec.menu || !rec.host) {
    DestroyMenuBar(rec);
    return;
  }
  // The widget is created once and reused; only its contents are rebuilt on each call.
  if (!rec.menuBar) {
    rec.menuBar = new MenuBarWidget(rec.host);
    rec.menuBar->setNativeMenuBar(false);
    rec.menuBar->show();
  }
  rec.menuBar->clear();
  // Top-level QMenus from the last build are deleted later.
  for (QMenu* child : rec.menuBar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) child->deleteLater();
  HWND owner = rec.handle;
  HMENU menu = rec.menu;
  // post is true, so commands chosen on the bar are posted to the window.
  AddItems(rec.menuBar, menu, owner, true);
  // The whole bar is brought up to date once, when any of its pop-ups is about to open.
  for (QAction* a : rec.menuBar->actions())
    if (QMenu* sub = a->menu())
      QObject::connect(sub, &QMenu::aboutToShow, sub, [owner, menu] {
        // Sent whenever any of the bar's top-level pop-ups is about to open; nested pop-ups do not
        // send it.
        if (IsWindow(owner)) SendMessageW(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
      }, Qt::DirectConnection);
  // The geometry is applied again once the bar's contents change.
  ApplyGeometry(rec);
}

void DestroyMenuBar(WindowRecord& rec) {
  if (rec.menuBar) {
    // The bar is hidden at once and deleted later. Clearing the pointer makes the next
    // RealizeMenuBar create a new one.
    rec.menuBar->hide();
    rec.menuBar->deleteLater();
    rec.menuBar = nullptr;
  }
}

}  // namespace qvui

using namespace qvui;

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  auto it = Menus().find(menu);
  if (it == Menus().end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // The record is taken out of the map before its sub-menus are destroyed, so any handle reached a
  // second time fails the lookup instead of being destroyed twice.
  std::unique_ptr<MenuRecord> rec = std::move(it->second);
  Menus().erase(it);
  for (const MenuItem& item : rec->items)
    if (item.submenu) DestroyMenu(item.submenu);
  if (rec->bar)
    if (WindowRecord* w = Find(rec->bar); w && w->menu == menu) {
      w->menu = nullptr;
      DestroyMenuBar(*w);
      SetWindowPos(w->handle, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return Menus().count(menu) ? TRUE : FALSE; }

namespace {

struct TemplateReader {
  // Every read is bounded by size and fails instead of reading past the end; pos never exceeds
  // size.
  const BYTE* data;
  SIZE_T size;
  SIZE_T pos;

  bool Word(WORD& out) {
    if (size - pos < 2) return false;
    // Words are little-endian.
    out = static_cast<WORD>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return true;
  }
  // Reads a NUL-terminated UTF-16 string.
  bool Text(CString& out) {
    std::u16string text;
    for (;;) {
      WORD ch;
      if (!Word(ch)) return false;
      if (!ch) break;
      text.push_back(static_cast<char16_t>(ch));
    }
    out = CString(text);
    return true;
  }
  bool Level(HMENU menu, int depth) {
    // Nesting deeper than 32 levels fails the template instead of recursing further.
    if (depth > 32) return false;
    for (;;) {
      WORD option, id = 0;
      CString text;
      if (!Word(option)) return false;
      bool popup = option & MF_POPUP;
      // A pop-up item has no id word, so the order is option, then id for a command item, then
      // text.
      if (!popup && !Word(id)) return false;
      if (!Text(text)) return false;
      // MF_POPUP and MF_END are dropped here; MF_POPUP is added back for sub-menus.
      UINT flags = option & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW |
                             MF_RIGHTJUSTIFY);
      if (popup) {
        HMENU sub = CreatePopupMenu();
        // The sub-menu is read in full before it is appended. If that fails, it is destroyed,
        // while items already added to menu stay until the caller destroys the whole menu.
        if (!Level(sub, depth + 1) || !AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text)) {
          DestroyMenu(sub);
          return false;
        }
      } else if (id == 0 && text.IsEmpty() && !(option & ~MF_END)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      } else {
        AppendMenuW(menu, flags, id, text);
      }
      // MF_END marks the last item of this level. For a pop-up item it is checked after that
      // item's sub-level has been read.
      if (option & MF_END) return true;
    }
  }
};

}  // namespace

HMENU LoadMenuIndirectW(const void* menuTemplate, SIZE_T size) {
  // The header is two words: a version, which must be 0, and the number of bytes to skip after the
  // header.
  if (!menuTemplate || size < 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  TemplateReader reader {static_cast<const BYTE*>(menuTemplate), size, 0};
  WORD version = 0, offset = 0;
  reader.Word(version);
  reader.Word(offset);
  // size is at least 4 here, so size - 4 cannot wrap. For example, size 8 with offset 4 puts pos
  // at 8, which equals size and gives an empty menu.
  if (version != 0 || offset > size - 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  reader.pos += offset;
  HMENU menu = CreateMenu();
  if (reader.pos == size) return menu;  // a menu without items
  if (!reader.Level(menu, 0)) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return menu;
}

// By position, any index past the end appends. By command, the new item goes before the matching
// item in whichever menu holds it, and an unknown command appends to menu itself.
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  MenuRecord* rec = nullptr;
  size_t index = 0;
  if (flags & MF_BYPOSITION) {
    rec = FindMenu(menu);
    if (!rec) return FALSE;
    index = std::min<size_t>(position, rec->items.size());
  } else {
    HMENU owner = nullptr;
    MenuItem* at = FindItem(menu, position, false, &owner);
    if (!at) {
      rec = FindMenu(menu);
      if (!rec) return FALSE;
      index = rec->items.size();
    } else {
      rec = FindMenu(owner);
      index = static_cast<size_t>(at - rec->items.data());
    }
  }
  // The sub-menu handle has to exist; from here on, the new item owns it.
  if ((flags & MF_POPUP) && !IsMenu(reinterpret_cast<HMENU>(idOrPopup))) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  rec->items.insert(rec->items.begin() + static_cast<std::ptrdiff_t>(index), ItemFromFlags(flags, idOrPopup, text));
  // menu is the handle the caller passed, so the bar redraws when that handle is a window's bar.
  MarkBarChanged(menu);
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  MenuRecord* rec = FindMenu(menu);
  if (!rec) return FALSE;
  // Appending is an insert by position at the current item count.
  return InsertMenuW(menu, static_cast<UINT>(rec->items.size()), flags | MF_BYPOSITION, idOrPopup, text);
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  // Every field is replaced except the check bitmaps. The old sub-menu is destroyed unless the new
  // item keeps the same one.
  MenuItem* item = FindItem(menu, position, flags & MF_BYPOSITION);
  if (!item) return FALSE;
  MenuItem changed = ItemFromFlags(flags, idOrPopup, text);
  if (item->submenu && item->submenu != changed.submenu) DestroyMenu(item->submenu);
  changed.checked = item->checked;
  changed.unchecked = item->unchecked;
  *item = changed;
  MarkBarChanged(menu);
  return TRUE;
}

namespace {

// DeleteMenu also destroys the item's sub-menu, while RemoveMenu leaves it alive for the caller.
BOOL TakeItem(HMENU menu, UINT position, UINT flags, bool destroy) {
  HMENU owner = nullptr;
  MenuItem* item = FindItem(menu, position, flags & MF_BYPOSITION, &owner);
  if (!item) return FALSE;
  MenuRecord* rec = FindMenu(owner);
  HMENU sub = item->submenu;
  // The pointer difference gives the item's index in the vector of the menu that holds it.
  rec->items.erase(rec->items.begin() + (item - rec->items.data()));
  if (destroy && sub) DestroyMenu(sub);
  MarkBarChanged(menu);
  return TRUE;
}

}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return TakeItem(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return TakeItem(menu, position, flags, false); }

int GetMenuItemCount(HMENU menu) {
  MenuRecord* rec = FindMenu(menu);
  // -1 for an unknown handle.
  return rec ? static_cast<int>(rec->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuItem* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), true);
  // -1 for a sub-menu item or a bad position.
  if (!item || item->submenu) return static_cast<UINT>(-1);
  return item->id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuItem* item = position < 0 ? nullptr : FindItem(menu, static_cast<UINT>(position), true);
  return item ? item->submenu : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags & MF_BYPOSITION);
  if (!it) return static_cast<UINT>(-1);
  UINT state = FlagsOf(*it);
  // For a sub-menu item, the flags keep the low byte and the item count fills bits 8 and up; three
  // items and MF_GRAYED give (3 << 8) | MF_GRAYED.
  if (it->submenu) state = (state & 0xFF) | (static_cast<UINT>(GetMenuItemCount(it->submenu)) << 8);
  return state;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR text, int maxCount, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags & MF_BYPOSITION);
  if (!it) return 0;
  // A null or zero-sized buffer gets the full length back, without the terminating NUL.
  if (!text || maxCount <= 0) return it->text.GetLength();
  // The text is truncated to fit with its NUL. For example, "Open" with maxCount 3 copies "Op" and
  // returns 2.
  int n = std::min(it->text.GetLength(), maxCount - 1);
  std::copy_n(it->text.GetString(), n, text);
  text[n] = 0;
  return n;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  MenuItem* it = FindItem(menu, item, check & MF_BYPOSITION);
  if (!it) return static_cast<DWORD>(-1);
  // Returns the previous MF_CHECKED bit, or -1 if the item is not found. The bar is not redrawn.
  DWORD old = it->state & MF_CHECKED;
  it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  MenuItem* it = FindItem(menu, item, enable & MF_BYPOSITION);
  if (!it) return -1;
  BOOL old = static_cast<BOOL>(it->state & (MF_GRAYED | MF_DISABLED));
  // Only the grayed and disabled bits change. Only sub-menu items redraw the bar, since they are
  // the only items shown on it.
  it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  if (it->submenu) MarkBarChanged(menu);
  return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  bool any = false;
  // The range is inclusive, and items that are not found are skipped; the result is TRUE if any
  // item was found.
  for (UINT i = first; i <= last; ++i) {
    MenuItem* it = FindItem(menu, i, flags & MF_BYPOSITION);
    if (!it) continue;
    any = true;
    it->type |= MFT_RADIOCHECK;
    it->state = (i == check) ? (it->state | MF_CHECKED) : (it->state & ~MF_CHECKED);
  }
  return any;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT position, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  MenuItem* it = FindItem(menu, position, flags & MF_BYPOSITION);
  if (!it) return FALSE;
  it->unchecked = unchecked;
  it->checked = checked;
  return TRUE;
}

// Only the fields named in fMask are filled in.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  if (!info) return FALSE;
  MenuItem* it = FindItem(menu, item, byPosition);
  if (!it) return FALSE;
  UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->type;
  if (mask & MIIM_STATE) info->fState = it->state;
  if (mask & MIIM_ID) info->wID = it->id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = it->submenu;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = it->checked;
    info->hbmpUnchecked = it->unchecked;
  }
  if (mask & MIIM_DATA) info->dwItemData = it->data;
  if (mask & MIIM_BITMAP) info->hbmpItem = it->bitmap;
  if (mask & (MIIM_STRING | MIIM_TYPE)) {
    // As in GetMenuStringW, a missing buffer gets the length back; otherwise cch becomes the
    // number of characters copied, without the NUL.
    if (!info->dwTypeData || info->cch == 0) {
      info->cch = static_cast<UINT>(it->text.GetLength());
    } else {
      UINT n = std::min<UINT>(static_cast<UINT>(it->text.GetLength()), info->cch - 1);
      std::copy_n(it->text.GetString(), n, info->dwTypeData);
      info->dwTypeData[n] = 0;
      info->cch = n;
    }
  }
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!info) return FALSE;
  MenuItem* it = FindItem(menu, item, byPosition);
  if (!it) return FALSE;
  UINT mask = info->fMask;
  // Fields are changed only as fMask names them. MIIM_SUBMENU replaces the handle without
  // destroying the previous one.
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) it->type = info->fType;
  if (mask & MIIM_STATE) it->state = info->fState;
  if (mask & MIIM_ID) it->id = info->wID;
  if (mask & MIIM_SUBMENU) it->submenu = info->hSubMenu;
  if (mask & MIIM_CHECKMARKS) {
    it->checked = info->hbmpChecked;
    it->unchecked = info->hbmpUnchecked;
  }
  if (mask & MIIM_DATA) it->data = info->dwItemData;
  if (mask & MIIM_BITMAP) it->bitmap = info->hbmpItem;
  // Whether the text is taken depends on the type after any type change made by this same call.
  if ((mask & (MIIM_STRING | MIIM_TYPE)) && !(it->type & (MFT_SEPARATOR | MFT_BITMAP)))
    it->text = info->dwTypeData;
  MarkBarChanged(menu);
  return TRUE;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!info) return FALSE;
  // An empty placeholder item is inserted first and then filled in through SetMenuItemInfoW.
  if (!InsertMenuW(menu, item, (byPosition ? MF_BYPOSITION : 0) | MF_STRING, 0, nullptr)) return FALSE;
  UINT position = item;
  if (!byPosition) {
    // The new item sits where the command was; find it by its empty place.
    MenuRecord* rec = FindMenu(menu);
    // Only menu's own items are searched. The last one with id 0, no text and no sub-menu is
    // taken, and the last item of the menu if none matches.
    position = static_cast<UINT>(rec->items.size() - 1);
    for (UINT i = 0; i < rec->items.size(); ++i)
      if (rec->items[i].id == 0 && rec->items[i].text.IsEmpty() && !rec->items[i].submenu) position = i;
  } else {
    // Clamped the same way InsertMenuW clamps a position.
    position = std::min<UINT>(item, static_cast<UINT>(FindMenu(menu)->items.size() - 1));
  }
  return SetMenuItemInfoW(menu, position, TRUE, info);
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  WindowRecord* rec = Get(hwnd);
  // Only top-level windows take a menu.
  if (!rec || !IsTopLevel(*rec)) return FALSE;
  if (menu && !FindMenu(menu)) return FALSE;
  if (rec->menu)
    if (MenuRecord* old = FindMenu(rec->menu)) old->bar = nullptr;
  rec->menu = menu;
  if (menu) FindMenu(menu)->bar = hwnd;
  RealizeMenuBar(*rec);
  return SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                      SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HMENU GetMenu(HWND hwnd) {
  WindowRecord* rec = Get(hwnd);
  return rec ? rec->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
  WindowRecord* rec = Get(hwnd);
  if (!rec) return FALSE;
  // The whole bar is rebuilt from the menu model.
  RealizeMenuBar(*rec);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT) {
  if (!FindMenu(menu) || !IsWindow(owner)) return FALSE;
  // The menu takes the mouse, as on the original platform.
  if (GetCapture()) ReleaseCapture();
  SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
  // The WM_INITMENUPOPUP handler may destroy the owner or the menu, so both are checked again.
  if (!IsWindow(owner) || !FindMenu(menu)) return FALSE;
  // The QMenu lives on the stack, so its actions and sub-menus go with it when this function
  // returns.
  QMenu qmenu;
  AddItems(&qmenu, menu, owner, false);
  QSize size = qmenu.sizeHint();
  QPoint at(x, y);
  // For example, TPM_RIGHTALIGN at x 500 with a menu 120 wide puts its left edge at 380.
  if (flags & TPM_RIGHTALIGN) at.rx() -= size.width();
  else if (flags & TPM_CENTERALIGN) at.rx() -= size.width() / 2;
  if (flags & TPM_BOTTOMALIGN) at.ry() -= size.height();
  else if (flags & TPM_VCENTERALIGN) at.ry() -= size.height() / 2;
  // exec blocks until the menu closes.
  QAction* chosen = qmenu.exec(at);
  // A dismissed menu gives 0, which is also what TPM_RETURNCMD returns.
  UINT id = chosen ? chosen->data().toUInt() : 0;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  // The command is posted, so it runs after this call has returned.
  if (id && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}

// ---- Accelerator tables -----------------------------------------------------------------------

namespace {

// Every table, kept as a copy of its entries.
std::map<HACCEL, std::vector<ACCEL>>& Accelerators() {
  static std::map<HACCEL, std::vector<ACCEL>> tables;
  return tables;
}

}  // namespace

HACCEL CreateAcceleratorTableW(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  static std::uintptr_t next = 0x30000;
  HACCEL h = reinterpret_cast<HACCEL>(next += 4);
  // The entries are copied, so the caller's array can be released.
  Accelerators()[h] = std::vector<ACCEL>(entries, entries + count);
  return h;
}

BOOL DestroyAcceleratorTable(HACCEL table) { return Accelerators().erase(table) ? TRUE : FALSE; }

int CopyAcceleratorTableW(HACCEL table, LPACCEL entries, int count) {
  auto it = Accelerators().find(table);
  if (it == Accelerators().end()) return 0;
  int n = static_cast<int>(it->second.size());
  // A null buffer asks for the number of entries; otherwise at most count entries are copied.
  if (!entries) return n;
  n = std::min(n, count);
  std::copy_n(it->second.begin(), n, entries);
  return n;
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!hwnd || !msg) return 0;
  auto it = Accelerators().find(table);
  if (it == Accelerators().end()) return 0;
  // Only key-down and character messages can match.
  bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  BYTE mods = 0;
  if (GetKeyState(VK_SHIFT) < 0) mods |= FSHIFT;
  if (GetKeyState(VK_CONTROL) < 0) mods |= FCONTROL;
  // Bit 29 of lParam, the context code, is set when Alt is held, so Alt counts even when
  // GetKeyState does not report it.
  if (GetKeyState(VK_MENU) < 0 || (msg->lParam & (1 << 29))) mods |= FALT;
  for (const ACCEL& a : it->second) {
    bool match;
    if (a.fVirt & FVIRTKEY) {
      // Modifiers must match exactly, so FVIRTKEY|FCONTROL with 'S' does not fire on Ctrl+Shift+S.
      match = keyDown && a.key == msg->wParam && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == mods;
    } else {
      // A character entry compares the character code, and FALT has to agree with WM_SYSCHAR;
      // Shift and Control are not checked.
      match = character && a.key == msg->wParam && bool(a.fVirt & FALT) == (msg->message == WM_SYSCHAR);
    }
    if (!match) continue;
    // A disabled window (under a modal dialog, for example) takes the key but runs nothing.
    if (IsWindowEnabled(hwnd)) SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    // A match returns 1 even when the window is disabled, so the caller does not dispatch the key
    // as well.
    return 1;
  }
  return 0;
}
