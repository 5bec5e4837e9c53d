// A second process for the batch-store tests: works on the batch "B1" of a job root folder.
//   StoreWorker <root> churn <seed>    prints "churning", then moves, splits, merges and inserts
//                                      without end
//   StoreWorker <root> insert <count>  inserts documents at the front; prints "inserted <n>"
//   StoreWorker <root> write           prints "writing", then writes image 1 of page 1 of
//                                      document 1, its remark and its thumbnail without end
#include "batchstore/CQVBDEFS.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "IdItems.h"
#include "platform/core/paths.h"

#include <cstdio>
#include <random>
#include <string>

namespace {

void Churn(CQVBDEFS& store, unsigned seed) {
  std::mt19937 random(seed);
  std::printf("churning\n");
  std::fflush(stdout);
  for (;;) {
    CQVBDEIDList list;
    if (!store.GetDocumentList(list)) continue;
    std::vector<ULONG> documents = IdItems(list);
    if (documents.empty()) return;
    auto pick = [&] { return documents[random() % documents.size()]; };
    ULONG a = pick(), b = pick(), made = 0;
    switch (random() % 6) {
      case 0: store.MoveDocument(a, b); break;
      case 1: store.MoveDocumentAsFirstDocument(a); break;
      case 2: store.MovePageAsFirstPage(a, 1, b); break;
      case 3: store.SplitDocumentToNext(a, 2, made); break;
      case 4: store.MergeDocuments(a, b); break;
      case 5: {
        CQVBDEIDList pages;
        if (store.GetPageList(a, pages) && pages.GetSize() == 0) store.RemoveDocument(a);
        else store.InsertDocument(1);
        break;
      }
    }
  }
}

// Writes long enough to be killed inside: a page-sized colour picture and a long remark.
void Write(CQVBDEFS& store) {
  CQVBitmapHandle picture;
  if (!picture.Create(1200, 1600, 24)) return;
  for (int y = 0; y < 1600; y += 7)
    for (int x = 0; x < 1200; ++x) picture.SetPixelColor(x, y, RGB(x % 256, y % 256, 90));
  CString remark;
  for (int i = 0; i < 20000; ++i) remark += u"remark ";
  std::printf("writing\n");
  std::fflush(stdout);
  for (;;) {
    store.CreateImage(1, 1, 1, picture);
    store.SetImageRemarks(remark, 1, 1, 1);
    store.CreateThumbImageDirect(1, 1, 1, picture);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  CQVBDEFS store;
  store.GetHelper().SetJobRootDir(PathFromNative(argv[1]));
  store.GetHelper().SetActiveBatch(u"B1");
  std::string mode = argv[2];
  if (mode == "churn") {
    Churn(store, static_cast<unsigned>(std::stoul(argv[3])));
    return 0;
  }
  if (mode == "write") {
    Write(store);
    return 0;
  }
  if (mode == "insert") {
    int count = std::stoi(argv[3]), done = 0;
    for (int i = 0; i < count; ++i) done += store.InsertDocument(1) ? 1 : 0;
    std::printf("inserted %d\n", done);
    return 0;
  }
  return 2;
}
