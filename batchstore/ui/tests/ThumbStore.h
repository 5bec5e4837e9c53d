#pragma once
// A batch store in a temporary folder for the thumbnail tests: job root, batch "B1" and one
// document whose images are small pictures of a chosen depth and image-info kind.

#include "batchstore/CQVBDEFS.h"
#include "batchstore/CQVBDEHelper.h"
#include "foundation/imaging/CQVBDEImageFormat.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

class ThumbStore {
public:
  static constexpr ULONG kDocument = 1;

  ThumbStore() {
    m_folder.MakeFolder("B1");
    m_store.GetHelper().SetJobRootDir(m_folder.Wide());
    m_store.GetHelper().SetActiveBatch(u"B1");
    m_store.GetHelper().SetActiveDocument(kDocument);
    EXPECT_TRUE(m_store.CreateDocument(kDocument));
  }

  // An image of `depth` bits per pixel (1, 8 or 24) whose record names `kind`; kind -1 stores an
  // empty placeholder that has neither depth nor record.
  void Add(ULONG page, ULONG image, int depth, int kind, int width = 40, int height = 30) {
    CQVBDEIDList pages;
    if (m_store.GetPageList(kDocument, pages) && pages.FindID(page) < 0) {
      ASSERT_TRUE(m_store.CreatePage(kDocument, page));
    }
    if (kind < 0) {
      ASSERT_TRUE(m_store.CreateImage(kDocument, page, image));
      return;
    }
    CQVBitmapHandle bitmap;
    ASSERT_TRUE(bitmap.Create(width, height, depth));
    QVBDEIMAGEINFO info;
    // The kind's 32 bits stand little-endian at byte 548 of the record.
    info.compression = 2;  // uncompressed
    info.reserved544[4] = static_cast<BYTE>(kind);
    ASSERT_TRUE(m_store.CreateImage(kDocument, page, image, bitmap, info));
  }

  // Points a record (a list's or a window's) at the store's document.
  void Address(CQVBDEHelper& helper) { ASSERT_TRUE(helper.SyncFrom(&m_store.GetHelper())); }

  TestFolder m_folder;
  CQVBDEFS m_store;
};
