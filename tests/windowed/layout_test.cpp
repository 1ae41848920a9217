// The layout of both scenes and of the settings panel at the window sizes a
// player uses: every label's text, measured in its font at the window's
// scale, fits its box and keeps clear of the other labels of its panel; every
// button lies whole on screen. Hidden panels are walked too, since each
// shows at some point, and labels that scripts fill in are measured with
// the widest text they get. A failure lists every overflow and where.
#include <algorithm>
#include <sstream>

#include "windowed_fixture.h"

namespace hl::test {
namespace {

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{1280, 720}, {800, 600}, {640, 900}, {1920, 1080}};

// Labels that scripts set, with the widest text each is given in play.
struct Filled {
    const char* path;
    const char* text;
};
constexpr Filled kFilled[] = {
    {"/Canvas/Complete_Panel/Card/Coins/Amount", "1000"},
    {"/Canvas/HUD/Timer/Label", "05:30"},
    {"/Canvas/HUD/Level_Box/Number", "10"},
    {"/Canvas/HUD/Penalty_Box/Hit_Car", "4/4"},
    {"/Canvas/Truck_Selection_Panel/Price_Box/Price", "10000$"},
    {"/Canvas/Truck_Selection_Panel/Coin_Box/Coins", "99999"},
};

// A progress a player some way in has: tiles of every kind, coins.
const std::map<std::string, int> kProgress = {
    {"LevelsUnlocked", 3}, {"LevelsUnlocked_1", 11}, {"Points", 1500}};

Rect inked(const Rect& box, const Text& t, glm::vec2 size) {
    float x = box.x + (box.w - size.x) * 0.5f;
    if (t.align == "left") x = box.x;
    if (t.align == "right") x = box.x + box.w - size.x;
    return {x, box.y + (box.h - size.y) * 0.5f, size.x, size.y};
}

bool overlap_past_rounding(const Rect& a, const Rect& b) {
    constexpr float e = 0.5f;
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

std::string where(const Rect& r) {
    std::ostringstream s;
    s << r.w << "x" << r.h << " at (" << r.x << ", " << r.y << ")";
    return s.str();
}

float canvas_scale(const Object& o, float w, float h) {
    const Canvas* found = nullptr;
    for (const Object* p = &o; p; p = p->parent())
        if (const Canvas* c = p->get<Canvas>()) found = c;
    return found ? found->scale(w, h) : 1.0f;
}

/// The panel an element belongs to: its ancestor right under the canvas.
const Object* panel_of(const Object& o) {
    const Object* p = &o;
    while (p->parent() && p->parent()->parent()) p = p->parent();
    return p;
}

/// Whether two elements of a panel show at the same time as the scene made
/// them: everything between them and their common ancestor is switched on
/// (a level tile's locked and open faces are not).
bool shown_together(const Object& a, const Object& b) {
    std::vector<const Object*> up;
    for (const Object* p = &a; p; p = p->parent()) up.push_back(p);
    const Object* common = nullptr;
    for (const Object* p = &b; p && !common; p = p->parent())
        if (std::find(up.begin(), up.end(), p) != up.end()) common = p;
    for (const Object* start : {&a, &b})
        for (const Object* p = start; p && p != common; p = p->parent())
            if (!p->active_self()) return false;
    return true;
}

/// Every problem of one scene's layout at the game's window size.
std::vector<std::string> scene_overflows(WindowedGame& g) {
    Engine& e = g.engine();
    for (const Filled& f : kFilled)
        if (Object* o = e.find_path(f.path); o && o->get<Text>()) o->get<Text>()->set_text(f.text);
    const float w = g.app().game().ui().window_width(), h = g.app().game().ui().window_height();
    std::vector<std::string> out;
    struct Ink {
        Object* o;
        Rect r;
    };
    std::map<const Object*, std::vector<Ink>> by_panel;
    e.for_each_object([&](Object& o) {
        Rect box;
        if (!g.app().game().ui().rect_of(o, box)) return;
        if (const Button* b = o.get<Button>(); b && o.get<UiRect>()) {
            if (box.x < -0.5f || box.y < -0.5f || box.x + box.w > w + 0.5f ||
                box.y + box.h > h + 0.5f)
                out.push_back(o.path() + ": button " + where(box) + " lies partly off the " +
                              std::to_string(int(w)) + "x" + std::to_string(int(h)) + " window");
        }
        const Text* t = o.get<Text>();
        if (!t || t->text().empty()) return;
        const float size = std::max(1.0f, t->font_size * canvas_scale(o, w, h));
        const glm::vec2 m = g.app().renderer().measure_text(t->text(), size, t->bold);
        if (m.x > box.w + 1 || m.y > box.h + 1)
            out.push_back(o.path() + ": \"" + t->text() + "\" is " + std::to_string(int(m.x)) +
                          "x" + std::to_string(int(m.y)) + ", its box " + where(box));
        by_panel[panel_of(o)].push_back({&o, inked(box, *t, m)});
    });
    for (auto& [panel, inks] : by_panel)
        for (std::size_t i = 0; i < inks.size(); ++i)
            for (std::size_t j = i + 1; j < inks.size(); ++j)
                if (shown_together(*inks[i].o, *inks[j].o) &&
                    overlap_past_rounding(inks[i].r, inks[j].r))
                    out.push_back(inks[i].o->path() + " " + where(inks[i].r) + " overlaps " +
                                  inks[j].o->path() + " " + where(inks[j].r));
    return out;
}

std::string listed(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n  " + l;
    return s;
}

using Layout = WindowedTest;

TEST_F(Layout, EveryLabelFitsItsBoxAndEveryButtonIsOnScreenInBothScenes) {
    for (const char* scene : {"MainMenu", "Gameplay"})
        for (Size size : kSizes) {
            auto g = open(scene, kProgress, false, "", false, size.w, size.h);
            ASSERT_TRUE(g && g->started);
            g->frames(2);
            const std::vector<std::string> problems = scene_overflows(*g);
            EXPECT_TRUE(problems.empty())
                << scene << " at " << size.w << "x" << size.h << ":" << listed(problems);
        }
}

/// The texts the settings panel draws, each where its ink lies.
std::vector<std::pair<std::string, Rect>> panel_texts(WindowedGame& g) {
    frontend::UiList list;
    g.app().settings_panel().draw(list);
    std::vector<std::pair<std::string, Rect>> out;
    for (const auto& item : list.items())
        if (const auto* t = std::get_if<frontend::UiText>(&item)) {
            const glm::vec2 m = g.app().renderer().measure_text(t->text, t->size, t->bold);
            float x = t->align == frontend::Align::Center  ? t->x - m.x * 0.5f
                      : t->align == frontend::Align::Right ? t->x - m.x
                                                           : t->x;
            out.push_back({t->text, {x, t->middle ? t->y - m.y * 0.5f : t->y, m.x, m.y}});
        }
    return out;
}

std::vector<std::string> panel_overflows(WindowedGame& g) {
    using Item = app::SettingsPanel::Item;
    const app::SettingsPanel& p = g.app().settings_panel();
    // The panel's frame: 265 reference units left of the first value, 40
    // right of the Done button (44 high).
    const Rect first = p.box({Item::Value, 0, 0}), done = p.box({Item::Done, 0, 0});
    const float scale = done.h / 44;
    const float left = first.x - 265 * scale, right = done.x + done.w + 40 * scale;
    std::vector<std::string> out;
    const auto texts = panel_texts(g);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& [s, r] = texts[i];
        if (r.x < left || r.x + r.w > right)
            out.push_back("\"" + s + "\" " + where(r) + " runs past the panel's sides");
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (overlap_past_rounding(r, texts[j].second))
                out.push_back("\"" + s + "\" " + where(r) + " overlaps \"" + texts[j].first +
                              "\" " + where(texts[j].second));
    }
    return out;
}

TEST_F(Layout, TheSettingsPanelsTextsFitAndKeepApartAlsoWhileASlotWaitsForAKey) {
    using Item = app::SettingsPanel::Item;
    for (Size size : kSizes) {
        auto g = open("menu.json", {}, false, "", false, size.w, size.h);
        ASSERT_TRUE(g && g->started);
        g->frames(1);
        g->app().open_settings();
        std::vector<std::string> problems = panel_overflows(*g);
        EXPECT_TRUE(problems.empty()) << size.w << "x" << size.h << ":" << listed(problems);

        const Rect pad = g->app().settings_panel().box({Item::PadSlot, 0, 0});
        g->click(WindowedGame::cx(pad), WindowedGame::cy(pad));
        ASSERT_TRUE(g->app().settings_panel().capturing()) << "the gamepad slot waits for a button";
        problems = panel_overflows(*g);
        EXPECT_TRUE(problems.empty())
            << size.w << "x" << size.h << ", waiting for a button:" << listed(problems);
    }
}

// The loading screen with the house ads over it: the rectangle keeps off the
// tip and the bar, and a full-screen ad ends above them, so the bar is seen
// to fill; every placement carries its "Ad" mark.
TEST_F(Layout, AdsAtTheLoadingLeaveTheTipAndTheBarInViewAndSayTheyAreAds) {
    for (Size size : kSizes) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        auto g = open("MainMenu", kProgress, false, "", false, size.w, size.h);
        ASSERT_TRUE(g && g->started);
        g->obj("/Canvas/MainMenu_Panel").set_active(false);
        g->obj("/Canvas/Loading_Panel").set_active(true);
        g->frames(40);
        const Rect bar = g->rect("/Canvas/Loading_Panel/Bar"),
                   tip = g->rect("/Canvas/Loading_Panel/Tip");
        const app::AdLayout l = app::ad_layout(
            static_cast<float>(size.w), static_cast<float>(size.h), g->app().ad_clear_from());
        EXPECT_FALSE(overlap_past_rounding(l.rectangle, bar))
            << "the rectangle " << where(l.rectangle) << ", the bar " << where(bar);
        const Text& t = *g->obj("/Canvas/Loading_Panel/Tip").get<Text>();
        const Rect ink = inked(
            tip, t, g->app().renderer().measure_text(t.text(), t.font_size * tip.h / 40, t.bold));
        EXPECT_FALSE(overlap_past_rounding(l.rectangle, ink))
            << "the rectangle " << where(l.rectangle) << ", the tip " << where(ink);
        EXPECT_LE(l.interstitial.y + l.interstitial.h, std::min(bar.y, tip.y))
            << "the full-screen ad ends above them";

        const frontend::Image before = g->shot("loading_" + std::to_string(size.w));
        HouseAds& board = g->app().ads();
        board.show_top(false);
        board.show_rectangle(false);
        const frontend::Image banners = g->shot("loading_banners_" + std::to_string(size.w));
        const float mid = l.top.h * 0.5f;
        const Rect mark{12 * l.scale, mid - 12 * l.scale, 40 * l.scale, 24 * l.scale};
        EXPECT_GT(
            count_in(banners, mark, [](Color c) { return c.r > 0.9f && c.g > 0.7f && c.b < 0.4f; }),
            mark.w * mark.h * 0.4f)
            << "the top strip's \"Ad\" mark";
        board.show_interstitial(false);  // the run's first break shows none
        board.show_interstitial(false);
        ASSERT_TRUE(board.view().interstitial);
        const frontend::Image after = g->shot("loading_ads_" + std::to_string(size.w));
        EXPECT_EQ(differing(before, after, bar), 0) << "the bar shows as it was";
    }
}

}  // namespace
}  // namespace hl::test
