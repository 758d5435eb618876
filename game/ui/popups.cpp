/*
 * Drives the settings popup, the privacy link, the login popup's close button and the version
 * label's tap counter. Each settings switch reads its stored flag, stores the opposite and
 * repaints its own button; 0 is off and anything else is on. The music switch also starts or stops
 * the track at once. Version counts taps in ShowDebug and lets OnUpdate expire them.
 */
#include "game/ui/popups.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/platform/device.h"
#include "engine/store/preference_store.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/data/static_string.h"
#include "game/level/game_controller.h"
#include "game/services/audio_manager.h"

using SS = game::StaticString;
using engine::Vec2;
namespace ui = engine::ui;

static engine::PreferenceStore* Prefs() { return GameController::ins ? GameController::ins->prefs : nullptr; }

static void Click() {
    if (AudioManager::ins) AudioManager::ins->PlayOther("Click", 1);
}

void PSettings::Show(bool value) {
    UIController::Show(value);
    if (!value) return;
    LoadSettings();
    if (!imgBGSetting) return;
    auto* panel = imgBGSetting;
    panel->anchoredPosition = Vec2(0, 1250);
    ui::TweenAnchorPos(panel, Vec2(0, -100), 0.3f)->OnComplete([panel] { ui::TweenAnchorPos(panel, Vec2(0, 0), 0.15f); });
}

void PSettings::SetPicture(ui::Button* b, bool on) {
    if (!b) return;
    if (auto* img = b->node()->GetComponent<ui::Image>()) img->sprite = on ? spriteBtnOn : spriteBtnOff;
}

void PSettings::LoadSettings() {
    auto* p = Prefs();
    // Without a store the buttons keep the pictures they have.
    if (!p) return;
    SetPicture(btnMusic, p->GetInt(SS::saveMusic) != 0);
    SetPicture(btnSound, p->GetInt(SS::saveSound) != 0);
    SetPicture(btnVibration, p->GetInt(SS::saveVibration) != 0);
}

void PSettings::BtnMusic() {
    Click();
    auto* p = Prefs();
    if (!p) return;
    if (p->GetInt(SS::saveMusic) != 0) {
        SetPicture(btnMusic, false);
        p->SetInt(SS::saveMusic, 0);
        if (AudioManager::ins) AudioManager::ins->StopBackGround();
    } else {
        SetPicture(btnMusic, true);
        p->SetInt(SS::saveMusic, 1);
        if (AudioManager::ins) AudioManager::ins->PlayBackGround("BG1");
    }
}

void PSettings::BtnSound() {
    Click();
    auto* p = Prefs();
    if (!p) return;
    bool on = p->GetInt(SS::saveSound) != 0;
    p->SetInt(SS::saveSound, on ? 0 : 1);
    SetPicture(btnSound, !on);
}

void PSettings::BtnVibration() {
    Click();
    auto* p = Prefs();
    if (!p) return;
    // Called before the flag flips, so it acts on the setting the player is leaving.
    if (GameController::ins) GameController::ins->Vibrate();  // only while vibration is on
    bool on = p->GetInt(SS::saveVibration) != 0;
    p->SetInt(SS::saveVibration, on ? 0 : 1);
    SetPicture(btnVibration, !on);
}

bool OpenPrivacyPolicy(const std::string& url) {
    // all_of is true for an empty range, so an empty address needs no test of its own. The
    // unsigned char parameter matters because isspace is undefined for negative values, which a
    // plain char above 127 can give.
    if (std::all_of(url.begin(), url.end(), [](unsigned char c) { return std::isspace(c); })) return false;
    engine::device::OpenURL(url);
    return true;
}

void PSettings::BtnPrivacyPolicy() { OpenPrivacyPolicy(privacyPolicyUrl); }

void PSettings::BtnQuit() {
    Click();
    auto close = [] {
        if (UIManager::ins) UIManager::ins->ShowPopup(Popup::None);
    };
    if (!imgBGSetting) {
        close();
        return;
    }
    auto* panel = imgBGSetting;
    // The popup is closed at the end of the second tween, so the panel is seen leaving first.
    ui::TweenAnchorPos(panel, Vec2(0, -100), 0.15f)->OnComplete([panel, close] {
        ui::TweenAnchorPos(panel, Vec2(0, 1250), 0.3f)->OnComplete(close);
    });
}

void PLogin::BtnQuit() {
    Click();
    if (UIManager::ins) UIManager::ins->ShowPopup(Popup::None);
    Show(false);
}

void Version::OnStart() {
    clickCounter = 0;
    timeCounter = 0.f;
    if (txtVersion) txtVersion->SetText("Version: " + engine::device::AppVersion());
}

void Version::ShowDebug() {
    ++clickCounter;
    // The eleventh tap opens the panel and resets the count, so a twelfth tap is the first of a
    // new burst.
    if (clickCounter >= 11) {
        ++debugPanelShown;
        if (showDebugPanel) showDebugPanel();
        else engine::log::Info("service debug panel asked for (no ad service here)");
        clickCounter = 0;
        timeCounter = 0.f;  // the next burst gets its full 10 s
    }
}

void Version::OnUpdate() {
    // Time runs from the first tap of a burst and later taps do not restart it: after ten taps in
    // 9 s, an eleventh at 10.5 s counts as the first of a new burst.
    if (clickCounter <= 0) return;
    timeCounter += node()->scene()->time.deltaTime;
    if (timeCounter > 10.f) {
        clickCounter = 0;
        timeCounter = 0.f;
    }
}
