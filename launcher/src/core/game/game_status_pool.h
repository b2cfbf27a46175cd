// The pool of results that the running game reports (achievements, dungeon
// results), carried from one run to the next in the encrypted file
// "gamestatus.bin" of the signed-in user's local folder. The launcher never
// looks inside a result and sends none of them anywhere.
//
// File format: CryptPBKDF1 (pass phrase: the gameStatusPassPhrase setting) of
// one MessagePack array with an element [kind, data] per item, oldest first;
// kind is a raw, data the game's object exactly as the game packed it. The pool
// keeps each item's data as those original bytes, so an item is written back
// byte for byte, and writes its own headers in the pre-split forms (never 0xd9).
//
// Every operation holds one recursive lock for its whole duration (loadPool and
// savePool call addItems and removeSendingItems while holding it). loadPool and
// savePool read the registry store to find the user, so they belong on the GUI
// thread; in the launcher every caller is there.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include <wx/buffer.h>
#include <wx/string.h>

// The pool's file name in the current user's local folder.
inline constexpr char kGameStatusFileName[] = "gamestatus.bin";

class GameStatusPool {
public:
    struct Item {
        std::string kind; // UTF-8, e.g. "Achivement" or "DungeonResult"
        std::string data; // one packed MessagePack object, verbatim
    };

    // The launcher's one pool, built on first use and kept to the end of the
    // process. Tests make pools of their own with the constructor.
    static GameStatusPool& GetInstance();

    GameStatusPool() = default;
    GameStatusPool(const GameStatusPool&) = delete;
    GameStatusPool& operator=(const GameStatusPool&) = delete;

    // Appends one item when `buffer` holds exactly one complete MessagePack
    // object; otherwise adds nothing and sets the application error code 88.
    void addItem(const wxString& kind, const wxMemoryBuffer& buffer);

    // Appends the items of a packed item array (the file's plaintext form).
    // Anything else, or a damaged array, adds nothing at all.
    void addItems(const wxMemoryBuffer& buffer);

    // Drops the sending-table entries of a batch (keyed by the MD5 of its bytes).
    void removeSendingItems(const wxMemoryBuffer& buffer);

    // Adds the items of the current user's "gamestatus.bin" behind those in
    // the pool. No current user, no file or a file that doesn't decrypt to an
    // item array: nothing is added.
    void loadPool();

    // Writes the whole pool to the current user's "gamestatus.bin",
    // replacing the file atomically; missing folders on its way are created
    // private to the user. Without a current user, or when the
    // encryption fails, the file on disk is left as it was.
    void savePool();

    // For inspection (tests and diagnostics): a snapshot of the items.
    std::size_t itemCount() const;
    std::vector<Item> items() const;

    // The file's plaintext for the current items.
    std::string packItems() const;

private:
    mutable std::recursive_mutex m_lock;
    std::vector<Item> m_items;
    // Packed batches handed out for sending, by the MD5 text of their bytes,
    // kept until their sending is confirmed. Nothing in this program hands
    // batches out, so it stays empty; savePool still returns any leftovers.
    std::multimap<wxString, wxMemoryBuffer> m_sending;
};
