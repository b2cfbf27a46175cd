// The rules of entry names in the save data archive, shared by packing and
// unpacking so that what one writes the other accepts.
#pragma once

#include "launcher/src/core/savedata/save_archive.h"

#include <cstddef>
#include <string>
#include <vector>
#include <wx/string.h>

// Whether `part` may be one part of an entry name: not empty, not "." or
// "..", and free of '/', '\\', ':' and control characters (a ':' makes a
// drive or stream name elsewhere, a backslash a separator).
bool IsSafeEntryNamePart(const wxString& part);

// The archive form of a file's relative path given as its parts: the parts
// joined with '/' in the ANSI code page. kNameNotInCodePage or kUnsafeName,
// with `why`, when that can't be done.
SaveArchiveResult EntryNameFromParts(const std::vector<wxString>& parts, std::string& ansi,
                                     std::string& why);

// The parts of an entry name as the archive holds it (ANSI bytes). A
// trailing '/' marks a folder. kNameNotInCodePage when the bytes aren't valid
// in the code page, kUnsafeName for an empty or absolute name, or an unsafe part.
SaveArchiveResult EntryPartsFromAnsi(const std::string& ansi, std::vector<wxString>& parts,
                                     bool& isFolder, std::string& why);

// The name of the entry whose local header starts at `offset` of the archive,
// exactly as the header holds it: the toolkit's stream quietly drops a
// leading "/" or "./", which would hide an absolute name. False when the
// offset holds no complete local header.
bool RawEntryName(const unsigned char* archive, std::size_t size, long long offset,
                  std::string& name);
