#pragma once
// The avatar: a node tagged "Player" with its PlayerController, first-person camera (tagged
// "MainCamera") with the hand's place under it, the two camera rigs, and the avatar pictures.
// Reads content/avatar.json.
#include <filesystem>
#include <vector>

#include "engine/core/scene.h"
#include "engine/ui/sprite.h"
#include "game/player/player_controller.h"
#include "game/scene/ball_builder.h"

namespace scene {

struct AvatarObjects {
    engine::Node* avatar = nullptr;
    PlayerController* player = nullptr;
    engine::Node* mainCam = nullptr;                 // the camera node (GameController::mainCam)
    std::vector<engine::ui::SpritePtr> allAvatar;    // registered under their names
    std::vector<engine::Bitmap> pictures;            // the same pictures, for galleries
};

// Fills the player's configured fields, including the catch beam, burst and ball material from
// `balls`. The hand itself comes later (PlayerController::Setup).
AvatarObjects BuildAvatar(engine::Scene& s, engine::Node* parent, const std::filesystem::path& file,
                          const BallContent& balls);

}  // namespace scene
