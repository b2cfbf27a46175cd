/*
 * Wraps one parsed reply. Open parses it once, and each typed reader then looks its key up in the
 * root map. Any failure goes through Missing, which notes the key and sets code 89 in the caller's
 * ReadStatus. A reader used before a successful Open finds nothing, because Find then returns an
 * empty value, so it reports its key as missing.
 */
#include "common/endpoints/reply_map.h"

#include "common/app_error.h"
#include "platform/codepage.h"

namespace sr::endpoints {

bool ReplyMap::Open(const void* data, std::size_t size) {
    // m_open also gates Find, so a failed Open makes every later read miss.
    m_open = m_doc.ParseFirst(data, size) && m_doc.Root().IsMap();
    if (!m_open) {
        m_status.code = kErrReplyNotMsgpack;
    }
    return m_open;
}

mp::Value ReplyMap::Find(const char* key) const {
    return m_open ? m_doc.Root().Find(key) : mp::Value();
}

bool ReplyMap::Missing(const char* key) {
    // A key that is read twice and fails both times is noted twice.
    m_status.missingKeys.emplace_back(key);
    m_status.code = kErrReplyKeyMissing;
    return false;
}

bool ReplyMap::Int32(const char* key, std::int32_t& out) {
    const std::optional<std::int32_t> value = Find(key).Int32();
    if (!value) {
        return Missing(key);
    }
    out = *value;
    return true;
}

bool ReplyMap::Int64(const char* key, std::int64_t& out) {
    const std::optional<std::int64_t> value = Find(key).Int64();
    if (!value) {
        return Missing(key);
    }
    out = *value;
    return true;
}

bool ReplyMap::Text(const char* key, std::size_t maxChars, wxString& out) {
    const mp::Value value = Find(key);
    // A code-page character takes one or two bytes: a raw of more than twice
    // the bound can't fit and isn't converted at all.
    const std::optional<std::size_t> size = value.RawSize();
    // This cheap size check runs before any conversion. With maxChars 64, a 129-byte raw gives
    // 129/2 = 64, which is converted and then checked by length. A 130-byte raw gives 65 and is
    // rejected here.
    if (!size || *size / 2 > maxChars) {
        return Missing(key);
    }
    wxString text;
    if (!platform::TextFromAnsi(*value.Raw(), text) || text.length() > maxChars) {
        return Missing(key);
    }
    out = text;
    return true;
}

bool ReplyMap::Bytes(const char* key, std::string& out) {
    std::optional<std::string> value = Find(key).Raw();
    if (!value) {
        return Missing(key);
    }
    out = std::move(*value);
    return true;
}

bool ReplyMap::HasRaw(const char* key) {
    // Missing returns false, so a key without a raw yields false and is noted.
    return Find(key).RawSize() ? true : Missing(key);
}

mp::Value ReplyMap::Array(const char* key) {
    const mp::Value value = Find(key);
    if (!value.IsArray()) {
        // The caller gets an empty Value instead of the value of another type.
        Missing(key);
        return mp::Value();
    }
    return value;
}

} // namespace sr::endpoints
