#pragma once
// The player's team as play knows it: the slots in the order of the bar's save file (slot 0 is
// the slot-reward place, 1.. hold monsters), each with its species, the level that unlocks it
// and the monster it has out on the field; which slot is chosen (`GameController::
// currentBtnChoseMonster`); whether the slots take taps. The monster bar (`MonsterView` in
// game/ui/) shows it, hears every change through the signals below, and sends the player's
// choices back through `Choose`, `Free` and `Evolve`.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/sprite.h"
#include "game/data/game_data.h"
#include "game/foundation/kerno.h"

class MonsterInfo;

class TeamSlot : public std::enable_shared_from_this<TeamSlot> {
public:
    int IDMonster = -1;               // -1 (or 0) empty
    int unlockAtLevel = 0;
    engine::Node* monsterSpawned = nullptr;  // its monster out on the field
    bool isSpawnedObj = false;        // its ball is thrown, or its monster is out
    // Its monster fell in this level: the slot shows "X" (crossed) in red (red). The two go
    // their own ways afterwards: a catch into it writes a name but leaves it red.
    bool crossed = false;
    bool red = false;

    bool IsUnlocked() const;
    // Fell in this level and nothing out: neither chosen nor thrown again.
    bool IsDead() const;
    // What the slot's refresh settles: a known monster shows as it is, and nothing is out.
    void Refreshed();
};

class Team : public Kerno::KernoBehaviour {
public:
    static inline Team* ins = nullptr;

    std::vector<std::shared_ptr<TeamSlot>> slots;  // [0] is the slot-reward place
    int maxSlots = 0;  // most slots, the slot-reward place included; 0 no limit

    TeamSlot* Slot(size_t i) const { return i < slots.size() ? slots[i].get() : nullptr; }
    size_t size() const { return slots.size(); }
    // No slot can be added: rewards of slots give nothing, a monster goes to an empty slot.
    bool IsFull() const { return maxSlots > 0 && int(slots.size()) >= maxSlots; }
    // Appends an empty slot (the bar's own additions; it lays the slot out itself).
    TeamSlot* AddSlot();
    // A slot the save file holds beyond the bar's own: added, and the bar places it quietly.
    void RestoreSlot();

    // The slot's press, after the bar's own checks: it becomes the chosen one and the hand
    // takes its ball, or its monster is called back from the field.
    void Choose(TeamSlot* s, bool isPlayerClick);
    // The recall alone: the slot's monster, if it is out, goes back into its ball without a
    // death; the slot may be thrown again.
    void TakeBack(TeamSlot* s);
    // The player lets the slot's monster go.
    void Free(TeamSlot* s);
    // The slot's monster evolves on the evolution map (after a rewarded video).
    void Evolve(TeamSlot* s);
    // A caught (or given) monster goes into `s`, or into the chosen slot when s is null.
    void Put(TeamSlot* s, const std::string& nameOfMonster, int ID, engine::ui::SpritePtr avatar);
    // A catch into the chosen slot: the monster goes in, the slot refreshes and celebrates.
    void Catch(MonsterInfo* info);
    // The slot's monster fell in this level.
    void MarkDead(TeamSlot* s);
    // The slot's look is refreshed from its state.
    void Refresh(TeamSlot* s);
    // Every monster slot (1..) takes taps, or none does.
    void SetSlotsInteractable(bool value);
    // The slots' free and evolve buttons go while a boss arrives.
    void HideSlotTools() { toolsHidden.Emit(); }
    // The slot's monster is out: its slot shows the fighting portrait.
    void ShowFightingPortrait(TeamSlot* s, engine::ui::SpritePtr avatar) {
        if (s) fightingPortrait.Emit(s, std::move(avatar));
    }
    // The slot of `s` in the bar, or -1.
    int IndexOf(const TeamSlot* s) const;

    // For the bar.
    engine::Signal<TeamSlot*> slotRestored;
    engine::Signal<TeamSlot*> chosen;           // its border shows, the others' go
    engine::Signal<TeamSlot*> recalled;         // its monster came back: its own portrait again
    engine::Signal<TeamSlot*> backInPlay;       // no longer red
    engine::Signal<TeamSlot*> freed;            // empty now
    engine::Signal<TeamSlot*, const std::string&, engine::ui::SpritePtr> monsterPut;
    engine::Signal<TeamSlot*> caught;           // the catch effect plays on it
    engine::Signal<TeamSlot*> fell;             // "X" in red
    engine::Signal<TeamSlot*> refresh;          // the whole look from the state
    engine::Signal<bool> slotsInteractable;
    engine::Signal<> toolsHidden;
    engine::Signal<TeamSlot*, engine::ui::SpritePtr> fightingPortrait;
    engine::Signal<> evolveShown;               // the evolution screen follows

    // Save-file access for the game controller's bar save and load.
    class Access : public game::MonsterBarAccess {
    public:
        explicit Access(Team& t) : t_(t) {}
        int SlotCount() const override { return int(t_.slots.size()); }
        int SlotIDMonster(int i) const override { return t_.slots[size_t(i)]->IDMonster; }
        int SlotUnlockAtLevel(int i) const override { return t_.slots[size_t(i)]->unlockAtLevel; }
        void SetSlot(int i, int IDMonster, int unlockAtLevel) override {
            t_.slots[size_t(i)]->IDMonster = IDMonster;
            t_.slots[size_t(i)]->unlockAtLevel = unlockAtLevel;
        }
        void AddEmptyButtonNotScroll() override { t_.RestoreSlot(); }

    private:
        Team& t_;
    };

    ~Team() override;

protected:
    void OnAwake() override { ins = this; }
};
