// What a list's columns cost as they grow in number: the search results list of a batch takes a
// column per index field, up to twenty thousand. Each column inserted must cost the same whatever
// the columns before it; measuring the header's sections anew at every insert made twenty
// thousand columns take seconds. The work is counted (the style's section measurements), not
// timed.

#include "platform/ui/afx/CListCtrl.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The application's style, counting the header sections it is asked to measure.
class CountingStyle : public QProxyStyle {
public:
  explicit CountingStyle(const QString& base) : QProxyStyle(QStyleFactory::create(base)) {}
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size, const QWidget* widget) const override {
    if (type == CT_HeaderSection) ++sections;
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }
  mutable long sections {0};
};

TEST(ListColumns, EachColumnInsertedCostsTheSameWhateverTheColumnsBeforeIt) {
  const QString before = QApplication::style()->name();
  auto* counting = new CountingStyle(before);
  QApplication::setStyle(counting);  // the application takes it
  CWnd owner;
  CListCtrl list;
  ASSERT_TRUE(owner.CreateEx(0, u"AfxWnd", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 300), &owner, 9));

  // The section measurements of each block of columns, the list already holding the ones before.
  constexpr int kBlock = 250;
  std::vector<long> perBlock;
  for (int block = 0; block < 4; ++block) {
    const long start = counting->sections;
    for (int i = 0; i < kBlock; ++i) {
      const int column = block * kBlock + i;
      CString title;
      title.Format(u"Field %d", column);
      list.InsertColumn(column, title, LVCFMT_LEFT, 60);
    }
    perBlock.push_back(counting->sections - start);
  }
  Pump(50);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 4 * kBlock);
  list.DestroyWindow();
  owner.DestroyWindow();
  QApplication::setStyle(QStyleFactory::create(before));

  for (size_t block = 0; block < perBlock.size(); ++block) {
    EXPECT_LE(perBlock[block], 4 * kBlock) << "block " << block << ": " << perBlock[block] << " sections measured for " << kBlock
                                           << " columns";
  }
}

}  // namespace
