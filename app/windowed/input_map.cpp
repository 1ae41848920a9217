/*
 * Turns SDL events into engine keys, axes and pointer events, and keeps a focus so that menus work
 * without a pointer. handle() sorts the events: app keys come back as an AppAction, bound keys and
 * pad buttons go through action(), which moves the focus or holds an engine key, and mouse and
 * fingers go through pointer(). sources_ and held_ remember what is down, so that release_all()
 * and set_bindings() can let go of it. before_frame() reads the pads' axes, and after_frame()
 * compares the shown panels with the last ones to choose a focus.
 */
#include "app/windowed/input_map.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "app/windowed/scene_index.h"
#include "app/windowed/ui_draw.h"
#include "platform/ads/house_ads.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace hl::app {

namespace {

// "home" last: on a panel with no way back but home (a level's end), Esc
// goes to the menu, as it does from the pause panel's way out.
constexpr std::array<const char*, 7> kBackWords{"resume", "back", "paused", "no",
                                                "close",  "exit", "home"};
constexpr float kStickDeadZone = 0.15f;

// An object without a rectangle gives an empty one at the origin, so callers can take its centre
// without a check.
Rect rect_or_empty(const UiSystem& ui, const Object& o) {
    Rect r;
    if (!ui.rect_of(o, r)) r = {};
    return r;
}

float centre_x(const Rect& r) {
    return r.x + r.w * 0.5f;
}
float centre_y(const Rect& r) {
    return r.y + r.h * 0.5f;
}

std::string lower(std::string s) {
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
    // char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// The first word of a name such as "Back_To_Mode" or "Paused".
std::string first_word(const std::string& s) {
    // Without a separator `end` is npos and substr takes the whole name. "Back_To_Mode" gives
    // "back".
    std::size_t end = s.find_first_of("_ ");
    return lower(s.substr(0, end));
}

// Compares whole first words, so "no" matches "No_Thanks" but not "Notice". A call's argument
// counts only when it holds a string.
bool names_word(const Button& b, const std::string& word) {
    if (first_word(b.object().name()) == word) return true;
    for (const UiCall& call : b.on_click) {
        if (first_word(call.op) == word) return true;
        if (const std::string* arg = std::get_if<std::string>(&call.arg);
            arg && first_word(*arg) == word)
            return true;
    }
    return false;
}

float axis_value(SDL_GameController* pad, SDL_GameControllerAxis a) {
    // SDL's range is -32768 to 32767, so a full push left comes out a little past -1; dead_zone()
    // caps it for the stick.
    return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.0f;
}

float dead_zone(float v) {
    float m = std::fabs(v);
    if (m < kStickDeadZone) return 0.0f;
    return std::copysign(std::min(1.0f, (m - kStickDeadZone) / (1 - kStickDeadZone)), v);
}

bool is_pointer_target(const Object& o) {
    for (const auto& c : o.components())
        if (c->is_active() && dynamic_cast<const PointerTarget*>(c.get())) return true;
    return false;
}

}  // namespace

InputMap::InputMap(Engine& e, UiSystem& ui, const SceneIndex& index)
    : engine_(e), ui_(ui), index_(index) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

InputMap::~InputMap() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

void InputMap::set_window_size(float w, float h) {
    w_ = std::max(1.0f, w);
    h_ = std::max(1.0f, h);
}

// A hidden object counts as no focus, but focus_ still holds it, so it is the focus again if it is
// shown before something else replaces it.
const Object* InputMap::focus() const {
    const Object* o = focus_.get_or_null();
    return o && o->active_in_hierarchy() ? o : nullptr;
}

// ---------------------------------------------------------------- keys

void InputMap::key(const std::string& name, bool down) {
    // held_ keeps a name once however often it is pressed, while the engine and the listener hear
    // of each call.
    engine_.input().set_key(name, down);
    auto it = std::find(held_.begin(), held_.end(), name);
    if (down && it == held_.end()) held_.push_back(name);
    if (!down && it != held_.end()) held_.erase(it);
    if (listener_) listener_({InputNote::Key, name, down, {}, {}});
}

bool InputMap::app_key(const SDL_Event& e, AppAction& action) {
    const SDL_Keycode k = e.key.keysym.sym;
    const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
    if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER)))
        action = AppAction::ToggleFullscreen;
    else if (k == SDLK_F12)
        action = AppAction::Screenshot;
    else if (k == SDLK_F3)
        action = AppAction::ToggleOverlay;
    else if (alt && k == SDLK_F4)
        action = AppAction::Quit;
    else
        return false;
    return true;
}

bool InputMap::driving() const {
    if (!index_.driven()) return false;
    // Tests the element, not the handler: a plain panel over the middle ends driving even if it
    // takes no presses.
    return ui_.hit(w_ * 0.5f, h_ * 0.5f).element == nullptr;
}

AppAction InputMap::handle(const SDL_Event& e) {
    AppAction action = AppAction::None;
    switch (e.type) {
        case SDL_KEYDOWN: {
            // App keys are taken before the bindings. Their repeats are swallowed, so holding F11
            // toggles full screen once.
            if (app_key(e, action)) return e.key.repeat ? AppAction::None : action;
            const SDL_Keycode k = e.key.keysym.sym;
            const std::string name = SDL_GetKeyName(k);
            if (!e.key.repeat) {
                if (k == SDLK_AC_BACK) back();
                if (k == SDLK_TAB) cycle_focus((e.key.keysym.mod & KMOD_SHIFT) != 0);
            }
            // Repeats of a bound key are passed on, so a held arrow keeps moving the focus; other
            // keys drop theirs. The `this->` is needed because the local `action` hides the
            // method.
            if (auto bound = bindings_.for_key(name))
                this->action(*bound, true, e.key.repeat != 0, "key " + name);
            else if (!e.key.repeat && !is_driving_key(name))
                key(name, true);
            return action;
        }
        case SDL_KEYUP: {
            const std::string name = SDL_GetKeyName(e.key.keysym.sym);
            if (auto bound = bindings_.for_key(name))
                this->action(*bound, false, false, "key " + name);
            else if (!is_driving_key(name))
                key(name, false);
            return action;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also makes mouse events out of touches. They are skipped here because the finger
            // events already cover them, and a touch would press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return action;
            pointer({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Down : PointerEvent::Up, 0,
                     static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            return action;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return action;
            pointer({PointerEvent::Move, 0, static_cast<float>(e.motion.x),
                     static_cast<float>(e.motion.y)});
            return action;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const bool up = e.type == SDL_FINGERUP;
            // A release frees the finger's id here but still returns it for the Up event. It is 0
            // when the finger is unknown, as after release_all().
            const int id = finger_id(static_cast<long long>(e.tfinger.fingerId), up);
            if (id <= 0) return action;
            const auto kind = e.type == SDL_FINGERDOWN ? PointerEvent::Down
                              : up                     ? PointerEvent::Up
                                                       : PointerEvent::Move;
            // SDL gives finger positions as fractions of the window, from 0 to 1, unlike the
            // mouse's pixels.
            pointer({kind, id, e.tfinger.x * w_, e.tfinger.y * h_});
            return action;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device `which` is a device index; for a removed one it is an instance
            // id, the key of pads_.
            open_pad(e.cdevice.which);
            return action;
        case SDL_CONTROLLERDEVICEREMOVED:
            close_pad(e.cdevice.which);
            return action;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            pad_button(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return action;
        default:
            return action;
    }
}

void InputMap::set_bindings(const Bindings& b) {
    if (b == bindings_) return;
    // Loops over a copy, since key() erases from held_. This must come before the new bindings are
    // stored, as later releases are looked up in those.
    for (const std::string& name : std::vector<std::string>(held_)) key(name, false);
    // With the holders forgotten, letting go of a key pressed under the old bindings finds no
    // source and does nothing.
    sources_.clear();
    bindings_ = b;
}

// Several sources can hold one engine key, which goes down with the first and up with the last.
// With W and an arrow both on the gas, letting go of W keeps the gas on until the arrow is up too.
void InputMap::action(Action a, bool down, bool repeat, const std::string& source) {
    const std::string name = engine_key(a);
    if (!down) {
        std::vector<std::string>& holding = sources_[name];
        auto it = std::find(holding.begin(), holding.end(), source);
        // This source never pressed the key: its press moved the focus, or release_all() has
        // forgotten it.
        if (it == holding.end()) return;
        holding.erase(it);
        if (holding.empty()) key(name, false);
        return;
    }
    // These may open the settings, which lets go of every key.
    if (!repeat) {
        if (a == Action::Back) back();
        if (a == Action::Confirm) confirm();
    }
    const bool steers =
        a == Action::Gas || a == Action::Brake || a == Action::SteerLeft || a == Action::SteerRight;
    // Outside driving these only move the focus. No source is recorded, so the matching release is
    // ignored. Screen y grows downwards, so the gas, -1, moves up.
    if (steers && !driving()) {
        move_focus(a == Action::SteerLeft    ? -1.0f
                   : a == Action::SteerRight ? 1.0f
                                             : 0.0f,
                   a == Action::Gas     ? -1.0f
                   : a == Action::Brake ? 1.0f
                                        : 0.0f);
        return;
    }
    // Looked up only after back() and confirm(): if they lead to release_all(), sources_ is
    // cleared and an earlier reference would dangle.
    std::vector<std::string>& holding = sources_[name];
    if (repeat || std::find(holding.begin(), holding.end(), source) != holding.end()) return;
    holding.push_back(source);
    if (holding.size() == 1) key(name, true);
}

void InputMap::release_all() {
    for (const std::string& name : std::vector<std::string>(held_)) key(name, false);
    sources_.clear();
    // Lifts each finger at (-1, -1), outside the window, rather than where it last was.
    for (const auto& [sdl, id] : std::map<long long, int>(fingers_))
        pointer({PointerEvent::Up, id, -1, -1});
    fingers_.clear();
    // The axes are not in held_, so they need their own reset.
    for (const char* axis : {"gas", "brake", "steer"}) engine_.input().set_axis(axis, 0);
}

// ---------------------------------------------------------------- pointers

int InputMap::finger_id(long long sdl_finger, bool release) {
    auto it = fingers_.find(sdl_finger);
    if (it == fingers_.end()) {
        if (release) return 0;
        // Takes the lowest free id from 1 up, as 0 is the mouse. With fingers 1 and 2 down,
        // lifting the first gives its id to the next finger.
        int id = 1;
        while (std::any_of(fingers_.begin(), fingers_.end(),
                           [&](const auto& f) { return f.second == id; }))
            ++id;
        it = fingers_.emplace(sdl_finger, id).first;
    }
    int id = it->second;
    if (release) fingers_.erase(it);
    return id;
}

PointerEvent InputMap::aim(PointerEvent p) const {
    // A press that already lands on a handler is never moved, even with a small button close by.
    if (ui_.hit(p.x, p.y).handler) return p;
    const Object* best = nullptr;
    float best_d = 1e30f;
    engine_.for_each_object([&](Object& o) {
        if (!o.active_in_hierarchy() || !o.get<UiRect>() || !is_pointer_target(o)) return;
        Rect r;
        // Buttons at least min_target_ in both directions need no help. One of 20 by 40 with a
        // target of 34 does: its area grows to 34 by 40 about the same centre.
        if (!ui_.rect_of(o, r) || (r.w >= min_target_ && r.h >= min_target_)) return;
        const float hw = std::max(r.w, min_target_) * 0.5f, hh = std::max(r.h, min_target_) * 0.5f;
        const float dx = std::fabs(p.x - centre_x(r)), dy = std::fabs(p.y - centre_y(r));
        if (dx > hw || dy > hh) return;
        // The press will be sent to the centre, so the button must be what is hit there; one
        // covered by a panel is passed over.
        if (ui_.hit(centre_x(r), centre_y(r)).handler != &o) return;
        // The nearest centre wins where areas overlap. Squared distances order the same way, so no
        // root is needed.
        const float d = dx * dx + dy * dy;
        if (d < best_d) {
            best_d = d;
            best = &o;
        }
    });
    if (!best) return p;
    Rect r = rect_or_empty(ui_, *best);
    p.x = centre_x(r);
    p.y = centre_y(r);
    return p;
}

// True means the ad took the event. It closes only when press and release are both on the close
// button, so sliding onto it from outside does nothing.
bool InputMap::ad_pointer(const PointerEvent& p) {
    if (!ads_ || !ads_->view().interstitial) {
        // Forgets a half-made press, so that it cannot count towards the next ad.
        ad_press_ = false;
        return false;
    }
    const Rect close = ad_layout(w_, h_).close;
    const bool inside = close.contains(p.x, p.y);
    if (p.kind == PointerEvent::Down) ad_press_ = inside;
    if (p.kind == PointerEvent::Up) {
        if (ad_press_ && inside) ads_->close_interstitial();
        ad_press_ = false;
    }
    return true;
}

// "tap" is a source of its own, so a tap while a real key holds the same action does not let that
// key go.
void InputMap::tap(Action a) {
    action(a, true, false, "tap");
    action(a, false, false, "tap");
}

// The order is fixed: the ad sees presses and releases first, then the press filter sees presses,
// and only then is a press aimed at a small button. A press drops the focus even if the ad or the
// filter takes it.
void InputMap::pointer(PointerEvent p) {
    if (p.kind == PointerEvent::Down) focus_ = nullptr;
    if (p.kind != PointerEvent::Move && ad_pointer(p)) return;
    if (p.kind == PointerEvent::Down && press_filter_ && press_filter_(p)) return;
    if (p.kind == PointerEvent::Down) {
        PointerEvent aimed = aim(p);
        // A moved point means a small button took the press. It is remembered for the release;
        // otherwise an old entry for this pointer is dropped.
        if (aimed.x != p.x || aimed.y != p.y)
            aimed_[p.id] = Ref<Object>(ui_.hit(aimed.x, aimed.y).handler, "aimed");
        else
            aimed_.erase(p.id);
        p = aimed;
    } else if (p.kind == PointerEvent::Up) {
        // A release within the fingertip area of the button that took the
        // press lands on that button, so the press and release make a click.
        auto it = aimed_.find(p.id);
        if (it != aimed_.end()) {
            if (const Object* o = it->second.get_or_null()) {
                Rect r = rect_or_empty(ui_, *o);
                const float hw = std::max(r.w, min_target_) * 0.5f,
                            hh = std::max(r.h, min_target_) * 0.5f;
                // A release farther out keeps its own position.
                if (std::fabs(p.x - centre_x(r)) <= hw && std::fabs(p.y - centre_y(r)) <= hh) {
                    p.x = centre_x(r);
                    p.y = centre_y(r);
                }
            }
            aimed_.erase(it);
        }
    }
    // The engine and the listener both get the adjusted point.
    engine_.input().push_pointer(p);
    if (listener_) listener_({InputNote::Pointer, {}, false, p, {}});
}

// ---------------------------------------------------------------- focus

std::vector<Object*> InputMap::reachable_buttons() const {
    std::vector<Object*> out;
    engine_.for_each_object([&](Object& o) {
        const Button* b = o.get<Button>();
        if (!b || !b->is_active() || !b->interactable || !o.get<UiRect>()) return;
        Rect r;
        if (!ui_.rect_of(o, r) || r.w <= 0 || r.h <= 0) return;
        // A button hidden under a panel fails this test, which keeps the focus within what a
        // finger could press.
        if (ui_.hit(centre_x(r), centre_y(r)).handler == &o) out.push_back(&o);
    });
    return out;
}

void InputMap::move_focus(float dx, float dy) {
    // The player has now chosen, so after_frame() will not take this focus away when driving
    // starts.
    auto_focus_ = false;
    std::vector<Object*> buttons = reachable_buttons();
    if (buttons.empty()) return;
    const Object* from = focus();
    if (!from || std::find(buttons.begin(), buttons.end(), from) == buttons.end()) {
        // With no usable focus to start from, the direction is ignored and the first button in
        // reading order is taken.
        cycle_focus(false);
        return;
    }
    const Rect fr = rect_or_empty(ui_, *from);
    Object* best = nullptr;
    float best_score = 1e30f;
    for (Object* b : buttons) {
        if (b == from) continue;
        const Rect r = rect_or_empty(ui_, *b);
        const float vx = centre_x(r) - centre_x(fr), vy = centre_y(r) - centre_y(fr);
        // The dot product is the distance in the wanted direction; buttons level with the focus or
        // behind it are left out.
        const float along = vx * dx + vy * dy;
        if (along <= 1.0f) continue;
        const float across = std::fabs(vx * dy - vy * dx);
        // Sideways distance counts double. Going right, a button 100 across and 10 down scores 120
        // and beats one 60 across and 40 down, which scores 140.
        const float score = along + 2.0f * across;
        if (score < best_score) {
            best_score = score;
            best = b;
        }
    }
    if (best) set_focus(best);
}

void InputMap::cycle_focus(bool backwards) {
    auto_focus_ = false;
    std::vector<Object*> buttons = reachable_buttons();
    if (buttons.empty()) return;
    // Reading order: rows from the top (within a few pixels), then left to right.
    std::stable_sort(buttons.begin(), buttons.end(), [&](Object* a, Object* b) {
        const Rect ra = rect_or_empty(ui_, *a), rb = rect_or_empty(ui_, *b);
        if (std::fabs(centre_y(ra) - centre_y(rb)) > 8.0f) return centre_y(ra) < centre_y(rb);
        return centre_x(ra) < centre_x(rb);
    });
    auto it = std::find(buttons.begin(), buttons.end(), focus());
    std::size_t i = 0;
    if (it != buttons.end()) {
        const std::size_t at = static_cast<std::size_t>(it - buttons.begin());
        // Wraps round at both ends. Adding the size before taking 1 keeps the unsigned index from
        // going below zero: from 0 of 3, backwards gives 2.
        i = backwards ? (at + buttons.size() - 1) % buttons.size() : (at + 1) % buttons.size();
    } else if (backwards) {
        i = buttons.size() - 1;
    }
    set_focus(buttons[i]);
}

// The panels are listed in canvas and child order, and after_frame() only compares the pointers,
// so one left from an old scene is never followed.
std::vector<const Object*> InputMap::screen() const {
    std::vector<const Object*> out;
    for (const Ref<Object>& ref : index_.canvases()) {
        const Object* canvas = ref.get_or_null();
        if (!canvas || !canvas->active_in_hierarchy()) continue;
        for (const Object* panel : canvas->children())
            if (panel->active_self()) out.push_back(panel);
    }
    return out;
}

void InputMap::after_frame() {
    // A screen opens when the panels shown under the canvases change; its
    // first button in reading order takes the focus, so that Enter works at
    // once. Not while driving, where Enter would press a driving control.
    std::vector<const Object*> now = screen();
    if (now == screen_) {
        // A level's screen may open before its truck can be driven; the
        // focus it gave goes once driving starts.
        if (auto_focus_ && focus_.get_or_null() && driving()) focus_ = Ref<Object>();
        return;
    }
    screen_ = std::move(now);
    focus_ = Ref<Object>();
    if (driving()) return;
    cycle_focus(false);
    // Set after cycle_focus(), which clears it.
    auto_focus_ = true;
}

void InputMap::confirm() {
    if (ads_ && ads_->view().interstitial) {
        ads_->close_interstitial();
        return;
    }
    Object* o = focus_.get_or_null();
    if (!o || !o->active_in_hierarchy()) return;
    // The path is read before the click, because the click may change or remove the object.
    const std::string path = o->path();
    std::string why;
    if (!ui_.click(*o, &why))
        engine_.log().write(LogLevel::Debug, "Enter: " + why);
    else if (listener_)
        listener_({InputNote::Click, {}, false, {}, path});
}

void InputMap::back() {
    if (ads_ && ads_->view().interstitial) {
        ads_->close_interstitial();
        return;
    }
    // The words are the outer loop, so their order decides, not the buttons': "resume" wins over
    // "close" wherever the two stand. The first match ends the search even if its click fails, and
    // the back handler is then not called.
    std::vector<Object*> buttons = reachable_buttons();
    for (const char* word : kBackWords)
        for (Object* o : buttons)
            if (const Button* b = o->get<Button>(); b && names_word(*b, word)) {
                const std::string path = o->path();
                if (ui_.click(*o) && listener_) listener_({InputNote::Click, {}, false, {}, path});
                return;
            }
    if (on_back_) on_back_();
}

// ---------------------------------------------------------------- game controllers

void InputMap::open_pad(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (!pad) return;
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // SDL counts the opens of a controller, so closing here gives back only the extra one and the
    // stored pointer stays valid.
    if (pads_.count(id)) {
        SDL_GameControllerClose(pad);
        return;
    }
    pads_[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    engine_.log().write(LogLevel::Info,
                        std::string("game controller connected: ") + (name ? name : "unnamed"));
}

void InputMap::close_pad(int instance_id) {
    auto it = pads_.find(instance_id);
    if (it == pads_.end()) return;
    SDL_GameControllerClose(it->second);
    pads_.erase(it);
    engine_.log().write(LogLevel::Info, "game controller disconnected");
    // before_frame() does nothing without pads, so the axes would otherwise stay at their last
    // values, such as a held gas.
    if (pads_.empty())
        for (const char* axis : {"gas", "brake", "steer"}) engine_.input().set_axis(axis, 0);
}

void InputMap::pad_button(int button, bool down) {
    const char* name =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    // SDL has no name for a button it does not know, and bindings go by name.
    if (!name) return;
    if (auto bound = bindings_.for_pad(name))
        action(*bound, down, false, std::string("pad ") + name);
}

void InputMap::before_frame() {
    if (pads_.empty()) return;
    float gas = 0, brake = 0, steer = 0;
    // All pads drive together: the hardest pressed trigger counts, and the stick pushed farthest
    // either way. Sticks at -0.5 and 0.3 steer -0.5.
    for (const auto& [id, pad] : pads_) {
        gas = std::max(gas, axis_value(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        brake = std::max(brake, axis_value(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        float s = dead_zone(axis_value(pad, SDL_CONTROLLER_AXIS_LEFTX));
        if (std::fabs(s) > std::fabs(steer)) steer = s;
    }
    Input& in = engine_.input();
    in.set_axis("gas", std::clamp(gas, 0.0f, 1.0f));
    in.set_axis("brake", std::clamp(brake, 0.0f, 1.0f));
    in.set_axis("steer", std::clamp(steer, -1.0f, 1.0f));
}

}  // namespace hl::app
