// The UI pass: rectangles, sprites and text in list order over the world,
// then the full-screen fade. Items on one texture go in one draw, as long as
// nothing drawn between them overlaps them.
#include <algorithm>
#include <cmath>

#include "app/frontend/renderer_impl.h"

namespace hl::frontend {

namespace {

glm::vec4 rgba(Color c) {
    return {c.r, c.g, c.b, c.a};
}

UiData plain(glm::vec4 rect, Color color) {
    return {rect, glm::vec4(0, 0, 1, 1), rgba(color), glm::vec4(0), glm::vec4(0)};
}

bool whole(float v) {
    return std::fabs(v - std::round(v)) < 1e-3f;
}

// Whether the rounded box's coverage is 1 at every pixel centre inside the
// rectangle and 0 outside, so the plain shader draws the same pixels.
bool needs_no_shape(const UiData& d) {
    return d.params.x <= 0 && d.params.y == 0 && d.params.z <= 0 && whole(d.rect.x) &&
           whole(d.rect.y) && whole(d.rect.z) && whole(d.rect.w);
}

// The pixels a quad may touch, with a pixel to spare; a turned one within
// the circle through its corners.
glm::vec4 pixel_bounds(const UiData& d) {
    glm::vec2 centre(d.rect.x + d.rect.z * 0.5f, d.rect.y + d.rect.w * 0.5f);
    glm::vec2 half(d.rect.z * 0.5f, d.rect.w * 0.5f);
    if (d.params.y != 0) half = glm::vec2(glm::length(half));
    half += 1.0f;
    return {centre - half, centre + half};
}

bool overlap(const glm::vec4& a, const glm::vec4& b) {
    return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
}

}  // namespace

int Renderer::Impl::ui_batch_for(GLuint name, bool plain, const glm::vec4& bounds) {
    // Where items overlap, the later must be drawn later; elsewhere order
    // does not change a pixel, so an item may join an earlier batch.
    int after = static_cast<int>(ui_batches.size()) - 1;
    if (config.merge_ui_draws) {
        after = -1;
        for (std::size_t i = 0; i < ui_item_bounds.size(); ++i)
            if (ui_item_batch[i] > after && overlap(ui_item_bounds[i], bounds))
                after = ui_item_batch[i];
    }
    for (int b = static_cast<int>(ui_batches.size()) - 1; b >= std::max(after, 0); --b)
        if (ui_batches[b].texture == name && ui_batches[b].plain == plain) return b;
    ui_batches.push_back({name, 0, 0, plain});
    return static_cast<int>(ui_batches.size()) - 1;
}

void Renderer::Impl::push_ui(GLuint name, const UiData& d) {
    if (d.rect.z <= 0 || d.rect.w <= 0) return;
    if (d.color.a <= 0 && (d.params.z <= 0 || d.border_color.a <= 0)) return;
    // A plain item touches the pixels of its rectangle and no others, so
    // items that only meet at an edge (the pieces of a nine-slice) do not
    // overlap.
    const bool shapeless = needs_no_shape(d);
    const glm::vec4 bounds =
        shapeless ? glm::vec4(d.rect.x, d.rect.y, d.rect.x + d.rect.z, d.rect.y + d.rect.w)
                  : pixel_bounds(d);
    const int batch = ui_batch_for(name, shapeless, bounds);
    ++ui_batches[static_cast<std::size_t>(batch)].count;
    ui_data.push_back(d);
    ui_item_batch.push_back(batch);
    ui_item_bounds.push_back(bounds);
}

void Renderer::Impl::add_ui_rect(const UiRect& r, float s) {
    const GpuTexture* tex = texture(r.texture);
    GLuint name = texture_name(r.texture);
    if (tex && r.slice_px > 0 && r.slice > 0) {
        // Nine-slice: corners keep their size, edges and the middle stretch.
        // The cuts lie on whole pixels: pieces that met inside a pixel each
        // covered part of it, and a see-through box showed a faint line there.
        const float x[4] = {std::round(r.x * s), std::round((r.x + r.slice) * s),
                            std::round((r.x + r.w - r.slice) * s), std::round((r.x + r.w) * s)};
        const float y[4] = {std::round(r.y * s), std::round((r.y + r.slice) * s),
                            std::round((r.y + r.h - r.slice) * s), std::round((r.y + r.h) * s)};
        const float u[4] = {0, r.slice_px / tex->width, 1 - r.slice_px / tex->width, 1};
        const float v[4] = {0, r.slice_px / tex->height, 1 - r.slice_px / tex->height, 1};
        // The middle, where the texture is opaque white wherever the filter
        // reaches and is not minified, shows the item's colour: drawn so from
        // the plain white texture it costs a pixel less to sample.
        const float middle_w = static_cast<float>(tex->width) - 2 * r.slice_px;
        const float middle_h = static_cast<float>(tex->height) - 2 * r.slice_px;
        const bool white_middle = tex->white_inset >= 0 &&
                                  r.slice_px - 1 >= static_cast<float>(tex->white_inset) &&
                                  x[2] - x[1] >= middle_w + 1 && y[2] - y[1] >= middle_h + 1;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const glm::vec4 piece(x[i], y[j], x[i + 1] - x[i], y[j + 1] - y[j]);
                if (i == 1 && j == 1 && white_middle)
                    push_ui(white, plain(piece, r.color));
                else
                    push_ui(name, {piece, glm::vec4(u[i], v[j], u[i + 1], v[j + 1]), rgba(r.color),
                                   glm::vec4(0), glm::vec4(0)});
            }
        return;
    }
    float fill = std::clamp(r.fill, 0.0f, 1.0f);
    glm::vec4 uv = r.uv;
    uv.z = uv.x + (uv.z - uv.x) * fill;
    push_ui(name, {glm::vec4(r.x * s, r.y * s, r.w * fill * s, r.h * s), uv, rgba(r.color),
                   glm::vec4(r.radius * s, r.rotation_deg * kDeg2Rad, r.border * s, 0),
                   rgba(r.border_color)});
}

void Renderer::Impl::add_ui_text(const UiText& t, float s) {
    const TextCache::Entry* e = text.get(t.text, static_cast<int>(std::lround(t.size * s)), t.bold);
    if (!e) return;
    float w = static_cast<float>(e->width), h = static_cast<float>(e->height);
    float x = t.x * s, y = t.y * s;
    if (t.align == Align::Center) x -= w * 0.5f;
    if (t.align == Align::Right) x -= w;
    if (t.middle) y -= h * 0.5f;
    // Whole pixels keep the glyphs sharp.
    x = std::round(x);
    y = std::round(y);
    if (!e->texture) return;
    // Only the inked part of the box is drawn.
    x += static_cast<float>(e->ink_x);
    y += static_cast<float>(e->ink_y);
    const float iw = static_cast<float>(e->ink_width), ih = static_cast<float>(e->ink_height);
    if (t.shadow.a > 0) {
        float off = std::max(1.0f, std::round(t.size * s / 16.0f));
        push_ui(e->texture, plain(glm::vec4(x + off, y + off, iw, ih), t.shadow));
    }
    push_ui(e->texture, plain(glm::vec4(x, y, iw, ih), t.color));
}

void Renderer::Impl::set_ui_instance_offset(int first) {
    const GLsizei stride = sizeof(UiData);
    const auto base = static_cast<std::size_t>(first) * stride;
    for (GLuint i = 0; i < 5; ++i)
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + 16 * i));
}

void Renderer::Impl::flush_ui(const Frame& frame) {
    if (ui_data.empty()) return;
    for (const gl::Program* p : {&ui_plain, &ui}) {
        p->use();
        gl::set_uniform(p->uniform("u_screen"), glm::vec2(frame.width, frame.height));
        gl::set_uniform(p->uniform("u_texture"), 0);
    }
    // Each batch's items together, in list order within it.
    int first = 0;
    for (UiBatch& b : ui_batches) {
        b.first = first;
        first += b.count;
        b.count = 0;
    }
    ui_drawn.resize(ui_data.size());
    for (std::size_t i = 0; i < ui_data.size(); ++i) {
        UiBatch& b = ui_batches[static_cast<std::size_t>(ui_item_batch[i])];
        ui_drawn[static_cast<std::size_t>(b.first + b.count++)] = ui_data[i];
    }
    bool plain_in_use = false;
    glBindVertexArray(ui_vao);
    gl::stream(GL_ARRAY_BUFFER, ui_instances, ui_drawn.data(), ui_drawn.size() * sizeof(UiData));
    glActiveTexture(GL_TEXTURE0);
    for (const UiBatch& b : ui_batches) {
        set_ui_instance_offset(b.first);
        if (b.plain != plain_in_use) {
            (b.plain ? ui_plain : ui).use();
            plain_in_use = b.plain;
        }
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, b.count);
        ++stats.draw_calls;
    }
}

void Renderer::Impl::draw_ui(const Frame& frame) {
    ui_data.clear();
    ui_item_batch.clear();
    ui_item_bounds.clear();
    ui_batches.clear();
    const float s = frame.ui_scale > 0 ? frame.ui_scale : 1.0f;
    if (frame.ui) {
        for (const UiList::Item& item : frame.ui->items()) {
            if (const auto* r = std::get_if<UiRect>(&item)) add_ui_rect(*r, s);
            if (const auto* t = std::get_if<UiText>(&item)) add_ui_text(*t, s);
        }
    }
    if (frame.fade.a > 0)
        push_ui(white, plain(glm::vec4(0, 0, frame.width, frame.height), frame.fade));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    flush_ui(frame);
    glDisable(GL_BLEND);
}

}  // namespace hl::frontend
