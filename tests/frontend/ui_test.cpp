// The UI pass, judged by its pixels: rectangles where they are placed,
// rounding, borders, fill, rotation, HiDPI scale, sprites, text, the fade.
#include <SDL.h>
#include <SDL_ttf.h>

#include "gl_fixture.h"

namespace hl::frontend::testing {
namespace {

using UiTest = GlTest;

Frame ui_frame(const UiList& ui, float scale = 1) {
    Frame f;
    f.ui = &ui;
    f.ui_scale = scale;
    return f;
}

TEST_F(UiTest, RectanglesShowTheirColourWhereTheyAre) {
    UiList ui;
    ui.rect({.x = 20, .y = 20, .w = 100, .h = 60, .color = {1, 0, 0, 1}});
    ui.rect({.x = 150, .y = 20, .w = 100, .h = 60, .color = {0, 1, 0, 1}, .radius = 20});
    ui.rect({.x = 280, .y = 20, .w = 100, .h = 60, .color = {1, 1, 1, 1}});
    ui.rect({.x = 280, .y = 20, .w = 100, .h = 60, .color = {0, 0, 1, 0.5f}});
    ui.rect({.x = 20,
             .y = 120,
             .w = 100,
             .h = 60,
             .color = {1, 1, 0, 1},
             .border = 6,
             .border_color = {1, 0, 1, 1}});
    ui.rect({.x = 150, .y = 120, .w = 100, .h = 20, .color = {0, 1, 1, 1}, .fill = 0.5f});
    ui.rect({.x = 280, .y = 150, .w = 100, .h = 20, .color = {1, 0.5f, 0, 1}, .rotation_deg = 90});
    ui.rect({.x = 20.5f, .y = 220, .w = 100, .h = 20, .color = {1, 1, 1, 1}});
    Image img = draw(ui_frame(ui));
    struct Probe {
        int x, y;
        Color want;
        const char* what;
    };
    const Probe probes[] = {
        {70, 50, {1, 0, 0}, "solid rect"},
        {20, 20, {1, 0, 0}, "its top-left pixel"},
        {19, 50, {0, 0, 0}, "left of it"},
        {120, 50, {0, 0, 0}, "right of it"},
        {200, 50, {0, 1, 0}, "rounded rect"},
        {151, 21, {0, 0, 0}, "a rounded-off corner"},
        {330, 50, {0.5f, 0.5f, 1}, "half blue over white"},
        {70, 150, {1, 1, 0}, "inside the border"},
        {22, 150, {1, 0, 1}, "the border"},
        {160, 130, {0, 1, 1}, "the filled half"},
        {240, 130, {0, 0, 0}, "the empty half"},
        {330, 115, {1, 0.5f, 0}, "rotated: now tall"},
        {290, 160, {0, 0, 0}, "rotated: no longer wide"},
        {20, 230, {0.5f, 0.5f, 0.5f}, "an edge half over a pixel: half covered"},
        {21, 230, {1, 1, 1}, "inside it"},
    };
    for (const Probe& p : probes) EXPECT_TRUE(near(img.at(p.x, p.y), p.want, 0.03f)) << p.what;
}

TEST_F(UiTest, UiUnitsScaleToDrawablePixels) {
    UiList ui;
    ui.rect({.x = 50, .y = 40, .w = 50, .h = 30, .color = {1, 1, 1, 1}});
    Image img = draw(ui_frame(ui, 2.0f));
    EXPECT_TRUE(near(img.at(100, 80), {1, 1, 1}));
    EXPECT_TRUE(near(img.at(199, 139), {1, 1, 1}));
    EXPECT_TRUE(near(img.at(200, 140), {0, 0, 0}));
    EXPECT_TRUE(near(img.at(99, 79), {0, 0, 0}));
}

TEST_F(UiTest, SpritesDrawTheirPicturesAndMissingFilesDrawNothingSpecial) {
    TextureId coin = renderer().load_texture(HL_SOURCE_DIR "/content/sprites/coin.png");
    ASSERT_NE(coin, 0u);
    EXPECT_EQ(renderer().load_texture(HL_SOURCE_DIR "/content/sprites/coin.png"), coin);  // cached
    EXPECT_EQ(renderer().texture_size(coin), glm::ivec2(128, 128));
    EXPECT_EQ(renderer().load_texture("no-such-sprite.png"), 0u);
    EXPECT_EQ(renderer().texture_size(0), glm::ivec2(0));
    UiList ui;
    ui.rect({.x = 10, .y = 10, .w = 128, .h = 128, .color = {1, 1, 1, 1}, .texture = coin});
    ui.rect({.x = 200, .y = 10, .w = 64, .h = 64, .color = {1, 1, 1, 1}, .texture = 12345});
    Image img = draw(ui_frame(ui));
    Color middle = img.at(74, 40);
    EXPECT_GT(middle.r, 0.8f);
    EXPECT_GT(middle.r, middle.b + 0.4f);  // gold
    EXPECT_TRUE(
        near(img.at(11, 11), {0, 0, 0}, 0.05f));    // the corner outside the disc is transparent
    EXPECT_TRUE(near(img.at(230, 40), {1, 1, 1}));  // an unknown texture reads as plain white
}

TEST_F(UiTest, ASpriteDrawnSmallKeepsItsColourAndCoverage) {
    // Its smaller levels show it when drawn small: a checker of opaque green
    // and clear texels (whose colour is red) must average to green at half
    // coverage, not to a brownish mix of the clear texels' colour.
    Image pic(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pic.set(x, y, (x + y) % 2 ? Color{0, 1, 0, 1} : Color{1, 0, 0, 0});
    TextureId t = renderer().create_texture(pic);
    ASSERT_NE(t, 0u);
    UiList ui;
    ui.rect({.x = 0, .y = 0, .w = 400, .h = 300, .color = {1, 1, 1, 1}});
    ui.rect({.x = 20, .y = 20, .w = 8, .h = 8, .color = {1, 1, 1, 1}, .texture = t});
    Image img = draw(ui_frame(ui));
    EXPECT_TRUE(near(img.at(24, 24), {0.5f, 1, 0.5f}, 0.08f));
}

TEST_F(UiTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
    TextureId panel = renderer().load_texture(HL_SOURCE_DIR "/content/sprites/panel.png");
    ASSERT_NE(panel, 0u);
    UiList ui;
    ui.rect({.x = 20,
             .y = 20,
             .w = 300,
             .h = 100,
             .color = {1, 1, 1, 1},
             .texture = panel,
             .slice_px = 24,
             .slice = 24});
    Image img = draw(ui_frame(ui));
    EXPECT_TRUE(near(img.at(170, 70), {1, 1, 1}));
    EXPECT_TRUE(near(img.at(21, 21), {0, 0, 0}, 0.1f));   // the rounded corner keeps its size
    EXPECT_TRUE(near(img.at(170, 21), {1, 1, 1}, 0.1f));  // the edge runs straight
}

// A nine-slice box is its nine pieces, each the part of the texture under
// it, whichever way a piece is drawn: the stretched middle of a panel that
// is white there, drawn plain white, too.
TEST_F(UiTest, ANineSliceBoxIsItsNinePiecesOfTheTexture) {
    TextureId panel = renderer().load_texture(HL_SOURCE_DIR "/content/sprites/panel.png");
    ASSERT_NE(panel, 0u);
    // White but for one grey texel beside the middle, which its filter reaches.
    Image almost(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) almost.set(x, y, {1, 1, 1, 1});
    almost.set(23, 32, {0.5f, 0.5f, 0.5f, 1});
    const TextureId grey_texel = renderer().create_texture(almost);
    const Color tint{0.3f, 0.6f, 0.9f, 0.6f};
    const Color under{0.8f, 0.2f, 0.1f, 1};
    struct Case {
        float w, h;
        const char* what;
    };
    for (const Case& c :
         {Case{200, 120, "the middle stretched"},
          Case{200, 60, "the middle squeezed top to bottom"}, Case{48, 48, "no middle"},
          Case{200, 120, "a grey texel beside the middle"}}) {
        const TextureId texture = c.what[0] == 'a' ? grey_texel : panel;
        UiList box, pieces;
        for (UiList* ui : {&box, &pieces})
            ui->rect({.x = 60, .y = 60, .w = 200, .h = 40, .color = under});
        box.rect({.x = 40,
                  .y = 30,
                  .w = c.w,
                  .h = c.h,
                  .color = tint,
                  .texture = texture,
                  .slice_px = 24,
                  .slice = 24});
        const float x[4] = {40, 64, 40 + c.w - 24, 40 + c.w},
                    y[4] = {30, 54, 30 + c.h - 24, 30 + c.h};
        const float uv[4] = {0, 24.0f / 64, 40.0f / 64, 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                pieces.rect({.x = x[i],
                             .y = y[j],
                             .w = x[i + 1] - x[i],
                             .h = y[j + 1] - y[j],
                             .color = tint,
                             .texture = texture,
                             .uv = {uv[i], uv[j], uv[i + 1], uv[j + 1]}});
        const Image drawn = draw(ui_frame(box));
        EXPECT_EQ(differing(drawn, draw(ui_frame(pieces)), 0.0f), 0) << c.what;
        if (texture == panel && c.w > 48) {
            EXPECT_TRUE(near(
                drawn.at(40 + static_cast<int>(c.w) / 2, 30 + static_cast<int>(c.h) / 2),
                {0.3f * 0.6f + 0.8f * 0.4f, 0.6f * 0.6f + 0.2f * 0.4f, 0.9f * 0.6f + 0.1f * 0.4f}))
                << c.what;
        }
    }
}

TEST_F(UiTest, ASeeThroughNineSliceBoxOnFractionalPixelsShowsNoSeams) {
    TextureId panel = renderer().load_texture(HL_SOURCE_DIR "/content/sprites/panel.png");
    ASSERT_NE(panel, 0u);
    // Scaled canvases put boxes and their cuts between pixels; the pieces
    // must still meet without a lighter line where they join.
    for (float off : {0.0f, 0.3f, 0.5f, 0.77f}) {
        UiList ui;
        ui.rect({.x = 20.4f + off,
                 .y = 20.6f + off,
                 .w = 300.3f,
                 .h = 120.45f,
                 .color = {1, 1, 1, 0.6f},
                 .texture = panel,
                 .slice_px = 24,
                 .slice = 13.3f + off});
        Image img = draw(ui_frame(ui));
        for (int y = 40; y < 130; ++y)
            for (int x = 40; x < 300; ++x)
                ASSERT_TRUE(near(img.at(x, y), img.at(170, 80), 0.02f))
                    << "a seam at (" << x << ", " << y << ") with the box moved by " << off;
    }
}

TEST_F(UiTest, TextIsDrawnWhereItIsAnchoredAndMeasured) {
    const std::string label = "HAULAGE 42";
    glm::vec2 size = renderer().measure_text(label, 40, true);
    EXPECT_GT(size.x, 150);
    EXPECT_GT(size.y, 35);
    EXPECT_GT(size.x, renderer().measure_text(label, 20, true).x * 1.8f);
    struct Case {
        Align align;
        float anchor;  // x
    };
    for (const Case& c :
         {Case{Align::Left, 40}, Case{Align::Center, 240}, Case{Align::Right, 440}}) {
        UiList ui;
        ui.text({.text = label,
                 .x = c.anchor,
                 .y = 100,
                 .size = 40,
                 .color = {1, 1, 1, 1},
                 .bold = true,
                 .align = c.align});
        Image img = draw(ui_frame(ui));
        int lo = kWidth, hi = -1, top = kHeight, bottom = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (img.at(x, y).r > 0.5f) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(hi, 0) << "no text drawn";
        float left = c.align == Align::Left     ? c.anchor
                     : c.align == Align::Center ? c.anchor - size.x / 2
                                                : c.anchor - size.x;
        EXPECT_NEAR(lo, left, 6);
        EXPECT_NEAR(hi, left + size.x, 8);
        EXPECT_GE(top, 100);
        EXPECT_LE(bottom, 100 + size.y);
    }
}

// A label's pixels are the font's coverage of the string, as SDL2_ttf
// draws it, blended over what lies under it at the label's place, and
// nothing around it.
TEST_F(UiTest, ALabelIsTheFontsCoverageOverWhatLiesUnder) {
    const RendererConfig config;
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = TTF_OpenFont(config.font_regular.c_str(), 24);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    const std::string label = "Ag, 42 km/h";
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(font, label.c_str(), SDL_Color{255, 255, 255, 255});
    ASSERT_NE(drawn, nullptr);
    SDL_Surface* coverage = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    TTF_CloseFont(font);
    TTF_Quit();
    ASSERT_NE(coverage, nullptr);
    const float grey = 0.25f;
    UiList ui;
    ui.rect({.x = 0, .y = 0, .w = kWidth, .h = kHeight, .color = {grey, grey, grey, 1}});
    ui.text({.text = label, .x = 31, .y = 40, .size = 24, .color = {1, 1, 1, 1}});
    const Image img = draw(ui_frame(ui));
    int inked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int tx = x - 31, ty = y - 40;
            float a = 0;
            if (tx >= 0 && ty >= 0 && tx < coverage->w && ty < coverage->h)
                a = static_cast<const unsigned char*>(
                        coverage->pixels)[ty * coverage->pitch + tx * 4 + 3] /
                    255.0f;
            if (a > 0) ++inked;
            const float v = grey + (1 - grey) * a;
            ASSERT_TRUE(near(img.at(x, y), {v, v, v}, 1.5f / 255)) << "at " << x << ", " << y;
        }
    SDL_FreeSurface(coverage);
    EXPECT_GT(inked, 200);
}

// On a screen of two pixels a point (drawable twice the window), text is
// rasterised at the drawable's pixels: four times the ink of one pixel a
// point, with edges still one pixel wide rather than a scaled-up blur.
TEST_F(UiTest, TextAtTwoPixelsAPointIsRasterisedSharpAtThatSize) {
    struct Ink {
        int full = 0, partial = 0;
    };
    auto ink_at = [&](float scale) {
        UiList ui;
        ui.text(
            {.text = "HAULAGE", .x = 10, .y = 10, .size = 28, .color = {1, 1, 1, 1}, .bold = true});
        Image img = draw(ui_frame(ui, scale));
        Ink ink;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const float r = img.at(x, y).r;
                ink.full += r > 0.9f ? 1 : 0;
                ink.partial += r > 0.1f && r <= 0.9f ? 1 : 0;
            }
        return ink;
    };
    const Ink one = ink_at(1), two = ink_at(2);
    ASSERT_GT(one.full, 0);
    EXPECT_NEAR(two.full, 4 * one.full, one.full);
    EXPECT_LT(static_cast<float>(two.partial) / two.full,
              0.75f * static_cast<float>(one.partial) / one.full)
        << "one: " << one.partial << "/" << one.full << ", two: " << two.partial << "/" << two.full;
}

TEST_F(UiTest, TextTexturesAndFontSizesAreKeptWhileUsedAndFreedAfter) {
    UiList ui;
    ui.text({.text = "05:30", .x = 10, .y = 10, .size = 30});
    ui.text({.text = "05:30", .x = 10, .y = 60, .size = 30});
    RenderStats st;
    draw(ui_frame(ui), &st);
    const int with_clock = st.cached_texts;
    EXPECT_GE(with_clock, 1);
    EXPECT_GE(st.open_fonts, 1);
    draw(ui_frame(ui), &st);
    EXPECT_EQ(st.cached_texts, with_clock);
    UiList empty;
    for (int i = 0; i < 100; ++i) renderer().render(ui_frame(empty));
    draw(ui_frame(empty), &st);
    EXPECT_EQ(st.cached_texts, 0);
    EXPECT_EQ(st.open_fonts, 0);

    // A closed size opens again, and its text keeps the colour it is given
    // (the texture holds coverage only).
    UiList tinted;
    tinted.text({.text = "HAULAGE", .x = 10, .y = 10, .size = 40, .color = {1, 1, 1, 1}});
    tinted.text({.text = "HAULAGE", .x = 10, .y = 80, .size = 40, .color = {0.2f, 0.4f, 1, 1}});
    Image img = draw(ui_frame(tinted), &st);
    EXPECT_EQ(st.open_fonts, 1);
    int white = 0, blue = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto c = img.at(x, y);
            if (c.r > 0.95f && c.g > 0.95f && c.b > 0.95f) ++white;
            if (std::abs(c.r - 0.2f) < 0.03f && std::abs(c.g - 0.4f) < 0.03f && c.b > 0.95f) ++blue;
        }
    EXPECT_GT(white, 50);
    EXPECT_GT(blue, 50);

    ui.text({.text = "", .x = 0, .y = 0});  // an empty label draws nothing and does not fail
    draw(ui_frame(ui), &st);
}

// A label made ahead of the frame that shows it is there when that frame
// comes, however late, and is not made again; once drawn, or let go, it is
// freed like any other when no longer drawn.
TEST_F(UiTest, ALabelMadeAheadWaitsForItsFrameAndThenGoesTheUsualWay) {
    UiList empty, clock;
    clock.text(
        {.text = "04:59", .x = 10, .y = 10, .size = 30, .color = {1, 1, 1, 1}, .bold = true});
    RenderStats st;
    draw(ui_frame(empty), &st);
    const int before = st.cached_texts;
    renderer().keep_text("04:59", 15, true, 2.0f);  // the same pixels: 30 at one pixel a unit
    renderer().keep_text("LEVEL", 20);
    for (int i = 0; i < 200; ++i) renderer().render(ui_frame(empty));
    draw(ui_frame(empty), &st);
    EXPECT_EQ(st.cached_texts, before + 2) << "kept past the frames an unused label stays";
    const Image shown = draw(ui_frame(clock), &st);
    EXPECT_EQ(st.texts_made, 0) << "the clock was made ahead at its size";
    renderer().release_kept_texts();
    for (int i = 0; i < 100; ++i) renderer().render(ui_frame(empty));
    draw(ui_frame(empty), &st);
    EXPECT_EQ(st.cached_texts, before) << "drawn or let go, both are freed";
    const Image made_then = draw(ui_frame(clock), &st);
    EXPECT_EQ(st.texts_made, 1);
    EXPECT_EQ(differing(shown, made_then), 0);
}

// A HUD of many panels, each with its label, a sprite and a turned badge on
// it, plus sprites stacked across textures: the pass draws it in far fewer
// draws than runs of one texture, and every pixel comes out as when each run
// is drawn in list order.
TEST_F(UiTest, ManyBatchesInOneFrameDrawTheSamePixelsAsTheListInOrder) {
    auto hud = [](Renderer& r) {
        const TextureId panel = r.load_texture(HL_SOURCE_DIR "/content/sprites/panel.png");
        const TextureId coin = r.load_texture(HL_SOURCE_DIR "/content/sprites/coin.png");
        EXPECT_NE(panel, 0u);
        EXPECT_NE(coin, 0u);
        UiList ui;
        for (int i = 0; i < 12; ++i) {
            const float x = 10.0f + 115.0f * static_cast<float>(i % 4);
            const float y = 10.0f + 70.0f * static_cast<float>(i / 4);
            ui.rect({.x = x,
                     .y = y,
                     .w = 105,
                     .h = 60,
                     .color = {0.2f, 0.3f, 0.5f, 0.7f},
                     .texture = panel,
                     .slice_px = 24,
                     .slice = 10});
            ui.text({.text = "Cargo " + std::to_string(i),
                     .x = x + 8,
                     .y = y + 6,
                     .size = 16,
                     .color = {1, 1, 1, 1},
                     .shadow = {0, 0, 0, 0.6f}});
            ui.rect({.x = x + 75,
                     .y = y + 28,
                     .w = 28,
                     .h = 28,
                     .color = {1, 1, 1, 0.8f},
                     .texture = coin});
            ui.rect({.x = x + 10,
                     .y = y + 40,
                     .w = 30,
                     .h = 12,
                     .color = {1, 0.5f, 0, 0.6f},
                     .radius = 6,
                     .rotation_deg = 12.0f * static_cast<float>(i)});
        }
        // One spot under panel, coin, panel, coin: each must stay over the last.
        for (int i = 0; i < 4; ++i)
            ui.rect({.x = 200,
                     .y = 240,
                     .w = 60,
                     .h = 60,
                     .color = {1, 1, 1, 0.5f},
                     .texture = i % 2 ? coin : panel,
                     .slice_px = i % 2 ? 0.0f : 24.0f,
                     .slice = i % 2 ? 0.0f : 10.0f});
        return ui;
    };
    RendererConfig in_order;
    in_order.merge_ui_draws = false;
    Renderer ordered(in_order);
    const UiList ui = hud(renderer()), ordered_ui = hud(ordered);
    RenderStats merged_stats, ordered_stats;
    const Image merged = draw(ui_frame(ui), &merged_stats);
    Frame f = ui_frame(ordered_ui);
    f.width = window().drawable_width();
    f.height = window().drawable_height();
    ordered_stats = ordered.render(f);
    const Image reference = window().capture();
    EXPECT_LT(merged_stats.draw_calls * 2, ordered_stats.draw_calls);
    EXPECT_EQ(differing(merged, reference, 0.0f), 0);
}

TEST_F(UiTest, FadeCoversEverything) {
    UiList ui;
    ui.rect({.x = 0, .y = 0, .w = kWidth, .h = kHeight, .color = {1, 1, 1, 1}});
    Frame f = ui_frame(ui);
    f.fade = {0, 0, 0, 1};
    Image black = draw(f);
    EXPECT_TRUE(near(black.at(kWidth / 2, kHeight / 2), {0, 0, 0}));
    f.fade = {0, 0, 0, 0.5f};
    Image half = draw(f);
    EXPECT_TRUE(near(half.at(kWidth / 2, kHeight / 2), {0.5f, 0.5f, 0.5f}, 0.03f));
    f.fade = {0, 0, 0, 0};
    EXPECT_TRUE(near(draw(f).at(5, 5), {1, 1, 1}));
}

}  // namespace
}  // namespace hl::frontend::testing
