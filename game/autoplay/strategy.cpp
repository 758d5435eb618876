/*
 * Scores a species by its health and damage, and compares those scores after evolution to decide
 * which monster of a full bar gives way to a catch. Buff choice stands apart and follows a fixed
 * order for each kind of level. Nothing is kept between calls.
 */
#include "game/autoplay/strategy.h"

#include <array>

#include "game/level/game_controller.h"
#include "game/monsters/monster_info.h"

namespace autoplay {

float Power(GameController& gc, int ID) {
    MonsterInfo* m = ID > 0 ? gc.FindMonster(ID) : nullptr;
    if (!m) return 0.f;
    return m->maxHealth * m->dmg * (m->attackZone >= 5.f ? 1.33f : 1.f);
}

float FinalPower(GameController& gc, int ID) {
    MonsterInfo* m = ID > 0 ? gc.FindMonster(ID) : nullptr;
    // An evolution link to a species the controller cannot find falls back on the species' own
    // power.
    if (m && m->IDMonsterEvolve > 0 && gc.FindMonster(m->IDMonsterEvolve)) return Power(gc, m->IDMonsterEvolve);
    return Power(gc, ID);
}

int PickBuff(int kind, int left, int right) {
    // Buff IDs: 0 health, 1 damage, 2 attack speed, 3 reach, 4 an extra monster.
    static constexpr std::array<std::array<int, 5>, 3> order{{
        {1, 0, 2, 4, 3},  // normal
        {1, 0, 4, 2, 3},  // boss
        {1, 0, 2, 3, 4},  // super boss
    }};
    const auto& o = order[size_t(kind >= 0 && kind <= 2 ? kind : 0)];
    for (int want : o)
        if (left == want || right == want) return want;
    return left;
}

int SlotToFree(GameController& gc, const std::vector<int>& bar, const std::vector<int>& offered) {
    float best = 0.f;
    for (int id : offered) best = std::max(best, FinalPower(gc, id));
    int weakest = -1;
    float weakestPower = 0.f;
    for (size_t i = 0; i < bar.size(); ++i) {
        if (bar[i] <= 0) return -1;  // a free slot is there already
        float p = FinalPower(gc, bar[i]);
        if (weakest < 0 || p < weakestPower) {
            weakest = int(i);
            weakestPower = p;
        }
    }
    // With a weakest power of 100 a catch must reach 125. An empty bar leaves weakest at -1, and
    // equal powers name the earlier slot.
    return weakest >= 0 && best >= weakestPower * 1.25f ? weakest : -1;
}

}  // namespace autoplay
