// RGBA8 pictures in memory, PNG files, and reading back what was drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace hl::frontend {

/// An RGBA8 picture, rows from top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    Image() = default;
    Image(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    /// The pixel at (x, y) as a colour in [0, 1]; transparent black outside the picture.
    Color at(int x, int y) const;
    /// Sets the pixel at (x, y); ignores points outside the picture.
    void set(int x, int y, Color c);
};

/// Writes `image` as a PNG file; false (and nothing written) on failure.
bool write_png(const std::string& path, const Image& image);

/// Reads a PNG (or any picture stb_image knows) as RGBA8; nothing on failure.
std::optional<Image> read_png(const std::string& path);
/// The same, from the bytes of a file already read.
std::optional<Image> decode_png(std::string_view bytes);

/// Reads the colour of the bound framebuffer's lower-left `width` x `height`
/// pixels, turned so that the first row is the top one. Needs a current GL context.
Image read_framebuffer(int width, int height);

}  // namespace hl::frontend
