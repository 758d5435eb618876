/*
 * Builds the arena's node trees in code: the lobby, the info editor, the loading popup and the
 * monster bar. BuildArenaScreens reads one JSON file, wraps it in a Kit and hands that to the
 * builders, which take their texts and colours from it; the bar needs none. Pictures drawn here
 * are shared by name, so a sprite has to be made before the code that finds it runs. Rows and
 * avatar tiles are templates that run later, after the Kit is gone. All four trees start inactive,
 * and their buttons call back into the component on the same tree.
 */
#include "game/scene/arena_builder.h"

#include <algorithm>
#include <functional>

#include "engine/ui/builder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/paint.h"
#include "game/ui/monster_view.h"
#include "game/scene/content_error.h"
#include "game/scene/ui_parts.h"
#include "game/ui/p_arena_loading.h"
#include "game/ui/p_change_info.h"
#include "game/ui/s_arena.h"
#include "game/ui/ui_manager.h"

using engine::Bitmap;
using engine::Color;
using engine::Node;
using engine::Vec2;
namespace ui = engine::ui;
namespace paint = engine::ui::paint;
using nlohmann::json;

namespace {

const Color kWhite(1, 1, 1, 1);

// What every part of the arena's screens is made with: its content file, pictures and the
// small builders of pictures, labels and buttons.
struct Kit {
    // A reference to the JSON held by BuildArenaScreens, so a Kit must not outlive that call.
    // Callbacks and templates that run later copy the colours they need instead of capturing the
    // Kit.
    const json& j;
    // Where in the file the Kit stands; a lookup extends it with "texts" or "colors" so that an
    // error can name the file and the field.
    content::Where at;

    std::string Text(const char* field) const { return content::Require<std::string>(content::RequireNode(j, "texts", at), field, at / "texts"); }
    // Reads [r, g, b] or [r, g, b, a]. Three numbers give an opaque colour: [1, 0.8, 0.2] comes
    // back with alpha 1. Any other count throws a ContentError that names the field under
    // "colors".
    Color Col(const char* field) const {
        auto v = content::Require<std::vector<float>>(content::RequireNode(j, "colors", at), field, at / "colors");
        if (v.size() != 3 && v.size() != 4) throw content::ContentError(at.file, (at / "colors" / field).path, "needs 3 or 4 numbers");
        return Color(v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.f);
    }

    static ui::SpritePtr Art(const std::string& name, const std::function<Bitmap()>& make, engine::Vec4 border = engine::Vec4(0.f)) {
        return ui_parts::Named(name, make, border);
    }
    // Derives both ends of the gradient from one colour: a quarter of the way to white, and 80% of
    // its brightness. A channel of 0.4 runs from 0.55 to 0.32, so the content file only has to
    // give the middle tone.
    static paint::Style Glossy(Color c, Color rim) {
        paint::Style s = paint::Gradient(Color::Lerp(c, kWhite, 0.25f), Color(c.r * 0.8f, c.g * 0.8f, c.b * 0.8f, c.a), rim, 5);
        s.gloss = 0.4f;
        s.shadow = Color(0, 0, 0, 0.3f);
        s.shadowOffset = 4;
        return s;
    }
    // A stretchable button face. The border of 36 on each side holds the whole corner of radius
    // 30, so only the middle, 56 by 24 of the 128 by 96 bitmap, stretches when the face is drawn
    // at another size.
    ui::SpritePtr Face(const std::string& name, Color c) const {
        return Art(name, [c] { return paint::RoundedRect(128, 96, 30, Glossy(c, kWhite)); }, engine::Vec4(36));
    }

    static ui::Image* Pic(Node* parent, const std::string& name, const ui::SpritePtr& sprite, Vec2 pos, Vec2 size,
                          Color color = kWhite) {
        return ui_parts::Picture(parent, name, sprite, pos, size, color);
    }
    // One line of text that is cut to fit its box, never spilling.
    static ui::Text* Line(Node* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, float fontSize,
                          Color color = kWhite, bool outline = true) {
        auto* t = ui_parts::Label(parent, name, text, pos, size, fontSize, color, outline);
        t->wrap = false;
        t->ellipsis = true;
        return t;
    }
    static ui::Button* Press(ui::Image* img, std::function<void()> onClick) { return ui_parts::Pressable(img, std::move(onClick)); }
    // Hangs a component from the top centre of its parent. The anchor is set first because
    // anchoredPosition is measured from it: a y of -100 then means 100 below the parent's top
    // edge, however tall the parent grows.
    static ui::RectTransform* Top(engine::Component* c, Vec2 pos) {
        auto* rt = ui::RectTransform::Of(c->node());
        rt->SetAnchor(Vec2(0.5f, 1.f));
        rt->anchoredPosition = pos;
        return rt;
    }
};

// Gold, silver and bronze medals with their number.
std::array<ui::SpritePtr, 3> Medals(const Kit& k) {
    const Color c[3] = {k.Col("gold"), k.Col("silver"), k.Col("bronze")};
    std::array<ui::SpritePtr, 3> out;
    for (int i = 0; i < 3; ++i) {
        // A copy for the lambda, which takes the colour and the index by value and so depends on
        // neither the array nor the loop.
        Color col = c[i];
        out[size_t(i)] = Kit::Art("VmArenaMedal" + std::to_string(i + 1), [col, i] {
            Bitmap b = paint::Star(112, 12, 0.8f, Kit::Glossy(col, Color(1, 1, 1, 0.9f)));
            Bitmap n = paint::Glyph(char32_t(U'1' + i), 54, kWhite, true);
            for (int y = 0; y < n.height; ++y)
                for (int x = 0; x < n.width; ++x) {
                    // Centres the digit on the star: a digit 30 wide on a bitmap 112 wide starts
                    // at column 41.
                    int dx = (b.width - n.width) / 2 + x, dy = (b.height - n.height) / 2 + y;
                    // Digit pixels that would land outside the star's bitmap are dropped; without
                    // this the writes below would leave its memory.
                    if (dx < 0 || dy < 0 || dx >= b.width || dy >= b.height) continue;
                    const uint8_t* s = n.at(x, y);
                    uint8_t* d = b.at(dx, dy);
                    // Blends the digit over the star by the digit's own alpha. A star channel of
                    // 200 under white with alpha 128 becomes 227, the fraction being cut off. Only
                    // the three colour channels are written, so the star's alpha, and with it the
                    // medal's outline, stays as it was.
                    float a = s[3] / 255.f;
                    for (int ch = 0; ch < 3; ++ch) d[ch] = uint8_t(d[ch] * (1.f - a) + s[ch] * a);
                }
            return b;
        });
    }
    return out;
}

// A monster picture place: a soft round backdrop with the picture over it.
ui::Image* Portrait(Node* parent, const std::string& name, Vec2 pos, float size) {
    // Two images, parent and child: the backdrop keeps its faint tint, and the picture on it is
    // what the caller gets back. Hiding the returned image therefore leaves the round place
    // visible.
    auto* back = Kit::Pic(parent, name + "BG", ui::SpriteLibrary::Find("VmRound"), pos, Vec2(size), Color(0.f, 0.f, 0.f, 0.12f));
    auto* img = Kit::Pic(back->node(), name, nullptr, Vec2(0.f), Vec2(size * 0.92f));
    // Fully transparent while there is no sprite, since an image without one would show as a flat
    // rectangle. Whoever sets the sprite must also give the colour its alpha back, or the picture
    // stays invisible.
    img->color = Color(0, 0, 0, 0);
    return img;
}

// The lambda runs each time a row is made, long after this function has returned, so it holds its
// own copy of the text colour. It also looks up VmArenaRow3 only then; BuildLobby has made that
// face by the time the template exists.
engine::TemplatePtr RowTemplate(const Kit& k) {
    Color ink = k.Col("rowText");
    return engine::MakeTemplate("ArenaPlayerInfor", [ink](engine::Scene&, Node* parent) {
        auto* bg = Kit::Pic(parent, "ArenaPlayerInfor", ui::SpriteLibrary::Find("VmArenaRow3"), Vec2(0.f), Vec2(640.f, 100.f));
        Kit::Top(bg, Vec2(0.f));
        auto* row = bg->node()->AddComponent<ArenaPlayerInfor>();
        row->background = bg;
        Node* n = bg->node();
        // The medal and the rank number share one place at x -275, so a row is meant to show one
        // or the other.
        row->topRank = Kit::Pic(n, "topRank", nullptr, Vec2(-275.f, 0.f), Vec2(74.f));
        row->txtRank = Kit::Line(n, "txtRank", "", Vec2(-275.f, 0.f), Vec2(84.f, 50.f), 34.f, ink, false);
        row->txtRank->bestFit = true;
        row->txtRank->minFontSize = 20.f;
        row->playerAvatar = Portrait(n, "playerAvatar", Vec2(-185.f, 0.f), 80.f);
        // The name's box runs from x -137 to 23, between the avatar's edge at -145 and the first
        // monster's at 27. Widening it means moving one of those.
        row->txtName = Kit::Line(n, "txtName", "", Vec2(-57.f, 18.f), Vec2(160.f, 40.f), 28.f, ink, false);
        row->txtName->alignment = ui::TextAnchor::MiddleLeft;
        row->txtPoint = Kit::Line(n, "txtPoint", "", Vec2(-57.f, -20.f), Vec2(160.f, 34.f), 24.f, Color(ink.r, ink.g, ink.b, 0.75f), false);
        row->txtPoint->alignment = ui::TextAnchor::MiddleLeft;
        // Five places 58 apart, at x 54 to 286. The last one ends at 313, just inside the row's
        // half width of 320.
        for (size_t i = 0; i < 5; ++i)
            row->monsterAvatar[i] = Portrait(n, "monsterAvatar" + std::to_string(i), Vec2(54.f + 58.f * float(i), 0.f), 54.f);
        // Rows only show; the list scrolls under a drag anywhere on them.
        return n;
    });
}

// Builds the lobby under `parent` and fills in the SArena's pointers to its parts. The root goes
// inactive before the component is added, so the tree is put together hidden.
SArena* BuildLobby(Node* parent, const Kit& k) {
    Node* root = ui::CreateRect(parent, "SArena")->Stretch().node();
    root->SetActive(false);
    auto* lobby = root->AddComponent<SArena>();
    auto* dim = Kit::Pic(root, "Dim", nullptr, Vec2(0.f), Vec2(0.f), Color(0.02f, 0.04f, 0.1f, 0.55f));
    // The dimmed backdrop takes the touches that miss the panel, so they do not reach whatever
    // lies behind the lobby. Its size of 0 is replaced by the stretch on the next line.
    dim->raycastTarget = true;
    ui::RectTransform::Of(dim->node())->Stretch();

    auto* panel = Kit::Pic(root, "imgBG", ui::SpriteLibrary::Find("VmPanel"), Vec2(0.f), Vec2(700.f, 1120.f), k.Col("panel"));
    panel->raycastTarget = true;
    lobby->imgBG = ui::RectTransform::Of(panel->node());
    Node* pn = panel->node();
    // Positions are from the panel's centre, whose top edge is at 560. The ribbon covers 490 to
    // 590, so it sticks out 30 above the panel.
    auto* ribbon = Kit::Pic(pn, "Title", ui::SpriteLibrary::Find("VmRibbon"), Vec2(0.f, 540.f), Vec2(440.f, 100.f), k.Col("title"));
    Kit::Line(ribbon->node(), "Text", k.Text("title"), Vec2(0.f, 4.f), Vec2(420.f, 90.f), 50.f);
    auto* back = Kit::Pic(pn, "btnBack", ui::SpriteLibrary::Find("VmClose"), Vec2(312.f, 532.f), Vec2(88.f));
    // The raw pointer in the callback is good for as long as the button is, because the button
    // sits in the tree of the lobby's own node. The other callbacks here rely on the same.
    lobby->backButton = Kit::Press(back, [lobby] { lobby->BtnBack(); });

    // The player's card.
    for (int i = 0; i < 4; ++i) {
        // Faces 0 to 2 are for the gold, silver and bronze rows, and 3 is for every other row. The
        // index is also part of the sprite's name, which is how RowTemplate finds number 3.
        Color c = k.Col(i == 0 ? "rowGold" : i == 1 ? "rowSilver" : i == 2 ? "rowBronze" : "row");
        lobby->bGArenaPlayerInfo[size_t(i)] = k.Face("VmArenaRow" + std::to_string(i), c);
    }
    lobby->spriteTopRank = Medals(k);
    auto* card = Kit::Pic(pn, "Card", k.Face("VmArenaCard", k.Col("card")), Vec2(0.f, 370.f), Vec2(660.f, 220.f));
    Node* cn = card->node();
    lobby->imgMainTopRank = Kit::Pic(cn, "imgMainTopRank", nullptr, Vec2(-270.f, 40.f), Vec2(90.f));
    // Between the card's rim and the avatar; ranks run to five digits and more.
    lobby->txtMainRank = Kit::Line(cn, "txtMainRank", "", Vec2(-262.f, 40.f), Vec2(92.f, 60.f), 40.f);
    // The rank shrinks from 40 down to 16 to fit its box before anything is cut, so a long number
    // stays readable in full.
    lobby->txtMainRank->bestFit = true;
    lobby->txtMainRank->minFontSize = 16.f;
    lobby->playerMainAvatar = Portrait(cn, "playerMainAvatar", Vec2(-160.f, 40.f), 120.f);
    lobby->txtMainName = Kit::Line(cn, "txtMainName", "", Vec2(40.f, 62.f), Vec2(270.f, 50.f), 36.f);
    lobby->txtMainName->alignment = ui::TextAnchor::MiddleLeft;
    lobby->txtMainPoint = Kit::Line(cn, "txtMainPoint", "", Vec2(40.f, 16.f), Vec2(270.f, 40.f), 30.f, Color(1.f, 0.92f, 0.5f, 1.f));
    lobby->txtMainPoint->alignment = ui::TextAnchor::MiddleLeft;
    // The last match's change, once: steps under the rank, points just after the points.
    lobby->upColor = k.Col("up");
    lobby->downColor = k.Col("down");
    lobby->rankUpText = k.Text("rankUp");
    lobby->rankDownText = k.Text("rankDown");
    lobby->txtMainRankChange = Kit::Line(cn, "txtMainRankChange", "", Vec2(-262.f, -22.f), Vec2(100.f, 36.f), 26.f, lobby->upColor);
    lobby->txtMainRankChange->bestFit = true;
    lobby->txtMainRankChange->minFontSize = 14.f;
    // Both change labels start hidden and empty; they show only once there is a change to tell.
    lobby->txtMainRankChange->node()->SetActive(false);
    lobby->txtMainPointChange = Kit::Line(cn, "txtMainPointChange", "", Vec2(120.f, 16.f), Vec2(110.f, 40.f), 28.f, lobby->upColor);
    lobby->txtMainPointChange->alignment = ui::TextAnchor::MiddleLeft;
    lobby->txtMainPointChange->node()->SetActive(false);
    for (size_t i = 0; i < 5; ++i)
        lobby->monsterMainAvatar[i] = Portrait(cn, "monsterMainAvatar" + std::to_string(i), Vec2(-160.f + 80.f * float(i), -62.f), 70.f);
    auto* edit = Kit::Pic(cn, "btnChangeInfo", k.Face("VmArenaEdit", k.Col("edit")), Vec2(250.f, 40.f), Vec2(130.f, 76.f));
    Kit::Press(edit, [lobby] { lobby->BtnChangeInfo(); });
    Kit::Line(edit->node(), "Text", k.Text("edit"), Vec2(0.f, 2.f), Vec2(120.f, 60.f), 30.f);

    // The list of the top 100.
    ui::ScrollRect* scroll = ui::CreateScrollList(pn, "Scroll", Vec2(0.f, -90.f), Vec2(660.f, 660.f), false);
    if (auto* img = scroll->node()->GetComponent<ui::Image>()) img->color = Color(0.f, 0.f, 0.f, 0.06f);
    lobby->scroll = scroll;
    lobby->content = scroll->content;
    // A row holds 14 images (the background, the medal and two for each of six portraits) and
    // three texts, so 100 rows would mean 1400 images. Culling leaves out the rows outside the
    // view; the margin of 20 keeps those at the very edge from popping in.
    lobby->culling = scroll->node()->AddComponent<ui::ScrollRectOcclusion>();
    lobby->culling->margin = 20.f;
    lobby->imgArenaPlayerInforPrefabs = RowTemplate(k);

    // The button's top is at -425 and the list's bottom at -420, so the list cannot grow downwards
    // without running into it.
    auto* battle = Kit::Pic(pn, "btnBattle", ui::SpriteLibrary::Find("VmPlay"), Vec2(0.f, -480.f), Vec2(340.f, 110.f));
    Kit::Press(battle, [lobby] { lobby->BtnBattle(); });
    Kit::Line(battle->node(), "Text", k.Text("battle"), Vec2(0.f, 4.f), Vec2(320.f, 100.f), 52.f);
    return lobby;
}

// As with the rows, each tile is made later from a copied colour. VmArenaFrame is found at that
// moment, and BuildEditor draws it before it asks for this template.
engine::TemplatePtr AvatarTemplate(const Kit& k) {
    Color frame = k.Col("selected");
    return engine::MakeTemplate("ArenaAvatar", [frame](engine::Scene&, Node* parent) {
        auto* bg = Kit::Pic(parent, "ArenaAvatar", ui::SpriteLibrary::Find("VmSquare"), Vec2(0.f), Vec2(112.f), Color(1, 1, 1, 0.9f));
        Kit::Top(bg, Vec2(0.f));
        auto* item = bg->node()->AddComponent<ArenaAvatar>();
        // The border is 122 wide on a tile of 112, so it shows 5 beyond each side. It is added
        // before the avatar so that the picture lies over it.
        item->imgBorder = Kit::Pic(bg->node(), "imgBorder", ui::SpriteLibrary::Find("VmArenaFrame"), Vec2(0.f), Vec2(122.f), frame);
        item->imgAvatar = Kit::Pic(bg->node(), "imgAvatar", nullptr, Vec2(0.f), Vec2(96.f));
        Kit::Press(bg, [item] { item->BtnUse(); });
        return bg->node();
    });
}

// Builds the editor popup, which keeps a pointer to the lobby; the lobby must therefore be built
// first. `bar` may be null, and then barCanvas is left unset.
PChangeInfo* BuildEditor(Node* parent, const Kit& k, SArena* lobby, MonsterView* bar) {
    Node* root = ui::CreateRect(parent, "PChangeInfo")->Stretch().node();
    root->SetActive(false);
    auto* p = root->AddComponent<PChangeInfo>();
    p->lobby = lobby;
    if (bar) p->barCanvas = ui::Canvas::RootOf(bar->node());
    Color ink = k.Col("rowText");
    auto* dim = Kit::Pic(root, "Dim", nullptr, Vec2(0.f), Vec2(0.f), Color(0.02f, 0.04f, 0.1f, 0.4f));
    dim->raycastTarget = true;
    ui::RectTransform::Of(dim->node())->Stretch();

    auto* panel = Kit::Pic(root, "imgBG", ui::SpriteLibrary::Find("VmPanel"), Vec2(0.f), Vec2(660.f, 900.f), k.Col("panel"));
    panel->raycastTarget = true;
    p->imgBG = ui::RectTransform::Of(panel->node());
    Node* pn = panel->node();
    auto* ribbon = Kit::Pic(pn, "Title", ui::SpriteLibrary::Find("VmRibbon"), Vec2(0.f, 440.f), Vec2(420.f, 96.f), k.Col("title"));
    Kit::Line(ribbon->node(), "Text", k.Text("editorTitle"), Vec2(0.f, 4.f), Vec2(400.f, 86.f), 46.f);
    // Resting 100 above the lobby's centre, it lies exactly over the lobby's close button.
    auto* quit = Kit::Pic(pn, "btnQuit", ui::SpriteLibrary::Find("VmClose"), Vec2(312.f, 432.f), Vec2(88.f));
    // With those 100 added, the button's y of 432 becomes 532, the y of the lobby's btnBack, and
    // both have x 312 and size 88. Move one and the other has to follow.
    p->backButton = Kit::Press(quit, [p] { p->BtnQuit(); });

    // Name and avatar.
    p->inputName = ui::CreateInputField(pn, "inputName", Vec2(-70.f, 320.f), Vec2(440.f, 86.f), "");
    // Clips a long name to the field instead of letting it run over the avatar beside it.
    p->inputName->node()->AddComponent<ui::RectMask2D>();
    p->txtPlaceholder = p->inputName->placeholder;
    if (p->txtPlaceholder) p->txtPlaceholder->ellipsis = true;
    Kit::Line(pn, "NameCaption", k.Text("name"), Vec2(-70.f, 382.f), Vec2(440.f, 36.f), 26.f, ink, false)->alignment = ui::TextAnchor::MiddleLeft;
    p->mainAvatar = Portrait(pn, "mainAvatar", Vec2(230.f, 330.f), 120.f);

    // Tabs.
    auto tab = [&](const char* name, Color c) {
        // Gives a tab's two faces: index 0 for the tab at rest, its colour taken 70% of the way to
        // grey, and index 1 for the chosen tab in full colour. A channel of 1 becomes 0.79 at
        // rest.
        std::array<ui::SpritePtr, 2> s{k.Face(std::string("VmArenaTab") + name + "0", Color::Lerp(c, Color(0.7f, 0.7f, 0.72f, 1.f), 0.7f)),
                                       k.Face(std::string("VmArenaTab") + name + "1", c)};
        return s;
    };
    p->spritesChooseMonster = tab("Team", k.Col("tabTeam"));
    p->spritesChooseAvatar = tab("Avatar", k.Col("tabAvatar"));
    // The team tab starts with its chosen face and the avatar tab below with its resting one. This
    // has to agree with the pages, where the team page is the one in view.
    p->btnAllChooseMonster = Kit::Pic(pn, "btnAllChooseMonster", p->spritesChooseMonster[1], Vec2(-150.f, 205.f), Vec2(280.f, 84.f));
    Kit::Press(p->btnAllChooseMonster, [p] { p->BtnChooseMonster(); });
    Kit::Line(p->btnAllChooseMonster->node(), "Text", k.Text("teamTab"), Vec2(0.f, 2.f), Vec2(260.f, 70.f), 34.f);
    p->btnAllChooseAvatar = Kit::Pic(pn, "btnAllChooseAvatar", p->spritesChooseAvatar[0], Vec2(150.f, 205.f), Vec2(280.f, 84.f));
    Kit::Press(p->btnAllChooseAvatar, [p] { p->BtnChooseAvatar(); });
    Kit::Line(p->btnAllChooseAvatar->node(), "Text", k.Text("avatarTab"), Vec2(0.f, 2.f), Vec2(260.f, 70.f), 34.f);

    // The two pages side by side in a masked window.
    auto* window = ui::CreateRect(pn, "Pages", Vec2(0.f, -60.f), Vec2(620.f, 430.f));
    window->node()->AddComponent<ui::RectMask2D>();
    p->allChooseMonster = ui::CreateRect(window->node(), "allChooseMonster", Vec2(0.f), Vec2(620.f, 430.f));
    // The window shows x -310 to 310. Centred at 700, this page begins at 390 and is masked out
    // completely until the pages are moved.
    p->allChooseAvatar = ui::CreateRect(window->node(), "allChooseAvatar", Vec2(700.f, 0.f), Vec2(620.f, 430.f));

    Node* team = p->allChooseMonster->node();
    auto* hint = Kit::Line(team, "Hint", k.Text("teamHint"), Vec2(0.f, 150.f), Vec2(600.f, 50.f), 28.f, ink, false);
    // The hint must be read whole, so the ellipsis that Line sets is turned off and the text
    // shrinks instead, down to 18.
    hint->ellipsis = false;
    hint->bestFit = true;
    hint->minFontSize = 18.f;
    ui::SpritePtr cross = ui::SpriteLibrary::Find("VmClose");
    for (size_t i = 0; i < 5; ++i) {
        // Slots stand at -240, -120, 0, 120 and 240; being 110 wide, they leave gaps of 10.
        float x = -240.f + 120.f * float(i);
        auto* place = Kit::Pic(team, "Slot" + std::to_string(i), ui::SpriteLibrary::Find("VmSquare"), Vec2(x, 20.f), Vec2(110.f, 130.f),
                               Color(1, 1, 1, 0.9f));
        auto* slot = place->node()->AddComponent<ArenaMonsterSlot>();
        slot->imgAvatarMonster = Kit::Pic(place->node(), "imgAvatarMonster", nullptr, Vec2(0.f, -4.f), Vec2(96.f));
        // The cross hangs over the slot's top right corner and reaches x 64, one short of the next
        // slot's edge at 65. A bigger cross would cover part of its neighbour's touch area.
        auto* x1 = Kit::Pic(place->node(), "btnUnchoose", cross, Vec2(40.f, 55.f), Vec2(48.f));
        slot->btnUnchoose = Kit::Press(x1, [slot] { slot->BtnUnchoose(); });
        // Hidden from the start because an empty slot has nothing to take out.
        x1->node()->SetActive(false);
        p->allSlotMonster[i] = slot;
    }
    auto* arrow = Kit::Pic(team, "Arrow", ui::SpriteLibrary::Find("VmTriangle"), Vec2(0.f, -140.f), Vec2(56.f), k.Col("tabTeam"));
    arrow->node()->SetLocalEulerAngles(engine::Vec3(0.f, 0.f, 180.f));

    ui::ScrollRect* grid = ui::CreateScrollList(p->allChooseAvatar->node(), "Scroll", Vec2(0.f), Vec2(420.f, 420.f), false);
    if (auto* img = grid->node()->GetComponent<ui::Image>()) img->color = Color(0.f, 0.f, 0.f, 0.06f);
    p->avatarContent = grid->content;
    // Only the name matters here, so the returned sprite is dropped: the avatar tiles look the
    // ring up when they are made.
    Kit::Art("VmArenaFrame", [] { return paint::Ring(128, 10, paint::Solid(kWhite)); });
    p->arenaAvatarPrefabs = AvatarTemplate(k);

    auto* save = Kit::Pic(pn, "btnSaveChange", ui::SpriteLibrary::Find("VmPlay"), Vec2(0.f, -370.f), Vec2(300.f, 100.f));
    Kit::Press(save, [p] { p->BtnSaveChange(); });
    Kit::Line(save->node(), "Text", k.Text("save"), Vec2(0.f, 4.f), Vec2(280.f, 90.f), 46.f);
    return p;
}

// A team panel of the loading popup: its colour, the name and five places.
ui::RectTransform* TeamPanel(Node* parent, const Kit& k, const char* name, Color c, ui::Text** title, std::array<ui::Image*, 5>& places) {
    // Both team panels come out at the centre, one over the other; the returned rect is what the
    // popup places them by. The title and the five portraits go back through `title` and `places`.
    auto* panel = Kit::Pic(parent, name, k.Face(std::string("VmArena") + name, c), Vec2(0.f), Vec2(660.f, 250.f));
    *title = Kit::Line(panel->node(), "txtName", "", Vec2(0.f, 78.f), Vec2(600.f, 60.f), 42.f);
    for (size_t i = 0; i < 5; ++i) places[i] = Portrait(panel->node(), "monster" + std::to_string(i), Vec2(-240.f + 120.f * float(i), -30.f), 104.f);
    return ui::RectTransform::Of(panel->node());
}

PArenaLoading* BuildLoading(Node* parent, const Kit& k) {
    Node* root = ui::CreateRect(parent, "PArenaLoading")->Stretch().node();
    root->SetActive(false);
    auto* p = root->AddComponent<PArenaLoading>();
    // Opaque, unlike the dims of the lobby and the editor, so nothing behind the popup shows while
    // it is up.
    auto* back = Kit::Pic(root, "Backdrop", nullptr, Vec2(0.f), Vec2(0.f), Color(0.05f, 0.06f, 0.14f, 1.f));
    back->raycastTarget = true;
    ui::RectTransform::Of(back->node())->Stretch();
    p->redTeam = TeamPanel(root, k, "redTeam", k.Col("red"), &p->txtNameRed, p->monsterRed);
    p->blueTeam = TeamPanel(root, k, "blueTeam", k.Col("blue"), &p->txtNameBlue, p->monsterBlue);
    std::string vs = k.Text("versus");
    Color gold = k.Col("gold");
    auto half = [&](const char* name, const std::string& letter) {
        auto* t = Kit::Line(root, name, letter, Vec2(0.f), Vec2(160.f, 180.f), 150.f, gold);
        t->ellipsis = false;
        t->outlineWidth = 5.f;
        return ui::RectTransform::Of(t->node());
    };
    // Splits the text after its first byte so that the two parts can move apart: "VS" gives "V"
    // and "S", and "VS." gives "V" and "S.". A text of one letter leaves the second part empty.
    p->imgV = half("imgV", vs.substr(0, 1));
    p->imgS = half("imgS", vs.size() > 1 ? vs.substr(1) : std::string());
    ui::Slider* bar = ui::CreateSlider(root, "loadingSlider", Vec2(0.f, -520.f), Vec2(560.f, 36.f), false);
    // The bar only shows progress; the player cannot drag it.
    bar->interactable = false;
    bar->minValue = 0.f;
    bar->maxValue = content::Require<float>(k.j, "loadingBarMax", k.at);
    // With the minimum at 0, a maximum of 0 would leave the bar no range to fill. Written as a
    // negated test, it turns away NaN as well as zero and negative numbers.
    if (!(bar->maxValue > 0.f)) throw content::ContentError(k.at.file, "loadingBarMax", "must be above 0");
    if (auto* fill = bar->fillRect->node()->GetComponent<ui::Image>()) fill->color = gold;
    p->loadingSlider = bar;
    p->txtProgress = Kit::Line(root, "txtProgress", "", Vec2(0.f, -470.f), Vec2(300.f, 50.f), 36.f);
    return p;
}

ArenaMonsterView* BuildArenaBar(Node* parent) {
    auto* strip = Kit::Pic(parent, "ArenaMonsterView", ui::SpriteLibrary::Find("BarStrip"), Vec2(0.f), Vec2(0.f, 150.f));
    auto* rt = ui::RectTransform::Of(strip->node());
    // Anchored to both ends of the parent's bottom edge, so the strip follows the screen's width.
    // In sizeDelta x is then a difference from the parent: -16 leaves 8 on each side, or 704 on a
    // canvas 720 wide.
    rt->SetAnchors(Vec2(0.f, 0.f), Vec2(1.f, 0.f)).SetPivot(Vec2(0.5f, 0.f));
    rt->anchoredPosition = Vec2(0.f, 8.f);
    rt->sizeDelta = Vec2(-16.f, 150.f);
    // Slicing needs a sprite with borders; when BarStrip is not found, the strip stays a plain
    // image.
    if (strip->sprite) strip->type = ui::Image::Type::Sliced;
    strip->node()->SetActive(false);
    auto* view = strip->node()->AddComponent<ArenaMonsterView>();
    for (size_t i = 0; i < 5; ++i) {
        auto* slot = Kit::Pic(strip->node(), "Slot" + std::to_string(i), ui::SpriteLibrary::Find("VmSquare"),
                              Vec2(-260.f + 130.f * float(i), 0.f), Vec2(118.f));
        view->imgAvatarMonster[i] = Kit::Pic(slot->node(), "0", nullptr, Vec2(0.f), Vec2(100.f));
    }
    return view;
}

}  // namespace

// Loads the content before it looks at the canvas, so a bad file is reported even when there is
// nowhere to build. Without a canvas, or without its "Screens" and "Popups" nodes, it returns the
// default ArenaScreens and leaves `uim` untouched.
ArenaScreens BuildArenaScreens(engine::Scene& scene, UIManager& uim, const ScreenObjects& screens, MonsterView* monsterBar,
                               const std::filesystem::path& arenaFile) {
    json j = content::LoadJson(arenaFile);
    Kit k{j, content::Where{arenaFile.string(), ""}};
    ArenaScreens out;
    Node* canvas = screens.canvas ? screens.canvas->node() : nullptr;
    if (!canvas) return out;
    Node* screenLayer = canvas->Find("Screens");
    Node* popupLayer = canvas->Find("Popups");
    if (!screenLayer || !popupLayer) return out;
    out.lobby = BuildLobby(screenLayer, k);
    out.editor = BuildEditor(popupLayer, k, out.lobby, monsterBar);
    out.loading = BuildLoading(popupLayer, k);
    out.bar = BuildArenaBar(canvas);
    // The manager gets its pointers only after all four trees are built. When a missing text or a
    // bad colour throws on the way, `uim` still holds what it held before.
    uim.sArena = out.lobby;
    uim.pChangeInfo = out.editor;
    uim.pArenaLoading = out.loading;
    uim.arenaMonsterView = out.bar;
    (void)scene;
    return out;
}
