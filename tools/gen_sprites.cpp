// Draws the game's UI icons from shapes and writes them as PNGs.
//   gen_sprites OUT_DIR           the UI sprites (content/sprites)
//   gen_sprites --icons OUT_DIR   the game's own icon at 48, 128 and 256
//                                 pixels (content/icons): menu entry and window
// Shapes are signed distance functions (negative inside), so edges come out
// anti-aliased at any size. Every icon is our own drawing.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// Positions and lengths are in pixels, with y growing downwards because row 0 is the top of the
// written image.
struct V2 {
    float x, y;
};
V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
V2 operator*(V2 a, float s) {
    return {a.x * s, a.y * s};
}
float dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
float len(V2 a) {
    return std::sqrt(dot(a, a));
}

// The alpha default makes a three-number colour opaque. Colours passed to fill are straight; the
// canvas holds them multiplied by alpha.
struct Rgba {
    float r, g, b, a = 1;
};

using Shape = std::function<float(V2)>;

// The lambdas here and below capture by value, so a shape owns its numbers, points and inner
// shapes and may outlive the arguments it was built from.
Shape circle(V2 c, float r) {
    return [=](V2 p) { return len(p - c) - r; };
}
Shape ring(V2 c, float r_out, float r_in) {
    return [=](V2 p) {
        float d = len(p - c);
        // The larger of the two distances is negative only between both circles. With radii 44 and
        // 40, a point 42 from the centre gives max(-2, -2) = -2.
        return std::max(d - r_out, r_in - d);
    };
}
// The corner radius is taken out of the half size and added back at the end, so the box keeps its
// full extent whatever the rounding. Keep r at or below the smaller half size.
Shape rounded_box(V2 c, V2 half, float r) {
    return [=](V2 p) {
        V2 q{std::fabs(p.x - c.x) - half.x + r, std::fabs(p.y - c.y) - half.y + r};
        V2 m{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        // The first term measures outside the inset box, the second inside it, and one of them is
        // always zero. At the centre of a box with half size 13 by 38 and r = 6, q is (-7, -32),
        // so the result is 0 - 7 - 6 = -13, the distance to the nearer side.
        return len(m) + std::min(std::max(q.x, q.y), 0.0f) - r;
    };
}
Shape segment(V2 a, V2 b, float r) {
    return [=](V2 p) {
        V2 pa = p - a, ba = b - a;
        // h is the place of the nearest point along the segment, and clamping it to the ends gives
        // round caps. The ends must differ, or this divides zero by zero.
        float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
        return len(pa - ba * h) - r;
    };
}
// Takes the distance to the nearest edge and gets the sign from an even-odd crossing test, so
// concave outlines such as stars work and the winding order does not matter. Neighbouring points
// must differ. An empty list yields 1e9, far outside, and paints nothing.
Shape polygon(const std::vector<V2>& pts) {
    return [=](V2 p) {
        float d = 1e9f;
        bool inside = false;
        // j starts at the last point, so the closing edge is included and callers need not repeat
        // the first point.
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            V2 a = pts[j], b = pts[i];
            V2 pa = p - a, ba = b - a;
            float h = std::clamp(dot(pa, ba) / dot(ba, ba), 0.0f, 1.0f);
            d = std::min(d, len(pa - ba * h));
            // Counts edges crossed by a ray going right from p. Comparing with > on both ends
            // counts a vertex shared by a rising pair of edges once, and it rules out level edges
            // before the division by b.y - a.y.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside ? -d : d;
    };
}
// Keeps the part of a outside b. Like unite, the result has the right sign and outline but may
// differ from the true distance away from the edge; fill only needs it to be good within half a
// pixel of the edge.
Shape cut(const Shape& a, const Shape& b) {
    return [=](V2 p) { return std::max(a(p), -b(p)); };
}
Shape unite(const Shape& a, const Shape& b) {
    return [=](V2 p) { return std::min(a(p), b(p)); };
}
// Moves the outline outwards by `by` pixels. Around a polygon's convex corners this also rounds
// the tips, since points at equal distance from a corner form an arc.
Shape grow(const Shape& a, float by) {
    return [=](V2 p) { return a(p) - by; };
}

// Alternates outer and inner points every 36 degrees, starting straight up because y grows
// downwards. With centre (64, 68) and r_out 60 the first point is (64, 8).
std::vector<V2> star_points(V2 c, float r_out, float r_in) {
    std::vector<V2> pts;
    for (int i = 0; i < 10; ++i) {
        float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        float r = i % 2 == 0 ? r_out : r_in;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// A pixel buffer that starts fully transparent. Icons are built by successive fill calls, each
// covering the earlier ones, so the order of calls is the stacking order; save then converts a
// copy and leaves the canvas unchanged.
class Canvas {
  public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, Rgba{0, 0, 0, 0}) {}

    /// Paints `color` where `shape` is, over what is there (premultiplied).
    void fill(const Shape& shape, Rgba color) {
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                // Samples the pixel's centre, so a straight edge on a whole coordinate falls
                // between two pixels and stays sharp.
                float d = shape({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
                // Turns distance into coverage over a ramp one pixel wide: -0.5 or less is full, 0
                // is half, 0.5 or more is none. This holds only while shapes return distances in
                // pixels.
                float a = std::clamp(0.5f - d, 0.0f, 1.0f) * color.a;
                if (a <= 0) continue;
                Rgba& o = px_[static_cast<std::size_t>(y) * w_ + x];
                o = {color.r * a + o.r * (1 - a), color.g * a + o.g * (1 - a),
                     color.b * a + o.b * (1 - a), a + o.a * (1 - a)};
            }
        }
    }

    bool save(const std::string& path) const {
        std::vector<unsigned char> out(px_.size() * 4);
        std::vector<Rgba> straight = px_;
        // PNG stores straight alpha, so the multiplication is undone here. Pixels with zero alpha
        // are skipped to avoid dividing by zero, and stay all zero, which is how bleed recognises
        // them as empty.
        for (Rgba& p : straight)
            if (p.a > 0) p = {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
        bleed(straight);
        auto byte = [](float v) {
            // Adding 0.5 rounds to nearest instead of truncating: 0.5 becomes 128. The clamp comes
            // first, so channels brightened past 1 cannot wrap round.
            return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        };
        for (std::size_t i = 0; i < straight.size(); ++i) {
            out[i * 4 + 0] = byte(straight[i].r);
            out[i * 4 + 1] = byte(straight[i].g);
            out[i * 4 + 2] = byte(straight[i].b);
            out[i * 4 + 3] = byte(straight[i].a);
        }
        return stbi_write_png(path.c_str(), w_, h_, 4, out.data(), w_ * 4) != 0;
    }

    int width() const { return w_; }
    int height() const { return h_; }

  private:
    // Transparent pixels take their neighbours' colour, so that filtering
    // at the edges does not darken them.
    void bleed(std::vector<Rgba>& p) const {
        // Each pass spreads colour one pixel further, six in all. Reading from p and writing to
        // next keeps a pass from feeding on its own results and smearing colour along the scan
        // direction.
        for (int pass = 0; pass < 6; ++pass) {
            std::vector<Rgba> next = p;
            for (int y = 0; y < h_; ++y) {
                for (int x = 0; x < w_; ++x) {
                    Rgba& o = next[static_cast<std::size_t>(y) * w_ + x];
                    // Skips painted pixels and those an earlier pass coloured; the latter still
                    // have zero alpha, so their colour sum marks them.
                    if (o.a > 0 || (o.r + o.g + o.b) > 0) continue;
                    float r = 0, g = 0, b = 0;
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx) {
                            int xx = x + dx, yy = y + dy;
                            if (xx < 0 || yy < 0 || xx >= w_ || yy >= h_) continue;
                            const Rgba& q = p[static_cast<std::size_t>(yy) * w_ + xx];
                            if (q.a <= 0 && q.r + q.g + q.b <= 0) continue;
                            r += q.r;
                            g += q.g;
                            b += q.b;
                            ++n;
                        }
                    }
                    // Takes the plain average of the coloured neighbours and leaves alpha at 0, so
                    // the visible picture does not change.
                    if (n > 0) o = {r / n, g / n, b / n, 0};
                }
            }
            p = std::move(next);
        }
    }

    int w_, h_;
    std::vector<Rgba> px_;
};

const Rgba kWhite{1, 1, 1, 1};

Canvas pause_icon() {
    Canvas c(128, 128);
    c.fill(rounded_box({42, 64}, {13, 38}, 6), kWhite);
    c.fill(rounded_box({86, 64}, {13, 38}, 6), kWhite);
    return c;
}

Canvas coin_icon() {
    Canvas c(128, 128);
    c.fill(circle({64, 64}, 60), {0.78f, 0.50f, 0.08f});
    c.fill(circle({64, 64}, 52), {1.00f, 0.78f, 0.20f});
    c.fill(ring({64, 64}, 44, 40), {0.88f, 0.60f, 0.12f});
    c.fill(polygon(star_points({64, 66}, 26, 11)), {1.00f, 0.92f, 0.55f});
    // The cutting disc is shifted 6 pixels up and left, which leaves a half-transparent crescent
    // along the lower right of the face.
    c.fill(cut(circle({64, 64}, 52), circle({58, 58}, 52)), {1.0f, 0.95f, 0.75f, 0.5f});
    return c;
}

Canvas star_icon() {
    Canvas c(128, 128);
    Shape star = polygon(star_points({64, 68}, 60, 25));
    c.fill(grow(star, 1), {0.85f, 0.52f, 0.05f});
    // The smaller star shares the centre of the one beneath, so the darker colour shows as a rim:
    // the upper tips lie at y = 18 and y = 8, before the growth by 1.
    c.fill(polygon(star_points({64, 68}, 50, 21)), {1.00f, 0.82f, 0.20f});
    c.fill(polygon({{64, 22}, {72, 50}, {64, 60}, {56, 50}}), {1.0f, 0.95f, 0.65f, 0.7f});
    return c;
}

Canvas lock_icon() {
    Canvas c(128, 128);
    // The box removes the ring below y = 50, leaving an arch. The legs span x 32 to 43 and 85 to
    // 96, matching the ring's radii of 32 and 21 about x = 64, and start at y = 48 so that they
    // overlap the arch without a seam. The body, drawn next from y = 56, hides their lower ends.
    Shape shackle = unite(
        cut(ring({64, 50}, 32, 21), rounded_box({64, 80}, {40, 30}, 0)),
        unite(rounded_box({37.5f, 64}, {5.5f, 16}, 0), rounded_box({90.5f, 64}, {5.5f, 16}, 0)));
    c.fill(shackle, {0.82f, 0.84f, 0.88f});
    c.fill(rounded_box({64, 88}, {42, 32}, 10), kWhite);
    c.fill(unite(circle({64, 82}, 9), segment({64, 84}, {64, 104}, 4.5f)), {0.22f, 0.24f, 0.30f});
    return c;
}

Canvas arrow_icon() {
    Canvas c(128, 128);
    // The third point sits above the two base corners, which gives the arrow its notched tail. It
    // points up.
    std::vector<V2> pts = {{64, 6}, {116, 118}, {64, 92}, {12, 118}};
    c.fill(grow(polygon(pts), 2), {0.1f, 0.1f, 0.1f, 0.9f});
    c.fill(polygon(pts), kWhite);
    return c;
}

Canvas steering_wheel_icon() {
    Canvas c(256, 256);
    V2 o{128, 128};
    const Rgba rim{0.16f, 0.17f, 0.20f}, spoke{0.30f, 0.31f, 0.35f}, hub{0.46f, 0.47f, 0.52f};
    // With y downwards these angles point right, down and left, so the top has no spoke. Each
    // spoke reaches 104 + 13 = 117 from the centre, inside the rim's band of 96 to 122, so the rim
    // painted afterwards hides the round ends.
    for (float a : {0.0f, kPi / 2, kPi}) {
        V2 end = o + V2{std::cos(a), std::sin(a)} * 104;
        c.fill(segment(o, end, 13), spoke);
    }
    c.fill(ring(o, 122, 96), rim);
    c.fill(ring(o, 118, 112), {0.32f, 0.33f, 0.38f});
    c.fill(cut(ring(o, 122, 96), rounded_box({128, 0}, {12, 40}, 0)), rim);
    c.fill(rounded_box({128, 16}, {9, 12}, 3), {0.92f, 0.28f, 0.22f});
    c.fill(circle(o, 34), hub);
    c.fill(circle(o, 24), {0.36f, 0.37f, 0.42f});
    c.fill(polygon(star_points({128, 129}, 12, 5)), {0.80f, 0.82f, 0.86f});
    return c;
}

// Only the ribs' spacing adapts to the height; margins and bar thickness are fixed in pixels. The
// width must exceed 52, or the accent bar's half width of w / 2 - 26 is no longer positive.
Canvas pedal_icon(int w, int h, int ribs, Rgba accent) {
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    c.fill(rounded_box({fw / 2, fh / 2}, {fw / 2 - 4, fh / 2 - 4}, 18), {0.12f, 0.13f, 0.15f});
    c.fill(rounded_box({fw / 2, fh / 2}, {fw / 2 - 9, fh / 2 - 9}, 14), {0.30f, 0.32f, 0.36f});
    const float top = 24, bottom = fh - 24;
    for (int i = 0; i < ribs; ++i) {
        // Centres each rib in its own equal slot. For a height of 138 and 4 ribs the slots are
        // (114 - 24) / 4 = 22.5 high, putting the ribs at 35.25, 57.75, 80.25 and 102.75, clear of
        // the accent bar that starts at 120.
        float y = top + (bottom - top) * (static_cast<float>(i) + 0.5f) / static_cast<float>(ribs);
        c.fill(rounded_box({fw / 2, y}, {fw / 2 - 22, 4}, 4), {0.62f, 0.64f, 0.68f});
    }
    c.fill(rounded_box({fw / 2, fh - 14}, {fw / 2 - 26, 4}, 3), accent);
    return c;
}

Canvas panel_sprite() {
    Canvas c(64, 64);
    // Spans 1 to 63, leaving a transparent border one pixel wide on every side.
    c.fill(rounded_box({32, 32}, {31, 31}, 20), kWhite);
    return c;
}

// A warning sign: a rounded triangle with an exclamation mark, so that the
// penalty counter reads as a warning and not as a reward.
Canvas warning_icon() {
    Canvas c(128, 128);
    const std::vector<V2> outer = {{64, 10}, {122, 114}, {6, 114}};
    const std::vector<V2> inner = {{64, 30}, {106, 104}, {22, 104}};
    // Growing the same triangle by 3 and then by 1 leaves a dark outline 2 pixels wide and rounds
    // the corners. The larger one reaches x = 3 and x = 125, so it still fits the canvas.
    c.fill(grow(polygon(outer), 3), {0.10f, 0.08f, 0.06f});
    c.fill(grow(polygon(outer), 1), {1.00f, 0.80f, 0.10f});
    c.fill(polygon(inner), {1.00f, 0.86f, 0.25f});
    c.fill(segment({64, 50}, {64, 78}, 6), {0.10f, 0.08f, 0.06f});
    c.fill(circle({64, 92}, 6.5f), {0.10f, 0.08f, 0.06f});
    return c;
}

// The two faces of the headlight switch. Off: a red face with a dark lamp
// crossed out. On: a green face with a bright lamp and its beams. The lamp's
// shape tells the state as well as the colour does; the lower third is left
// plain for the button's label.
Canvas headlight_face(bool on) {
    Canvas c(192, 156);
    const Rgba face = on ? Rgba{0.18f, 0.66f, 0.30f} : Rgba{0.78f, 0.17f, 0.14f};
    c.fill(rounded_box({96, 78}, {95, 77}, 28), face);
    // The inner face is the same colour 12 percent brighter, leaving a darker border 6 pixels
    // wide.
    c.fill(rounded_box({96, 78}, {89, 71}, 24), {face.r * 1.12f, face.g * 1.12f, face.b * 1.12f});
    const Rgba lamp = on ? Rgba{1.0f, 0.97f, 0.80f} : Rgba{0.30f, 0.10f, 0.09f};
    // The lamp: a half disc facing right, its flat back on the left.
    c.fill(cut(circle({76, 52}, 26), rounded_box({44, 52}, {24, 30}, 0)), lamp);
    if (on) {
        for (int i = -1; i <= 1; ++i) {
            const float y = 52.0f + static_cast<float>(i) * 16.0f;
            // The outer beams tilt away from the middle one: they start at y = 36, 52 and 68 and
            // end at 30, 52 and 74. Their caps begin at x = 107.5, just past the lamp's edge at
            // 102.
            c.fill(segment({112, y}, {146, y + static_cast<float>(i) * 6.0f}, 4.5f), lamp);
        }
    } else {
        c.fill(segment({58, 82}, {128, 22}, 5.5f), {1.0f, 0.92f, 0.88f});
    }
    return c;
}

// The game's icon: a yellow truck with its trailer on the menu's dark blue,
// drawn on a 256-unit grid scaled to `size` pixels so every size is sharp.
Canvas game_icon(int size) {
    Canvas c(size, size);
    // Scaling the coordinates, not the finished pixels or distances, keeps the edge ramp one pixel
    // wide at every size. At 48 pixels k is 0.1875, so a wheel of radius 17 becomes 3.19 pixels.
    const float k = static_cast<float>(size) / 256.0f;
    auto at = [k](float x, float y) { return V2{x * k, y * k}; };
    auto box = [&](float x, float y, float hw, float hh, float r) {
        return rounded_box(at(x, y), at(hw, hh), r * k);
    };
    c.fill(box(128, 128, 120, 120, 44), {0.05f, 0.09f, 0.16f});
    c.fill(box(128, 128, 112, 112, 38), {0.08f, 0.13f, 0.22f});
    c.fill(box(128, 188, 104, 5, 5), {0.25f, 0.72f, 0.98f});  // the road
    c.fill(box(92, 118, 66, 44, 8), {0.93f, 0.95f, 0.97f});   // trailer
    c.fill(box(92, 118, 58, 36, 5), {0.18f, 0.22f, 0.28f});
    c.fill(box(92, 118, 40, 8, 4), {1.0f, 0.82f, 0.18f});
    // The cab ends at y = 162 like the trailer, so the chassis, drawn later from 158 to 170,
    // covers both lower edges and joins them. The wheels come last to lie on top of it.
    c.fill(polygon({at(166, 162), at(166, 92), at(200, 92), at(226, 126), at(226, 162)}),
           {1.0f, 0.80f, 0.25f});
    c.fill(polygon({at(176, 102), at(196, 102), at(214, 126), at(176, 126)}),
           {0.10f, 0.16f, 0.26f});
    c.fill(box(128, 164, 104, 6, 3), {0.12f, 0.13f, 0.15f});  // chassis
    for (float x : {62.0f, 104.0f, 196.0f}) {
        c.fill(circle(at(x, 172), 17 * k), {0.12f, 0.13f, 0.15f});
        c.fill(circle(at(x, 172), 7 * k), {0.62f, 0.64f, 0.68f});
    }
    return c;
}

// Carries on after a failed write, so one bad path does not stop the rest, and returns 1 if any
// failed. The directory must already exist. The result is the program's exit status.
int write_all(const std::string& dir, const std::vector<std::pair<std::string, Canvas>>& items) {
    int status = 0;
    for (const auto& [name, canvas] : items) {
        std::string path = dir + "/" + name + ".png";
        if (!canvas.save(path)) {
            std::fprintf(stderr, "gen_sprites: cannot write %s\n", path.c_str());
            status = 1;
        } else {
            std::printf("%s (%dx%d)\n", path.c_str(), canvas.width(), canvas.height());
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icons") {
        std::vector<std::pair<std::string, Canvas>> icons;
        for (int size : {48, 128, 256})
            icons.emplace_back("haulage_" + std::to_string(size), game_icon(size));
        return write_all(argv[2], icons);
    }
    // Wrong usage exits with 2, which keeps it apart from the 1 of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sprites OUT_DIR | gen_sprites --icons OUT_DIR\n");
        return 2;
    }
    const std::vector<std::pair<std::string, Canvas>> sprites = {
        {"pause", pause_icon()},
        {"coin", coin_icon()},
        {"star", star_icon()},
        {"lock", lock_icon()},
        {"arrow", arrow_icon()},
        {"steering_wheel", steering_wheel_icon()},
        {"pedal_gas", pedal_icon(128, 224, 7, {0.35f, 0.85f, 0.40f})},
        {"pedal_brake", pedal_icon(192, 138, 4, {0.92f, 0.30f, 0.25f})},
        {"panel", panel_sprite()},
        {"warning", warning_icon()},
        {"lights_off", headlight_face(false)},
        {"lights_on", headlight_face(true)},
    };
    return write_all(argv[1], sprites);
}
