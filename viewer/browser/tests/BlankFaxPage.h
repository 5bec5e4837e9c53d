#pragma once
// A white Group 4 page of any size as a stored image of a few kilobytes: against the white line
// above it, a white row is the one vertical code "1", so each row is one bit of data. The tests
// and the benchmarks of huge pages write their pages with it.

#include "foundation/imaging/CQVTiffFile.h"

#include <filesystem>
#include <vector>

inline BOOL WriteBlankFaxPage(const std::filesystem::path& path, int width, int height) {
  std::vector<BYTE> data(static_cast<size_t>(height) / 8 + 4, 0);
  const auto put = [&data](size_t bit) { data[bit / 8] |= static_cast<BYTE>(0x80 >> bit % 8); };
  for (int row = 0; row < height; ++row) put(static_cast<size_t>(row));
  // The end of the page: two end-of-line codes.
  for (const size_t end : {11, 23}) put(static_cast<size_t>(height) + end);
  CQVTiffFile file;
  file.SetFileForOperation(CString(path.u16string().c_str()));
  return file.WriteFaxG4Clump(0, data.data(), static_cast<DWORD>(data.size()), width, height, 300, 300, nullptr, nullptr);
}
