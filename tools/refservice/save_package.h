// The save data package as the service hands it out: a MessagePack map whose
// "data" is the archive, led for the earlier titles by "reg_key", the list of
// registration keys, in the order those titles' readers have always seen it.
#pragma once

#include <string>

namespace refservice {

// Whether the product is one of the earlier titles whose package carries a
// registration key ("5" and "7").
bool ProductHasRegKey(const std::string& product);
// "27", "5" or "7".
bool IsKnownProduct(const std::string& product);

// Packs `archive` (and, for the earlier titles, `regKey`, a text in the
// clients' code page) into a package.
std::string BuildSavePackage(const std::string& product, const std::string& archive,
                             const std::string& regKey);

// Reads an uploaded package: true when it is a MessagePack map whose "data"
// is a raw; `regKey` receives its "reg_key" text when there is one.
bool ReadSavePackage(const std::string& package, std::string& regKey);

} // namespace refservice
