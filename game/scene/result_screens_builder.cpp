/*
 * Reads the results JSON and turns it into three hidden screens placed in the same layer as the
 * home screen. The sprites that the win and lose screens share are painted once up front; texts
 * and colours are then pulled from the JSON while the nodes are created. The win and lose
 * components sit on their screen's root and are given pointers to the texts, images and buttons
 * below it, and a button press calls back into that component. The screens canvas has to be built
 * first. The manager's pointers are set at the very end, so a bad field throws before the manager
 * is touched.
 */
#include "game/scene/result_screens_builder.h"

#include <algorithm>
#include <functional>

#include "engine/ui/builder.h"
#include "engine/ui/canvas.h"
#include "engine/ui/paint.h"
#include "game/scene/content_error.h"
#include "game/scene/ui_parts.h"
#include "game/ui/s_evolve.h"
#include "game/ui/s_home.h"
#include "game/ui/s_lose.h"
#include "game/ui/s_win.h"
#include "game/ui/ui_manager.h"

using engine::Bitmap;
using engine::Color;
using engine::Node;
using engine::Vec2;
namespace ui = engine::ui;
namespace paint = engine::ui::paint;
using nlohmann::json;

namespace {

using ui_parts::Named;
using ui_parts::Picture;

const Color kWhite(1, 1, 1, 1);

// The list is read as red, green, blue, alpha, so four entries are needed. `at` is the path of the
// enclosing JSON object and is passed on for the error message.
Color ReadColor(const json& j, const char* field, const content::Where& at) {
    auto v = content::RequireColorList(j, field, at);
    return Color(v[0], v[1], v[2], v[3]);
}

std::string Text(const json& j, const char* field, const content::Where& at) { return content::Require<std::string>(j, field, at); }

// Alpha is left alone, so a translucent colour darkens without becoming more or less see-through.
Color Darker(Color c, float f) { return Color(c.r * f, c.g * f, c.b * f, c.a); }

// Derives a whole button look from one colour: the top is 22% of the way to white, the bottom 80%
// and the outline 50% of the colour. A channel of 0.5 gives 0.61 at the top, 0.4 at the bottom and
// 0.25 in the outline.
paint::Style Shaded(Color c, float outline, float gloss, float shadow) {
    paint::Style s = paint::Gradient(Color::Lerp(c, kWhite, 0.22f), Darker(c, 0.8f), Darker(c, 0.5f), outline);
    s.gloss = gloss;
    // The offset doubles as the switch: zero leaves the style's own shadow settings as Gradient
    // made them.
    if (shadow > 0.f) {
        s.shadow = Color(0, 0, 0, 0.35f);
        s.shadowOffset = shadow;
    }
    return s;
}

// A glossy rounded button face of colour `c`.
ui::SpritePtr ButtonFace(const std::string& name, Color c) {
    // The colour is captured by value because the painter is handed over as a function. The 56 in
    // the last argument covers the corner radius of 50 plus the outline of 6.
    return Named(name, [c] { return paint::RoundedRect(256, 112, 50, Shaded(c, 6, 0.55f, 7)); }, engine::Vec4(56));
}

struct Art {
    ui::SpritePtr panel, ribbon, star, halo;
};

// `at` is the root of the file, hence the added "colors" step. Panel and ribbon are painted near
// white and get their colour from the image that shows them, so win and lose can tint the same
// ribbon differently; the star has its colour painted in.
Art PaintArt(const json& colors, const content::Where& at) {
    Art a;
    Color star = ReadColor(colors, "star", at / "colors");
    a.panel = Named("VmResultPanel", [] {
        paint::Style s = paint::Gradient(kWhite, Color(0.94f, 0.92f, 0.88f, 1), Color(0.45f, 0.3f, 0.2f, 0.8f), 5);
        s.shadow = Color(0, 0, 0, 0.3f);
        s.shadowOffset = 8;
        return paint::RoundedRect(128, 128, 40, s);
    }, engine::Vec4(48));
    a.ribbon = Named("VmResultRibbon", [] {
        paint::Style s = paint::Gradient(kWhite, Color(0.82f, 0.8f, 0.8f, 1), Color(0, 0, 0, 0.38f), 5);
        s.gloss = 0.5f;
        s.shadow = Color(0, 0, 0, 0.3f);
        s.shadowOffset = 5;
        return paint::RoundedRect(128, 96, 30, s);
    }, engine::Vec4(40));
    a.star = Named("VmResultStar", [star] { return paint::Star(128, 5, 0.48f, Shaded(star, 6, 0.4f, 5)); });
    a.halo = Named("VmResultHalo", [] { return paint::Glow(256, Color(1.f, 0.95f, 0.7f, 0.85f)); });
    return a;
}

// One line: result captions never wrap.
ui::Text* Label(Node* parent, const std::string& name, const std::string& text, Vec2 pos, Vec2 size, float fontSize,
                Color color = kWhite, bool outline = true) {
    auto* t = ui_parts::Label(parent, name, text, pos, size, fontSize, color, outline);
    t->wrap = false;
    return t;
}

// The picture itself is the pressable graphic, and its text is a child named "Caption". CaptionOf
// finds the text by that name, so the two must change together. The caption gets the full size of
// the button.
ui::Button* BigButton(Node* parent, const std::string& name, const ui::SpritePtr& face, const std::string& caption, Vec2 pos,
                      Vec2 size, float fontSize, std::function<void()> onClick) {
    auto* img = Picture(parent, name, face, pos, size);
    auto* b = ui_parts::Pressable(img, std::move(onClick));
    Label(img->node(), "Caption", caption, Vec2(0.f, 4.f), size, fontSize);
    return b;
}

// A full-screen element that also keeps taps from the play field below.
ui::RectTransform* Backdrop(Node* parent, const std::string& name, Color dim) {
    auto* img = ui::CreateImage(parent, name, Vec2(0.f), Vec2(720.f, 1280.f), dim);
    img->raycastTarget = true;
    auto* rt = ui::RectTransform::Of(img->node());
    // The 720 x 1280 given above is only a starting size; stretching makes the element follow its
    // parent on windows of another shape.
    rt->Stretch();
    return rt;
}

// The title ribbon with three stars over it; returns the title's text.
ui::Text* Title(Node* parent, const Art& art, const std::string& text, Color ribbon, bool stars) {
    // Children draw in the order they are made, so the halo comes first and lies behind the stars.
    // The ribbon comes after them: its top edge is at 425 and the side stars reach down to about
    // 410, so it covers their lowest tips.
    if (stars) {
        Picture(parent, "Halo", art.halo, Vec2(0.f, 470.f), Vec2(520.f, 340.f));
        Picture(parent, "StarLeft", art.star, Vec2(-150.f, 470.f), Vec2(120.f))->node()->SetLocalEulerAngles(engine::Vec3(0, 0, 14));
        Picture(parent, "StarRight", art.star, Vec2(150.f, 470.f), Vec2(120.f))->node()->SetLocalEulerAngles(engine::Vec3(0, 0, -14));
        Picture(parent, "StarMiddle", art.star, Vec2(0.f, 500.f), Vec2(160.f));
    }
    auto* r = Picture(parent, "Ribbon", art.ribbon, Vec2(0.f, 360.f), Vec2(600.f, 130.f), ribbon);
    auto* t = Label(r->node(), "Title", text, Vec2(0.f, 3.f), Vec2(580.f, 110.f), 64.f);
    t->bestFit = true;
    t->minFontSize = 32.f;
    return t;
}

// Gives null when the button has no child called "Caption". The lose screen uses the result
// unchecked, which holds because both of its buttons come from BigButton.
ui::Text* CaptionOf(ui::Button* b) {
    Node* n = b->node()->Find("Caption");
    return n ? n->GetComponent<ui::Text>() : nullptr;
}

// The panel with the reward glove: a background and the glove itself, filled radially.
void GlovePanel(Node* parent, const Art& art, const std::string& caption, Color panel, Color text, float gloveScale,
                ui::Image** bgOut, ui::Image** gloveOut) {
    // Both out pointers are written unconditionally and must not be null. The background is made
    // before the glove, so the glove draws over it as it fills.
    auto* p = Picture(parent, "GlovePanel", art.panel, Vec2(0.f, 20.f), Vec2(500.f, 470.f), panel);
    Label(p->node(), "Caption", caption, Vec2(0.f, 182.f), Vec2(460.f, 60.f), 40.f, text, false);
    const float side = 300.f * gloveScale;
    auto* holder = ui::CreateRect(p->node(), "GloveHolder", Vec2(0.f, -25.f), Vec2(side));
    auto* bg = Picture(holder->node(), "imgRewardGlovesBG", nullptr, Vec2(0.f), Vec2(256.f));
    Picture(bg->node(), "Ghost", nullptr, Vec2(0.f), Vec2(256.f), Color(0.1f, 0.1f, 0.2f, 0.35f));
    auto* glove = Picture(holder->node(), "imgRewardGloves", nullptr, Vec2(0.f), Vec2(256.f));
    glove->type = ui::Image::Type::Filled;
    glove->fillMethod = ui::Image::FillMethod::Radial360;
    glove->fillOrigin = 2;
    // With a fill of zero nothing of the glove shows; only the background and its dark ghost are
    // seen until the amount is raised.
    glove->fillAmount = 0.f;
    *bgOut = bg;
    *gloveOut = glove;
}

}  // namespace

ResultScreens BuildResultScreens(engine::Scene& scene, UIManager& uim, const ScreenObjects& screens,
                                 const std::filesystem::path& resultsFile) {
    (void)scene;
    json j = content::LoadJson(resultsFile);
    content::Where at{resultsFile.string(), ""};
    // These are references into `j`, so `j` has to stay alive and unchanged until the screens are
    // built.
    const json& colors = content::RequireNode(j, "colors", at);
    const json& jw = content::RequireNode(j, "win", at);
    const json& jl = content::RequireNode(j, "lose", at);
    const json& je = content::RequireNode(j, "evolve", at);
    auto wa = at / "win", la = at / "lose", ea = at / "evolve";
    float gloveScale = content::RequireIn(j, "gloveScale", at, 0.01f, 100.f);
    // Looks a colour up at the moment it is needed, so a missing one is reported while the first
    // part that uses it is being built.
    auto col = [&](const char* f) { return ReadColor(colors, f, at / "colors"); };
    Art art = PaintArt(colors, at);

    Node* parent = nullptr;
    // Home's parent is preferred so that the new screens become its siblings and share its layer;
    // the bare canvas is the fallback. With neither there is nowhere to put them, and the build
    // stops.
    if (screens.home && screens.home->node()->parent()) parent = screens.home->node()->parent();
    else if (screens.canvas) parent = screens.canvas->node();
    if (!parent) throw content::ContentError(at.file, "(file)", "needs the screens canvas built first");

    ResultScreens out;

    // Win.
    {
        auto* root = ui::CreateRect(parent, "SWin");
        root->Stretch();
        auto* win = root->node()->AddComponent<SWin>();
        Backdrop(root->node(), "Dim", col("dim"));
        win->levelTitle = Text(jw, "title", wa);
        win->arenaTitle = Text(jw, "arenaTitle", wa);
        // The title starts with the level wording; the component keeps the arena wording as well,
        // so the text can be swapped later.
        win->txtTitle = Title(root->node(), art, win->levelTitle, col("winRibbon"), true);
        GlovePanel(root->node(), art, Text(jw, "progress", wa), col("panel"), col("panelText"), gloveScale, &win->imgRewardGlovesBG,
                   &win->imgRewardGloves);
        ui::SpritePtr claim = ButtonFace("VmResultClaim", col("claim"));
        win->btnClaimGlovesSprite = {claim};
        // The raw `win` pointer in the callback is good for as long as the button exists, since
        // both live under the same root.
        win->btnClaimGloves = BigButton(root->node(), "btnClaimGloves", claim, Text(jw, "claim", wa), Vec2(0.f, -300.f), Vec2(300.f, 104.f),
                                        48.f, [win] { win->BtnClaimGloves(); });
        win->btnNext = BigButton(root->node(), "btnNext", ButtonFace("VmResultNext", col("next")), Text(jw, "next", wa),
                                 Vec2(0.f, -440.f), Vec2(340.f, 120.f), 56.f, [win] { win->BtnNext(); });
        win->backButton = win->btnNext;
        // Hidden separately from the root, so showing the screen does not bring the claim button
        // up with it.
        win->btnClaimGloves->node()->SetActive(false);
        root->node()->SetActive(false);
        out.win = win;
    }

    // Lose.
    {
        auto* root = ui::CreateRect(parent, "SLose");
        root->Stretch();
        auto* lose = root->node()->AddComponent<SLose>();
        Backdrop(root->node(), "Dim", col("dim"));
        lose->levelTitle = Text(jl, "title", la);
        lose->arenaTitle = Text(jl, "arenaTitle", la);
        lose->txtTitle = Title(root->node(), art, lose->levelTitle, col("loseRibbon"), false);
        // Over the ribbon, where the win screen has its stars: who reached the avatar.
        lose->reachedText = Text(jl, "reached", la);
        // Centred at 462 and 70 high, the line ends at 427, just above the ribbon's top edge at
        // 425. It starts empty and hidden.
        lose->txtReached = Label(root->node(), "txtReached", "", Vec2(0.f, 462.f), Vec2(660.f, 70.f), 44.f, col("reached"));
        lose->txtReached->bestFit = true;
        lose->txtReached->minFontSize = 24.f;
        lose->txtReached->node()->SetActive(false);
        GlovePanel(root->node(), art, Text(jl, "progress", la), col("panel"), col("panelText"), gloveScale, &lose->imgRewardGlovesBG,
                   &lose->imgRewardGloves);
        // The group sits on the bottom edge: (0, 300) is on screen, (0, -420) below it.
        auto* group = ui::CreateRect(root->node(), "groupBtn", Vec2(0.f, -420.f), Vec2(500.f, 260.f));
        group->SetAnchor(Vec2(0.5f, 0.f));
        lose->groupBtn = group;
        ui::SpritePtr again = ButtonFace("VmResultTryAgain", col("tryAgain"));
        ui::SpritePtr arena = ButtonFace("VmResultTryAgainArena", col("tryAgainArena"));
        // Three entries, of which the first two are the same face; the arena has its own.
        lose->spriteTryAgain = {again, again, arena};
        lose->tryAgainText = Text(jl, "tryAgain", la);
        lose->backToLevelText = Text(jl, "backToLevel", la);
        lose->arenaTryAgainText = Text(jl, "arenaTryAgain", la);
        lose->noText = Text(jl, "no", la);
        lose->noBackText = Text(jl, "noBack", la);
        lose->arenaNoText = Text(jl, "arenaNo", la);
        lose->btnTryAgain = BigButton(group->node(), "btnTryAgain", again, lose->tryAgainText, Vec2(0.f, 50.f), Vec2(360.f, 120.f), 52.f,
                                      [lose] { lose->BtnWatchVideoRetry(); });
        lose->backButton = BigButton(group->node(), "btnNo", ButtonFace("VmResultNo", col("no")), lose->noText, Vec2(0.f, -90.f), Vec2(300.f, 84.f), 38.f,
                  [lose] { lose->BtnNo(); });
        // Captions keep to their buttons, whatever their wording, and off their round ends.
        for (ui::Button* b : {lose->btnTryAgain, lose->backButton}) {
            ui::Text* c = CaptionOf(b);
            c->bestFit = true;
            c->wrap = false;
            c->minFontSize = b == lose->btnTryAgain ? 24.f : 20.f;
            // The caption was made as wide as its button, so this takes the margin off: 360 - 70
            // leaves 290 for the retry text and 300 - 80 leaves 220 for the other.
            c->node()->GetComponent<ui::RectTransform>()->sizeDelta.x -= b == lose->btnTryAgain ? 70.f : 80.f;
        }
        lose->txtTryAgain = CaptionOf(lose->btnTryAgain);
        lose->txtNo = CaptionOf(lose->backButton);
        root->node()->SetActive(false);
        out.lose = lose;
    }

    // Evolve: only a title; the evolution itself is seen in the world behind it.
    {
        auto* root = ui::CreateRect(parent, "SEvolve");
        root->Stretch();
        auto* evolve = root->node()->AddComponent<SEvolve>();
        auto* t = Label(root->node(), "Title", Text(je, "title", ea), Vec2(0.f, 470.f), Vec2(640.f, 100.f), 64.f);
        t->color = col("star");
        root->node()->SetActive(false);
        out.evolve = evolve;
    }

    // Reached only when all three screens were built; an exception earlier leaves the manager's
    // pointers as they were.
    uim.sWin = out.win;
    uim.sLose = out.lose;
    uim.sEvolve = out.evolve;
    return out;
}
