#pragma once
// The backdrop while a bar monster evolves: night falls and the hand is hidden; the evolution
// sequence brings both back and returns home.
#include "game/ui/ui_manager.h"

class SEvolve : public UIController {
public:
    void Show(bool value) override;
};
