// Where the game's poked results go. The conversation code knows only this
// interface; the game start flow is the PoolResultSink that adds each result
// to the results pool.
#pragma once

#include <wx/buffer.h>

class GameStatusPool;

class GameResultSink {
public:
    virtual ~GameResultSink() = default;
    // `buffer` holds the decoded bytes of an "Achievement" or "DungeonResult"
    // poke (one packed MessagePack object when the game behaves).
    virtual void AddAchievement(const wxMemoryBuffer& buffer) = 0;
    virtual void AddDungeonResult(const wxMemoryBuffer& buffer) = 0;
};

// Adds the results to a pool under the kinds the game's results are kept as:
// "Achivement" (so spelled in every stored pool) and "DungeonResult".
class PoolResultSink : public GameResultSink {
public:
    explicit PoolResultSink(GameStatusPool& pool) : m_pool(pool) {}
    void AddAchievement(const wxMemoryBuffer& buffer) override;
    void AddDungeonResult(const wxMemoryBuffer& buffer) override;

private:
    GameStatusPool& m_pool;
};
