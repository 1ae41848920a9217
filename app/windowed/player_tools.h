// Tools for players and for us: screenshots (F12), the debug overlay (F3),
// the frame-rate counter, and short messages on screen.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/frontend/renderer.h"

namespace hl::app {

/// The folder screenshots go to: $XDG_PICTURES_DIR/haulage, where the
/// pictures folder comes from the environment or from the user-dirs.dirs
/// file of the config folder; without one, the data folder's "screenshots".
std::filesystem::path screenshot_dir();
/// A new file name in `dir`, from the local time, that does not exist yet.
std::filesystem::path screenshot_path(const std::filesystem::path& dir);
/// Where a scenario's "screenshot FILE" writes: a relative FILE under the
/// working folder `here`, an absolute one only inside `shots` (the
/// screenshot folder), never through "..". Nothing, with the reason in
/// `why`, for any other.
std::optional<std::filesystem::path> scenario_screenshot_path(const std::string& file,
                                                              const std::filesystem::path& here,
                                                              const std::filesystem::path& shots,
                                                              std::string* why);

/// Frame times of the last seconds, for the overlay.
class FrameTimes {
  public:
    void add(double frame_ms);
    double fps() const;
    double mean_ms() const;
    double worst_ms() const;

  private:
    std::deque<double> ms_;
    double sum_ = 0;
};

struct OverlayFacts {
    double fps = 0, frame_ms = 0, worst_ms = 0;
    double physics_us = 0;  // per fixed step
    std::size_t routines = 0, delayed_calls = 0;
    std::size_t objects = 0;
    std::string scene, camera, gl_renderer, audio_driver;
    int draw_calls = 0, instances = 0, mesh_renderers = 0, particles = 0;
    int controllers = 0;
    std::vector<std::string> journal_tail;
};

/// The debug overlay: the figures and the journal's last lines, top left.
void draw_overlay(const OverlayFacts& facts, float window_w, float window_h, frontend::UiList& out);
/// Just the frame rate, top right.
void draw_fps(double fps, float window_w, frontend::UiList& out);
/// A one-line message near the bottom of the screen.
void draw_toast(const std::string& text, float size, float alpha, float window_w, float window_h,
                frontend::UiList& out);
/// Shown while the game waits for the window to come back.
void draw_suspended(float window_w, float window_h, frontend::UiList& out);

}  // namespace hl::app
