// Hit-list printing on the PDF printer: every page gets the header (title, page number, headings,
// rule) in the program's language, the rows run on to a second page, and an empty list prints
// nothing.

#include "foundation/language/CQVRCM.h"
#include "platform/gdi/CDC.h"
#include "platform/ui/afx/CListCtrl.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "viewer/print/CPrintHitlist.h"
#include "viewer/print/tests/PrintTestSupport.h"

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"

#include <QFile>

#include <vector>

namespace {

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class Hitlist : public PrintJobFixture {
protected:
  void SetUp() override {
    PrintJobFixture::SetUp();
    parent = MakeParentWindow(u"HitlistParent", &ParentProc);
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 380, 280), CWnd::FromHandle(parent), 1));
    list.InsertColumn(0, u"Batch");
    list.InsertColumn(1, u"Document");
    list.InsertColumn(2, u"Customer");
  }
  void TearDown() override {
    list.DestroyWindow();
    DestroyWindow(parent);
    PrintJobFixture::TearDown();
  }

  // Prints the list on the PDF printer into `pdf`.
  BOOL PrintInto(const QString& pdf) {
    CPrintHitlist hitlist;
    hitlist.m_strOutput = CString(reinterpret_cast<LPCWSTR>(pdf.utf16()));
    const DEVMODEW dm = TestSettings();
    CDC dc;
    if (!dc.CreateDC(u"WINSPOOL", PDF_PRINTER_NAME, nullptr, &dm)) return FALSE;
    return hitlist.PrintTo(&dc, &list);
  }

  HWND parent {};
  CListCtrl list;
};

// The longest dark run of a row of pixels.
int LongestRun(const QImage& page, int y) {
  int best = 0, run = 0;
  for (int x = 0; x < page.width(); ++x) {
    run = qGray(page.pixel(x, y)) < 128 ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

TEST_F(Hitlist, EveryPageHasItsHeaderAndTheRowsRunOn) {
  for (int r = 0; r < 150; ++r) {
    CString number;
    number.Format(u"%08d", r + 1);
    list.InsertItem(r, u"Invoices 2008");
    list.SetItemText(r, 1, number);
    list.SetItemText(r, 2, r % 3 ? u"ACME Corp" : u"");
  }
  const QString pdf = Pdf(QStringLiteral("hitlist.pdf"));
  ASSERT_TRUE(PrintInto(pdf));
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(PdfPageCount(pdf), 2);
  for (int p = 1; p <= 2; ++p) {
    const QImage page = RenderPage(pdf, p);
    ASSERT_FALSE(page.isNull());
    if (p == 2) page.save(QStringLiteral(QV_TEST_ARTIFACT_DIR "/hitlist_page2.png"));
    // The rule: the one line of ink across most of the page, under the title and the headings.
    int rule = -1;
    for (int y = 0; y < page.height() / 4 && rule < 0; ++y)
      if (LongestRun(page, y) > page.width() * 3 / 4) rule = y;
    ASSERT_GT(rule, 0) << "page " << p;
    EXPECT_FALSE(DarkBox(page, QRect(0, 0, page.width() / 2, rule - 2)).isEmpty()) << "title and headings, page " << p;
    EXPECT_FALSE(DarkBox(page, QRect(page.width() * 3 / 4, 0, page.width() / 4, rule - 2)).isEmpty())
        << "the page number, page " << p;
    EXPECT_FALSE(DarkBox(page, QRect(0, rule + 10, page.width(), page.height() / 4)).isEmpty()) << "rows, page " << p;
  }
}

// The pixels of a page header drawn on a white bitmap: by the hit list, or as the texts given
// written where the header puts its title and its page number.
std::vector<COLORREF> Header(CPrintHitlist* hitlist, const CString& title = {}, const CString& number = {}) {
  constexpr int kHeight = 40;
  CDC dc;
  CBitmap bitmap;
  std::vector<COLORREF> pixels;
  if (!dc.CreateCompatibleDC(nullptr)) return pixels;
  // The page number stands 15 characters before the right edge of the device.
  const int width = dc.GetDeviceCaps(HORZRES) + 80;
  if (!bitmap.CreateCompatibleBitmap(&dc, width, kHeight)) return pixels;
  CBitmap* old = dc.SelectObject(&bitmap);
  CBrush white(RGB(255, 255, 255));
  const CRect all(0, 0, width, kHeight);
  dc.FillRect(&all, &white);
  if (hitlist) {
    hitlist->PrintPageHeader(&dc, 0);
  } else {
    // A hit list without a list measured nothing: one pixel a character, a line and a character high.
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(3, 3, title);
    dc.TextOut(dc.GetDeviceCaps(HORZRES) - 15, 3, number);
  }
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(dc.GetPixel(x, y));
  dc.SelectObject(old);
  return pixels;
}

// The title and the page number of every page are in the program's language: German printed
// "Seek and Show Search Results" and "Page 1".
TEST_F(Hitlist, TheHeaderIsInTheProgramsLanguage) {
  const struct {
    const char16_t* language;
    const char16_t* title;
    const char16_t* page;
  } languages[] = {
      {u"en-us", u"Seek and Show Search Results", u"Page 1"},
      {u"de-de", u"Seek and Show Suchergebnisse", u"Seite 1"},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(CString(l.language).ToUtf8());
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(l.language, nullptr, FALSE));
    CPrintHitlist hitlist;
    const std::vector<COLORREF> printed = Header(&hitlist);
    ASSERT_FALSE(printed.empty());
    EXPECT_TRUE(printed == Header(nullptr, l.title, l.page)) << "the header does not read as expected";
    EXPECT_FALSE(printed == Header(nullptr, l.title, u"")) << "the page number is missing";
  }
  CQVRCM::SetCurrentLanguage(u"en-us", nullptr, FALSE);
}

TEST_F(Hitlist, AnEmptyListPrintsNothing) {
  const QString pdf = Pdf(QStringLiteral("empty.pdf"));
  EXPECT_FALSE(PrintInto(pdf));
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(Boxes().empty()) << "and says nothing";
}

}  // namespace
