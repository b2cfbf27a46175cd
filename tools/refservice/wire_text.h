// Texts as they travel between the service and its clients: digests, the
// clients' code page, and query strings.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace refservice {

// Bytes as lower-case hex digits.
std::string LowerHex(const void* data, std::size_t size);

// MD5 of `bytes` as 32 lower-case hex digits (the only form the clients accept).
std::string Md5Hex(const std::string& bytes);

// True for exactly 32 hex digits of either case.
bool IsHexDigest(const std::string& text);
std::string ToLowerAscii(std::string text);

// The clients read the texts of a reply (user name, version, ...) in the
// Japanese Windows code page and write their request lines in it. The store
// keeps UTF-8; this converts at the wire. False when a character has no form in
// the code page.
bool Cp932FromUtf8(const std::string& utf8, std::string& cp932);

// Splits a query string ("a=1&b=x%20y") into decoded values. Percent escapes
// are decoded; "+" stays a plus sign, since the clients escape a space as %20
// and a user name may hold a plus. The first of repeated keys wins.
std::map<std::string, std::string> ParseQuery(const std::string& query);

} // namespace refservice
