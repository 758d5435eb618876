/*
 * Runs the engine's window on a page canvas, with SDL2 supplying the WebGL2 context and the
 * pointer, key and touch events. Create sets up SDL, canvas and context in that order, and
 * PumpEvents then turns SDL's queue into InputEvents with positions in drawable pixels, y up. Text
 * typed into the page's own element takes a second path: exported C functions append it to one
 * process-wide queue, which PumpEvents empties after SDL's events. SetTextInput switches both text
 * sources together and discards what the queue still holds.
 */
#include "engine/platform/window.h"

#include <SDL2/SDL.h>
#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <map>

#include "engine/core/log.h"

// The page's text element (a hidden <input> that raises a phone's keyboard) in library.js.
extern "C" {
void velmora_text_input(int on);
// Takes canvas points with y running down from the top, as SetTextInputArea computes them.
void velmora_text_area(double x, double y, double w, double h);
}

namespace engine {

namespace {
// What the page's text element typed since the last pump. Keys the browser sends as key events
// reach SDL instead and never come here, so nothing arrives twice.
std::vector<InputEvent>& PageText() {
    // Static, because the C callbacks have no Window to reach; built on first use, so a callback
    // may come before Create.
    static std::vector<InputEvent> q;
    return q;
}
}  // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::map<SDL_FingerID, int> fingers;  // SDL finger -> pointer id (lowest free index)
    // Last state given to SetTextInput; starts false to match the SDL_StopTextInput call in
    // Create.
    bool textInput = false;

    // Returns the finger's pointer id. An unknown finger gets a new id only when `create` is set,
    // otherwise -2, which PumpEvents drops; -1 is left to the mouse.
    int FingerIndex(SDL_FingerID f, bool create) {
        auto it = fingers.find(f);
        if (it != fingers.end()) return it->second;
        if (!create) return -2;
        int id = 0;
        // Each hit raises the id and restarts the scan, since the map is ordered by finger, not by
        // id. With ids 0 and 2 held, 0 is taken, 1 is free, so the new finger gets 1.
        for (bool used = true; used; ) {
            used = false;
            for (auto& [k, v] : fingers)
                if (v == id) { used = true; ++id; break; }
        }
        fingers[f] = id;
        return id;
    }
};

std::unique_ptr<Window> Window::Create(const WindowConfig& cfg, std::string& error) {
    // With these two hints off, SDL makes no mouse events from touches and no touches from the
    // mouse, so one tap isn't reported twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no canvas available (") + SDL_GetError() + ")";
        return nullptr;
    }
    // The GL attributes must be set before the window is created. ES 3.0 is the version WebGL2
    // corresponds to.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth buffer for the canvas itself: the page draws the 3D scene into an offscreen target
    // with its own (Renderer::maxScenePixels), and the browser would clear one every frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // The canvas is as large as the page lays it out (CSS points); SDL keeps its pixels at the
    // device's pixel ratio and follows every resize and rotation.
    double cssW = cfg.width, cssH = cfg.height;
    // A failed query or a canvas less than one point in size falls back to the configured size for
    // both dimensions.
    if (emscripten_get_element_css_size("#canvas", &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS || cssW < 1 || cssH < 1) {
        cssW = cfg.width;
        cssH = cfg.height;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* w = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(1, int(cssW)), std::max(1, int(cssH)), flags);
    if (!w) {
        error = std::string("cannot open the canvas (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        error = std::string("this browser has no WebGL2 (") + SDL_GetError() + ")";
        // Undoes the earlier steps in reverse, so a failed Create leaves no window behind.
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w, ctx);
    // SDL may begin with text input on. Left so, SetTextInput(false) would return early and never
    // turn it off.
    SDL_StopTextInput();
    // The constructor is private, so std::make_unique can't be used here. impl_ must be filled
    // before the log line, whose size getters read it.
    auto win = std::unique_ptr<Window>(new Window());
    win->impl_ = std::make_unique<Impl>();
    win->impl_->window = w;
    win->impl_->gl = ctx;
    log::Info("canvas {}x{} ({}x{} pixels), {}", win->width(), win->height(), win->drawableWidth(),
              win->drawableHeight(), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return win;
}

Window::~Window() {
    if (!impl_) return;
    // The context goes before the window it was created for.
    if (impl_->gl) SDL_GL_DeleteContext(impl_->gl);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Keys without a mapping give Key::None, which PumpEvents skips; characters arrive as text events
// instead.
static Key MapKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::Back;
        case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        default: return Key::None;
    }
}

bool Window::PumpEvents(std::vector<InputEvent>& out) {
    bool open = true;
    // Read once per pump, so all events of one call are converted with the same canvas size.
    const float scale = dpiScale();
    const float dh = float(drawableHeight()), dw = float(drawableWidth());
    // Window points, y down, to drawable pixels, y up: at scale 2 and height 1600, (100, 200)
    // becomes (200, 1200).
    auto mousePos = [&](int x, int y) { return Vec2(float(x) * scale, dh - float(y) * scale); };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            // Closing only clears the flag; the loop still drains the remaining events into `out`.
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    out.push_back(InputEvent::Down(-1, mousePos(e.button.x, e.button.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                    out.push_back(InputEvent::Up(-1, mousePos(e.button.x, e.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    out.push_back(InputEvent::Move(-1, mousePos(e.motion.x, e.motion.y)));
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                float k = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
                Vec2 notches(e.wheel.preciseX * k, e.wheel.preciseY * k);
                // Falls back to whole notches when the precise values are both zero.
                if (notches == Vec2(0.f)) notches = Vec2(float(e.wheel.x) * k, float(e.wheel.y) * k);
                out.push_back(InputEvent::Wheel(mousePos(e.wheel.mouseX, e.wheel.mouseY), notches));
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Only a touch-down may claim an id; a move or lift of an unknown finger is
                // ignored.
                int id = impl_->FingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) break;
                // SDL gives finger positions as fractions of the window: (0.5, 0.25) on 900 x 1600
                // pixels is (450, 1200).
                Vec2 p(e.tfinger.x * dw, dh - e.tfinger.y * dh);
                if (e.type == SDL_FINGERDOWN) out.push_back(InputEvent::Down(id, p));
                else if (e.type == SDL_FINGERMOTION) out.push_back(InputEvent::Move(id, p));
                else {
                    out.push_back(InputEvent::Up(id, p));
                    // Frees the id for the next finger, after Up has been sent with it.
                    impl_->fingers.erase(e.tfinger.fingerId);
                }
                break;
            }
            case SDL_KEYDOWN: {
                Key k = e.key.keysym.scancode == SDL_SCANCODE_AC_BACK ? Key::Back : MapKey(e.key.keysym.sym);
                // A held back key counts once: its repeats would walk back through every screen.
                if (k == Key::Back && e.key.repeat) break;
                if (k != Key::None) out.push_back(InputEvent::KeyPress(k));
                break;
            }
            case SDL_TEXTINPUT:
                out.push_back(InputEvent::TextInput(e.text.text));
                break;
            case SDL_TEXTEDITING:
                out.push_back(InputEvent::Compose(e.edit.text, e.edit.start));
                break;
            default: break;
        }
    }
    auto& page = PageText();
    out.insert(out.end(), page.begin(), page.end());
    page.clear();
    return open;
}

void Window::SwapBuffers() {}  // the browser shows the frame when the loop callback returns

int Window::width() const { int w, h; SDL_GetWindowSize(impl_->window, &w, &h); return w; }
int Window::height() const { int w, h; SDL_GetWindowSize(impl_->window, &w, &h); return h; }
int Window::drawableWidth() const { int w, h; SDL_GL_GetDrawableSize(impl_->window, &w, &h); return w; }
int Window::drawableHeight() const { int w, h; SDL_GL_GetDrawableSize(impl_->window, &w, &h); return h; }
// Example: 900 pixels over 450 points gives 2. A zero width gives 1 instead of a division by zero.
float Window::dpiScale() const { return width() > 0 ? float(drawableWidth()) / float(width()) : 1.f; }

double Window::refreshRate() const { return 0.0; }  // the browser paces frames itself

void Window::SetTextInput(bool on) {
    // Repeated calls with the same state do nothing, so they don't wipe queued text.
    if (on == impl_->textInput) return;
    impl_->textInput = on;
    if (on) SDL_StartTextInput(); else SDL_StopTextInput();
    // Text typed for the previous field must not reach the next one.
    PageText().clear();
    velmora_text_input(on ? 1 : 0);
}

void Window::SetTextInputArea(Vec2 min, Vec2 size) {
    float k = drawableWidth() > 0 ? float(width()) / float(drawableWidth()) : 1.f;
    // `min` is the bottom-left corner, so the top edge is height - min.y - size.y. At 900 x 1600
    // pixels and 450 points wide, k is 0.5, and min (100, 200) with size (300, 80) gives x 50, y
    // 660, 150 x 40.
    SDL_Rect r{int(min.x * k), int((float(drawableHeight()) - min.y - size.y) * k), int(size.x * k), int(size.y * k)};
    SDL_SetTextInputRect(&r);
    velmora_text_area(double(min.x * k), double((float(drawableHeight()) - min.y - size.y) * k), double(size.x * k),
                      double(size.y * k));
}

double Window::Now() {
    // Set on the first call, which therefore returns about 0; the browser's clock counts
    // milliseconds.
    static const double start = emscripten_get_now();
    return (emscripten_get_now() - start) / 1000.0;
}

}  // namespace engine

// Called by the page's text element: committed text, the composition in progress (with its
// cursor in code points), and the editing keys it turned into (1 backspace, 2 delete, 3 enter).
extern "C" {
// EMSCRIPTEN_KEEPALIVE keeps the function exported although no C++ code here calls it. Null or
// empty text is ignored.
EMSCRIPTEN_KEEPALIVE void velmora_text_typed(const char* utf8) {
    if (utf8 && *utf8) engine::PageText().push_back(engine::InputEvent::TextInput(utf8));
}
EMSCRIPTEN_KEEPALIVE void velmora_text_composed(const char* utf8, int cursor) {
    // Unlike typed text, an empty or null composition is still queued, so the reader learns that
    // it is now empty.
    engine::PageText().push_back(engine::InputEvent::Compose(utf8 ? utf8 : "", cursor));
}
EMSCRIPTEN_KEEPALIVE void velmora_text_key(int code) {
    // Any other code becomes Key::None and is dropped.
    engine::Key k = code == 1 ? engine::Key::Backspace : code == 2 ? engine::Key::Delete : code == 3 ? engine::Key::Enter : engine::Key::None;
    if (k != engine::Key::None) engine::PageText().push_back(engine::InputEvent::KeyPress(k));
}
}
