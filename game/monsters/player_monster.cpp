#include "game/monsters/player_monster.h"

#include <algorithm>

#include "engine/tween/tween.h"
#include "game/foundation/pools.h"
#include "game/level/game_controller.h"
#include "game/level/monster_view.h"
#include "game/monsters/monster_info.h"
#include "game/services/audio_manager.h"

void PlayerMonster::CommonSpawn() {
    onDespawn = false;
    gameController = GameController::ins;
    gameController->listPlayerMonster.push_back(this);
    node()->SetTag("Player Monster");
    info = node()->GetComponent<MonsterInfo>();
    if (info) info->SetHealthInfo();
}

void PlayerMonster::OnSpawn() {
    CommonSpawn();
    btnControllThisMonster = gameController->currentBtnChoseMonster;
    if (btnControllThisMonster) {
        btnControllThisMonster->monsterSpawned = node();
        btnControllThisMonster->isSpawnedObj = true;
    }
}

void PlayerMonster::AutoOnSpawn(BtnChoseMonster* slot) {
    CommonSpawn();
    btnControllThisMonster = slot;
    if (slot) {
        slot->monsterSpawned = node();
        slot->isSpawnedObj = true;
    }
}

void PlayerMonster::OnSpawnBuff() {
    CommonSpawn();
    btnControllThisMonster = nullptr;
}

void PlayerMonster::OnDespawn(bool playAudio) {
    if (onDespawn || !node()->activeInHierarchy()) return;
    onDespawn = true;
    if (playAudio && AudioManager::ins)
        AudioManager::ins->PlayOther("Dead" + std::to_string(node()->scene()->random.Range(0, 5)), 1.f);
    node()->scene()->tweens().Scale(node(), engine::Vec3(0.f), 0.1f)->OnComplete([self = weak(), this] {
        if (self.expired()) return;
        std::erase(gameController->listPlayerMonster, this);
        if (btnControllThisMonster && btnControllThisMonster->monsterSpawned == node()) btnControllThisMonster->monsterSpawned = nullptr;
        if (PoolPlayerMonster::pool && PoolPlayerMonster::pool->IsSpawned(node())) PoolPlayerMonster::pool->Despawn(node());
    });
}
