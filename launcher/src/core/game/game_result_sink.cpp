/*
 * Hands each decoded game result to the pool under its kind string; the pool rejects malformed
 * bytes.
 */
#include "launcher/src/core/game/game_result_sink.h"

#include "launcher/src/core/game/game_status_pool.h"

void PoolResultSink::AddAchievement(const wxMemoryBuffer& buffer) {
    m_pool.addItem("Achivement", buffer);
}

void PoolResultSink::AddDungeonResult(const wxMemoryBuffer& buffer) {
    m_pool.addItem("DungeonResult", buffer);
}
