#pragma once
// The five object pools, each reached through its wrapper's static `pool`.
#include "engine/pool/pool.h"
#include "game/foundation/kerno.h"

template <typename Tag> class PoolWrapper : public engine::Component {
public:
    static inline engine::ObjectPool* pool = nullptr;
    // Despawned instances the pool keeps for reuse (0: no limit), see ObjectPool.
    int keepPerTemplate = 0;
    int keepTotal = 0;
    void Awake() override {
        pool = node()->template AddComponent<engine::ObjectPool>();
        pool->keepPerTemplate = keepPerTemplate;
        pool->keepTotal = keepTotal;
    }
    void OnDestroy() override {
        if (pool && pool->node() == node()) pool = nullptr;
    }
};

class PoolMap : public PoolWrapper<PoolMap> {};
class PoolEnemyMonster : public PoolWrapper<PoolEnemyMonster> {};
class PoolPlayerMonster : public PoolWrapper<PoolPlayerMonster> {};
class PoolMonsterBall : public PoolWrapper<PoolMonsterBall> {};
class PoolVFX : public PoolWrapper<PoolVFX> {};
