// SaneOptions: reading, checking and applying a device's settings.
#include "platform/twain/SaneOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qvtwain {
namespace {

bool IsNumber(SANE_Value_Type type) { return type == SANE_TYPE_INT || type == SANE_TYPE_FIXED || type == SANE_TYPE_BOOL; }

bool IsSettingName(const std::string& name) {
  return std::any_of(std::begin(kSettingOptions), std::end(kSettingOptions), [&](const char* n) { return name == n; });
}

// The first setting with the name, or null; a later entry with the same name is never found.
const SourceSetting* Named(const std::vector<SourceSetting>& settings, const char* name) {
  for (const SourceSetting& s : settings)
    if (s.name == name) return &s;
  return nullptr;
}

// Sets one option only after IsSetting and Allows accept it; false on any refusal, including a
// status other than good from the device.
bool SetOne(SANE_Handle handle, const SourceSetting& s) {
  const SANE_Option_Descriptor* d = nullptr;
  const SANE_Int option = FindOption(handle, s.name.c_str(), &d);
  if (option < 0 || !IsSetting(d) || !Allows(d, s)) return false;
  SANE_Status status = SANE_STATUS_GOOD;
  if (s.isText) {
    // The buffer has the option's full size with zeros after the text; Allows has already kept the
    // text shorter than that size, so the terminator fits.
    std::vector<char> value(static_cast<size_t>(d->size), '\0');
    std::memcpy(value.data(), s.text.data(), s.text.size());
    status = sane_control_option(handle, option, SANE_ACTION_SET_VALUE, value.data(), nullptr);
  } else {
    SANE_Word word = s.number;
    status = sane_control_option(handle, option, SANE_ACTION_SET_VALUE, &word, nullptr);
  }
  return status == SANE_STATUS_GOOD;
}

}  // namespace

SANE_Int FindOption(SANE_Handle handle, const char* name, const SANE_Option_Descriptor** found) {
  // SANE numbers options from 1 (option 0 holds the option count), and a null descriptor marks the
  // end of the list.
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (!d) return -1;
    if (d->name && std::strcmp(d->name, name) == 0) {
      *found = d;
      return i;
    }
  }
}

bool IsSetting(const SANE_Option_Descriptor* d) {
  if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) return false;
  // A string option's size includes its terminator, so a size of 1 leaves room for no text.
  if (d->type == SANE_TYPE_STRING) return d->size > 1;
  return IsNumber(d->type) && d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
}

bool Allows(const SANE_Option_Descriptor* d, const SourceSetting& value) {
  if (value.isText) {
    // The text plus its terminator must fit in the option's size, e.g. a size of 8 takes at most 7
    // characters.
    if (d->type != SANE_TYPE_STRING || value.text.size() >= static_cast<size_t>(d->size)) return false;
    if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return true;
    for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
      if (value.text == *s) return true;
    return false;
  }
  if (!IsNumber(d->type)) return false;
  const SANE_Word v = value.number;
  if (d->type == SANE_TYPE_BOOL) return v == SANE_FALSE || v == SANE_TRUE;
  if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
    const SANE_Range* r = d->constraint.range;
    if (v < r->min || v > r->max) return false;
    // A positive quant admits only steps from the minimum: with min 50 and quant 25, 100 passes
    // ((100 - 50) % 25 == 0) and 110 fails; the 64-bit subtraction cannot overflow.
    return r->quant <= 0 || (static_cast<int64_t>(v) - r->min) % r->quant == 0;
  }
  if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
    // A word list's first element is its length: {3, 75, 150, 300} searches 75, 150 and 300; a
    // negative length searches nothing.
    const SANE_Word* first = d->constraint.word_list + 1;
    const SANE_Word* last = first + std::max<SANE_Word>(first[-1], 0);
    return std::find(first, last, v) != last;
  }
  return true;
}

std::vector<SourceSetting> ReadSettings(SANE_Handle handle) {
  std::vector<SourceSetting> settings;
  for (const char* name : kSettingOptions) {
    const SANE_Option_Descriptor* d = nullptr;
    const SANE_Int option = FindOption(handle, name, &d);
    // Options the device lacks, that are not settings, or whose value cannot be read are left out,
    // so the result may be shorter than kSettingOptions.
    if (option < 0 || !IsSetting(d)) continue;
    SourceSetting s {name, d->type == SANE_TYPE_STRING, 0, {}};
    if (s.isText) {
      // One byte beyond the option's size keeps the text terminated even when the device fills the
      // whole buffer.
      std::vector<char> value(static_cast<size_t>(d->size) + 1, '\0');
      if (sane_control_option(handle, option, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        continue;
      s.text = value.data();
    } else if (sane_control_option(handle, option, SANE_ACTION_GET_VALUE, &s.number, nullptr) != SANE_STATUS_GOOD) {
      continue;
    }
    settings.push_back(std::move(s));
  }
  return settings;
}

bool ApplySettings(SANE_Handle handle, const std::vector<SourceSetting>& settings) {
  // The current values, used both for edges the call does not change and to restore the device if
  // a set fails.
  const std::vector<SourceSetting> before = ReadSettings(handle);
  for (const SourceSetting& s : settings) {
    const SANE_Option_Descriptor* d = nullptr;
    // Every entry is checked for name, presence and kind (text or number) before anything is set,
    // so a bad entry changes nothing.
    if (!IsSettingName(s.name) || FindOption(handle, s.name.c_str(), &d) < 0 || s.isText != (d->type == SANE_TYPE_STRING))
      return false;
  }
  // The area's edges, as they will be.
  auto edge = [&](const char* name) -> const SourceSetting* {
    const SourceSetting* s = Named(settings, name);
    return s ? s : Named(before, name);
  };
  for (const auto& [low, high] : {std::pair {"tl-x", "br-x"}, std::pair {"tl-y", "br-y"}}) {
    const SourceSetting* a = edge(low);
    const SourceSetting* b = edge(high);
    // With tl-x 10 requested and br-x 5 kept from before, 10 >= 5 refuses the whole call; an edge
    // missing from both lists skips the check.
    if (a && b && (a->isText || b->isText || a->number >= b->number)) return false;
  }
  // Options are set in kSettingOptions order, not the caller's order, so the page area follows
  // source and resolution.
  for (const char* name : kSettingOptions) {
    const SourceSetting* s = Named(settings, name);
    if (s && !SetOne(handle, *s)) {
      for (const SourceSetting& old : before) SetOne(handle, old);
      return false;
    }
  }
  return true;
}

std::string FormatNumber(const SANE_Option_Descriptor* d, SANE_Word value) {
  if (d->type != SANE_TYPE_FIXED) return std::to_string(value);
  char text[32];
  // A fixed value of 98304 unfixes to 1.5, one of 1.234 rounds to 1.23; to_chars then writes the
  // shortest fixed form, so 1.5 prints as "1.5".
  const double rounded = std::round(SANE_UNFIX(value) * 100.0) / 100.0;
  const auto end = std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed).ptr;
  return std::string(text, end);
}

bool ParseNumber(const SANE_Option_Descriptor* d, const std::string& text, SANE_Word& value) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  double number = 0;
  const auto result = std::from_chars(begin, end, number);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(number)) return false;
  // Fixed-point text is scaled to SANE's fixed format: "1.5" becomes 1.5 * 65536 = 98304.
  if (d->type == SANE_TYPE_FIXED) number *= 1 << SANE_FIXED_SCALE_SHIFT;
  // Integer options refuse fractions such as "2.5", while fixed ones round to the nearest step.
  if (d->type != SANE_TYPE_FIXED && number != std::floor(number)) return false;
  // Values outside a 32-bit word are refused after scaling, so fixed text of 40000 (about 2.6e9)
  // fails.
  if (std::fabs(number) > 2147483647.0) return false;
  value = static_cast<SANE_Word>(std::lround(number));
  return true;
}

const char* UnitName(SANE_Unit unit) {
  switch (unit) {
  case SANE_UNIT_PIXEL: return "pixels";
  case SANE_UNIT_BIT: return "bits";
  case SANE_UNIT_MM: return "mm";
  case SANE_UNIT_DPI: return "dpi";
  case SANE_UNIT_PERCENT: return "%";
  case SANE_UNIT_MICROSECOND: return "\xC2\xB5s";
  default: return "";
  }
}

}  // namespace qvtwain
