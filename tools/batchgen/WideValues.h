#pragma once
// Values of the wide set: thirty index fields of a case archive, among them long free text in
// several languages (UTF-8 beyond ASCII in most lines), drawn from word lists of their own. No
// value holds a ';', a quote mark, a blank at either end, a character beyond the Basic Multilingual
// Plane, or a character beyond ASCII whose lower case is ASCII (such as the Kelvin sign), so that
// a byte-wise grep anchored to the fields counts the same hits as the viewer.

#include "tools/batchgen/Random.h"

#include <string>
#include <vector>

// The thirty field names, in field order.
const std::vector<std::string>& WideFieldNames();
// The same fields as a German publisher names them, in the same order.
const std::vector<std::string>& WideGermanFieldNames();

// The value of field `field` (an index into WideFieldNames) of the document at `index`.
std::string WideValue(Random& random, size_t field, int index);
