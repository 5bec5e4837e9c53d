#pragma once
// Feature rights kept in a file the test names, where the workgroup's Users folder would hold them.

#include "batchstore/users/CQVFeatureManager.h"

#include <utility>

class TestFeatures : public CQVFeatureManager {
public:
  explicit TestFeatures(CString path) : m_path(std::move(path)) {}
  BOOL GetFeatureFilename(CString& path) override {
    path = m_path;
    return TRUE;
  }

private:
  CString m_path;
};
