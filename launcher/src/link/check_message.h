// The check message of the response check between the launcher and the game,
// and the text form in which both carry it (and the game's results) over the
// conversation.
//
// A check message is the MessagePack array [sending time, kind, word]: the
// time in seconds since 1970, kind 1 for a check word and 0 for an answer,
// the word as a raw. It travels encrypted with CryptPBKDF2 under the channel
// pass phrase (the advise item's name) and Base64-encoded (standard alphabet,
// "=" padding, no line breaks). A received message may carry more elements;
// only the first three are read, and the time is not looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <wx/buffer.h>
#include <wx/string.h>

// Clipboard formats the conversation carries text in.
constexpr std::uint32_t kFormatText = 1;         // bytes in the ANSI code page
constexpr std::uint32_t kFormatUnicodeText = 13; // UTF-16 little-endian code units

struct CheckMessage {
    std::int64_t time = 0;
    std::int64_t kind = 0;
    std::string word;
};

// The packed array [time, kind, word]: integers in their smallest form, the
// word as a raw (fixraw up to 31 bytes, then raw 16, then raw 32).
std::string PackCheckMessage(std::int64_t time, std::int64_t kind, const std::string& word);

// PackCheckMessage, encrypted under `passPhrase` and Base64-encoded. False
// when the encryption fails.
bool EncodeCheckMessage(std::int64_t time, std::int64_t kind, const std::string& word,
                        const std::string& passPhrase, wxString& base64);

// Decrypts `cipher` under `passPhrase` and reads one check message from the
// plaintext. False unless the plaintext is exactly one MessagePack object,
// an array of at least three elements of which the first two are integers
// and the third a raw.
bool DecodeCheckMessage(const void* cipher, std::size_t size, const std::string& passPhrase,
                        CheckMessage& out);

// The text of poked data: format 1 through the ANSI code page, format 13 as
// size / 2 UTF-16 code units, each up to the first NUL; any other format, or
// bytes that don't convert, give an empty text.
wxString PokeText(const void* data, std::size_t size, std::uint32_t format);

// Decodes Base64 leniently (characters outside the alphabet are skipped).
// False when what is left isn't valid Base64.
bool DecodeRelaxedBase64(const wxString& text, wxMemoryBuffer& out);
