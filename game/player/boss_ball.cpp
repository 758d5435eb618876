/*
 * Turns a landed boss ball into a wild monster, spawned unrotated through the game controller.
 */
#include "game/player/boss_ball.h"

#include "game/level/game_controller.h"

void BossBall::Release(MonsterInfo* monster, engine::Vec3 at) {
    GameController::ins->SpawnEnemyMonster(monster, at, engine::Identity());
}
