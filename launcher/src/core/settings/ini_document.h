// An INI text that is read through SimpleIni and updated in place.
//
// Lookup: CSimpleIniA (not CSimpleIniCaseA, which compares case-sensitively)
// matches section and key names without regard to ASCII letter case; it takes
// LF and CRLF line ends and skips a leading UTF-8 byte order mark. Values are
// UTF-8 bytes, trimmed of surrounding blanks. Where a key occurs twice in a
// section (or in two sections of the same name) the first one in the file
// counts.
//
// Update: SimpleIni's own save writes the whole file anew in its layout: it
// drops a comment after the last key, lines without '=', the blanks around
// '=', the byte order mark and CR line ends, and changes blank lines. The
// file belongs to the game and the player, so Set edits the text instead:
// it replaces only the value part of the key's line (the first one, as
// lookup sees it), or adds the key after the last key of the first section
// of that name, or adds the section at the end. Every other byte stays.
#pragma once

#define SI_NO_CONVERSION // values stay UTF-8 bytes; no converter library needed
#include <SimpleIni.h>

#include <optional>
#include <string>

namespace sr {

class IniDocument {
public:
    IniDocument();

    // Replaces the contents with `text`. False when SimpleIni refuses it.
    bool Parse(std::string text);

    // The value of `key` in `section`; nothing when the key is absent.
    std::optional<std::string> Find(const char* section, const char* key) const;

    // Sets `key` in `section` to `value` (one line: no CR or LF in it).
    void Set(const std::string& section, const std::string& key, const std::string& value);

    // The text with every update applied.
    const std::string& Text() const { return text_; }

    // Whether a fresh reading of Text() finds every value Set since Parse.
    bool Consistent() const { return consistent_; }

private:
    void CheckReadBack(const std::string& section, const std::string& key,
                       const std::string& value);

    CSimpleIniA ini_;
    std::string text_;
    bool consistent_ = true;
};

} // namespace sr
