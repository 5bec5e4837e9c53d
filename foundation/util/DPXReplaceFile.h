#pragma once
#pragma GCC visibility push(default)
// Writes a file that holds data by replacing it as a whole: a new file beside it takes the bytes
// and is renamed over it only when everything was written, so that a failure at any step leaves
// the file that was there.

#include "platform/core/wintypes.h"

#include <string>

BOOL DPXReplaceFile(LPCWSTR path, const void* bytes, size_t size);
// The same for the entry `name` of the open folder `folder`, whatever the folder's path leads to.
BOOL DPXReplaceFileAt(int folder, const std::string& name, const void* bytes, size_t size);
#pragma GCC visibility pop
