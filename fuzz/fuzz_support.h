// Shared pieces of the fuzz targets: the one-time set-up that every target
// needs, and the check that turns a broken invariant into a crash the fuzzer
// reports (and the seed replay fails on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The fuzzer's entry points, defined by each target (TestOneInput) and once
// for all of them (Initialize, in fuzz_support.cpp).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace sr_fuzz {

// Aborts with `what` on stderr unless `ok`: a broken invariant must stop the
// run as loudly as a memory error does.
void Require(bool ok, const char* what);

// The input as bytes.
std::string Bytes(const std::uint8_t* data, std::size_t size);

} // namespace sr_fuzz
