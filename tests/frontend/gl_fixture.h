// One window and renderer per test program, and helpers to draw a frame and
// look at the pixels. GL tests skip, saying why, when there is no X display.
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/frontend/error.h"
#include "app/frontend/renderer.h"
#include "app/frontend/window.h"

namespace hl::frontend::testing {

inline constexpr int kWidth = 480, kHeight = 320;

class GlTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (window_ || !why_not_.empty() || !error_.empty()) return;
        if (const char* none = std::getenv("HL_NO_DISPLAY")) {
            why_not_ = std::string("no X display: ") + none;
            return;
        }
        if (!std::getenv("DISPLAY")) {
            why_not_ =
                "no X display: DISPLAY is unset (ctest runs these tests through with_display.sh)";
            return;
        }
        try {
            WindowConfig c;
            c.width = kWidth;
            c.height = kHeight;
            c.vsync = false;
            window_ = std::make_unique<Window>(c);
            renderer_ = std::make_unique<Renderer>();
        } catch (const FrontendError& e) {
            error_ = e.what();
        }
    }

    static void TearDownTestSuite() {
        renderer_.reset();
        window_.reset();
    }

    void SetUp() override {
        if (!why_not_.empty()) GTEST_SKIP() << why_not_;
        ASSERT_TRUE(window_ && renderer_) << error_;
    }

    Window& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }

    /// Renders `frame` at the window's size and reads the result back.
    Image draw(Frame frame, RenderStats* stats = nullptr) {
        frame.width = window_->drawable_width();
        frame.height = window_->drawable_height();
        RenderStats s = renderer_->render(frame);
        if (stats) *stats = s;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return window_->capture();
    }

    /// The pixel (top-left origin) where a world point lands in a full-window view.
    static glm::ivec2 project(const Camera& cam, glm::vec3 p) {
        glm::vec4 c = cam.projection_matrix(static_cast<float>(kWidth) / kHeight) * cam.view() *
                      glm::vec4(p, 1);
        glm::vec2 ndc = glm::vec2(c) / c.w;
        return {static_cast<int>((ndc.x * 0.5f + 0.5f) * kWidth),
                static_cast<int>((0.5f - ndc.y * 0.5f) * kHeight)};
    }

    static float luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

    static bool near(Color a, Color b, float tol = 0.02f) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol &&
               std::abs(a.b - b.b) <= tol;
    }

    /// Pixels that differ by more than `tol` in any channel.
    static int differing(const Image& a, const Image& b, float tol = 0.03f) {
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (!near(a.at(x, y), b.at(x, y), tol)) ++n;
        return n;
    }

  private:
    static inline std::unique_ptr<Window> window_;
    static inline std::unique_ptr<Renderer> renderer_;
    static inline std::string why_not_, error_;
};

}  // namespace hl::frontend::testing
