/*
 * Polls the storage layer on each update and shows its message in a banner, hidden while the
 * message is empty.
 */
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
    // The component sits on the canvas node, not on the background it switches off. On the
    // background, hiding the banner would also stop Update, and it could not come back.
    auto* w = canvas->node()->AddComponent<SaveWarning>();
    w->background = ui::CreateImage(canvas->node(), "SaveWarning", {0.f, 560.f}, {700.f, 96.f},
                                    engine::Color(0.62f, 0.1f, 0.1f, 0.92f));
    w->background->raycastTarget = false;
    if (auto* r = w->background->node()->GetComponent<ui::RectTransform>()) {
        // Anchors to the top centre, so the offset below counts from the screen's top edge.
        r->anchorMin = r->anchorMax = {0.5f, 1.f};
        r->anchoredPosition = {0.f, -70.f};
    }
    w->text = ui::CreateText(w->background->node(), "Text", "", {0.f, 0.f}, {660.f, 84.f}, 28.f,
                             engine::Color(1.f, 1.f, 1.f, 1.f));
    w->text->bold = true;
    w->background->node()->SetActive(false);
    return w;
}
