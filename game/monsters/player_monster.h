#pragma once
// One of the player's monsters on the map. This holds what the wild side relies on (its
// descriptor, its slot, joining and leaving the list, death); its fighting comes with the
// player-side work.
#include "engine/routine/routine.h"
#include "game/foundation/kerno.h"

class GameController;
class MonsterInfo;
class BtnChoseMonster;

enum class PlayerMonsterState { Idle = 0, Run = 1, Attack = 2 };

class PlayerMonster : public Kerno::KernoBehaviour {
public:
    GameController* gameController = nullptr;
    MonsterInfo* info = nullptr;
    PlayerMonsterState playerMonsterState = PlayerMonsterState::Idle;
    BtnChoseMonster* btnControllThisMonster = nullptr;
    bool onDespawn = false;

    // Spawn bound to the current bar slot, to a given slot, or to none.
    void OnSpawn();
    void AutoOnSpawn(BtnChoseMonster* _btnControllThisMonster);
    void OnSpawnBuff();
    void ManualUpdate() {}
    void OnDespawn(bool playAudio);

private:
    void CommonSpawn();
};
