// The file a patch is streamed into: a fresh, uniquely named temporary file in
// the download folder (mode 0600), written through a large buffer, and moved
// under its final name only once it is complete and checked. A file that is
// not committed is removed when the object goes, so a failed or cancelled
// download never leaves a partial file under the final name, nor a temporary
// one behind.
#pragma once

#include "common/crypt/crypt.h"
#include "platform/scoped_fd.h"

#include <cstddef>
#include <string>
#include <vector>

class PatchFile {
public:
    PatchFile() = default;
    ~PatchFile();
    PatchFile(const PatchFile&) = delete;
    PatchFile& operator=(const PatchFile&) = delete;

    // Creates the temporary file "umvXXXXXX" in `folder`. False (logged) when
    // it can't be made.
    bool Create(const std::string& folder);

    // Appends bytes; they reach the disk when the buffer fills or at Finish.
    // False (logged) when the disk refuses them.
    bool Write(const char* data, std::size_t size);

    // Writes out the buffer, syncs and closes the file. False (logged) on an
    // error; the file is then not usable.
    bool Finish();

    // The MD5 of every byte written, taken as the bytes went to the file, so
    // that a large patch isn't read back; call after Finish.
    bool Digest(wxString& out) { return m_digest.Finish(out); }

    // The temporary file's path (valid between Create and Commit).
    const std::string& TemporaryPath() const { return m_path; }

    // Renames the finished file to `target`, replacing a file of that name.
    // False (logged) when the rename fails; the temporary file is removed.
    bool Commit(const std::string& target);

private:
    bool Flush();
    void Discard();

    platform::ScopedFd m_fd;
    std::string m_path;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    Md5Stream m_digest;
};
