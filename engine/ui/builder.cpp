/*
 * Builds ready-made UI subtrees and returns the component a caller goes on to configure.
 * CreateRect makes the node and its RectTransform, CreateImage and CreateText add a graphic to it,
 * and the larger widgets are put together from these three. The references between a widget and
 * its parts are set here directly. Apart from CreateCanvas, the functions take the scene from the
 * parent, so the parent must not be null.
 */
#include "engine/ui/builder.h"

#include "engine/core/node.h"

namespace engine::ui {

Canvas* CreateCanvas(Scene& scene, const std::string& name, Vec2 ref, float match, Node* parent) {
    Node* n = scene.CreateNode(name, parent);
    RectTransform::Of(n);
    auto* c = n->AddComponent<Canvas>();
    auto* s = n->AddComponent<CanvasScaler>();
    s->referenceResolution = ref;
    s->matchWidthOrHeight = match;
    return c;
}

RectTransform* CreateRect(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
    Node* n = parent->scene()->CreateNode(name, parent);
    auto* rt = RectTransform::Of(n);
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt;
}

Image* CreateImage(Node* parent, const std::string& name, Vec2 pos, Vec2 size, Color color, const std::string& sprite) {
    auto* rt = CreateRect(parent, name, pos, size);
    auto* img = rt->node()->AddComponent<Image>();
    img->color = color;
    if (!sprite.empty()) {
        img->sprite = SpriteLibrary::Find(sprite);
        // Slicing needs a border; a sprite that is not found or has none leaves the image type as
        // it was.
        if (img->sprite && glm::length(img->sprite->border) > 0.f) img->type = Image::Type::Sliced;
    }
    return img;
}

Text* CreateText(Node* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, float fontSize,
                 Color color) {
    auto* rt = CreateRect(parent, name, pos, size);
    auto* t = rt->node()->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

Button* CreateButton(Node* parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size, Color color) {
    Image* img = CreateImage(parent, name, pos, size, color, "Button");
    auto* b = img->node()->AddComponent<Button>();
    b->targetGraphic = img;
    Text* t = CreateText(img->node(), "Text", label, Vec2(0.f, 2.f), size, size.y * 0.42f, Color(1.f, 1.f, 1.f, 1.f));
    // Anchored to all four sides, so the label keeps filling the button if the button is resized
    // later.
    RectTransform::Of(t->node())->Stretch();
    t->bold = true;
    t->outlineColor = Color(0.f, 0.f, 0.f, 0.35f);
    t->outlineWidth = 1.5f;
    return b;
}

Slider* CreateSlider(Node* parent, const std::string& name, Vec2 pos, Vec2 size, bool withHandle) {
    auto* rt = CreateRect(parent, name, pos, size);
    Node* n = rt->node();
    auto* bg = n->AddComponent<Image>();
    bg->color = Color(0.15f, 0.15f, 0.2f, 0.8f);
    bg->sprite = SpriteLibrary::Find("Bar");
    bg->type = Image::Type::Sliced;
    auto* area = CreateRect(n, "Fill Area", Vec2(0.f), Vec2(0.f));
    // An inset of 4 on each side: a 200 x 20 slider leaves 192 x 12 for the fill.
    area->Stretch(4.f);
    auto* fill = CreateImage(area->node(), "Fill", Vec2(0.f), Vec2(0.f), Color(0.35f, 0.85f, 0.4f, 1.f), "Bar");
    auto* frt = fill->node()->GetComponent<RectTransform>();
    frt->sizeDelta = Vec2(0.f);
    auto* s = n->AddComponent<Slider>();
    s->fillRect = frt;
    s->targetGraphic = bg;
    if (withHandle) {
        auto* harea = CreateRect(n, "Handle Slide Area", Vec2(0.f), Vec2(0.f));
        harea->Stretch();
        auto* h = CreateImage(harea->node(), "Handle", Vec2(0.f), Vec2(size.y * 1.4f, 0.f), Color(1.f, 1.f, 1.f, 1.f), "Knob");
        // sizeDelta is added to the span of the anchors. For a slider 20 high this gives a width
        // of 28 where the x anchors coincide, and a height of 20 + 8 = 28 where the y anchors span
        // the full height.
        h->node()->GetComponent<RectTransform>()->sizeDelta = Vec2(size.y * 1.4f, size.y * 0.4f);
        s->handleRect = h->node()->GetComponent<RectTransform>();
        s->targetGraphic = h;
    }
    s->UpdateVisuals();
    return s;
}

ScrollRect* CreateScrollList(Node* parent, const std::string& name, Vec2 pos, Vec2 size, bool horizontalList) {
    Image* bg = CreateImage(parent, name, pos, size, Color(0.f, 0.f, 0.f, 0.15f));
    Node* n = bg->node();
    auto* view = CreateRect(n, "Viewport", Vec2(0.f), Vec2(0.f));
    view->Stretch();
    // The mask sits on the viewport rather than on the background node because it clips children
    // only: the content is cut off while the background is drawn whole.
    view->node()->AddComponent<RectMask2D>();
    auto* content = CreateRect(view->node(), "Content", Vec2(0.f), size);
    if (horizontalList) {
        // Pinned to the left edge with the pivot there, so a larger sizeDelta.x grows the content
        // to the right only. The anchors coincide in x, so sizeDelta.x is the whole width; in y
        // they span the viewport, so 0 means its full height.
        content->anchorMin = Vec2(0.f, 0.f);
        content->anchorMax = Vec2(0.f, 1.f);
        content->pivot = Vec2(0.f, 0.5f);
        content->sizeDelta = Vec2(size.x, 0.f);
    } else {
        // The vertical counterpart: pinned to the top edge at full width, growing downwards with
        // sizeDelta.y.
        content->anchorMin = Vec2(0.f, 1.f);
        content->anchorMax = Vec2(1.f, 1.f);
        content->pivot = Vec2(0.5f, 1.f);
        content->sizeDelta = Vec2(0.f, size.y);
    }
    auto* s = n->AddComponent<ScrollRect>();
    s->content = content;
    s->viewport = view;
    s->horizontal = horizontalList;
    s->vertical = !horizontalList;
    return s;
}

InputField* CreateInputField(Node* parent, const std::string& name, Vec2 pos, Vec2 size, const std::string& placeholder) {
    Image* bg = CreateImage(parent, name, pos, size, Color(1.f, 1.f, 1.f, 1.f), "Panel");
    Node* n = bg->node();
    Text* ph = CreateText(n, "Placeholder", placeholder, Vec2(0.f), Vec2(0.f), size.y * 0.45f, Color(0.5f, 0.5f, 0.5f, 0.8f));
    // Same inset, font size and alignment as the text below, so the hint stands where typed text
    // will. A field 300 wide leaves 276 for either.
    RectTransform::Of(ph->node())->Stretch(12.f);
    ph->alignment = TextAnchor::MiddleLeft;
    ph->wrap = false;
    Text* t = CreateText(n, "Text", "", Vec2(0.f), Vec2(0.f), size.y * 0.45f);
    RectTransform::Of(t->node())->Stretch(12.f);
    t->alignment = TextAnchor::MiddleLeft;
    t->wrap = false;
    auto* f = n->AddComponent<InputField>();
    f->textComponent = t;
    f->placeholder = ph;
    f->targetGraphic = bg;
    return f;
}

}  // namespace engine::ui
