#pragma once
// The gloves screen: every glove in a scrolling grid of three columns; owned ones can be
// equipped, which changes the hand the avatar throws with.
#include <array>
#include <vector>

#include "engine/core/template.h"
#include "engine/ui/sprite.h"
#include "game/foundation/kerno.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

class GlovesItem : public Kerno::KernoBehaviour {
public:
    int ID = -1;
    engine::ui::Image* thisAvatar = nullptr;
    engine::ui::Button* btnEquip = nullptr;  // its text child reads "USE" or "USED"
    engine::ui::Text* btnEquipText = nullptr;
    // 0 locked, 1 owned, 2 earned, 3 equipped.
    std::array<engine::ui::SpritePtr, 4> btnEquipSprite;

    void OnSpawn(int _ID);
    void BtnEquip();

    void LookLocked();
    void LookOwned();
    void LookEquipped();

private:
    void Look(int sprite, const char* text, bool interactable, bool white);
};

class SGloves : public UIController {
public:
    engine::ui::RectTransform* imgBGGloves = nullptr;
    engine::TemplatePtr glovesItemPrefabs;
    engine::ui::RectTransform* glovesContent = nullptr;
    std::vector<GlovesItem*> glovesItemsSpawned;  // index = glove index

    void Show(bool value) override;
    void BtnBack();

private:
    void ClearItems();
};
