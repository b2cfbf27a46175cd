// The game's results as the peer pokes them: the item name and the poked text
// (Base64 of the packed bytes, standard alphabet, a NUL at the end, format 1).
// The good results are fixed, so a test can spell out the bytes it expects
// in the launcher's results pool:
//   "Achievement"   [101, "first-steps"]      92 65 ab 'first-steps'
//   "Achievement"   [102, "dungeon-diver"]    92 66 ad 'dungeon-diver'
//   "DungeonResult" [7, 3, 1234]              93 07 03 cd 04 d2
// (an achievement is [id, name], a dungeon result [dungeon, floors cleared,
// seconds taken]).
#pragma once

#include "tools/gamepeer/peer_options.h"

#include <string>
#include <utility>
#include <vector>

namespace gamepeer {

struct Poke {
    std::string item;
    std::string text; // with its terminating NUL
};

// The pokes for the options' choice of results.
std::vector<Poke> ResultPokes(Results results);

// Base64 of `bytes` with a terminating NUL, as the conversation carries text.
std::string PokeTextOf(const std::string& bytes);

} // namespace gamepeer
