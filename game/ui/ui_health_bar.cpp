#include "game/ui/ui_health_bar.h"

// The billboard and distance scaling come with the monster behaviours.
