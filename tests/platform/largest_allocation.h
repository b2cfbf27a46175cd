// Records the largest single heap allocation (operator new) made by any
// thread of the test program while a watch is on: the proof that a peer's
// absurd length never turns into an allocation of that size. The replaced
// operators live in their own file so that they don't get inlined into code
// that frees with delete.
#pragma once

#include <cstddef>

namespace sr_test {

// Starts a watch; the largest size seen so far is forgotten.
void StartAllocationWatch();
// Ends the watch and gives the largest allocation made during it.
std::size_t StopAllocationWatch();

} // namespace sr_test
