/*
 * Moves RGBA8 pictures between memory, PNG files and the GL framebuffer. Both readers ask
 * stb_image for four channels whatever the source holds, then hand its buffer to take(), which
 * copies it into an Image and frees it. Rows run top first in an Image, so read_framebuffer has to
 * turn over what GL returns. A file that cannot be opened or decoded comes back as false or
 * nullopt.
 */
#include "app/frontend/image.h"

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "app/frontend/files.h"

namespace hl::frontend {

namespace {

std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

Color Image::at(int x, int y) const {
    if (!contains(x, y)) return {0, 0, 0, 0};
    // Widening y first keeps the product out of int range trouble; with width 4, (1, 2) starts at
    // byte (2 * 4 + 1) * 4 = 36.
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Image::set(int x, int y, Color c) {
    if (!contains(x, y)) return;
    std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    p[0] = to_byte(c.r);
    p[1] = to_byte(c.g);
    p[2] = to_byte(c.b);
    p[3] = to_byte(c.a);
}

bool write_png(const std::string& path, const Image& image) {
    if (image.empty()) return false;
    std::FILE* f = open_file(path, "wb");
    if (!f) return false;
    auto put = [](void* file, void* data, int size) {
        std::fwrite(data, 1, static_cast<std::size_t>(size), static_cast<std::FILE*>(file));
    };
    const bool encoded = stbi_write_png_to_func(put, f, image.width, image.height, 4,
                                                image.rgba.data(), image.width * 4) != 0;
    // The callback cannot report a short write, so the stream's error flag is read here, before
    // fclose ends the stream.
    const bool written = !std::ferror(f);
    // fclose comes first in the chain so that the file is closed even when encoding failed; it can
    // also fail itself while flushing.
    return std::fclose(f) == 0 && encoded && written;
}

namespace {
// Takes ownership of `data`, which is null when decoding failed.
std::optional<Image> take(unsigned char* data, int w, int h) {
    if (!data) return std::nullopt;
    Image img(w, h);
    std::memcpy(img.rgba.data(), data, img.rgba.size());
    stbi_image_free(data);
    return img;
}
}  // namespace

std::optional<Image> read_png(const std::string& path) {
    int w = 0, h = 0, n = 0;
    std::FILE* f = open_file(path, "rb");
    if (!f) return std::nullopt;
    unsigned char* data = stbi_load_from_file(f, &w, &h, &n, 4);
    std::fclose(f);
    return take(data, w, h);
}

std::optional<Image> decode_png(std::string_view bytes) {
    // stb_image takes the length as an int, so larger input is refused rather than cut short by
    // the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    int w = 0, h = 0, n = 0;
    unsigned char* data =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int>(bytes.size()), &w, &h, &n, 4);
    return take(data, w, h);
}

Image read_framebuffer(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    Image img(width, height);
    std::vector<std::uint8_t> rows(img.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // GL returns the bottom row first: with height 3, row 0 is copied from row 2.
        std::memcpy(&img.rgba[static_cast<std::size_t>(y) * stride],
                    &rows[static_cast<std::size_t>(height - 1 - y) * stride], stride);
    }
    // The window has no alpha channel worth keeping: a screenshot is opaque.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

}  // namespace hl::frontend
