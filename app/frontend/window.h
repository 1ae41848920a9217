// The game window: an SDL2 window with an OpenGL 3.3 core context, HiDPI
// aware, resizable, with a borderless-desktop fullscreen toggle.
//
// The window does not own the event loop: the app polls SDL events and hands
// each one to Window::handle, which keeps the window's state (size, focus,
// minimised) and says what the event meant; keys and pointer events are for
// the app's input layer.
#pragma once

#include <string>

#include "app/frontend/image.h"

struct SDL_Window;
union SDL_Event;

namespace hl::frontend {

struct WindowConfig {
    std::string title = "haulage";
    int width = 1280, height = 720;  // logical size (window points)
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;  // for tools that only render into the back buffer
    /// A depth buffer for the window, for a world drawn straight into it.
    /// Without one the renderer draws the world through a target of its own
    /// and copies it in; a world drawn at a lower resolution goes through
    /// one anyway, and the window then saves the memory (3.5 MB at 1280x720
    /// on a software rasteriser).
    bool depth = true;
    /// The window's class on X11 (the desktop entry's StartupWMClass) and its
    /// app id on Wayland (the desktop entry's name), so that docks and
    /// switchers match the window with its menu entry and icon.
    std::string wm_class = "haulage";
    std::string app_id = "org.haulage.Haulage";
    /// The window's icon; none keeps the window system's default.
    Image icon;
};

/// What an event meant for the window. `None` for events that are not the window's.
enum class WindowEvent {
    None,
    Resized,
    Minimized,
    Restored,
    FocusLost,
    FocusGained,
    CloseRequested
};

const char* to_string(WindowEvent e);

/// Starts SDL's video and checks that it reaches a real display; raises
/// NoDisplayError when it does not. SDL would otherwise fall back to its
/// offscreen driver and show nothing; that driver, or any other, is still
/// used when SDL_VIDEODRIVER asks for it.
void require_display();

class Window {
  public:
    /// Opens the window and makes its GL context current; raises FrontendError
    /// when there is no display or no OpenGL 3.3.
    explicit Window(const WindowConfig& config = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Updates the window's state from `e` and says what it meant.
    WindowEvent handle(const SDL_Event& e);

    /// Borderless fullscreen on the current desktop, or back to the windowed size.
    void set_fullscreen(bool on);
    void toggle_fullscreen() { set_fullscreen(!fullscreen_); }
    bool fullscreen() const { return fullscreen_; }
    /// The logical size the window has, or has to come back to, out of fullscreen.
    int windowed_width() const { return fullscreen_ ? windowed_w_ : width_; }
    int windowed_height() const { return fullscreen_ ? windowed_h_ : height_; }

    /// Logical size, the units of mouse and touch coordinates.
    int width() const { return width_; }
    int height() const { return height_; }
    /// Size of the drawable in pixels: the GL viewport.
    int drawable_width() const { return drawable_w_; }
    int drawable_height() const { return drawable_h_; }
    /// Drawable pixels per logical unit (2 on a typical HiDPI screen).
    float pixel_ratio() const {
        return width_ > 0 ? static_cast<float>(drawable_w_) / width_ : 1.0f;
    }

    bool minimized() const { return minimized_; }
    bool focused() const { return focused_; }
    /// Whether swaps wait for the display; false where the driver refused (Xvfb).
    bool vsync() const { return vsync_; }
    /// The GL renderer string, such as "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& gl_renderer() const { return gl_renderer_; }

    /// Shows the back buffer.
    void swap();
    /// Reads the back buffer as it is now: call after drawing, before swap().
    Image capture() const;
    /// capture() written as a PNG file; false when the file cannot be written.
    bool save_screenshot(const std::string& path) const;

    SDL_Window* sdl() const { return window_; }

  private:
    void refresh_size();
    void set_icon(const Image& icon);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int width_ = 0, height_ = 0, drawable_w_ = 0, drawable_h_ = 0;
    int windowed_w_ = 0, windowed_h_ = 0;
    bool fullscreen_ = false, minimized_ = false, focused_ = true, vsync_ = false;
    std::string gl_renderer_;
};

}  // namespace hl::frontend
