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

class PTutorial1 : public UIController {};
class PTutorial2 : public UIController {};
class PTutorial3 : public UIController {};
class PTutorial4 : public UIController {};
class PTutorial5 : public UIController {};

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
