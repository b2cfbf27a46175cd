// Kills a writer at unpredictable moments of its work: the crash-safety tests
// of the files that are replaced atomically.
#pragma once

#include <functional>
#include <string>

namespace sr_test {

// Forks a child that calls `write(0)`, `write(1)`, ... without end and tells
// the parent before each call. The parent waits until the child has begun call
// number `startedWrites` - 1 (so calls before it have completed), lets it run
// `pauseUs` microseconds more and kills it with SIGKILL. True when all of that
// happened as described (the child started, was killed and reaped).
bool KillWhileWriting(const std::function<void(unsigned)>& write, unsigned startedWrites,
                      unsigned pauseUs);

// The names in `folder` that contain ".tmp.".
int CountTemporaries(const std::string& folder);

} // namespace sr_test
