// Settings blocks from callers: reading touches nothing outside the block, and a block that is
// accepted writes back to the very same bytes (nothing in it was skipped or read loosely).

#include "platform/twain/SettingsBlock.h"
#include "tools/fuzz/FuzzSupport.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of the exact size, so that a read past the end is noticed by the sanitizers.
  const std::vector<unsigned char> block(data, data + size);
  std::vector<qvtwain::SourceSetting> settings;
  if (!qvtwain::ReadSettingsBlock(block.data(), block.size(), settings)) return 0;
  fuzz::Check(qvtwain::WriteSettingsBlock(settings) == block, "an accepted block writes back unchanged");
  return 0;
}
