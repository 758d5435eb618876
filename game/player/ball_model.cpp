/*
 * Builds a slowly turning copy of a monster's mesh and sizes it against a reference object.
 * FillMonsterModel measures the reference, instantiates the holder, copies mesh and colours from
 * the species' template, and then scales the copy by comparing two TreeBounds results. A SpinInBox
 * added to the copy turns it from then on.
 */
#include "game/player/ball_model.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/render/components.h"
#include "game/monsters/monster_info.h"

void SpinInBox::OnUpdate() {
    // The step is per frame, not per second, so the turning speed follows the frame rate.
    // Multiplying on the right turns the model about its own y axis, even when it is tilted.
    node()->SetLocalRotation(node()->localRotation() * engine::Euler(engine::Vec3(0.f, degreesPerFrame, 0.f)));
}

namespace ball_model {

namespace {

void Collect(const engine::Node* n, engine::Bounds& out, bool& any) {
    for (auto* mr : n->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        if (!mr->mesh) continue;
        engine::Bounds b = mr->mesh->bounds().Transformed(mr->node()->localToWorld());
        // The first box replaces the output instead of joining it, so whatever the caller's box
        // held before can't widen the result.
        if (!any) out = b;
        else out.Encapsulate(b);
        any = true;
    }
}

// The species' model mesh: the renderer of the template's second child, else any renderer.
const engine::MeshRenderer* ModelRenderer(const MonsterInfo* monster) {
    const engine::Node* root = monster->node();
    if (root->childCount() > 1)
        if (auto* mr = root->GetChild(1)->GetComponent<engine::MeshRenderer>()) return mr;
    return root->GetComponentInChildren<engine::MeshRenderer>(true);
}

}  // namespace

bool TreeBounds(const engine::Node* root, engine::Bounds& out) {
    bool any = false;
    if (root) Collect(root, out, any);
    return any;
}

engine::Node* FillMonsterModel(const engine::TemplatePtr& holder, engine::Node* parent, const MonsterInfo* monster,
                               const engine::Node* reference, float raise) {
    if (!holder || !monster || !parent) return nullptr;
    // Measured before the model joins, since the reference may be its parent.
    engine::Bounds box, own;
    bool haveBox = reference && TreeBounds(reference, box);
    engine::Node* model = parent->scene()->Instantiate(holder, parent);
    if (!model) return nullptr;
    model->AddComponent<SpinInBox>();
    auto* mr = model->GetComponent<engine::MeshRenderer>();
    if (!mr) mr = model->AddComponent<engine::MeshRenderer>();
    if (const auto* src = ModelRenderer(monster)) {
        mr->mesh = src->mesh;
        mr->color = src->color;
        mr->unlit = src->unlit;
    }
    // The copy has to be measured at scale 1, because the ratio found below becomes its scale
    // directly.
    model->SetLocalScale(engine::Vec3(1.f));
    if (reference) {
        // Placed and turned before measuring, since rotation changes the extent of a box along the
        // world axes.
        model->SetPosition(reference->position() + reference->up() * raise);
        model->SetRotation(reference->rotation());
    }
    if (haveBox && TreeBounds(model, own)) {
        engine::Vec3 a = box.size(), b = own.size();
        float ratio = 0.f;
        // Takes the largest ratio of the three axes, then half of it: a reference of 2, 2, 2
        // against a model of 1, 4, 2 gives 2, 0.5 and 1, so the scale is 1. Flat axes are left out
        // to avoid dividing by zero.
        for (int i = 0; i < 3; ++i)
            if (b[i] > 1e-5f) ratio = std::max(ratio, a[i] / b[i]);
        if (ratio > 0.f) model->SetLocalScale(engine::Vec3(0.5f * ratio));
    }
    return model;
}

}  // namespace ball_model
