#pragma once
// A buff card of the in-game screen: one of five strengths for the coming fight, or (buff 4)
// an extra monster that fights on the player's side without a bar slot.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/sprite.h"
#include "game/foundation/kerno.h"

namespace engine::ui {
class Button;
class Image;
class RectTransform;
}  // namespace engine::ui
class MonsterInfo;

class Buff : public Kerno::KernoBehaviour {
public:
    engine::ui::Image* thisImg = nullptr;
    engine::ui::Image* subImg = nullptr;
    engine::ui::RectTransform* thisRectTransform = nullptr;
    std::vector<engine::ui::SpritePtr> buffFaces;  // by buff ID
    int thisBuff = -1;
    MonsterInfo* monsterBuff = nullptr;
    int btnID = 0;
    engine::ui::Button* button = nullptr;  // the card's own button
    std::function<void(int)> onFace;       // shows the buff's sign and name on the card

    // "HP", "AtkDmg", "AtkSpeed", "AtkRange", "MonsterLv2"; empty for any other ID.
    static std::string BuffName(int id);

    void OnSpawn(int _thisBuffID, int _btnID);
    void ChooseThisBuff();

private:
    void Settle();
    void PinToBadgePlace();
};
