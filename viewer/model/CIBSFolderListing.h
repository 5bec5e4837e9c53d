#pragma once
// Which sub-folders of sub-folders a folder has ("DATA/d/cc" of a published batch), answered from
// listings read once each, not by looking at the disk for every question. Names are found as the
// platform's file functions find them: by their exact name when that exists, otherwise by the
// first entry in byte order whose name equals it without regard to case. A link counts as the
// folder it leads to.

#include "platform/core/wintypes.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class CIBSFolderListing {
public:
  // `folder` is found on disk (without regard to case) once, when the first question comes.
  explicit CIBSFolderListing(LPCWSTR folder);

  // Whether folder/first/second exists as a folder.
  bool HasFolder(std::u16string_view first, std::u16string_view second);

private:
  struct Entry {
    std::string name;       // as on disk
    std::u16string folded;  // lower-cased, as names are compared
    unsigned char type;     // as the listing gives it
  };
  using Listing = std::vector<Entry>;

  // The listing of a native folder path, read at the first question about it.
  const Listing& ListingOf(const std::string& native);
  // The entry named `name` as the platform finds it; null when there is none.
  static const Entry* Find(const Listing& listing, std::u16string_view name);

  std::u16string m_strFolder;
  std::string m_native;
  bool m_bResolved { false };
  std::map<std::string, Listing> m_listings;
};
