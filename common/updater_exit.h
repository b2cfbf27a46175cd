// What an updater started without a program to start again tells the one who
// started it by its exit status: whether the launcher should come back, and
// how. The launcher of an installation the player can't write waits for its
// elevated updater (through pkexec, which ends with the updater's status) and
// comes back itself, since the updater runs as another user. The values stay
// clear of pkexec's own (126, 127).
#pragma once

inline constexpr long kUpdaterExitComplete = 0;         // brought up to date: check again
inline constexpr long kUpdaterExitComeBackSkipping = 1; // interrupted, or a patch changed nothing
inline constexpr long kUpdaterExitFailed = 2;           // failed: the updater told the player
