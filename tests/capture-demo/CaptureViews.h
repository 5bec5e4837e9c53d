#pragma once
// The demonstration capture program's page views, docked in the frame beside the tree and the
// index grid: the thumbnails of the chosen document with the region tool, the image information
// of the chosen page, and the index preview, which shows the page with the region marked on its
// thumbnail. Pages come into a document by importing the image files of the application folder's
// "Import" folder, as a capture program imports files instead of scanning them. A page's remarks
// are edited in the text editor.

#include "batchstore/ui/CQVBDEUIImageInfoWnd.h"
#include "batchstore/ui/CQVBDEUIImageListWnd.h"
#include "batchstore/ui/CQVBDEUIIndexPreviewWnd.h"
#include "framework/bars/CQVDockableBar.h"

#include <QByteArray>

#include <map>
#include <tuple>

enum : UINT {
  ID_PAGES_IMPORT = 0x8120,
  ID_PAGE_REMARKS = 0x8121,
  ID_BAR_THUMBS = 0xE892,
  ID_BAR_INFO = 0xE893,
  ID_BAR_PREVIEW = 0xE894,
  ID_THUMBS = 0x9010,
  ID_INFO = 0x9011,
  ID_PREVIEW = 0x9012,
};

class CaptureFrame;
class CaptureViews;

// The thumbnails of one document. A press on an image draws a new region there as a rubber band;
// a press on a region's handle resizes it, one inside it moves it. Regions are kept per image, in
// the pixels of the thumbnail picture, until the store's pages change.
class CaptureThumbs : public CQVBDEUIImageListWnd {
public:
  static constexpr int kCaptionHeight = 16;

  // Scrolled sideways only: the cells make one row.
  explicit CaptureThumbs(CaptureViews& views) : m_views(views) { m_nVScrollMode = 0; }

  CQVBDEUIImageListWndList* OnGetImageList() override { return &m_list; }
  BOOL OnLoadImageForDisplay(ULONG page, ULONG image, CQVBitmapHandle& bitmap) override;
  BOOL GetImageRegion(int index, CRect& region) override;
  BOOL SetImageRegion(int index, CRect region) override;
  void GetItemAreas(CRect cell, CRect& caption, CRect& image) override;
  void PaintContentLayer(CDC* dc, int state, CRect cell, int index, CQVBDEUIImageListWndItem* item) override;
  void PaintFrameLayer(CDC* dc, int state, CRect cell, int index, CQVBDEUIImageListWndItem* item) override;

  // The page and image shown at the index; FALSE when there is none.
  BOOL Address(int index, ULONG& page, ULONG& image);
  // Where the picture of the index is drawn, in screen pixels, and the picture's size; FALSE
  // while it is not visible.
  BOOL PictureOnScreen(int index, CRect& screen, CSize& picture);
  void ForgetRegions() { m_regions.clear(); }

protected:
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

private:
  using Key = std::tuple<ULONG, ULONG, ULONG>;
  BOOL KeyOf(int index, Key& key);
  // The image at the index becomes the chosen one.
  void Choose(int index);

  CaptureViews& m_views;
  CQVBDEUIImageListWndList m_list;
  std::map<Key, CRect> m_regions;
  enum class Drag { none, size, move } m_drag { Drag::none };
};

// The index preview; it remembers the region it was given and where it last drew its frame.
class CapturePreview : public CQVBDEUIIndexPreviewWnd {
public:
  CRect m_rcRegion;
  CRect m_rcFrame;

protected:
  void OnDrawHighlighRegion(CDC* dc, CRect rect) override;
};

class CaptureViews {
public:
  CaptureViews() : m_thumbs(*this) {}

  // The bars, docked in the frame; FALSE when one cannot be made.
  BOOL Create(CaptureFrame* frame);
  // Makes the view of the bar; called by the pane inside the bar.
  BOOL CreateView(CWnd* pane, UINT bar);
  // The thumbnails of the document (0: none); its first page becomes the chosen one, and the tree
  // shows the document chosen.
  void ShowDocument(ULONG document);
  // The page's image in the information window and the preview (0: none), its thumbnail chosen.
  void ShowPage(ULONG page, ULONG image);
  // The page of the document (0: the document's first, with the document chosen in the tree)
  // becomes the chosen one in the tree, the index grid, the thumbnails and the page views alike.
  void Choose(ULONG document, ULONG page, ULONG image);
  // The region of the thumbnail at the index, in the preview.
  void ShowRegion(int index);
  // The files of "<application folder>/Import", in name order, as new pages at the end of the
  // chosen document. Files that cannot be stored as pages are named in a message, each with why
  // (damaged or no image, a kind of page not supported, not readable, not stored), and left out; a
  // folder that cannot be read is named in a message.
  void ImportPages();
  // The chosen page's remarks in the text editor; saved when it ends with OK.
  void EditRemarks();
  // The store's pages of a document or between documents moved: regions are forgotten, the tree
  // and the views read the store again, and the page (0: none) of the document is chosen.
  void PagesMoved(ULONG document, ULONG page);

  // The driver's state lines of the views (CaptureDemoState.cpp).
  void StateLines(QByteArray& out);

  ULONG Page() const { return m_nPage; }
  ULONG Image() const { return m_nImage; }
  CQVDockableBar& PreviewBar() { return m_previewBar; }
  CQVDockableBar& InfoBar() { return m_infoBar; }
  CQVDockableBar& ThumbBar() { return m_thumbBar; }

private:
  // The tree's selection onto the page's item of the shown document (0: the document's item).
  void SelectInTree(ULONG page);

  CaptureFrame* m_pFrame { nullptr };
  CaptureThumbs m_thumbs;
  CQVBDEUIImageInfoWnd m_info;
  CapturePreview m_preview;
  CQVDockableBar m_thumbBar;
  CQVDockableBar m_infoBar;
  CQVDockableBar m_previewBar;
  ULONG m_nDocument { 0 };
  ULONG m_nPage { 0 };
  ULONG m_nImage { 0 };
  // Set while Choose shows another document: the tree's selection is put right at its end.
  bool m_bChoosing { false };
  // The files the last import refused, each on a line of its own with why, as its message said.
  CString m_strImportRefused;
};
