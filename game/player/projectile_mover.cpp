#include "game/player/projectile_mover.h"

// The flight and the impact come with the attack behaviours.
