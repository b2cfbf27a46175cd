#include "common/endpoints/reply_map.h"

#include "common/app_error.h"
#include "platform/codepage.h"

namespace sr::endpoints {

void RecordReadStatus(const ReadStatus& status) {
    if (status.code != kErrNone) {
        SetAppError(status.code, wxString());
    }
}

bool ReplyMap::Open(const void* data, std::size_t size) {
    m_open = m_doc.Parse(data, size) && mp::IsMap(m_doc.Root());
    if (!m_open) {
        m_status.code = kErrReplyNotMsgpack;
    }
    return m_open;
}

const msgpack::object* ReplyMap::Find(const char* key) const {
    return m_open ? mp::FindKey(m_doc.Root(), key) : nullptr;
}

bool ReplyMap::Missing(const char* key) {
    m_status.missingKeys.emplace_back(key);
    m_status.code = kErrReplyKeyMissing;
    return false;
}

bool ReplyMap::Int32(const char* key, std::int32_t& out) {
    const msgpack::object* value = Find(key);
    return (value && mp::ReadInt32(*value, out)) || Missing(key);
}

bool ReplyMap::Int64(const char* key, std::int64_t& out) {
    const msgpack::object* value = Find(key);
    return (value && mp::ReadInt64(*value, out)) || Missing(key);
}

bool ReplyMap::Text(const char* key, wxString& out) {
    const msgpack::object* value = Find(key);
    std::string bytes;
    wxString text;
    if (!value || !mp::ReadRaw(*value, bytes) || !platform::TextFromAnsi(bytes, text)) {
        return Missing(key);
    }
    out = text;
    return true;
}

bool ReplyMap::Bytes(const char* key, std::string& out) {
    const msgpack::object* value = Find(key);
    return (value && mp::ReadRaw(*value, out)) || Missing(key);
}

const msgpack::object* ReplyMap::Array(const char* key) {
    const msgpack::object* value = Find(key);
    if (!value || !mp::IsArray(*value)) {
        Missing(key);
        return nullptr;
    }
    return value;
}

} // namespace sr::endpoints
