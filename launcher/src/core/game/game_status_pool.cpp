#include "launcher/src/core/game/game_status_pool.h"

#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/msgpack/mp_reader.h"
#include "common/msgpack/mp_writer.h"
#include "common/settings.h"
#include "launcher/src/core/user_folders.h"
#include "platform/atomic_file.h"
#include "platform/folder_tree.h"

#include <cstdint>
#include <string_view>
#include <wx/log.h>

namespace {

using Items = std::vector<GameStatusPool::Item>;

wxMemoryBuffer ToBuffer(const std::string& bytes) {
    wxMemoryBuffer buffer;
    if (!bytes.empty()) {
        buffer.AppendData(bytes.data(), bytes.size());
    }
    return buffer;
}

// Splits the file's plaintext into items, keeping every data object as the
// exact bytes it was packed in. The outer array is walked element by element
// rather than unpacked whole, so a long-lived pool isn't capped by the
// reader's entry limit; its count is checked against the bytes present (an
// element takes at least three) before anything is reserved. False, and
// `items` untouched, unless the whole buffer is one well-formed item array.
bool ParseItems(const char* data, std::size_t size, Items& items) {
    sr::mp::Cursor cursor(data, size);
    std::uint32_t count = 0;
    if (!cursor.ArrayHeader(count) || count > cursor.Left() / 3) {
        return false;
    }
    Items parsed;
    parsed.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t fields = 0;
        std::string_view kindBytes;
        std::string_view dataBytes;
        sr::mp::Document kind;
        if (!cursor.ArrayHeader(fields) || fields != 2 || !cursor.Next(kindBytes) ||
            !kind.Parse(kindBytes) || !kind.Root().RawSize() || !cursor.Next(dataBytes)) {
            return false;
        }
        parsed.push_back(GameStatusPool::Item{*kind.Root().Raw(), std::string(dataBytes)});
    }
    if (cursor.Left() != 0) {
        return false; // trailing bytes behind the array
    }
    items.swap(parsed);
    return true;
}

} // namespace

GameStatusPool& GameStatusPool::GetInstance() {
    static GameStatusPool pool;
    return pool;
}

void GameStatusPool::addItem(const wxString& kind, const wxMemoryBuffer& buffer) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const char* data = static_cast<const char*>(buffer.GetData());
    const std::size_t size = buffer.GetDataLen();
    sr::mp::Document doc; // only one complete object with nothing behind it counts
    if (size == 0 || !doc.Parse(data, size)) {
        sr::SetAppError(sr::kErrReplyNotMsgpack, wxEmptyString);
        return;
    }
    const wxScopedCharBuffer utf8 = kind.utf8_str();
    m_items.push_back(Item{std::string(utf8.data(), utf8.length()), std::string(data, size)});
}

void GameStatusPool::addItems(const wxMemoryBuffer& buffer) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Items added;
    if (buffer.GetDataLen() == 0 ||
        !ParseItems(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen(), added) ||
        added.empty()) {
        return;
    }
    const std::size_t before = m_items.size();
    m_items.insert(m_items.end(), std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    wxLogStatus(L"GameStatusPool::addItems(%d\u2192%d)", static_cast<int>(before),
                static_cast<int>(m_items.size()));
}

void GameStatusPool::removeSendingItems(const wxMemoryBuffer& buffer) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    wxString hash;
    if (!CalcMD5(buffer.GetData(), buffer.GetDataLen(), hash) || m_sending.count(hash) == 0) {
        return;
    }
    m_sending.erase(hash);
    wxLogStatus("GameStatusPool::removeSendingItems(Hash:%s)", hash);
}

void GameStatusPool::loadPool() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    wxString folder;
    if (!GetLastUserLocalFolder(folder)) {
        return;
    }
    const platform::Path path = platform::PathFromWx(folder) / kGameStatusFileName;
    std::string stored;
    if (!platform::ReadWholeFile(path, stored)) {
        return; // no file yet
    }
    wxMemoryBuffer plain;
    if (DecryptPBKDF1(ToBuffer(stored), plain, sr::Settings::Get().gameStatusPassPhrase)) {
        addItems(plain);
    }
}

void GameStatusPool::savePool() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Batches still out for sending go back into the pool first, so that the
    // file holds every result that hasn't been confirmed.
    while (!m_sending.empty()) {
        const auto first = m_sending.begin();
        const wxString hash = first->first;
        const wxMemoryBuffer batch = first->second;
        addItems(batch);
        removeSendingItems(batch);
        m_sending.erase(hash); // in case the digest couldn't be computed
    }

    wxString folder;
    if (!GetLastUserLocalFolder(folder)) {
        return;
    }
    wxMemoryBuffer cipher;
    if (!CryptPBKDF1(ToBuffer(packItems()), cipher, sr::Settings::Get().gameStatusPassPhrase) ||
        cipher.GetDataLen() == 0) {
        // Writing would replace good results with an empty file.
        wxLogStatus("GameStatusPool::savePool: encryption failed, the file is left as it was");
        return;
    }
    const platform::Path path = platform::PathFromWx(folder) / kGameStatusFileName;
    platform::MakeParentFolders(path);
    std::string error;
    if (!platform::WriteFileAtomically(path, cipher.GetData(), cipher.GetDataLen(), 0600, &error)) {
        wxLogStatus("GameStatusPool::savePool: %s", error);
        return;
    }
    wxLogStatus("GameStatusPool::saveItems(%d)", static_cast<int>(m_items.size()));
}

std::size_t GameStatusPool::itemCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_items.size();
}

std::vector<GameStatusPool::Item> GameStatusPool::items() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_items;
}

std::string GameStatusPool::packItems() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The writer emits the headers and kinds in the pre-split forms; each data
    // object follows as its original bytes.
    sr::mp::Writer header;
    header.ArrayHeader(static_cast<std::uint32_t>(m_items.size()));
    std::string plain = header.Bytes();
    for (const Item& item : m_items) {
        sr::mp::Writer element;
        element.ArrayHeader(2);
        element.Raw(item.kind);
        plain += element.Bytes();
        plain += item.data;
    }
    return plain;
}
