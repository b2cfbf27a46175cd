/*
 * Packs and unpacks save packages as MessagePack maps. BuildSavePackage writes "reg_key" ahead of
 * "data" only for products "5" and "7". ReadSavePackage accepts a map whose "data" has a nonzero
 * raw size, and takes "reg_key" when it is present.
 */
#include "tools/refservice/save_package.h"

#include "common/msgpack/mp_reader.h"
#include "common/msgpack/mp_writer.h"

namespace refservice {

bool ProductHasRegKey(const std::string& product) {
    return product == "5" || product == "7";
}

bool IsKnownProduct(const std::string& product) {
    return product == "27" || ProductHasRegKey(product);
}

std::string BuildSavePackage(const std::string& product, const std::string& archive,
                             const std::string& regKey) {
    sr::mp::Writer writer;
    // The map header's count must equal the pairs written: 2 with "reg_key", else 1.
    if (ProductHasRegKey(product)) {
        writer.MapHeader(2);
        writer.Raw("reg_key");
        writer.Raw(regKey);
    } else {
        writer.MapHeader(1);
    }
    writer.Raw("data");
    writer.Raw(archive);
    return writer.Bytes();
}

bool ReadSavePackage(const std::string& package, std::string& regKey) {
    sr::mp::Document doc;
    if (!doc.Parse(package) || !doc.Root().IsMap() || !doc.Root().Find("data").RawSize()) {
        return false;
    }
    // An upload without "reg_key" yields an empty key.
    regKey = doc.Root().Find("reg_key").Raw().value_or("");
    return true;
}

} // namespace refservice
