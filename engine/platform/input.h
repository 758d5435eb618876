#pragma once
// Raw input as the platform delivers it: pointers (mouse or fingers), keys, typed text.
// Positions are in drawable pixels with the origin at the bottom-left corner, y up.
#include <string>

#include "engine/core/math.h"

namespace engine {

enum class Key { None, Back, Enter, Backspace, Delete, Left, Right, Home, End };

struct InputEvent {
    enum class Type { PointerDown, PointerUp, PointerMove, Wheel, Key, Text, Composition };
    Type type = Type::PointerMove;
    int pointerId = 0;   // -1 the mouse, 0.. fingers
    Vec2 position{0.f};
    Key key = Key::None;
    std::string text;    // UTF-8, for Text and Composition
    int cursor = 0;      // Composition: the cursor in the text being composed (code points)
    Vec2 wheel{0.f};     // Wheel: notches turned, x to the right, y away from the user (up)

    static InputEvent Pointer(Type t, int id, Vec2 p) { InputEvent e; e.type = t; e.pointerId = id; e.position = p; return e; }
    static InputEvent Down(int id, Vec2 p) { return Pointer(Type::PointerDown, id, p); }
    static InputEvent Up(int id, Vec2 p) { return Pointer(Type::PointerUp, id, p); }
    static InputEvent Move(int id, Vec2 p) { return Pointer(Type::PointerMove, id, p); }
    // The mouse wheel turned over `p` (the mouse's place).
    static InputEvent Wheel(Vec2 p, Vec2 notches) { InputEvent e = Pointer(Type::Wheel, -1, p); e.wheel = notches; return e; }
    static InputEvent KeyPress(Key k) { InputEvent e; e.type = Type::Key; e.key = k; return e; }
    static InputEvent TextInput(std::string t) { InputEvent e; e.type = Type::Text; e.text = std::move(t); return e; }
    // Text an input method is still composing (not yet typed); empty when the composition ends.
    static InputEvent Compose(std::string t, int cursor) { InputEvent e; e.type = Type::Composition; e.text = std::move(t); e.cursor = cursor; return e; }
};

}  // namespace engine
