#include "game/ui/save_warning.h"

#include "engine/store/storage_status.h"
#include "engine/ui/builder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/layout_helpers.h"

namespace ui = engine::ui;

void SaveWarning::Update() {
    std::string message = engine::storage::PlayerMessage();
    bool show = !message.empty();
    // Text and visibility are written only when they differ, so an unchanged message costs two
    // comparisons.
    if (text && text->text != message) text->SetText(message);
    if (background && background->node()->activeSelf() != show) background->node()->SetActive(show);
}

SaveWarning* SaveWarning::Create(engine::Scene& scene, engine::Node* parent) {
    ui::Canvas* canvas = CreateScaledCanvas(scene, "SaveWarningCanvas", parent);
    canvas->sortingOrder = 100;
    auto* w = canvas->node()->AddComponent<SaveWarning>();
    // Along the top between the corners: the back button holds the left one and the skip button
    // (or the page's full-screen button) the right one, and both stay in sight and in reach.
    w->background = ui::CreateImage(canvas->node(), "SaveWarning", {0.f, 560.f}, {410.f, 92.f},
                                    engine::Color(0.62f, 0.1f, 0.1f, 0.92f));
    w->background->raycastTarget = false;
    if (auto* r = w->background->node()->GetComponent<ui::RectTransform>()) {
        r->anchorMin = r->anchorMax = {0.5f, 1.f};
        r->anchoredPosition = {-20.f, -58.f};
    }
    w->text = ui::CreateText(w->background->node(), "Text", "", {0.f, 0.f}, {392.f, 86.f}, 22.f,
                             engine::Color(1.f, 1.f, 1.f, 1.f));
    w->text->bold = true;
    w->background->node()->SetActive(false);
    return w;
}
