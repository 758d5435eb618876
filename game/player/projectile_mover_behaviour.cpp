// A monster's attack projectile: flies to its target's mesh centre in 0.3 s and bursts on the
// first contact with anything not of its own side. It is only a picture; the attacker deals
// the damage.
#include "engine/physics/rigidbody.h"
#include "engine/render/components.h"
#include "engine/tween/tween.h"
#include "game/monsters/monster_info.h"
#include "game/monsters/monster_util.h"
#include "game/player/projectile_mover.h"

static void DestroyAfterItsDuration(engine::Scene& s, engine::Node* fx) {
    s.Destroy(fx, engine::ParticleSystem::DurationOf(fx));
}

// The trails stay where the projectile ended, stop emitting and go once their last particle
// has faded.
static void LeaveTrails(engine::Scene& s, const std::vector<engine::Node*>& trails) {
    for (engine::Node* d : trails) {
        if (!d || !d->IsAlive()) continue;
        // Detached before the projectile is destroyed, as children would be destroyed with it. The
        // value StopEmitting returns serves as the delay until the trail goes.
        d->SetParent(nullptr, true);
        s.Destroy(d, engine::ParticleSystem::StopEmitting(d));
    }
}

void ProjectileMover::OnSpawn(engine::Node* _target, engine::Node* _spawner) {
    engine::Scene& s = *node()->scene();
    auto* spawnerInfo = _spawner ? _spawner->GetComponent<MonsterInfo>() : nullptr;
    // A monster with no further evolution fires a projectile 1.5 times as large, with muzzle and
    // impact effects enlarged to match.
    bool finalForm = spawnerInfo && spawnerInfo->IDMonsterEvolve <= 0;
    if (finalForm) node()->SetLocalScale(node()->localScale() * 1.5f);
    rb = node()->GetComponent<engine::Rigidbody>();
    if (flash) {
        engine::Node* f = s.Instantiate(flash);
        if (f) {
            f->SetPosition(node()->position());
            f->SetRotation(engine::LookRotation(node()->forward()));
            if (finalForm) f->SetLocalScale(f->localScale() * 1.5f);
            DestroyAfterItsDuration(s, f);
        }
    }
    // Either monster may be destroyed during the flight; Hit relies on these weak references and
    // not on the plain pointers.
    targetRef = _target ? _target->weak() : std::weak_ptr<engine::Node>{};
    spawnerRef = _spawner ? _spawner->weak() : std::weak_ptr<engine::Node>{};
    target = _target;
    spawner = _spawner;
    // The destination is fixed at launch, so a target that moves is not followed. Without a target
    // the projectile stays where it is until the 0.3 s are over.
    engine::Vec3 to = _target ? monster_util::MeshCenter(_target) : node()->position();
    engine::Scene* sp = &s;
    // Handles a flight that ends without an accepted contact: the trails are left behind and no
    // impact effect appears. If Hit has already destroyed the projectile, the check makes this do
    // nothing.
    s.tweens().Move(node(), to, 0.3f)->OnComplete([self = node()->weak(), sp] {
        if (auto n = self.lock(); n && n->IsAlive()) {
            if (auto* pm = n->GetComponent<ProjectileMover>()) LeaveTrails(*sp, pm->Detached);
            sp->Destroy(n.get());
        }
    });
}

void ProjectileMover::OnCollisionEnter(const engine::Collision& c) { Hit(c); }
void ProjectileMover::OnTriggerEnter(const engine::Collision& c) { Hit(c); }

void ProjectileMover::Hit(const engine::Collision& c) {
    auto t = targetRef.lock();
    auto sp = spawnerRef.lock();
    // Once the target or the firing monster is gone, contacts are ignored and the end of the move
    // removes the projectile.
    if (!t || !sp || !t->IsAlive() || !sp->IsAlive() || !c.other || !node()->IsAlive()) return;
    // A shot from an "Enemy Monster" ignores other nodes with that tag, the ground and other
    // attack effects.
    if (c.other->tag() == sp->tag() || c.other->CompareTag("Plane") || c.other->CompareTag("AttackFX")) return;
    engine::Scene& s = *node()->scene();
    if (rb) rb->SetConstraints(engine::FreezeAll);
    speed = 0.f;
    auto* spawnerInfo = sp->GetComponent<MonsterInfo>();
    bool finalForm = spawnerInfo && spawnerInfo->IDMonsterEvolve <= 0;
    if (hit) {
        engine::Node* h = s.Instantiate(hit);
        if (h) {
            h->SetPosition(c.point + c.normal * hitOffset);
            h->SetRotation(glm::rotation(engine::kUp, glm::normalize(c.normal)));
            if (finalForm) h->SetLocalScale(h->localScale() * 1.5f);
            // The facing is chosen in this order: opposite to the projectile, then a fixed
            // rotation if one is set, then along the surface normal.
            if (UseFirePointRotation) h->SetRotation(node()->rotation() * engine::Euler(0, 180, 0));
            else if (rotationOffset != engine::Vec3(0.f)) h->SetRotation(engine::Euler(rotationOffset));
            else h->LookAt(c.point + c.normal);
            DestroyAfterItsDuration(s, h);
        }
    }
    LeaveTrails(s, Detached);
    s.Destroy(node());
}
