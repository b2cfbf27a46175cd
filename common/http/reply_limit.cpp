/*
 * Stores a reply body only while it stays within its byte limit.
 */
#include "common/http/reply_limit.h"

namespace sr::http {

bool BoundedBody::Append(const void* data, std::size_t size) {
    // The subtraction cannot underflow, because the body never grows past m_limit. Once the flag
    // is set, every later chunk is refused, even a small one.
    if (m_exceeded || size > m_limit - m_body.GetDataLen()) {
        m_exceeded = true;
        return false;
    }
    m_body.AppendData(data, size);
    return true;
}

} // namespace sr::http
