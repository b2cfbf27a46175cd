#include "tools/refservice/save_package.h"

#include "common/msgpack/mp_reader.h"

#include <cstdint>
#include <msgpack.hpp>

namespace refservice {
namespace {

void PackRaw(msgpack::packer<msgpack::sbuffer>& packer, const std::string& bytes) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    packer.pack_v4raw(size);
    packer.pack_v4raw_body(bytes.data(), size);
}

} // namespace

bool ProductHasRegKey(const std::string& product) {
    return product == "5" || product == "7";
}

bool IsKnownProduct(const std::string& product) {
    return product == "27" || ProductHasRegKey(product);
}

std::string BuildSavePackage(const std::string& product, const std::string& archive,
                             const std::string& regKey) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    if (ProductHasRegKey(product)) {
        packer.pack_map(2);
        PackRaw(packer, "reg_key");
        PackRaw(packer, regKey);
    } else {
        packer.pack_map(1);
    }
    PackRaw(packer, "data");
    PackRaw(packer, archive);
    return std::string(buffer.data(), buffer.size());
}

bool ReadSavePackage(const std::string& package, std::string& regKey) {
    sr::mp::Document doc;
    if (!doc.Parse(package.data(), package.size()) || !sr::mp::IsMap(doc.Root())) {
        return false;
    }
    std::string data;
    const msgpack::object* dataObj = sr::mp::FindKey(doc.Root(), "data");
    if (dataObj == nullptr || !sr::mp::ReadRaw(*dataObj, data)) {
        return false;
    }
    regKey.clear();
    if (const msgpack::object* keyObj = sr::mp::FindKey(doc.Root(), "reg_key")) {
        sr::mp::ReadRaw(*keyObj, regKey);
    }
    return true;
}

} // namespace refservice
