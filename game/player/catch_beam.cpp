#include "game/player/catch_beam.h"

#include "engine/core/node.h"

void CatchBeam::DisablePrepare() {
    if (Laser) Laser->SetEnabled(false);
    if (LaserObject) LaserObject->SetActive(false);
    for (auto* list : {&Effects, &Hit})
        for (auto* ps : *list)
            if (ps) ps->Stop();
    UpdateSaver = true;
    LaserSaver = false;
}
