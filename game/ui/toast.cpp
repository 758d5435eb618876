/*
 * Shows a message at full strength, then fades it and switches its node off.
 */
#include "game/ui/toast.h"

#include "engine/ui/graphics.h"

void Toast::Show(const std::string& text) {
    if (label) label->SetText(text);
    node()->SetActive(true);
    // timer_ holds first the wait and later the fade, so this one call stops either. Otherwise an
    // earlier message's fade would go on and hide the new one.
    if (timer_) timer_->Kill();
    auto& tw = node()->scene()->tweens();
    Toast* self = this;
    auto setAlpha = [self](float a) {
        if (self->background) self->background->color.a = 0.82f * a;
        if (self->label) self->label->color.a = a;
    };
    setAlpha(1.f);
    timer_ = tw.Timer(seconds, this);
    timer_->OnComplete([self, setAlpha] {
        auto& t = self->node()->scene()->tweens();
        self->timer_ = t.Float(
            self, [self] { return self->label ? self->label->color.a : 0.f; }, setAlpha, 0.f, 0.25f, self->node());
        self->timer_->OnComplete([self] { self->node()->SetActive(false); });
    });
}

// Still true during the fade, as the node goes inactive only at its end.
bool Toast::isShowing() const { return node()->activeSelf(); }

std::string Toast::text() const { return label ? label->text : std::string(); }
