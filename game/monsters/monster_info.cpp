#include "game/monsters/monster_info.h"

// The descriptor's behaviour (animation calls, health set-up, ground probe, sea rule) lives
// with the monster behaviours; the fields are filled by game/scene/monster_builder.
