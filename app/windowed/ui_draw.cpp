/*
 * Walks the running scene's canvases and turns each shown element into rectangles and texts for
 * the renderer, then does the same for the house ads from fixed reference boxes. Look (dimming,
 * alpha, turn) is passed down the tree by value, while placement comes from the UI system. Sprites
 * are cached per scene file: a worker thread may decode them ahead, canvases() uploads a few each
 * frame, and sprite() loads whatever is asked for before that is done. canvases() also selects the
 * file whose sprites later lookups use.
 */
#include "app/windowed/ui_draw.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "app/windowed/ahead.h"
#include "app/windowed/scene_index.h"
#include "app/windowed/transition.h"
#include "platform/core/files.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_system.h"

namespace hl::app {

namespace {

frontend::Align align_of(const std::string& a) {
    if (a == "left") return frontend::Align::Left;
    if (a == "right") return frontend::Align::Right;
    return frontend::Align::Center;
}

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

/// The turn of a rotation about Z, in degrees (its tilt out of the screen is ignored).
float z_turn_deg(Quat q) {
    // For a pure Z turn, z is the sine and w the cosine of half the angle, hence the doubling: z =
    // w = 0.707 gives atan2 = 45 degrees, so a turn of 90.
    return 2.0f * std::atan2(q.z, q.w) * kRad2Deg;
}

// The walk goes on to the top of the tree and keeps the last canvas it meets, so a nested canvas
// yields to the outermost one.
const Canvas* root_canvas_of(const Object& o) {
    const Canvas* found = nullptr;
    for (const Object* p = &o; p; p = p->parent())
        if (const Canvas* c = p->get<Canvas>()) found = c;
    return found;
}

std::vector<Object*> root_canvases(const SceneIndex& index) {
    std::vector<Object*> out;
    for (const Ref<Object>& ref : index.canvases()) {
        Object* o = ref.get_or_null();
        const Canvas* c = o ? o->get<Canvas>() : nullptr;
        if (c && c->is_active() && o->active_in_hierarchy()) out.push_back(o);
    }
    // Stable, so canvases of equal sort order keep the index's order and do not swap depth between
    // frames.
    std::stable_sort(out.begin(), out.end(), [](Object* a, Object* b) {
        return a->get<Canvas>()->sort_order < b->get<Canvas>()->sort_order;
    });
    return out;
}

frontend::UiText words(std::string text, float x, float y, float size, Color c, bool bold,
                       frontend::Align align = frontend::Align::Left) {
    frontend::UiText t;
    t.text = std::move(text);
    t.x = x;
    t.y = y;
    t.size = size;
    t.color = c;
    t.bold = bold;
    t.align = align;
    // With middle set, y is the text's centre line; callers pass the middle of a box or row, not
    // its top.
    t.middle = true;
    return t;
}

}  // namespace

frontend::UiRect ui_box(const Rect& r, Color c, float radius, float border, Color border_color) {
    frontend::UiRect u;
    u.x = r.x;
    u.y = r.y;
    u.w = r.w;
    u.h = r.h;
    u.color = c;
    u.radius = radius;
    u.border = border;
    u.border_color = border_color;
    return u;
}

AdLayout ad_layout(float w, float h, float clear_from) {
    Canvas reference;
    reference.reference_width = kAdCanvasWidth;
    reference.reference_height = kAdCanvasHeight;
    const float s = reference.scale(w, h);
    AdLayout l;
    l.scale = s;
    l.top = {0, 0, w, kTopStripBox.h * s};
    // The rectangle keeps its distance from the window's bottom edge, and the close button below
    // its distance from the right edge, so both stay at their edges when the window's shape
    // differs from the reference canvas.
    const float margin = (kAdCanvasHeight - kRectangleBox.y - kRectangleBox.h) * s;
    l.rectangle = {kRectangleBox.x * s, h - margin - kRectangleBox.h * s, kRectangleBox.w * s,
                   kRectangleBox.h * s};
    // Ends 8 reference pixels above clear_from. At scale 1 in a window 720 high, clear_from = 600
    // gives a height of 592, and the huge default is clamped to the full 720.
    l.interstitial = {0, 0, w, std::clamp(clear_from - 8 * s, 0.0f, h)};
    const float right = (kAdCanvasWidth - kCloseButtonBox.x - kCloseButtonBox.w) * s;
    l.close = {w - right - kCloseButtonBox.w * s, kCloseButtonBox.y * s, kCloseButtonBox.w * s,
               kCloseButtonBox.h * s};
    return l;
}

UiDraw::UiDraw(frontend::Renderer& renderer, std::filesystem::path content_dir)
    : renderer_(renderer), content_(std::move(content_dir)) {}

Color UiDraw::Paint::apply(Color c) const {
    // Four fifths grey and one fifth own colour, then faded. Pure red has grey 0.3, so it becomes
    // (0.44, 0.24, 0.24) at 0.55 of its alpha. The pressed dimming and inherited alpha are applied
    // after this.
    if (disabled) {
        const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        c = {grey * 0.8f + c.r * 0.2f, grey * 0.8f + c.g * 0.2f, grey * 0.8f + c.b * 0.2f,
             c.a * 0.55f};
    }
    return {c.r * bright, c.g * bright, c.b * bright, c.a * alpha};
}

namespace {

/// The picture at `file` under `content`; nothing when it cannot be read or lies outside.
std::optional<frontend::Image> decode_sprite(const std::filesystem::path& content,
                                             const std::filesystem::path& file) {
    // Only a picture inside the content folder, links resolved, is opened.
    std::optional<std::filesystem::path> full = resolve_beneath(content, file);
    if (!full) return std::nullopt;
    ReadOptions options;
    options.cap = kAssetFileCap;
    FileRead f = read_file(*full, options);
    if (f.status != FileRead::Read) return std::nullopt;
    return frontend::decode_png(f.text);
}

}  // namespace

frontend::TextureId UiDraw::load_sprite(const std::filesystem::path& file) {
    std::optional<frontend::Image> img = decode_sprite(content_, file);
    return img ? renderer_.create_texture(*img) : 0;
}

void UiDraw::prepare(const SceneFile& file) {
    // An entry in files_ means the file was drawn or had its decoded sprites collected before; the
    // check after this one catches a preparation still in the queue.
    if (files_.contains(&file)) return;
    if (std::any_of(ahead_.begin(), ahead_.end(), [&](const Ahead& a) { return a.file == &file; }))
        return;
    Ahead a;
    a.file = &file;
    // The worker only reads and decodes; textures are made later in upload_ahead, on the caller's
    // thread. The content path is copied so that the worker does not touch this object, but the
    // file is held by reference and must stay unchanged while it is read. Destroying the future
    // waits for the worker to end.
    a.decoded = std::async(std::launch::async, [&file, content = content_] {
        std::vector<Decoded> out;
        for (const auto& [name, asset] : file.assets().sprites)
            out.push_back({name, asset, decode_sprite(content, asset.file)});
        return out;
    });
    ahead_.push_back(std::move(a));
}

bool UiDraw::upload_ahead(std::size_t count) {
    std::size_t made = 0;
    for (Ahead& a : ahead_) {
        if (a.decoded.valid()) {
            // A normal frame only polls and passes over a worker that is still busy. SIZE_MAX, as
            // finish_ahead passes, skips the poll, so get() below blocks until the decoding is
            // done.
            if (count != SIZE_MAX &&
                a.decoded.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                continue;
            // get() leaves the future invalid. From then on valid() being false marks this
            // preparation as collected, and only the queue tells whether work is left.
            for (Decoded& d : a.decoded.get()) a.to_upload.push_back(std::move(d));
        }
        Sprites& sprites = files_[a.file];
        // The continue below still runs pop_front, so a sprite already cached leaves the queue
        // without using up any of count.
        for (; !a.to_upload.empty() && made < count; a.to_upload.pop_front()) {
            Decoded& d = a.to_upload.front();
            // A sprite the scene showed meanwhile was loaded then; that one stays.
            if (sprites.contains(d.name)) continue;
            SpriteEntry e;
            e.asset = d.asset;
            e.has_asset = true;
            // A picture that could not be decoded is cached as texture 0 too, so it is not read
            // again when the scene asks for it.
            e.texture = d.image ? renderer_.create_texture(*d.image) : 0;
            sprites.emplace(d.name, e);
            ++made;
        }
    }
    return drop_finished(ahead_,
                         [](const Ahead& a) { return !a.decoded.valid() && a.to_upload.empty(); });
}

void UiDraw::finish_ahead() {
    upload_ahead(SIZE_MAX);
}

// Looks in the running file's cache, then in what is being prepared, and last loads from disk on
// the spot. The outcome is cached by name even when it is 0, so a missing picture costs one
// attempt and not one each frame.
frontend::TextureId UiDraw::sprite(const std::string& name, const SpriteAsset** asset) {
    if (asset) *asset = nullptr;
    if (name.empty()) return 0;
    if (!sprites_) sprites_ = &files_[file_];
    auto it = sprites_->find(name);
    if (it == sprites_->end() && std::any_of(ahead_.begin(), ahead_.end(),
                                             [&](const Ahead& a) { return a.file == file_; })) {
        // Shown before its preparation is done: what is left of it is done now.
        finish_ahead();
        it = sprites_->find(name);
    }
    if (it == sprites_->end()) {
        SpriteEntry e;
        std::filesystem::path file = std::filesystem::path("sprites") / (name + ".png");
        if (file_) {
            auto a = file_->assets().sprites.find(name);
            if (a != file_->assets().sprites.end()) {
                e.asset = a->second;
                e.has_asset = true;
                file = a->second.file;
            }
        }
        e.texture = load_sprite(file);
        it = sprites_->emplace(name, e).first;
    }
    // The caller gets a pointer into the cache. It outlasts later inserts, since an unordered_map
    // keeps its elements in place when it rehashes; erasing entries would break it.
    if (asset && it->second.has_asset) *asset = &it->second.asset;
    return it->second.texture;
}

// Greedy filling: a word joins the line while the measured result still fits. Any run of
// whitespace, line breaks included, counts as one space. A single word wider than the width is not
// split but gets a line of its own that overruns, and blank text gives no lines.
std::vector<std::string> UiDraw::wrap(const std::string& text, float size, bool bold,
                                      float width) const {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string word, line;
    while (in >> word) {
        std::string trial = line.empty() ? word : line + " " + word;
        if (!line.empty() && renderer_.measure_text(trial, size, bold).x > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = trial;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void UiDraw::image(const Object& o, const Rect& r, Paint paint, float scale,
                   frontend::UiList& out) {
    const Image* img = o.get<Image>();
    if (!img || !img->is_active()) return;
    const SpriteAsset* asset = nullptr;
    frontend::TextureId tex = sprite(img->sprite.name, &asset);
    frontend::UiRect u =
        ui_box(r, paint.apply(asset ? times(img->color, asset->color) : img->color));
    u.texture = tex;
    // Paint counts turns counter-clockwise, and the sign is flipped for the renderer's rectangle.
    u.rotation_deg = -paint.turn_deg;
    u.fill = std::clamp(img->fill, 0.0f, 1.0f);
    const float border = asset ? asset->border[0] : 0.0f;
    // Nine-slicing is used only for a textured image that is completely filled and not turned;
    // otherwise the picture is drawn as a whole. The first border value serves all sides.
    if (tex && border > 0 && u.fill >= 1.0f && std::fabs(u.rotation_deg) < 0.01f) {
        u.slice_px = border;
        // Capped at half the box so that opposite corners do not overlap: a border of 20 at scale
        // 2 would be 40, but a box 60 high limits it to 30.
        u.slice = std::min({border * scale, r.w * 0.5f, r.h * 0.5f});
    }
    out.rect(u);
}

void UiDraw::label(const Object& o, const Rect& r, Paint paint, float scale,
                   frontend::UiList& out) {
    const Text* t = o.get<Text>();
    if (!t || !t->is_active() || t->text().empty()) return;
    frontend::Align a = align_of(t->align);
    float x = a == frontend::Align::Left    ? r.x
              : a == frontend::Align::Right ? r.x + r.w
                                            : r.x + r.w * 0.5f;
    frontend::UiText u = words(t->text(), x, r.y + r.h * 0.5f, std::max(1.0f, t->font_size * scale),
                               paint.apply(t->color), t->bold, a);
    out.text(std::move(u));
}

void UiDraw::slider(const Object& o, const Rect& r, Paint paint, float scale,
                    frontend::UiList& out) {
    const Slider* s = o.get<Slider>();
    if (!s || !s->is_active()) return;
    if (!s->interactable) paint.disabled = true;
    const float span = s->max_value - s->min_value;
    // An empty or reversed range shows as 0 instead of dividing by zero. A value of 4 between 0
    // and 10 gives 0.4, which sets both the filled part and the knob's centre.
    const float f = span > 0 ? std::clamp((s->value - s->min_value) / span, 0.0f, 1.0f) : 0.0f;
    const float th = std::max(4.0f, std::min(r.h * 0.35f, 12.0f * scale));
    Rect track{r.x, r.y + (r.h - th) * 0.5f, r.w, th};
    out.rect(ui_box(track, paint.apply({0.08f, 0.10f, 0.14f, 0.75f}), th * 0.5f));
    frontend::UiRect filled = ui_box(track, paint.apply({0.25f, 0.72f, 0.98f, 1}), th * 0.5f);
    filled.fill = f;
    out.rect(filled);
    const float knob = std::min(r.h, th * 2.4f);
    out.rect(ui_box({r.x + r.w * f - knob * 0.5f, r.y + (r.h - knob) * 0.5f, knob, knob},
                    paint.apply({1, 1, 1, 1}), knob * 0.5f));
}

// Draws one element and then its subtree. Paint is a copy, so what this element adds reaches its
// descendants but not its siblings. An element without a rectangle draws nothing itself, yet its
// children are still visited.
void UiDraw::element(const Context& c, const Object& o, Paint paint, float scale,
                     frontend::UiList& out) {
    if (!o.active_in_hierarchy()) return;
    // Applied only at the overlay object itself, because the lowered alpha is inherited; asking
    // again at each descendant would multiply the same fade in repeatedly.
    if (c.fade && c.fade->is_overlay(o)) paint.alpha *= c.fade->opacity(o);
    if (!o.get<Canvas>()) paint.turn_deg += z_turn_deg(o.local_rotation());
    if (const Button* b = o.get<Button>(); b && b->is_active()) {
        if (!b->interactable)
            paint.disabled = true;
        else if (b->pressed())
            paint.bright *= 0.78f;
    }
    Rect r;
    const bool placed = o.get<UiRect>() && c.ui->rect_of(o, r);
    if (placed) {
        const bool map = std::find(c.minimaps.begin(), c.minimaps.end(), &o) != c.minimaps.end();
        if (!map) image(o, r, paint, scale, out);
        slider(o, r, paint, scale, out);
        label(o, r, paint, scale, out);
    }
    for (const Object* child : o.children()) element(c, *child, paint, scale, out);
    // Drawn after the children so that they cannot cover it. The box is grown by pad and the
    // outline lies inside its edge, so the ring frames the element without hiding it.
    if (placed && &o == c.focus) {
        const float pad = 3.0f * std::max(1.0f, scale);
        frontend::UiRect ring =
            ui_box({r.x - pad, r.y - pad, r.w + 2 * pad, r.h + 2 * pad}, {0, 0, 0, 0}, 2 * pad);
        ring.border = pad;
        ring.border_color = kFocusColor;
        out.rect(ring);
    }
}

void UiDraw::canvases(const Context& c, frontend::UiList& out) {
    // Must come before any element is drawn, since sprite() looks names up in the selected file's
    // cache. Pointers to these caches stay valid because std::map does not move its values.
    if (c.file != file_ || !sprites_) {
        file_ = c.file;
        sprites_ = &files_[c.file];
    }
    if (!ahead_.empty()) upload_ahead();
    const float w = c.ui->window_width(), h = c.ui->window_height();
    for (const Object* canvas : root_canvases(*c.index)) {
        const Canvas* cv = root_canvas_of(*canvas);
        element(c, *canvas, Paint{}, cv ? cv->scale(w, h) : 1.0f, out);
    }
}

void UiDraw::ad_mark(float x, float y, float s, frontend::UiList& out) {
    // A small "Ad" tag, so that no placement passes for the game's own screens.
    out.rect(ui_box({x, y, 40 * s, 24 * s}, {1.0f, 0.84f, 0.2f, 1}, 4 * s));
    out.text(words("Ad", x + 20 * s, y + 12 * s, 16 * s, {0.1f, 0.1f, 0.1f, 1}, true,
                   frontend::Align::Center));
}

void UiDraw::ads(const AdView& view, float w, float h, float clear_from, frontend::UiList& out) {
    if (!view.any()) return;
    const AdLayout l = ad_layout(w, h, clear_from);
    const float s = l.scale;
    const Color ink{1, 1, 1, 1}, accent{1.0f, 0.80f, 0.25f, 1}, card{0.08f, 0.13f, 0.22f, 0.96f};
    if (view.top) {
        // Light paper with dark print: unlike the game's dark headers, so the
        // strip never reads as the current mode or screen.
        const Color paper{0.94f, 0.93f, 0.88f, 0.97f}, print{0.12f, 0.14f, 0.18f, 1};
        out.rect(ui_box(l.top, paper));
        const float mid = l.top.y + l.top.h * 0.5f;
        ad_mark(12 * s, mid - 12 * s, s, out);
        out.text(words(view.top_ad.headline, 64 * s, mid, 21 * s, print, false));
        out.text(words(view.top_ad.line, l.top.w - 20 * s, mid, 18 * s, print, false,
                       frontend::Align::Right));
    }
    if (view.rectangle) {
        const Rect& r = l.rectangle;
        out.rect(ui_box(r, card, 14 * s));
        ad_mark(r.x + 10 * s, r.y + 10 * s, s, out);
        float y = r.y + 56 * s;
        for (const std::string& line :
             wrap(view.rectangle_ad.headline, 26 * s, true, r.w - 32 * s)) {
            out.text(
                words(line, r.x + r.w * 0.5f, y, 26 * s, accent, true, frontend::Align::Center));
            y += 32 * s;
        }
        y += 10 * s;
        for (const std::string& line : wrap(view.rectangle_ad.line, 19 * s, false, r.w - 32 * s)) {
            out.text(words(line, r.x + r.w * 0.5f, y, 19 * s, ink, false, frontend::Align::Center));
            y += 25 * s;
        }
    }
    if (view.interstitial) {
        const Rect& area = l.interstitial;
        out.rect(ui_box(area, {0.02f, 0.03f, 0.06f, 0.86f}));
        // The card shrinks into a short area (one that leaves the loading bar in view).
        const float k = std::min(1.0f, (area.h - 24 * s) / (380 * s));
        // At s = 1 an area 214 high gives k = 190 / 380 = 0.5, so a card 190 high. Below an area
        // of 176 the 0.4 floor holds the card at 152, which keeps the text from shrinking away.
        const float cs = s * std::max(0.4f, k);
        const Rect cardr{w * 0.5f - 380 * cs, area.y + area.h * 0.5f - 190 * cs, 760 * cs,
                         380 * cs};
        out.rect(ui_box(cardr, card, 22 * cs));
        ad_mark(cardr.x + 14 * cs, cardr.y + 14 * cs, cs, out);
        float y = cardr.y + 90 * cs;
        for (const std::string& line :
             wrap(view.interstitial_ad.headline, 46 * cs, true, cardr.w - 60 * cs)) {
            out.text(words(line, w * 0.5f, y, 46 * cs, accent, true, frontend::Align::Center));
            y += 56 * cs;
        }
        y += 16 * cs;
        for (const std::string& line :
             wrap(view.interstitial_ad.line, 26 * cs, false, cardr.w - 60 * cs)) {
            out.text(words(line, w * 0.5f, y, 26 * cs, ink, false, frontend::Align::Center));
            y += 34 * cs;
        }
        // Uses the layout's box and s, not the card's cs, so the button keeps its size and place
        // however far the card shrinks. Drawn last, it lies over the card where they meet.
        out.rect(ui_box(l.close, {0.85f, 0.25f, 0.2f, 1}, l.close.w * 0.5f));
        out.text(words("\u00d7", l.close.x + l.close.w * 0.5f, l.close.y + l.close.h * 0.5f, 60 * s,
                       ink, true, frontend::Align::Center));
    }
}

}  // namespace hl::app
