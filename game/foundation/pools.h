#pragma once
// The five object pools, each reached through its wrapper's static `pool`.
#include "engine/pool/pool.h"
#include "game/foundation/kerno.h"

template <typename Tag> class PoolWrapper : public engine::Component {
public:
    static inline engine::ObjectPool* pool = nullptr;
    void Awake() override { pool = node()->template AddComponent<engine::ObjectPool>(); }
    void OnDestroy() override {
        if (pool && pool->node() == node()) pool = nullptr;
    }
};

class PoolMap : public PoolWrapper<PoolMap> {};
class PoolEnemyMonster : public PoolWrapper<PoolEnemyMonster> {};
class PoolPlayerMonster : public PoolWrapper<PoolPlayerMonster> {};
class PoolMonsterBall : public PoolWrapper<PoolMonsterBall> {};
class PoolVFX : public PoolWrapper<PoolVFX> {};
