/*
 * Runs a settings screen over the game, editing its own copy of Settings and reporting edits
 * through on_change. open() takes the copy and builds a flat list of focusable items; handle()
 * turns SDL events into focus moves, value steps and slot captures, and draw() shows the same
 * items. Both sides take their rectangles from box(), so what is drawn is what can be hit. A slot
 * waiting for a new binding sits in capture_, and while it does, the next key or button press goes
 * to that slot instead of navigation.
 */
#include "app/windowed/settings_panel.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/windowed/ui_draw.h"

namespace hl::app {

namespace {

// The panel is laid out on a 1280 x 720 reference canvas, scaled to fit the
// window and centred.
constexpr float kRefW = 1280, kRefH = 720;
constexpr float kPanelX = 130, kPanelY = 50, kPanelW = 1020, kPanelH = 620;
// Row r starts at 150 + 37 * r, so the twelfth row (r = 11) runs from 557 to 590 and clears the
// footer at 604. Another row would run into the footer.
constexpr float kRowY = 150, kRowH = 37;
constexpr float kLabelX = 165, kLabelW = 225, kValueX = 420, kValueW = 210, kValueH = 33;
// Slot columns are 82 apart (76 plus the gap), so column 2 starts at 820 + 2 * 82 = 984. The
// "Keys" and "Gamepad" headings in draw() each span two columns.
constexpr float kBindLabelX = 670, kSlotX = 820, kSlotW = 76, kSlotGap = 6;
constexpr float kFooterY = 604, kButtonH = 44;
constexpr float kStepW = 40;  // the "<" and ">" ends of a value

constexpr Color kPanelColor{0.08f, 0.10f, 0.13f, 1.0f};
constexpr Color kBoxColor{0.18f, 0.22f, 0.28f, 1.0f};
constexpr Color kTextColor{0.93f, 0.95f, 0.97f, 1.0f};
constexpr Color kDimText{0.62f, 0.68f, 0.75f, 1.0f};
constexpr Color kFocus{1.0f, 0.82f, 0.18f, 1.0f};
constexpr Color kConflict{0.95f, 0.30f, 0.25f, 1.0f};
constexpr Color kDoneColor{0.16f, 0.55f, 0.30f, 1.0f};

// The order must follow Row: draw() looks a label up by row number, while value_text() and step()
// switch on that same number.
constexpr std::array<const char*, SettingsPanel::kRowCount> kRowLabels{
    "Fullscreen",   "Render scale",   "Graphics quality", "Master volume",
    "Music volume", "Effects volume", "Driving controls", "Ads",
    "FPS counter",  "Rear view",      "Rolling brake",    "Ghost"};

/// When the rear-view inset shows, in the order the row steps through.
constexpr std::array<RearView, 3> kRearViews{RearView::Reverse, RearView::Always, RearView::Off};
// Parallel to kRearViews, and read with the same index, so the two must be reordered together.
constexpr std::array<const char*, 3> kRearViewNames{"In reverse", "Always", "Off"};

// A value missing from the table makes find() return the end, index 3, and 3 % 3 = 0 falls back to
// the first entry. The result is therefore a valid index into both arrays.
std::size_t rear_view_at(RearView r) {
    return static_cast<std::size_t>(std::find(kRearViews.begin(), kRearViews.end(), r) -
                                    kRearViews.begin()) %
           kRearViews.size();
}

/// The control schemes offered, in order: as each level sets them, then the
/// vehicle kit's buttons, steering wheel and joystick (tilt needs a phone).
constexpr std::array<int, 4> kSchemes{Settings::kLevelScheme, 0, 2, 3};

const char* scheme_name(int s) {
    switch (s) {
        case 0:
            return "Buttons";
        case 2:
            return "Steering wheel";
        case 3:
            return "Joystick";
        // Takes in kLevelScheme and any number not offered, which agrees with step(), where an
        // unknown scheme counts as entry 0.
        default:
            return "As the level sets";
    }
}

std::string percent(float v) {
    // Rounds instead of truncating, so a product just under a whole number, such as 69.99999,
    // still reads 70%.
    return std::to_string(static_cast<int>(std::lround(v * 100))) + "%";
}

// Snaps to the nearest multiple of the step before moving: 0.73 stepped up by 0.1 becomes 7 + 1 =
// 8 steps, or 0.8. From 1.0 the result 1.1 is clamped back to 1.0.
float stepped(float v, float step, float lo, float hi, int dir) {
    const float n = std::round(v / step) + static_cast<float>(dir);
    return std::clamp(n * step, lo, hi);
}

// Input that handle() reports as handled while the panel is open, even when it does nothing with
// it, such as key releases and mouse motion. Window and quit events give false.
bool is_input_event(Uint32 type) {
    switch (type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
            return true;
        default:
            return false;
    }
}

}  // namespace

void SettingsPanel::open(const Settings& current) {
    settings_ = current;
    open_ = true;
    capture_.reset();
    // focus_ is an index into items_, so the list is built before focus goes to its first entry,
    // the Fullscreen row.
    build_items();
    focus_ = 0;
}

void SettingsPanel::close() {
    // A second close does nothing, so on_close runs once per opening.
    if (!open_) return;
    open_ = false;
    capture_.reset();
    // The panel is already marked closed here, so a callback that opens it again is not undone.
    if (on_close) on_close();
}

// The order of the list matters in two places: move() settles equal scores in favour of the
// earlier item, and conflict_line() reports the first conflict it meets.
void SettingsPanel::build_items() {
    items_.clear();
    for (int r = 0; r < kRowCount; ++r) items_.push_back({Item::Value, r, 0});
    for (Action a : kActions) {
        // The action's number doubles as the item's row: box() places the slot by it, and
        // slot_name() casts it back to an Action.
        for (int s = 0; s < kKeySlots; ++s)
            items_.push_back({Item::KeySlot, static_cast<int>(a), s});
        for (int s = 0; s < kPadSlots; ++s)
            items_.push_back({Item::PadSlot, static_cast<int>(a), s});
    }
    items_.push_back({Item::ResetBindings, 0, 0});
    items_.push_back({Item::Done, 0, 0});
}

SettingsPanel::Layout SettingsPanel::layout() const {
    Layout l;
    // The smaller ratio keeps the whole canvas visible. A 1920 x 1200 window gives min(1.5, 1.67)
    // = 1.5, then ox = 0 and oy = (1200 - 1080) / 2 = 60.
    l.scale = std::min(w_ / kRefW, h_ / kRefH);
    l.ox = (w_ - kRefW * l.scale) * 0.5f;
    l.oy = (h_ - kRefH * l.scale) * 0.5f;
    return l;
}

Rect SettingsPanel::box(const Item& item) const {
    const Layout l = layout();
    switch (item.kind) {
        case Item::Value:
            return l.map(kValueX, kRowY + static_cast<float>(item.row) * kRowH, kValueW, kValueH);
        case Item::KeySlot:
        case Item::PadSlot: {
            // Gamepad slots carry on after the key slots in the same row, so pad slot 0 lands in
            // column kKeySlots.
            const int column = (item.kind == Item::KeySlot ? 0 : kKeySlots) + item.slot;
            return l.map(kSlotX + static_cast<float>(column) * (kSlotW + kSlotGap),
                         kRowY + static_cast<float>(item.row) * kRowH, kSlotW, kValueH);
        }
        case Item::ResetBindings:
            return l.map(kBindLabelX, kFooterY, 220, kButtonH);
        case Item::Done:
            // Ends 40 units inside the panel's right edge: 130 + 1020 - 40 - 170 puts its left
            // side at 940.
            return l.map(kPanelX + kPanelW - 40 - 170, kFooterY, 170, kButtonH);
    }
    return {};
}

std::string SettingsPanel::value_text(Row r) const {
    const Settings& s = settings_;
    switch (r) {
        case Fullscreen:
            return s.fullscreen ? "On" : "Off";
        case RenderScale:
            return percent(s.render_scale);
        case GraphicsQuality:
            // An unset quality reads as High, the same fallback step() uses, so the first step
            // starts from the value on show.
            return quality_label(s.quality.value_or(Quality::High));
        case MasterVolume:
            return percent(s.master_volume);
        case MusicVolume:
            return percent(s.music_volume);
        case EffectsVolume:
            return percent(s.effects_volume);
        case Scheme:
            return scheme_name(s.control_scheme);
        case Ads:
            return s.show_ads ? "On" : "Off";
        case FpsCounter:
            return s.show_fps ? "On" : "Off";
        case RearInset:
            return kRearViewNames[rear_view_at(s.rear_view)];
        case RollingBrake:
            return s.aids.rolling_brake ? "On" : "Off";
        case Ghosts:
            return s.show_ghost ? "On" : "Off";
    }
    return {};
}

// Returns a reference into settings_, so assigning to it edits the binding in place. The item must
// be a slot: any kind other than KeySlot is taken for a gamepad slot, and its row for an Action.
std::string& SettingsPanel::slot_name(const Item& item) {
    Binding& b = settings_.bindings.of(static_cast<Action>(item.row));
    return item.kind == Item::KeySlot ? b.keys[static_cast<std::size_t>(item.slot)]
                                      : b.pads[static_cast<std::size_t>(item.slot)];
}

const std::string& SettingsPanel::slot_name(const Item& item) const {
    const Binding& b = settings_.bindings.of(static_cast<Action>(item.row));
    return item.kind == Item::KeySlot ? b.keys[static_cast<std::size_t>(item.slot)]
                                      : b.pads[static_cast<std::size_t>(item.slot)];
}

bool SettingsPanel::slot_conflicts(const Item& item) const {
    const Action a = static_cast<Action>(item.row);
    // Asked afresh on each draw, so the conflict marks follow an edit with no cached state to
    // update.
    return item.kind == Item::KeySlot ? !settings_.bindings.key_conflicts(a, item.slot).empty()
                                      : !settings_.bindings.pad_conflicts(a, item.slot).empty();
}

std::string SettingsPanel::conflict_line() const {
    for (const Item& item : items_) {
        if (item.kind != Item::KeySlot && item.kind != Item::PadSlot) continue;
        const Action a = static_cast<Action>(item.row);
        const std::vector<Action> others = item.kind == Item::KeySlot
                                               ? settings_.bindings.key_conflicts(a, item.slot)
                                               : settings_.bindings.pad_conflicts(a, item.slot);
        // The first slot with a conflict decides the line, and later ones wait until it is
        // resolved. With no conflict the result is empty, which lets draw() show its ordinary
        // hint.
        if (others.empty()) continue;
        std::string line = std::string(item.kind == Item::KeySlot ? "Key " : "Button ") +
                           slot_name(item) + " is bound to " + action_label(a);
        for (Action o : others) line += std::string(" and ") + action_label(o);
        return line + ": " + action_label(a) + " takes it";
    }
    return {};
}

// ---------------------------------------------------------------- changes

void SettingsPanel::changed() {
    // Hands over the whole edited copy after each edit, not once at closing.
    if (on_change) on_change(settings_);
}

void SettingsPanel::step(Row r, int dir) {
    Settings& s = settings_;
    switch (r) {
        case Fullscreen:
            s.fullscreen = !s.fullscreen;
            break;
        case RenderScale:
            // Render scale stops at 50%, while the volumes below go down to 0.
            s.render_scale = stepped(s.render_scale, 0.1f, 0.5f, 1.0f, dir);
            break;
        case GraphicsQuality: {
            const int at = static_cast<int>(s.quality.value_or(Quality::High));
            // C++ keeps the sign of a remainder, so 3 is added before the second one: from 0 going
            // back, -1 % 3 = -1, plus 3 is 2, and the choice wraps to the last level. This relies
            // on three levels numbered from 0.
            s.quality = static_cast<Quality>(((at + dir) % 3 + 3) % 3);
            break;
        }
        case MasterVolume:
            s.master_volume = stepped(s.master_volume, 0.1f, 0.0f, 1.0f, dir);
            break;
        case MusicVolume:
            s.music_volume = stepped(s.music_volume, 0.1f, 0.0f, 1.0f, dir);
            break;
        case EffectsVolume:
            s.effects_volume = stepped(s.effects_volume, 0.1f, 0.0f, 1.0f, dir);
            break;
        case Scheme: {
            auto it = std::find(kSchemes.begin(), kSchemes.end(), s.control_scheme);
            const int at = it == kSchemes.end() ? 0 : static_cast<int>(it - kSchemes.begin());
            const int n = static_cast<int>(kSchemes.size());
            // Wraps the same way over four schemes: back from entry 0 gives (-1 + 4) % 4 = 3, the
            // joystick.
            s.control_scheme = kSchemes[static_cast<std::size_t>(((at + dir) % n + n) % n)];
            break;
        }
        case Ads:
            s.show_ads = !s.show_ads;
            break;
        case FpsCounter:
            s.show_fps = !s.show_fps;
            break;
        case RearInset: {
            const int n = static_cast<int>(kRearViews.size());
            const int at = static_cast<int>(rear_view_at(s.rear_view));
            s.rear_view = kRearViews[static_cast<std::size_t>(((at + dir) % n + n) % n)];
            break;
        }
        case RollingBrake:
            s.aids.rolling_brake = !s.aids.rolling_brake;
            break;
        case Ghosts:
            s.show_ghost = !s.show_ghost;
            break;
    }
    // Runs even when a clamp left the value alone, as with a volume stepped up at 1.0, so a
    // listener can receive settings equal to the last ones.
    changed();
}

void SettingsPanel::bind(const std::string& name, bool pad) {
    if (!capture_) return;
    // Copied out first, because reset() destroys the captured item that the rest of the method
    // needs.
    const Item item = *capture_;
    capture_.reset();
    // The wait has already ended by now, so a press from the wrong device, or a reserved key,
    // cancels the capture and leaves the old binding in place.
    if ((item.kind == Item::PadSlot) != pad)
        return;  // a key for a button slot, or the other way: ignored
    if (!pad && is_reserved_key(name)) return;
    slot_name(item) = name;
    changed();
}

void SettingsPanel::clear_slot(const Item& item) {
    // An empty name is how a slot stands for unbound; draw() shows it as "-".
    slot_name(item).clear();
    changed();
}

void SettingsPanel::press(const Item& item, float x_in_box) {
    // Focus follows the press, so keys and gamepad carry on from an item that was clicked.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == item) focus_ = i;
    switch (item.kind) {
        case Item::Value: {
            const float step_w = kStepW * layout().scale;
            // x_in_box is in window units, hence the scaled arrow width. At scale 1.5 the left 60
            // units of a 315-wide box step back; the rest of the box, not just the ">" end, steps
            // forward.
            step(static_cast<Row>(item.row), x_in_box < step_w && x_in_box >= 0 ? -1 : 1);
            break;
        }
        case Item::KeySlot:
        case Item::PadSlot:
            // This just starts the wait. The next key or button comes in through key_down() or
            // pad_down(), which pass it to bind().
            capture_ = item;
            break;
        case Item::ResetBindings:
            settings_.bindings = Bindings::defaults();
            changed();
            break;
        case Item::Done:
            // item may refer into items_, which a callback that reopens the panel would rebuild,
            // so nothing may read it after this call.
            close();
            break;
    }
}

// ---------------------------------------------------------------- input

void SettingsPanel::move(int dx, int dy) {
    const Item cur = items_[focus_];
    const Rect from = box(cur);
    const float fx = from.x + from.w * 0.5f, fy = from.y + from.h * 0.5f;
    std::size_t best = focus_;
    float best_score = 1e30f;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i == focus_) continue;
        const Rect r = box(items_[i]);
        const float vx = r.x + r.w * 0.5f - fx, vy = r.y + r.h * 0.5f - fy;
        // Distance between box centres in the direction of travel. Items behind, or level to
        // within one unit, are not candidates.
        const float along = vx * static_cast<float>(dx) + vy * static_cast<float>(dy);
        if (along <= 1.0f) continue;
        const float across = std::fabs(vx * static_cast<float>(dy) - vy * static_cast<float>(dx));
        // Sideways distance costs three times as much, which keeps focus in its row or column: an
        // item 100 ahead in line scores 100, and one 60 ahead but 37 aside scores 171. With no
        // candidate, focus stays put.
        const float score = along + 3.0f * across;
        if (score < best_score) {
            best_score = score;
            best = i;
        }
    }
    focus_ = best;
}

void SettingsPanel::pointer(float x, float y) {
    if (capture_) {
        // A press anywhere else leaves the waiting slot as it was.
        const Item waiting = *capture_;
        capture_.reset();
        const Rect r = box(waiting);
        // Pressing the waiting slot again just cancels the wait. A press elsewhere cancels it and
        // still acts on whatever it hit.
        if (r.contains(x, y)) return;
    }
    for (const Item& item : items_) {
        const Rect r = box(item);
        if (r.contains(x, y)) {
            press(item, x - r.x);
            return;
        }
    }
}

bool SettingsPanel::key_down(const SDL_Event& e) {
    const SDL_Keycode k = e.key.keysym.sym;
    if (capture_) {
        // The Enter or Space that started the capture may still be held, and its repeats would
        // otherwise be bound to the slot at once.
        if (e.key.repeat) return true;
        if (k == SDLK_ESCAPE)
            capture_.reset();
        else if (k == SDLK_BACKSPACE || k == SDLK_DELETE) {
            const Item item = *capture_;
            capture_.reset();
            clear_slot(item);
        } else
            bind(SDL_GetKeyName(k), false);
        return true;
    }
    const Item& item = items_[focus_];
    switch (k) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            // Escape also cancels a capture, and if it stays held its repeats arrive here with no
            // capture left. Ignoring them keeps the panel open.
            if (!e.key.repeat) close();
            break;
        case SDLK_UP:
            move(0, -1);
            break;
        case SDLK_DOWN:
            move(0, 1);
            break;
        case SDLK_LEFT:
            // Left and right edit a value row instead of moving, so keyboard focus leaves the
            // value column by up or down.
            if (item.kind == Item::Value)
                step(static_cast<Row>(item.row), -1);
            else
                move(-1, 0);
            break;
        case SDLK_RIGHT:
            if (item.kind == Item::Value)
                step(static_cast<Row>(item.row), 1);
            else
                move(1, 0);
            break;
        case SDLK_TAB:
            // Tab moves by position, like the arrows, not through the list, so it stops at the
            // bottom without wrapping.
            move(0, (e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            // Stands for a press in the middle of the box: 105 of 210 units is past the 40-unit
            // "<" end, so a value steps forward.
            if (!e.key.repeat) press(item, box(item).w * 0.5f);
            break;
        case SDLK_BACKSPACE:
        case SDLK_DELETE:
            if (item.kind == Item::KeySlot || item.kind == Item::PadSlot) clear_slot(item);
            break;
        default:
            break;
    }
    return true;
}

void SettingsPanel::pad_down(int button) {
    const auto b = static_cast<SDL_GameControllerButton>(button);
    if (capture_) {
        // SDL returns null for a button it has no name for, and that ends the wait with the slot
        // unchanged. Named buttons, B and Start included, go to bind() during a capture and do not
        // close the panel.
        const char* name = SDL_GameControllerGetStringForButton(b);
        if (name)
            bind(name, true);
        else
            capture_.reset();
        return;
    }
    const Item& item = items_[focus_];
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            move(0, -1);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            move(0, 1);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            if (item.kind == Item::Value)
                step(static_cast<Row>(item.row), -1);
            else
                move(-1, 0);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            if (item.kind == Item::Value)
                step(static_cast<Row>(item.row), 1);
            else
                move(1, 0);
            break;
        case SDL_CONTROLLER_BUTTON_A:
            press(item, box(item).w * 0.5f);
            break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_START:
            close();
            break;
        default:
            break;
    }
}

bool SettingsPanel::handle(const SDL_Event& e) {
    if (!open_) return false;
    switch (e.type) {
        case SDL_KEYDOWN:
            return key_down(e);
        case SDL_MOUSEBUTTONDOWN:
            // Other mouse buttons have no effect but still count as handled.
            if (e.button.button == SDL_BUTTON_LEFT)
                pointer(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
            pad_down(e.cbutton.button);
            return true;
        default:
            return is_input_event(e.type);
    }
}

// ---------------------------------------------------------------- drawing

void SettingsPanel::text(frontend::UiList& out, const std::string& s, Rect r, float size, Color c,
                         frontend::Align align, bool bold) const {
    if (s.empty()) return;
    // Shrink what would not fit its box.
    const float wide = renderer_.measure_text(s, size, bold).x;
    // Leaves 8 window units free across the box: text 85 wide at size 15 in a box 76 wide is drawn
    // at 15 * 68 / 85 = 12.
    if (wide > r.w - 8 && wide > 0) size *= (r.w - 8) / wide;
    frontend::UiText t;
    t.text = s;
    t.size = size;
    t.color = c;
    t.bold = bold;
    t.align = align;
    t.middle = true;
    t.y = r.y + r.h * 0.5f;
    // x is the point the text is aligned to, so it moves to the centre or right edge of the box
    // along with the alignment.
    t.x = align == frontend::Align::Center  ? r.x + r.w * 0.5f
          : align == frontend::Align::Right ? r.x + r.w
                                            : r.x;
    out.text(std::move(t));
}

void SettingsPanel::draw(frontend::UiList& out) const {
    if (!open_) return;
    const Layout l = layout();
    const float s = l.scale;
    using frontend::Align;
    // The panel is opaque and the game behind it is dimmed, so a pause or
    // complete panel under it does not show through.
    out.rect(ui_box({0, 0, w_, h_}, {0, 0, 0, 0.8f}, 0));
    out.rect(ui_box(l.map(kPanelX, kPanelY, kPanelW, kPanelH), kPanelColor, 14 * s, 2 * s,
                    {0.3f, 0.36f, 0.44f, 1}));
    text(out, "Settings", l.map(kPanelX, kPanelY + 14, kPanelW, 44), 32 * s, kTextColor,
         Align::Center, true);
    text(out, "Bindings", l.map(kBindLabelX, kRowY - 44, 150, 30), 20 * s, kDimText, Align::Left,
         true);
    text(out, "Keys", l.map(kSlotX, kRowY - 44, 2 * kSlotW + kSlotGap, 30), 17 * s, kDimText,
         Align::Center);
    text(out, "Gamepad",
         l.map(kSlotX + 2 * (kSlotW + kSlotGap), kRowY - 44, 2 * kSlotW + kSlotGap, 30), 17 * s,
         kDimText, Align::Center);

    for (int r = 0; r < kRowCount; ++r)
        text(out, kRowLabels[static_cast<std::size_t>(r)],
             l.map(kLabelX, kRowY + static_cast<float>(r) * kRowH, kLabelW, kValueH), 20 * s,
             kTextColor, Align::Left);
    for (Action a : kActions)
        text(out, action_label(a),
             l.map(kBindLabelX, kRowY + static_cast<float>(static_cast<int>(a)) * kRowH, 145,
                   kValueH),
             17 * s, kTextColor, Align::Left);

    const Item* focus = items_.empty() ? nullptr : &items_[focus_];
    for (const Item& item : items_) {
        const Rect r = box(item);
        // The focus ring is hidden during a capture, so the waiting slot alone carries the
        // highlight.
        const bool focused = focus && *focus == item && !capture_;
        const bool waiting = capture_ && *capture_ == item;
        Color fill = kBoxColor;
        if (item.kind == Item::Done) fill = kDoneColor;
        // The kind is tested first because slot_conflicts() is meant for slots and would misread
        // any other item's row as an Action.
        const bool conflict =
            (item.kind == Item::KeySlot || item.kind == Item::PadSlot) && slot_conflicts(item);
        // Waiting outranks conflict, and conflict outranks focus, so a focused slot that conflicts
        // shows the conflict colour.
        Color border = waiting    ? kFocus
                       : conflict ? kConflict
                       : focused  ? kFocus
                                  : Color{0, 0, 0, 0};
        out.rect(ui_box(r, waiting ? Color{0.35f, 0.30f, 0.10f, 1} : fill, 8 * s,
                        (focused || waiting || conflict) ? 3 * s : 0, border));
        switch (item.kind) {
            case Item::Value: {
                // The value keeps to the room between its two arrows.
                const Rect middle{r.x + kStepW * s, r.y, r.w - 2 * kStepW * s, r.h};
                text(out, value_text(static_cast<Row>(item.row)), middle, 19 * s, kTextColor,
                     Align::Center, true);
                text(out, "<", {r.x, r.y, kStepW * s, r.h}, 22 * s, kDimText, Align::Center, true);
                text(out, ">", {r.x + r.w - kStepW * s, r.y, kStepW * s, r.h}, 22 * s, kDimText,
                     Align::Center, true);
                break;
            }
            case Item::KeySlot:
            case Item::PadSlot: {
                const std::string& name = slot_name(item);
                if (waiting)
                    text(out, "press...", r, 15 * s, kFocus, Align::Center, true);
                else
                    text(out, name.empty() ? "-" : name, r, 15 * s,
                         conflict       ? kConflict
                         : name.empty() ? kDimText
                                        : kTextColor,
                         Align::Center);
                break;
            }
            case Item::ResetBindings:
                text(out, "Reset bindings", r, 18 * s, kTextColor, Align::Center);
                break;
            case Item::Done:
                text(out, "Done", r, 20 * s, kTextColor, Align::Center, true);
                break;
        }
    }

    // Placed just under the last action's row, so it moves down as actions are added.
    const Rect hint = l.map(kBindLabelX, kRowY + kActionCount * kRowH + 4,
                            kPanelX + kPanelW - kBindLabelX - 30, 26);
    // One line serves three messages: capture help first, then the first conflict, then the
    // general hint.
    if (capture_)
        text(out,
             capture_->kind == Item::PadSlot
                 ? "Press a gamepad button - Esc leaves it, Backspace empties it"
                 : "Press a key - Esc leaves it, Backspace empties it",
             hint, 15 * s, kFocus, Align::Left);
    else if (std::string c = conflict_line(); !c.empty())
        text(out, c, hint, 15 * s, kConflict, Align::Left);
    else
        text(out, "Press a slot to change it", hint, 15 * s, kDimText, Align::Left);
}

}  // namespace hl::app
