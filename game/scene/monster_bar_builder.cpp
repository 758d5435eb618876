/*
 * Loads the look and slot list of the monster bar, paints its pictures and assembles the bar's UI
 * tree. LoadMonsterBarConfig checks the file, MonsterSlotTemplate paints and registers the sprites
 * and wraps BuildSlot, and BuildMonsterBar instantiates that template for the reward button and
 * for each configured slot. Sprites are also shared by name through the SpriteLibrary, so the slot
 * template has to exist before the bar looks them up. Button presses reach the slot and view
 * components through weak pointers.
 */
#include "game/scene/monster_bar_builder.h"

#include <cmath>

#include "engine/ui/builder.h"
#include "engine/ui/paint.h"
#include "engine/ui/widgets.h"
#include "game/ui/monster_view.h"
#include "game/scene/content_error.h"
#include "game/scene/portraits.h"
#include "game/scene/world_json.h"
#include "game/ui/layout_helpers.h"

using engine::Color;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
namespace ui = engine::ui;
namespace paint = engine::ui::paint;

namespace scene {

// The first bad or missing field throws, so a returned config has its sizes in range and its
// colours set.
MonsterBarConfig LoadMonsterBarConfig(const std::filesystem::path& file) {
    nlohmann::json j = content::LoadJson(file);
    content::Where w{file.filename().string(), ""};
    MonsterBarConfig cfg;
    // A reference into cfg: what is written through `l` is what gets returned.
    MonsterBarLook& l = cfg.look;
    l.barHeight = content::RequireIn(j, "barHeight", w, 1.f, 2000.f);
    l.slotSize = wj::RequireVec2(j, "slotSize", w);
    if (!(l.slotSize.x >= 1.f && l.slotSize.y >= 1.f && l.slotSize.x <= 2000.f && l.slotSize.y <= 2000.f))
        throw content::ContentError(w.file, "slotSize", "must be two numbers in 1..2000");
    l.portraitSize = content::RequireIn(j, "portraitSize", w, 1.f, 2000.f);
    // BuildSlot divides by this value, so the lower limit of 16 also keeps that division valid.
    l.portraitPixels = content::OptionalIn(j, "portraitPixels", w, 128.f, 16.f, 1024.f);
    const auto& c = content::RequireNode(j, "colors", w);
    content::Where wc = w / "colors";
    struct Field { const char* name; Color* out; };
    // Pairs each JSON key with the field it fills, so one loop reads them. A colour added to the
    // look needs a row here, and then becomes required in every config file.
    const Field fields[] = {
        {"barTop", &l.barTop}, {"barBottom", &l.barBottom}, {"slotTop", &l.slotTop}, {"slotBottom", &l.slotBottom},
        {"slotOutline", &l.slotOutline}, {"lockedTop", &l.lockedTop}, {"lockedBottom", &l.lockedBottom},
        {"lockedOutline", &l.lockedOutline}, {"border", &l.border}, {"emptyDisc", &l.emptyDisc},
        {"emptyMark", &l.emptyMark}, {"name", &l.name}, {"free", &l.free}, {"evolve", &l.evolve},
        {"badge", &l.badge}, {"badgeText", &l.badgeText}, {"rewardTop", &l.rewardTop},
        {"rewardBottom", &l.rewardBottom}, {"rewardMark", &l.rewardMark},
    };
    for (const Field& f : fields) *f.out = wj::RequireColor(c, f.name, wc);
    const auto& slots = content::RequireNode(j, "slots", w);
    if (!slots.is_array() || slots.empty() || slots.size() > 64)
        throw content::ContentError(w.file, "slots", "must be a list of 1 to 64 slots");
    for (size_t i = 0; i < slots.size(); ++i) {
        // File order is kept: entry i gives the level for the i-th slot after the reward button.
        int lv = content::RequireIn(slots[i], "unlockAtLevel", (w / "slots")[i], 0, 1000000);
        cfg.unlockAtLevel.push_back(lv);
    }
    cfg.maxSlots = content::Optional<int>(j, "maxSlots", w, 256);
    // The reward button takes one entry as well, so 5 listed slots need a maxSlots of at least 6.
    if (cfg.maxSlots < int(cfg.unlockAtLevel.size()) + 1 || cfg.maxSlots > 1024)
        throw content::ContentError(w.file, "maxSlots", "must hold the initial slots and the slot-reward button, and be at most 1024");
    return cfg;
}

namespace {

// The bar's pictures, painted once per look.
struct BarSprites {
    ui::SpritePtr normal, locked, border, emptyAvatar, evolve, free, badge, reward, rewardMark, strip;
};

// Paints with sizes in pixels taken from the look and registers each picture under a fixed name.
// BuildMonsterBar finds the strip, reward and reward mark again by those names.
BarSprites MakeSprites(const MonsterBarLook& l) {
    BarSprites s;
    const int w = int(l.slotSize.x), h = int(l.slotSize.y);
    // The stretch border is 2 wider than the corner radius of 22, so the rounded corners stay
    // outside the part that stretches. The other sliced sprites keep the same margin: 28 and 30,
    // 18 and 20, 30 and 32.
    const Vec4 slice(24.f, 24.f, 24.f, 24.f);
    auto slot = [&](Color top, Color bottom, Color outline) {
        paint::Style st = paint::Gradient(top, bottom, outline, 4.f);
        st.gloss = 0.25f;
        st.shadow = Color(0.f, 0.f, 0.f, 0.35f);
        return paint::RoundedRect(w, h, 22.f, st);
    };
    s.normal = ui::SpriteLibrary::Register("BarSlotNormal", slot(l.slotTop, l.slotBottom, l.slotOutline), slice);
    // A locked slot carries a padlock where the portrait would be.
    engine::Bitmap locked = slot(l.lockedTop, l.lockedBottom, l.lockedOutline);
    paint::Style metal = paint::Gradient(l.badge, l.badge);
    // The ring goes first so the lock's body, painted next over rows 48 to 86, hides its lower
    // part and leaves a shackle. The keyhole comes last, on top. Each x offset is half the piece's
    // width, which centres it.
    BlitOver(locked, paint::Ring(40, 7.f, metal), w / 2 - 20, 26);
    paint::Style body = paint::Gradient(l.badgeText, l.rewardBottom, l.badge, 3.f);
    BlitOver(locked, paint::RoundedRect(50, 38, 8.f, body), w / 2 - 25, 48);
    BlitOver(locked, paint::Circle(10, paint::Solid(l.badge)), w / 2 - 5, 60);
    s.locked = ui::SpriteLibrary::Register("BarSlotLocked", locked, slice);
    s.border = ui::SpriteLibrary::Register(
        "BarSlotBorder", paint::RoundedRect(w + 16, h + 16, 28.f, paint::Gradient(Color(0, 0, 0, 0), Color(0, 0, 0, 0), l.border, 7.f)),
        Vec4(30.f));

    // An empty slot: a pale disc with a ring and a plus, the empty capture ball.
    const int p = 128;
    engine::Bitmap disc = paint::Circle(p, paint::Gradient(l.emptyDisc, l.emptyDisc, l.emptyMark, 6.f));
    engine::Bitmap plus = paint::Plus(p / 2, 10.f, paint::Solid(l.emptyMark));
    // The plus is half the disc's size, so an offset of a quarter centres it: 64 wide at 32 in a
    // disc of 128.
    BlitOver(disc, plus, p / 4, p / 4);
    s.emptyAvatar = ui::SpriteLibrary::Register("BarSlotEmpty", disc);

    paint::Style evo = paint::Gradient(l.evolve, l.evolve, Color(1, 1, 1, 1), 4.f);
    evo.gloss = 0.3f;
    engine::Bitmap evolve = paint::Circle(56, evo);
    engine::Bitmap arrow = paint::Triangle(28, paint::Solid(Color(1, 1, 1, 1)));
    // A 28 wide mark in a 56 wide circle leaves 14 on each side; the cross below is centred the
    // same way.
    BlitOver(evolve, arrow, 14, 14);
    s.evolve = ui::SpriteLibrary::Register("BarSlotEvolve", evolve);

    paint::Style fr = paint::Gradient(l.free, l.free, Color(1, 1, 1, 1), 4.f);
    fr.gloss = 0.3f;
    engine::Bitmap free = paint::Circle(56, fr);
    engine::Bitmap cross = paint::Cross(28, 6.f, paint::Solid(Color(1, 1, 1, 1)));
    BlitOver(free, cross, 14, 14);
    s.free = ui::SpriteLibrary::Register("BarSlotFree", free);

    s.badge = ui::SpriteLibrary::Register("BarSlotBadge", paint::RoundedRect(112, 44, 18.f, paint::Solid(l.badge)), Vec4(20.f));
    paint::Style rw = paint::Gradient(l.rewardTop, l.rewardBottom, Color(1, 1, 1, 1), 4.f);
    rw.gloss = 0.35f;
    rw.shadow = Color(0.f, 0.f, 0.f, 0.35f);
    // Painted at slot size with the slot's stretch border, so it can replace a slot's background
    // without any layout change.
    s.reward = ui::SpriteLibrary::Register("BarSlotReward", paint::RoundedRect(w, h, 22.f, rw), slice);
    s.rewardMark = ui::SpriteLibrary::Register("BarSlotRewardMark", paint::Plus(80, 16.f, paint::Solid(l.rewardMark)));
    s.strip = ui::SpriteLibrary::Register("BarStrip", paint::RoundedRect(96, 96, 30.f, paint::Gradient(l.barTop, l.barBottom)),
                                          Vec4(32.f));
    return s;
}

// Switches to sliced drawing when the sprite has a stretch border, so callers need not choose. A
// null sprite is accepted and leaves the type as created.
ui::Image* Picture(engine::Node* parent, const std::string& name, Vec2 pos, Vec2 size, ui::SpritePtr sprite,
                   Color color = Color(1, 1, 1, 1)) {
    ui::Image* img = ui::CreateImage(parent, name, pos, size, color);
    img->sprite = std::move(sprite);
    if (img->sprite && img->sprite->border != Vec4(0.f)) img->type = ui::Image::Type::Sliced;
    return img;
}

// The picture doubles as the button's target graphic, so no extra node is needed.
ui::Button* RoundButton(engine::Node* parent, const std::string& name, Vec2 pos, float size, ui::SpritePtr sprite) {
    ui::Image* img = Picture(parent, name, pos, Vec2(size), std::move(sprite));
    auto* b = img->node()->AddComponent<ui::Button>();
    b->targetGraphic = img;
    return b;
}

// One slot's tree: background button, border, portrait, name, lock badge, free and evolve.
engine::Node* BuildSlot(engine::Scene& scene, engine::Node* parent, const MonsterBarLook& l, const BarSprites& sp) {
    const Vec2 size = l.slotSize;
    ui::Image* bg = Picture(parent, "Slot", Vec2(0.f), size, sp.normal);
    engine::Node* n = bg->node();
    auto* rt = ui::RectTransform::Of(n);
    // Anchored to the middle of the parent's left edge, so horizontal positions are measured from
    // the start of the list.
    rt->SetAnchor(Vec2(0.f, 0.5f));
    auto* button = n->AddComponent<ui::Button>();
    button->targetGraphic = bg;

    auto* slot = n->AddComponent<BtnChoseMonster>();
    slot->thisBtn = button;
    slot->normalSprite = sp.normal;
    slot->lockSprite = sp.locked;
    slot->defaultAvatar = sp.emptyAvatar;
    slot->imgEvolve = sp.evolve;

    ui::Image* border = Picture(n, "Border", Vec2(0.f), size + Vec2(16.f), sp.border);
    // Lets presses through to the slot's button, since the border covers the whole slot. The
    // portrait does the same.
    border->raycastTarget = false;
    border->node()->SetActive(false);
    slot->imgBorder = border;

    // The portrait's rectangle is as large as its picture in pixels and is then scaled to the
    // wanted size: 96 shown from 128 pixels gives 0.75.
    float scale = l.portraitSize / l.portraitPixels;
    // Leaves 12 between the slot's top edge and the portrait. In a slot 160 high with a portrait
    // of 96 the centre is at 80 - 12 - 48 = 20, and the portrait's top at 68.
    ui::Image* avatar = Picture(n, "Avatar", Vec2(0.f, size.y * 0.5f - 12.f - l.portraitSize * 0.5f), Vec2(l.portraitPixels),
                                sp.emptyAvatar);
    avatar->raycastTarget = false;
    avatar->preserveAspect = true;
    avatar->node()->SetLocalScale(Vec3(scale, scale, 1.f));
    slot->imgAvatar = avatar;

    // Clear of the slot's outline on both sides, so a long name never touches the card's edge.
    ui::Text* label = ui::CreateText(n, "Text", "Empty", Vec2(0.f, -size.y * 0.5f + 24.f), Vec2(size.x - 20.f, 36.f), 24.f, l.name);
    label->bold = true;
    label->wrap = false;
    label->bestFit = true;
    label->minFontSize = 12.f;  // the longest names of the catalogue fit at 13
    slot->thisText = label;

    // RoundButton makes squares, so it gets size 0 here and the real, wide size on the next line.
    // The badge covers the strip where the name is written.
    ui::Button* badge = RoundButton(n, "UnlockAtLv", Vec2(0.f, -size.y * 0.5f + 26.f), 0.f, sp.badge);
    ui::RectTransform::Of(badge->node())->sizeDelta = Vec2(size.x - 8.f, 44.f);
    // The badge shows the unlock level and does not react to presses.
    badge->interactable = false;
    ui::Text* badgeText = ui::CreateText(badge->node(), "Text", "Level 1", Vec2(0.f), Vec2(size.x - 14.f, 40.f), 22.f, l.badgeText);
    badgeText->bold = true;
    badgeText->wrap = false;
    badgeText->bestFit = true;
    badge->node()->SetActive(false);
    slot->btnUnlockAtLv = badge;

    slot->btnFreeMonster = RoundButton(n, "Free", Vec2(-size.x * 0.5f + 20.f, size.y * 0.5f - 16.f), 38.f, sp.free);
    slot->btnEvolve = RoundButton(n, "Evolve", Vec2(size.x * 0.5f - 20.f, size.y * 0.5f - 16.f), 40.f, sp.evolve);
    slot->btnFreeMonster->node()->SetActive(false);
    slot->btnEvolve->node()->SetActive(false);

    // Listeners hold the slot weakly, so a press that arrives after the slot is gone does nothing,
    // and the button does not keep its own slot alive.
    std::weak_ptr<engine::Component> ws = slot->weak();
    // Turns a member function without arguments into a listener. ChooseMonster takes an argument,
    // so it gets its own lambda below.
    auto on = [ws](void (BtnChoseMonster::*fn)()) {
        return [ws, fn] {
            if (auto c = ws.lock()) (static_cast<BtnChoseMonster*>(c.get())->*fn)();
        };
    };
    button->onClick.AddListener([ws] {
        if (auto c = ws.lock()) static_cast<BtnChoseMonster*>(c.get())->ChooseMonster(true);
    });
    slot->btnFreeMonster->onClick.AddListener(on(&BtnChoseMonster::BtnFreeMonster));
    slot->btnEvolve->onClick.AddListener(on(&BtnChoseMonster::BtnEvolve));
    (void)scene;
    return n;
}

}  // namespace

// Painting happens here, once; each instance then shares the same sprites. The look is copied into
// the template, so the caller's config need not outlive it.
engine::TemplatePtr MonsterSlotTemplate(const MonsterBarLook& look) {
    auto sprites = std::make_shared<BarSprites>(MakeSprites(look));
    return engine::MakeTemplate("MonsterBarSlot", [look, sprites](engine::Scene& s, engine::Node* parent) {
        return BuildSlot(s, parent, look, *sprites);
    });
}

// The reward button must be added before the slots to become entry 0, and sorting and sizing wait
// until every entry is in.
MonsterView* BuildMonsterBar(engine::Scene& scene, const MonsterBarConfig& config, engine::Node* parent) {
    const MonsterBarLook& l = config.look;
    ui::Canvas* canvas = CreateScaledCanvas(scene, "MonsterBarCanvas", parent);
    canvas->sortingOrder = 10;
    engine::Node* root = canvas->node();

    // The strip along the bottom edge, full width.
    ui::Image* strip = ui::CreateImage(root, "MonsterView", Vec2(0.f), Vec2(0.f, l.barHeight));
    strip->sprite = ui::SpriteLibrary::Find("BarStrip");
    auto* stripRt = ui::RectTransform::Of(strip->node());
    // Stretched between the screen's left and right edges and hung from its bottom, so the width
    // in sizeDelta is relative: -16 leaves 8 free on each side, the same gap as below.
    stripRt->SetAnchors(Vec2(0.f, 0.f), Vec2(1.f, 0.f)).SetPivot(Vec2(0.5f, 0.f));
    stripRt->anchoredPosition = Vec2(0.f, 8.f);
    stripRt->sizeDelta = Vec2(-16.f, l.barHeight);

    engine::TemplatePtr slotTpl = MonsterSlotTemplate(l);
    // Looked up after MonsterSlotTemplate, which is what registers the strip's sprite.
    strip->sprite = ui::SpriteLibrary::Find("BarStrip");
    strip->type = ui::Image::Type::Sliced;
    // The team lives on its own node beside the strip, and the view is given it before the first
    // entry is added.
    auto* team = scene.CreateNode("Team", root)->AddComponent<Team>();
    team->maxSlots = config.maxSlots;
    auto* view = strip->node()->AddComponent<MonsterView>();
    view->SetTeam(team);

    ui::ScrollRect* scroll = ui::CreateScrollList(strip->node(), "Scroll", Vec2(0.f), Vec2(0.f), true);
    ui::RectTransform::Of(scroll->node())->Stretch(6.f);
    // Made fully transparent so the strip's own gradient shows behind the list.
    if (auto* bgImg = scroll->node()->GetComponent<ui::Image>()) bgImg->color = Color(0.f, 0.f, 0.f, 0.f);
    auto* occlusion = scroll->node()->AddComponent<ui::ScrollRectOcclusion>();
    occlusion->margin = 20.f;

    view->contentListPlayerMonster = scroll->content;
    view->btnChoseMonsterPrefabs = slotTpl;
    view->uI_ScrollRectOcclusion = occlusion;
    view->btnUnlockSlotSprite = {ui::SpriteLibrary::Find("BarSlotReward")};

    // Entry 0: the slot-reward button, a slot from the same template with its own press.
    engine::Node* rewardNode = scene.Instantiate(slotTpl, scroll->content->node());
    rewardNode->SetName("SlotReward");
    auto* reward = rewardNode->GetComponent<BtnChoseMonster>();
    // The template has already wired this button to ChooseMonster. Without the removal a press
    // would do that as well as ask for a new slot.
    reward->thisBtn->onClick.RemoveAllListeners();
    std::weak_ptr<engine::Component> wv = view->weak();
    reward->thisBtn->onClick.AddListener([wv] {
        if (auto c = wv.lock()) static_cast<MonsterView*>(c.get())->BtnWatchAds();
    });
    if (auto* img = reward->ButtonImage()) img->sprite = view->btnUnlockSlotSprite[0];
    reward->imgAvatar->sprite = ui::SpriteLibrary::Find("BarSlotRewardMark");
    reward->imgAvatar->color = Color(1, 1, 1, 1);
    reward->thisText->SetText("+ Slot");
    reward->thisText->color = Color(1, 1, 1, 1);
    reward->thisText->outlineColor = Color(0.55f, 0.3f, 0.f, 1.f);
    reward->thisText->outlineWidth = 1.5f;
    // The slot's fallback pictures are replaced too, so falling back to its default avatar, normal
    // or locked look still shows the reward artwork.
    reward->defaultAvatar = reward->imgAvatar->sprite;
    reward->normalSprite = reward->lockSprite = view->btnUnlockSlotSprite[0];
    view->AddEntry(reward);

    for (int lv : config.unlockAtLevel) {
        engine::Node* n = scene.Instantiate(slotTpl, scroll->content->node());
        auto* b = n->GetComponent<BtnChoseMonster>();
        // Comes before the lines that use b->slot, as BuildSlot does not assign that pointer.
        view->AddEntry(b);
        b->slot->IDMonster = -1;
        b->slot->unlockAtLevel = lv;
    }
    view->SortBtn();
    view->UpdateBtnGroupSize();
    return view;
}

}  // namespace scene
