// The file a patch is streamed into: a fresh, uniquely named temporary file in
// the download folder (mode 0600), written through a buffer, and moved
// under its final name only once it is complete and checked. A file that is
// not committed is removed when the object goes, so a failed or cancelled
// download never leaves a partial file under the final name, nor a temporary
// one behind.
#pragma once

#include "platform/file.h"
#include "updater/src/core/background_digest.h"

#include <cstddef>
#include <memory>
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

    // Opens the partial patch at `path` (made, 0600, when missing) to add to
    // its end; what it holds already counts as written and goes into the
    // digest. Unlike a temporary file it stays when the object goes (what
    // has arrived is written out first), unless Remove or Commit took it.
    // False (logged) when it can't be opened or is not a plain file of ours.
    bool Resume(const std::string& path);

    // Empties the file to start again from its first byte.
    bool Restart();

    // The bytes written so far, buffered ones included.
    unsigned long long Size() const { return m_written + m_used; }

    // Whether every byte in the file was written through this object since
    // it was made or emptied: none comes from an earlier run.
    bool Fresh() const { return m_fresh; }

    // The last byte written (buffered or on disk); false when there is none
    // or it can't be read.
    bool LastByte(char& out) const;

    // Whether the last write that failed found no room (ENOSPC, EDQUOT).
    bool DiskFull() const;

    // Deletes the file, whatever it is (a partial patch that can't be right).
    void Remove();

    // Where the next bytes go: the free end of the buffer, `room` (> 0) bytes
    // long, valid until Added. Null (room 0) when the file isn't open.
    char* Space(std::size_t& room);

    // Takes the first `size` (<= room) bytes placed at Space; they reach the
    // disk when the buffer fills or at Finish. False (logged) when the disk
    // refuses them.
    bool Added(std::size_t size);

    // Writes out the buffer and closes the file (no sync: the file lives in
    // the run's private folder, is run at once and goes with the folder, so a
    // crash loses nothing that a new run wouldn't fetch again; a sync would
    // only make the patch wait for the disk). False (logged) on an
    // error; the file is then not usable.
    bool Finish();

    // The MD5 of every byte written, taken beside the writing (from the page
    // cache, not the disk); call once, after Finish.
    bool Digest(wxString& out) { return m_digest && m_digest->Finish(out); }

    // The temporary file's path (valid between Create and Commit).
    const std::string& TemporaryPath() const { return m_path; }

    // Renames the finished file to `target`, replacing a file of that name.
    // False (logged) when the rename fails; the temporary file is removed.
    bool Commit(const std::string& target);

private:
    bool Flush();
    void Discard();

    platform::File m_file;
    std::string m_path;
    bool m_keep = false; // a partial patch: kept when the object goes
    std::unique_ptr<BackgroundDigest> m_digest;
    std::vector<char> m_buffer; // the bytes not yet written
    std::size_t m_used = 0;
    unsigned long long m_written = 0; // to the file so far
    int m_writeError = 0;             // errno of the last failed write
    bool m_fresh = true;
};
