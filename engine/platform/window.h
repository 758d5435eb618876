#pragma once
// The desktop window: SDL2, resizable, high-DPI, with an OpenGL 3.3 core context and vsync.
// On the page (window_web.cpp) it is the page's canvas with a WebGL2 context, paced by the browser.
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"

namespace engine {

struct WindowConfig {
    std::string title = "Velmora";
    int width = 450;   // window points
    int height = 800;
    bool vsync = true;
    bool hidden = false;
};

class Window {
public:
    // Opens the window and its GL context; nullptr with `error` set when there is no display,
    // no usable video driver or no OpenGL 3.3.
    static std::unique_ptr<Window> Create(const WindowConfig& cfg, std::string& error);
    ~Window();

    // Moves pending platform events into `out` (pointer positions in drawable pixels, y up).
    // Returns false once the window was asked to close.
    bool PumpEvents(std::vector<InputEvent>& out);
    void SwapBuffers();
    int width() const;           // window points
    int height() const;
    int drawableWidth() const;   // pixels
    int drawableHeight() const;
    float dpiScale() const;
    // The refresh rate of the display the window is on, in frames per second; 0 when unknown.
    double refreshRate() const;
    // Shows the on-screen keyboard / starts IME text input while a text field is focused.
    void SetTextInput(bool on);
    // Where the input method's candidates go: a rectangle in drawable pixels, y up.
    void SetTextInputArea(Vec2 min, Vec2 size);
    // Seconds since an arbitrary start, monotonic.
    static double Now();

private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
