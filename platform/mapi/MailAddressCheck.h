#pragma once
#pragma GCC visibility push(default)
// Whether a text is one mail address, "local@domain", that every way of sending takes as it
// stands: exactly one '@' with text on both sides; no blanks or controls; none of the characters
// that part or bracket an address list, quote, or name a scheme (<>()[]\",;:); no '?', which would
// start a mailto link's fields; and no leading '-', which a program would read as an option. The
// text is UTF-8; other characters above ASCII are allowed.
//
// The provider refuses any other address, and the callers check the addresses a user's texts give
// with it before anything is sent.

#include <string_view>

bool IsMailAddress(std::string_view address);
#pragma GCC visibility pop
