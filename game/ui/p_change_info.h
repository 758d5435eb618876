#pragma once
// The arena team editor: the display name typed into a one-line input, the avatar picked from
// the caught monsters (saved at once), and five team places filled by tapping monster-bar
// buttons; save stores the name and the team, quit closes.
#include <array>
#include <vector>

#include "engine/core/template.h"
#include "engine/ui/sprite.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Button;
class Canvas;
class Image;
class InputField;
class RectTransform;
class Text;
}  // namespace engine::ui
class BtnChoseMonster;
class PChangeInfo;
class SArena;

// One item of the avatar grid.
class ArenaAvatar : public Kerno::KernoBehaviour {
public:
    engine::ui::Image* imgBorder = nullptr;  // shown on the current avatar
    engine::ui::Image* imgAvatar = nullptr;
    int IDMonster = 0;
    PChangeInfo* owner = nullptr;

    void OnSpawn(int _IDMonster);
    // Makes this the avatar: the frame moves here and "saveAvatar" is stored at once.
    void BtnUse();
};

// One of the five team places.
class ArenaMonsterSlot : public Kerno::KernoBehaviour {
public:
    int IDMonster = -1;  // -1: empty
    engine::ui::Image* imgAvatarMonster = nullptr;
    engine::ui::Button* btnUnchoose = nullptr;
    BtnChoseMonster* btnOfThisSlot = nullptr;  // not used by the logic

    void Set(int ID);
    void BtnUnchoose();
};

class PChangeInfo : public UIController {
public:
    engine::ui::RectTransform* imgBG = nullptr;
    engine::ui::InputField* inputName = nullptr;
    engine::ui::Text* txtPlaceholder = nullptr;
    engine::ui::Image* mainAvatar = nullptr;
    engine::ui::RectTransform* allChooseMonster = nullptr;
    engine::ui::RectTransform* allChooseAvatar = nullptr;
    engine::ui::Image* btnAllChooseMonster = nullptr;
    engine::ui::Image* btnAllChooseAvatar = nullptr;
    engine::TemplatePtr arenaAvatarPrefabs;
    std::array<engine::ui::SpritePtr, 2> spritesChooseMonster;  // [0] unselected, [1] selected
    std::array<engine::ui::SpritePtr, 2> spritesChooseAvatar;
    engine::ui::RectTransform* avatarContent = nullptr;
    std::array<ArenaMonsterSlot*, 5> allSlotMonster{};
    std::vector<ArenaAvatar*> arenaAvatars;
    SArena* lobby = nullptr;
    // The monster bar's canvas: raised above the screens while the editor is open, so its
    // buttons take taps.
    engine::ui::Canvas* barCanvas = nullptr;

    void Show(bool value) override;
    void LoadAvatar();
    void BtnChooseMonster();
    void BtnChooseAvatar();
    void BtnSaveChange();
    void BtnQuit();

    // Team places holding `ID`.
    int CountChosen(int ID) const;
    // A tap on a bar button holding `ID` (of which the bar has `available`): the first empty
    // place takes it unless the team already holds as many. True when a place took it.
    bool ChooseFromBar(int ID, int available);

private:
    void DestroyAvatars();
    bool closing_ = false;
    int barOrder_ = 0;
};
