/*
 * Opens an SDL window with an OpenGL context, turns SDL events into changes of its cached state,
 * and reads its back buffer for screenshots. The display check is a trial run that starts and
 * stops SDL video without keeping it, so it can come before a window is built. A window holds one
 * reference to SDL's video subsystem from construction to destruction. Logical and drawable sizes
 * are cached, and captures work from that cache, so events have to reach the handler for the sizes
 * to stay right.
 */
#include "app/frontend/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "app/frontend/error.h"

namespace hl::frontend {

const char* to_string(WindowEvent e) {
    switch (e) {
        case WindowEvent::None:
            return "none";
        case WindowEvent::Resized:
            return "resized";
        case WindowEvent::Minimized:
            return "minimized";
        case WindowEvent::Restored:
            return "restored";
        case WindowEvent::FocusLost:
            return "focus lost";
        case WindowEvent::FocusGained:
            return "focus gained";
        case WindowEvent::CloseRequested:
            return "close requested";
    }
    // Reached for a value outside the enumerators. With no default case, compilers can warn when a
    // new enumerator lacks a name here.
    return "?";
}

namespace {

// SDL applies these when the window and its context are created, so they have to be set after
// video starts and before SDL_CreateWindow.
void request_gl_attributes(bool depth) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Nothing is drawn with a stencil, but asking for one keeps the window
    // to the 24-bit depth buffers that come with it (a deeper one would
    // round depths otherwise).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depth ? 8 : 0);
}

// Adaptive vsync first (tears rather than stutters when a frame is late),
// then plain vsync. Xvfb refuses both, which is harmless.
bool enable_vsync() {
    if (SDL_GL_SetSwapInterval(-1) == 0) return true;
    return SDL_GL_SetSwapInterval(1) == 0;
}

}  // namespace

void require_display() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // An empty SDL_VIDEODRIVER counts as unset.
    const bool chosen = asked && *asked;
    const std::string kNone =
        "no display: DISPLAY is not set or cannot be reached, and there is no Wayland; "
        "haulage --headless runs without one";
    auto set = [](const char* var) {
        const char* v = SDL_getenv(var);
        return v && *v;
    };
    // Tested before SDL starts: with no driver asked for and neither variable set, SDL is not
    // touched.
    if (!chosen && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) throw NoDisplayError(kNone);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // A driver asked for by name gets SDL's own error text, since the fault may lie with that
        // driver and not with the display.
        if (!chosen) throw NoDisplayError(kNone);
        throw FrontendError(std::string("cannot start SDL video: ") + SDL_GetError());
    }
    // The name is copied while video still runs. The subsystem is then released before the last
    // throw, so that path leaves no reference behind either.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    const bool shows = name != "offscreen" && name != "dummy";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!shows && !chosen) throw NoDisplayError(kNone);
}

// The destructor does not run when a constructor throws, so each failure below undoes by hand what
// was opened before it.
Window::Window(const WindowConfig& config) {
    // SDL reads these from the environment as the window opens; a player's
    // own setting wins.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", config.wm_class.c_str(), 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", config.app_id.c_str(), 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw FrontendError(std::string("cannot start SDL video (is DISPLAY set?): ") +
                            SDL_GetError());
    request_gl_attributes(config.depth);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= config.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               config.width, config.height, flags);
    if (!window_) {
        // Taken before the cleanup, whose SDL calls may replace the error text.
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw FrontendError("cannot open a window: " + why);
    }
    context_ = SDL_GL_CreateContext(window_);
    // SDL makes a new context current, which epoxy needs to read the version. It reports ten times
    // the major plus the minor number, so 3.3 is 33.
    if (!context_ || epoxy_gl_version() < 33) {
        std::string why = context_
                              ? "the driver offers OpenGL " + std::to_string(epoxy_gl_version())
                              : std::string(SDL_GetError());
        if (context_) SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw FrontendError("cannot create an OpenGL 3.3 core context: " + why);
    }
    SDL_GL_MakeCurrent(window_, context_);
    set_icon(config.icon);
    // Holds what the driver accepted, not what was asked for. With vsync off, the comma expression
    // sets the interval to 0 and yields false.
    vsync_ = config.vsync ? enable_vsync() : (SDL_GL_SetSwapInterval(0), false);
    if (const GLubyte* r = glGetString(GL_RENDERER))
        gl_renderer_ = reinterpret_cast<const char*>(r);
    // The size first: going fullscreen keeps it to come back to.
    refresh_size();
    if (config.fullscreen) set_fullscreen(true);
}

// Reverse order of opening: the context is released and deleted while its window still exists.
Window::~Window() {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::set_icon(const Image& icon) {
    if (icon.empty()) return;
    // SDL copies the pixels; the surface only borrows them for the call.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                           icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    // Without a surface the window keeps the default icon; this is no reason to fail.
    if (!surface) return;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
}

void Window::refresh_size() {
    SDL_GetWindowSize(window_, &width_, &height_);
    SDL_GL_GetDrawableSize(window_, &drawable_w_, &drawable_h_);
}

WindowEvent Window::handle(const SDL_Event& e) {
    if (e.type == SDL_QUIT) return WindowEvent::CloseRequested;
    // `e.window` is a union member, valid to read only once the type has matched. SDL_QUIT belongs
    // to no window and so is handled before the id check.
    if (e.type != SDL_WINDOWEVENT || e.window.windowID != SDL_GetWindowID(window_))
        return WindowEvent::None;
    switch (e.window.event) {
        // SDL sends this for changes made by the program as well as by the user.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            refresh_size();
            return WindowEvent::Resized;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            return WindowEvent::Minimized;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // Both events can also come without a minimise before them. They then mean nothing
            // here, as a new size arrives as its own event.
            if (!minimized_) return WindowEvent::None;
            minimized_ = false;
            refresh_size();
            return WindowEvent::Restored;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            return WindowEvent::FocusGained;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            return WindowEvent::FocusLost;
        case SDL_WINDOWEVENT_CLOSE:
            return WindowEvent::CloseRequested;
        default:
            return WindowEvent::None;
    }
}

void Window::set_fullscreen(bool on) {
    // A second request for fullscreen must stop here, or the desktop's size would overwrite the
    // windowed one saved below.
    if (on == fullscreen_) return;
    if (on) {
        windowed_w_ = width_;
        windowed_h_ = height_;
    }
    // On failure `fullscreen_` stays as it was, so the windowed size is still reported from the
    // right pair of fields.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    fullscreen_ = on;
    // Some window systems do not give the old size back by themselves.
    if (!on) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
    refresh_size();
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

Image Window::capture() const {
    // Reading needs the window's own framebuffer, whatever was bound before; it stays bound
    // afterwards. The size is in pixels, not logical units.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    return read_framebuffer(drawable_w_, drawable_h_);
}

bool Window::save_screenshot(const std::string& path) const {
    return write_png(path, capture());
}

}  // namespace hl::frontend
