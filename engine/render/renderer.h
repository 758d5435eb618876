#pragma once
// The OpenGL 3.3 renderer: draws the scene from its cameras (sky, lit vertex-coloured meshes,
// fog, the sea, particles, lines, world-space canvases) and then the screen-space UI.
// Needs a current GL context (a Window); headless runs simply do not add it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/components.h"
#include "engine/render/image.h"

namespace engine {

class Renderer : public SceneSystem {
public:
    explicit Renderer(Scene* scene);
    ~Renderer() override;

    bool enabled = true;  // false: Render() draws nothing (headless stepping towards a screenshot)

    // What the last frame drew, to see where its cost goes.
    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
        int targetSwitches = 0;    // framebuffers bound while drawing (the reduced-size scene and back)
        int uiDraws = 0;           // draw calls of screen and world canvases
        double blendedPixels = 0;  // target pixels written by screen-space UI draws, overlaps counted each time
        double frameFills = 0;     // those and the scaled-up scene in frames of the full size: passes over every pixel
    };
    const Stats& stats() const { return stats_; }

    // The frame's render phase: draws to the window at the scene's Screen size.
    void Render() override;
    // Draws one frame into the currently bound framebuffer of w x h pixels.
    void DrawFrame(int w, int h);
    // Draws one frame offscreen at w x h and reads it back (rows top to bottom).
    Bitmap Capture(int w, int h);
    // A picture of the meshes under `root` on a transparent background, framed to their
    // bounds and seen along `viewDir` (portraits for the UI). The model is drawn as if shown,
    // also when `root` sits under an inactive node; parts switched off inside it are left out.
    Bitmap RenderModelPicture(Node* root, int w, int h, Vec3 viewDir = Vec3(-0.3f, -0.2f, 1.f));
    // The same for one mesh as it is, touching no scene object.
    Bitmap RenderMeshPicture(const MeshPtr& mesh, int w, int h, Vec3 viewDir = Vec3(-0.3f, -0.2f, 1.f));
    // How long each frame shown may spend painting pictures made on first use (see
    // ui::SpriteLibrary::RegisterLater) before they are asked for.
    double paintBudgetSeconds = 0.004;
    // When above zero, the 3D scene is drawn into an offscreen target of at most about this many
    // pixels (the frame's size when smaller) and scaled up; the screen-space UI is still drawn at
    // full size, over it (canvases marked `overScene` go into the scene's image). The frame's own
    // target then needs no depth buffer. Off by default: the desktop draws everything at the
    // window's own resolution, straight into it.
    int maxScenePixels = 0;

private:
    struct PicturePart {
        MeshPtr mesh;
        Mat4 model;
        Color color;
        bool unlit;
    };
    Bitmap Picture(const std::vector<PicturePart>& parts, int w, int h, Vec3 viewDir);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Scene* scene_;
    Stats stats_;
};

}  // namespace engine
