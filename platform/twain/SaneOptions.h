#pragma once
#pragma GCC visibility push(default)
// SaneOptions: the options of a SANE device that make up a source's settings (internal to the
// source manager): scan mode, bit depth, scan source, resolution and the page area, read, checked
// against what the device allows, applied, and shown as text.

#include "platform/twain/SettingsBlock.h"

#include <sane/sane.h>

#include <string>
#include <vector>

namespace qvtwain {

// The settings' options in the order they are applied: the page area last, since the scan source
// may change its limits.
inline constexpr const char* kSettingOptions[] = {"mode", "depth", "source", "resolution", "tl-x", "tl-y", "br-x", "br-y"};

// The number of the named option with its descriptor, or -1.
SANE_Int FindOption(SANE_Handle handle, const char* name, const SANE_Option_Descriptor** found);
// Whether the option can be one of the settings: settable by software, active, and one number or a text.
bool IsSetting(const SANE_Option_Descriptor* d);
// Whether the option takes the value: of its type and within its constraint.
bool Allows(const SANE_Option_Descriptor* d, const SourceSetting& value);
// The device's current settings, in the order above.
std::vector<SourceSetting> ReadSettings(SANE_Handle handle);
// Applies the settings after checking them all: each names one of the options above that the
// device has, with a value it allows, and the page area keeps its left edge left of its right and
// its top above its bottom. A device that refuses one of them gets the settings it had back.
// False when the settings were refused.
bool ApplySettings(SANE_Handle handle, const std::vector<SourceSetting>& settings);

// A number option's value as text (a fixed-point value with at most two decimals), and back; the
// text is read without regard to the process's locale. False when the text is no number.
std::string FormatNumber(const SANE_Option_Descriptor* d, SANE_Word value);
bool ParseNumber(const SANE_Option_Descriptor* d, const std::string& text, SANE_Word& value);
// The unit of a number option as shown beside it ("dpi", "mm"), empty for none.
const char* UnitName(SANE_Unit unit);

}  // namespace qvtwain
#pragma GCC visibility pop
