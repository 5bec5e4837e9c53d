#pragma once
// Work split into independent items, run on up to as many threads as the processor has.

#include <cstddef>
#include <functional>

// Runs work(0) ... work(count - 1), each once, in no set order; returns when all have ended. The
// first exception thrown is thrown again then.
void RunSideBySide(size_t count, const std::function<void(size_t)>& work);
