/*
 * Places, draws and sounds the driving extras, and carries the player's choices between the
 * settings and the game. sync stores the camera and the truck; the other members reach them
 * through camera() and driven(), either of which can be null. The rectangle functions hold the
 * layout, so the world views, their frames and the parts stacked below them agree on where things
 * are. While hidden or without a camera, nothing is drawn; beep looks at the truck and its sensors
 * instead of the camera.
 */
#include "app/windowed/driver_hud.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/frontend/audio.h"
#include "app/windowed/ui_draw.h"
#include "platform/vehicle/vehicle_camera.h"
#include "platform/vehicle/vehicle_controller.h"

namespace hl::app {

namespace {

using frontend::ScreenRect;

// Places on the scene canvas's 1280 x 720 reference, scaled as the canvas is.
constexpr float kInsetW = 340, kInsetH = 128, kInsetTop = 140;
constexpr float kBarH = 26, kBarGap = 8;
constexpr float kButtonW = 74, kButtonH = 58, kButtonTop = 137, kButtonRight = 15;
constexpr float kMirrorW = 230, kMirrorH = 100, kMirrorEdge = 15, kMirrorLeftTop = 436,
                kMirrorRightTop = 410;
constexpr Color kFrame{0.12f, 0.14f, 0.18f, 0.9f};

// Runs parallel to kBarLabels: one index picks both the side and its label, so the two lists must
// change together.
constexpr SensorSide kBarOrder[] = {SensorSide::Left, SensorSide::Rear, SensorSide::Right,
                                    SensorSide::Front};
constexpr const char* kBarLabels[] = {"L", "REAR", "R", "FRONT"};
/// Label sizes at the canvas's reference size: the inset's, the view
/// button's two lines, the sensors' cells.
constexpr float kInsetLabel = 13, kViewLabel = 15, kViewNameLabel = 13, kBarLabel = 12;

/// The scale of the scene's driving canvas (1280 x 720, matched half to the
/// width and half to the height).
float scale_of(float w, float h) {
    return Canvas{}.scale(w, h);
}

// Stop leaves the switch for the red at the end, and a value outside the enum would end there too,
// so every path returns a colour.
Color band_color(SensorBand b) {
    switch (b) {
        case SensorBand::Far:
            return {0.35f, 0.75f, 0.40f, 1};
        case SensorBand::Near:
            return {0.95f, 0.80f, 0.20f, 1};
        case SensorBand::Close:
            return {0.97f, 0.50f, 0.15f, 1};
        case SensorBand::Stop:
            break;
    }
    return {0.90f, 0.15f, 0.12f, 1};
}

frontend::UiRect box(ScreenRect r, Color c, float radius, float border = 0) {
    return ui_box({r.x, r.y, r.w, r.h}, c, radius, border, kFrame);
}

// x and y are the middle of the text, both across and down.
frontend::UiText label(std::string text, float x, float y, float size) {
    frontend::UiText t;
    t.text = std::move(text);
    t.x = x;
    t.y = y;
    t.size = size;
    t.color = {1, 1, 1, 1};
    t.bold = true;
    t.align = frontend::Align::Center;
    t.middle = true;
    return t;
}

// Centred across the window. At 1280 x 720 the scale is 1 and the rectangle is x 470, y 140, 340
// by 128.
ScreenRect inset_rect(float w, float h) {
    const float k = scale_of(w, h);
    return {0.5f * w - 0.5f * kInsetW * k, kInsetTop * k, kInsetW * k, kInsetH * k};
}

// Each mirror is measured from its own side of the window, so both keep their margin at any width:
// at 1280 x 720 the left starts at x 15 and the right at 1035, ending at 1265.
ScreenRect mirror_rect(float w, float h, bool right) {
    const float k = scale_of(w, h);
    return {right ? w - (kMirrorEdge + kMirrorW) * k : kMirrorEdge * k,
            (right ? kMirrorRightTop : kMirrorLeftTop) * k, kMirrorW * k, kMirrorH * k};
}

/// A lighter view for the small panes: no particles, no small meshes.
frontend::WorldView pane(const CameraPose& p, ScreenRect r) {
    frontend::WorldView v;
    v.camera = frontend::Camera::from_pose(p.position, p.rotation);
    v.camera.fov_deg = 60;
    v.rect = r;
    v.particles = false;
    v.min_size = 0.4f;
    return v;
}

}  // namespace

bool DriverHud::sync(VehicleCamera* camera, VehicleController* driven, Settings& s) {
    bool changed = false;
    // Comparing with the camera stored last time decides which way the choices go. A camera not
    // seen before takes the settings; on a known one a difference means the view was switched in
    // the game, and the settings take it over.
    if (camera && camera != this->camera()) {
        camera->cargo_view = s.cargo_view;
        camera->parking_view = s.parking_view;
        camera->rear_view = s.rear_view;
    } else if (camera &&
               (camera->cargo_view != s.cargo_view || camera->parking_view != s.parking_view)) {
        s.cargo_view = camera->cargo_view;
        s.parking_view = camera->parking_view;
        changed = true;
    }
    // Unlike the two views above, this and the driving aids go one way only: a change made on the
    // camera or the truck is overwritten on the next call.
    if (camera) camera->rear_view = s.rear_view;
    if (driven) driven->aids = s.aids;
    // Stored at the end, since the comparison above needs the previous camera.
    camera_ = Ref<VehicleCamera>(camera, "camera");
    driven_ = Ref<VehicleController>(driven, "driven");
    return changed;
}

void DriverHud::views(float w, float h, std::vector<frontend::WorldView>& out) const {
    if (!shown_ || !camera()) return;
    // A camera that gives no pose simply adds no view; the mirrors below follow the same rule.
    if (camera()->rear_inset())
        if (auto p = camera()->rear_pose()) out.push_back(pane(*p, inset_rect(w, h)));
    if (camera()->view() != CameraView::Cab) return;
    for (bool right : {false, true})
        if (auto p = camera()->mirror_pose(right)) {
            out.push_back(pane(*p, mirror_rect(w, h, right)));
            out.back().mirrored = true;
        }
}

std::optional<ScreenRect> DriverHud::inset(float w, float h) const {
    if (!shown_ || !camera() || !camera()->rear_inset()) return std::nullopt;
    return inset_rect(w, h);
}

std::optional<ScreenRect> DriverHud::view_button(float w, float h) const {
    if (!shown_ || !camera()) return std::nullopt;
    const float k = scale_of(w, h);
    return ScreenRect{w - (kButtonRight + kButtonW) * k, kButtonTop * k, kButtonW * k,
                      kButtonH * k};
}

std::optional<ScreenRect> DriverHud::sensor_bar(float w, float h) const {
    if (!shown_ || !camera() || !driven() || !driven()->sensors_on()) return std::nullopt;
    const float k = scale_of(w, h);
    const std::optional<ScreenRect> r = inset(w, h);
    // The bar sits under the inset, at 140 + 128 + 8 = 276 on the reference canvas, and moves up
    // into the inset's place at 140 when that is hidden.
    const float top = r ? r->y + r->h + kBarGap * k : kInsetTop * k;
    return ScreenRect{0.5f * w - 0.5f * kInsetW * k, top, kInsetW * k, kBarH * k};
}

// Each part that shows pushes the result down. On the reference canvas it is 140 with neither, 276
// with the inset, 174 with the bar alone and 310 with both.
float DriverHud::free_top(float w, float h) const {
    const float k = scale_of(w, h);
    float top = kInsetTop * k;
    if (const std::optional<ScreenRect> r = inset(w, h)) top = r->y + r->h + kBarGap * k;
    if (const std::optional<ScreenRect> b = sensor_bar(w, h)) top = b->y + b->h + kBarGap * k;
    return top;
}

void DriverHud::draw(float w, float h, frontend::UiList& out) const {
    if (!shown_ || !camera()) return;
    const float k = scale_of(w, h);
    // The fill is fully transparent so that the world view inside stays visible. The box reaches 3
    // units past the view on every side, making a 340-wide inset's frame 346 wide.
    auto frame = [&](ScreenRect r) {
        out.rect(
            box({r.x - 3 * k, r.y - 3 * k, r.w + 6 * k, r.h + 6 * k}, {0, 0, 0, 0}, 8 * k, 3 * k));
    };
    if (camera()->rear_inset()) {
        const ScreenRect r = inset_rect(w, h);
        frame(r);
        out.text(label("REAR", r.x + r.w * 0.5f, r.y + 12 * k, kInsetLabel * k));
    }
    if (camera()->view() == CameraView::Cab)
        for (bool right : {false, true}) frame(mirror_rect(w, h, right));
    if (auto b = view_button(w, h)) {
        out.rect(box(*b, {0.16f, 0.19f, 0.25f, 0.85f}, 12 * k));
        out.text(label("VIEW", b->x + b->w * 0.5f, b->y + b->h * 0.36f, kViewLabel * k));
        out.text(label(to_string(camera()->view()), b->x + b->w * 0.5f, b->y + b->h * 0.7f,
                       kViewNameLabel * k));
    }
    const std::optional<ScreenRect> shown_bar = sensor_bar(w, h);
    if (!shown_bar) return;
    // One cell a side; each fills and colours as its nearest obstacle nears.
    const ScreenRect bar = *shown_bar;
    out.rect(box(bar, kFrame, 6 * k));
    // Four cells with five gaps of 4 units, counting both ends: (340 - 20) / 4 = 80, so the cells
    // start 4, 88, 172 and 256 units into the bar.
    const float cell = (bar.w - 5 * 4 * k) / 4;
    for (int i = 0; i < 4; ++i) {
        const float m = driven()->sensors().nearest(kBarOrder[i]);
        const ScreenRect c = {bar.x + 4 * k + static_cast<float>(i) * (cell + 4 * k), bar.y + 4 * k,
                              cell, bar.h - 8 * k};
        frontend::UiRect fill = box(c, band_color(band_for(m)), 4 * k);
        // Full at zero distance and half at half the sensors' range. From the range outwards the
        // clamp leaves a sliver of 0.06, so the cell's band colour still shows.
        fill.fill = std::clamp(1.0f - m / ParkingSensors::kRange, 0.06f, 1.0f);
        // The whole grey cell goes in ahead of the coloured one, so the unfilled part reads as
        // empty.
        out.rect(box(c, {0.25f, 0.27f, 0.3f, 1}, 4 * k));
        out.rect(fill);
        out.text(label(kBarLabels[i], c.x + c.w * 0.5f, c.y + c.h * 0.5f, kBarLabel * k));
    }
}

// Has to repeat the strings and sizes that draw() uses; a label added there and not here is first
// made on the frame that shows it. Sizes depend on the scale, so another window size needs a new
// list.
std::vector<frontend::UiText> DriverHud::labels(float w, float h) {
    const float k = scale_of(w, h);
    std::vector<frontend::UiText> out{label("REAR", 0, 0, kInsetLabel * k),
                                      label("VIEW", 0, 0, kViewLabel * k)};
    for (CameraView v : {CameraView::Chase, CameraView::Cab, CameraView::Top})
        out.push_back(label(to_string(v), 0, 0, kViewNameLabel * k));
    for (const char* l : kBarLabels) out.push_back(label(l, 0, 0, kBarLabel * k));
    return out;
}

void DriverHud::beep(frontend::Mixer& mixer, float dt) {
    // A fixed id of the HUD's own, shared by the tone and the beeps, as no scene audio source
    // stands behind them.
    constexpr frontend::Mixer::SourceId kBeeper = 0x5e5e0001;
    const bool on = shown_ && driven() && driven()->sensors_on();
    // Hidden or switched-off sensors count as Far, which both ends a running tone and silences the
    // beeps.
    const SensorBand band = on ? driven()->sensors().band() : SensorBand::Far;
    const bool tone = band == SensorBand::Stop;
    // Acts only when the tone starts or ends, so the loop isn't started afresh each frame. It
    // comes before the early return so that the tone is stopped even when nothing else is to
    // sound.
    if (tone != tone_) {
        if (tone)
            mixer.play(kBeeper, "sensor_tone", true);
        else
            mixer.stop(kBeeper);
        tone_ = tone;
    }
    // Keeps counting through silence, so an obstacle that appears after a quiet spell is announced
    // at once.
    since_beep_ += dt;
    if (tone || band == SensorBand::Far) return;
    // Beeps a second: 2 under two metres, rising to 8 at half a metre.
    const float m = driven()->sensors().nearest();
    // At 1.25 m the clamp gives 0.5, so 5 beeps a second, one every 0.2 s.
    const float per_second = 2.0f + 6.0f * std::clamp((2.0f - m) / 1.5f, 0.0f, 1.0f);
    if (since_beep_ < 1.0f / per_second) return;
    since_beep_ = 0;
    mixer.play_once(kBeeper, "sensor_beep");
}

}  // namespace hl::app
