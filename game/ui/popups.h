#pragma once
// The settings popup (music, sound and vibration switches, the privacy policy), the tutorial
// hints of the first play, the login popup and the version label with its hidden gesture.
#include <functional>
#include <string>

#include "engine/ui/sprite.h"
#include "game/ui/ui_manager.h"

namespace engine::ui {
class Button;
class RectTransform;
class Text;
}  // namespace engine::ui

class PSettings : public UIController {
public:
    engine::ui::RectTransform* imgBGSetting = nullptr;
    engine::ui::SpritePtr spriteBtnOn;
    engine::ui::SpritePtr spriteBtnOff;
    engine::ui::Button* btnMusic = nullptr;
    engine::ui::Button* btnSound = nullptr;
    engine::ui::Button* btnVibration = nullptr;
    // The privacy-policy page; blank means the button does nothing.
    std::string privacyPolicyUrl;

    void Show(bool value) override;
    void LoadSettings();
    void BtnMusic();
    void BtnSound();
    void BtnVibration();
    void BtnPrivacyPolicy();
    void BtnQuit();

private:
    void SetPicture(engine::ui::Button* b, bool on);
};

// Opens a privacy-policy page unless the address is empty or only white space; returns whether
// it tried.
bool OpenPrivacyPolicy(const std::string& url);

// A tutorial hint: a bubble that lets touches through, with its text and, for most, an arrow
// at what to touch. With a target, the arrow stands over it while the hint shows.
class TutorialHint : public UIController {
public:
    engine::ui::Text* label = nullptr;
    engine::ui::RectTransform* pointer = nullptr;
    engine::ui::RectTransform* target = nullptr;
    float pointerGap = 12.f;  // between the arrow's tip and the target's top edge, in units

    void Show(bool value) override;

protected:
    void OnUpdate() override { FollowTarget(); }

private:
    void FollowTarget();
};

class PTutorial1 : public TutorialHint {};
class PTutorial2 : public TutorialHint {};
// After a catch, and after a slot is chosen: what to do with what the hand now holds.
class PTutorial3 : public TutorialHint {
public:
    std::string caughtText;  // a catch: throw the caught monster at the other one
    std::string throwText;   // a monster in the hand: aim and let it go
    std::string catchText;   // the empty capture box in the hand: hold it on a wild monster
};
// A player's monster hurt during the tutorial: the fight waits while the arrow shows its slot.
class PTutorial4 : public TutorialHint {
public:
    int shownOnTutorial = 0;  // the tutorial load it was shown on: once per tutorial
};
class PTutorial5 : public TutorialHint {};

// Not one of the manager's popups: whoever shows it, its close button hides it again.
class PLogin : public UIController {
public:
    void BtnQuit();
};

class Version : public Kerno::KernoBehaviour {
public:
    engine::ui::Text* txtVersion = nullptr;
    int clickCounter = 0;
    float timeCounter = 0.f;
    // The service debug panel, opened by eleven taps within 10 s.
    std::function<void()> showDebugPanel;
    int debugPanelShown = 0;

    void ShowDebug();

protected:
    void OnStart() override;
    void OnUpdate() override;
};
