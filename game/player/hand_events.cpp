#include "game/player/hand_events.h"

#include <array>

namespace {
constexpr std::array<const char*, 12> kHandTypeNames{
    "Starter", "Leaf", "Ember", "Tide", "Spark", "Frost", "Stone", "Venom", "Royal", "Shadow", "Crystal", "Dragon"};
}

bool HandTypeFromName(const std::string& name, HandType& out) {
    for (size_t i = 0; i < kHandTypeNames.size(); ++i)
        if (name == kHandTypeNames[i]) {
            out = HandType(int(i));
            return true;
        }
    return false;
}

const char* HandTypeName(HandType t) {
    size_t i = size_t(t);
    return i < kHandTypeNames.size() ? kHandTypeNames[i] : "?";
}

HandEvents::HandEvents() {
    HandleEvent("GetBall", [this] { GetBall(); });
    HandleEvent("ThrowBall", [this] { ThrowBall(); });
    HandleEvent("AutoThrowBall", [this] { AutoThrowBall(); });
    HandleEvent("EnableLaser", [this] { EnableLaser(); });
}

// The ball, throw, auto-throw and beam behaviour arrive with the player controller.
void HandEvents::GetBall() {}
void HandEvents::ThrowBall() {}
void HandEvents::AutoThrowBall() {}
void HandEvents::EnableLaser() {}
