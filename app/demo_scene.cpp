/*
 * Builds a fixed scene in code and returns its root node. Everything hangs under that root, so one
 * DontDestroyOnLoad call is made for the whole tree. BuildDemoScene places camera, lights, ground,
 * sea, shapes, particles and UI in turn; AddMesh makes the nodes that carry a mesh. After that the
 * scene runs by itself: Spin turns the shapes, FitCanvas adjusts the canvas scaler and a click
 * listener animates the button.
 */
#include "app/demo_scene.h"

#include "engine/core/node.h"
#include "engine/platform/screen.h"
#include "engine/render/components.h"
#include "engine/ui/builder.h"
#include "engine/ui/tweens.h"

using namespace engine;

namespace {

// Turns slowly about y so the flat shading shows.
class Spin : public Component {
public:
    float degreesPerSecond = 30.f;
    // Scaling by deltaTime keeps the speed independent of the frame rate: at 30 degrees per second
    // a full turn takes 12 s.
    void Update() override { node()->Rotate(Vec3(0.f, degreesPerSecond * node()->scene()->time.deltaTime, 0.f)); }
};

// Matches the reference width on portrait screens and the height on landscape ones.
class FitCanvas : public Component {
public:
    // Chosen anew on each call, so a resized or rotated window is followed. A square window counts
    // as portrait, and the node must already carry a CanvasScaler.
    void LateUpdate() override {
        auto& sc = Screen::Of(*node()->scene());
        node()->GetComponent<ui::CanvasScaler>()->matchWidthOrHeight = sc.width > sc.height ? 1.f : 0.f;
    }
};

// Returns the renderer rather than the node; callers reach the node through node(). The position
// is local to the parent.
MeshRenderer* AddMesh(Scene& s, Node* parent, const char* name, MeshPtr mesh, Vec3 pos) {
    Node* n = s.CreateNode(name, parent);
    n->SetLocalPosition(pos);
    auto* mr = n->AddComponent<MeshRenderer>();
    mr->mesh = std::move(mesh);
    return mr;
}

}  // namespace

Node* BuildDemoScene(Scene& s) {
    Node* root = s.CreateNode("Demo");
    s.DontDestroyOnLoad(root);
    RenderSettings::Of(s).skybox = std::make_shared<SkyMaterial>(SkyMaterial::Day(0));

    Node* cam = s.CreateNode("Main Camera", root);
    cam->SetTag("MainCamera");
    cam->SetPosition(Vec3(0.f, 3.2f, -9.f));
    cam->LookAt(Vec3(0.f, 1.2f, 0.f));
    cam->AddComponent<Camera>()->fieldOfView = 60.f;

    Node* key = s.CreateNode("Key Light", root);
    key->SetEulerAngles(Vec3(50.f, 30.f, 0.f));
    key->AddComponent<Light>()->intensity = 0.85f;
    Node* fill = s.CreateNode("Fill Light", root);
    fill->SetEulerAngles(Vec3(20.f, -140.f, 0.f));
    auto* fl = fill->AddComponent<Light>();
    fl->intensity = 0.3f;
    fl->color = Color(0.7f, 0.8f, 1.f);

    AddMesh(s, root, "Ground", meshes::Plane(Vec2(24.f, 24.f), 12, 12, Color::FromHex(0x5cb84a)), Vec3(0.f));
    Node* sea = s.CreateNode("Sea", root);
    sea->SetPosition(Vec3(0.f, -0.3f, 0.f));
    sea->AddComponent<Sea>();

    struct Shape { const char* name; MeshPtr mesh; Vec3 pos; };
    Shape shapes[] = {
        {"Box", meshes::Box(Vec3(1.4f), Color::FromHex(0xe8683c)), Vec3(-2.8f, 0.7f, 1.f)},
        {"Sphere", meshes::Sphere(0.9f, 14, 9, Color::FromHex(0x3c8ce8)), Vec3(0.f, 0.9f, 2.f)},
        {"Capsule", meshes::Capsule(0.5f, 2.f, 12, 4, Color::FromHex(0xf0c83c)), Vec3(2.8f, 1.f, 1.f)},
        {"Cone", meshes::Cone(0.7f, 1.6f, 10, Color::FromHex(0xb45ae0)), Vec3(-1.6f, 0.8f, -1.5f)},
        {"Torus", meshes::Torus(0.6f, 0.22f, 16, 8, Color::FromHex(0xf0508c)), Vec3(1.6f, 0.6f, -1.5f)},
    };
    // The ground is added outside this loop, so it gets no Spin.
    for (auto& sh : shapes) AddMesh(s, root, sh.name, sh.mesh, sh.pos)->node()->AddComponent<Spin>();

    Node* fx = s.CreateNode("Fountain", root);
    // The sphere rests on the ground around (0, 0.9, 2) with radius 0.9, so its top is at 1.8 and
    // the fountain starts 0.1 above it.
    fx->SetPosition(Vec3(0.f, 1.9f, 2.f));
    fx->SetEulerAngles(Vec3(-90.f, 0.f, 0.f));
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->looping = true;
    ps->shape = ParticleSystem::Shape::Cone;
    // With no burst, particles come only from the steady rate of 25 per second.
    ps->burstCount = 0;
    ps->rateOverTime = 25.f;
    ps->gravity = 3.f;
    ps->startColor = Color(1.f, 0.95f, 0.5f, 1.f);
    ps->endColor = Color(1.f, 0.4f, 0.2f, 0.f);
    ps->additive = true;

    // The match value 0 is only a start; FitCanvas overwrites it.
    ui::Canvas* canvas = ui::CreateCanvas(s, "DemoCanvas", Vec2(720.f, 1280.f), 0.f, root);
    Node* c = canvas->node();
    c->AddComponent<FitCanvas>();
    ui::Text* title = ui::CreateText(c, "DemoTitle", "Velmora", Vec2(0.f, -170.f), Vec2(640.f, 140.f), 96.f, Color(1.f, 1.f, 1.f, 1.f));
    // Anchored to the top centre, so the offset of -170 is measured down from the top edge. The
    // button below is anchored to the bottom edge and offset upwards.
    title->node()->GetComponent<ui::RectTransform>()->SetAnchor(Vec2(0.5f, 1.f));
    title->bold = true;
    title->outlineColor = Color(0.1f, 0.2f, 0.4f, 0.8f);
    title->outlineWidth = 3.f;
    ui::Text* line = ui::CreateText(c, "DemoLine", "Catch them all — à bientôt!", Vec2(0.f, -270.f), Vec2(640.f, 60.f), 36.f,
                                    Color(0.08f, 0.16f, 0.3f, 1.f));
    line->node()->GetComponent<ui::RectTransform>()->SetAnchor(Vec2(0.5f, 1.f));
    ui::Button* play = ui::CreateButton(c, "DemoButton", "PLAY", Vec2(0.f, 200.f), Vec2(360.f, 130.f));
    play->node()->GetComponent<ui::RectTransform>()->SetAnchor(Vec2(0.5f, 0.f));
    auto* playRt = play->node()->GetComponent<ui::RectTransform>();
    play->onClick.AddListener([playRt] {
        // The jump to 1.15 comes first so that the tween has something to shrink from; another
        // click starts again at 1.15.
        playRt->node()->SetLocalScale(Vec3(1.15f));
        ui::TweenScale(playRt, Vec3(1.f), 0.25f);
    });
    return root;
}
