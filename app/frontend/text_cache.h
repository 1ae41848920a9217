// Rendered strings as GL textures: SDL2_ttf draws a string once, white on
// transparent, and the texture is reused (tinted by the UI pass) for as long
// as the string keeps being drawn. Only the inked part of the string's box
// is kept: the blank rows and columns around it would change no pixel, yet
// cost a blended pixel each on a software rasteriser.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/frontend/gl_util.h"

typedef struct _TTF_Font TTF_Font;

namespace hl::frontend {

class TextCache {
  public:
    struct Entry {
        /// The inked part, one texel a pixel; none when the string shows no ink.
        gl::Texture texture;
        int width = 0, height = 0;                                // the string's box, pixels
        int ink_x = 0, ink_y = 0, ink_width = 0, ink_height = 0;  // within the box
        long long last_used = 0;
        bool kept = false;  // made ahead (keep) and not drawn since
    };

    /// Opens SDL2_ttf; raises FrontendError when a font file cannot be opened.
    TextCache(std::string regular_path, std::string bold_path, int keep_frames);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// The texture of `text` at `pixel_size`; nullptr for an empty string or a
    /// string the font cannot draw.
    const Entry* get(std::string_view text, int pixel_size, bool bold);
    /// Makes the texture of `text` now, for a frame to come: it stays until
    /// drawn (get) or until release_kept(), whichever comes first.
    void keep(std::string_view text, int pixel_size, bool bold);
    /// The kept textures not drawn since go the way of the others from now.
    void release_kept();
    /// Size of `text` in pixels without drawing it.
    glm::ivec2 measure(std::string_view text, int pixel_size, bool bold);
    /// Frees textures, and closes font sizes, not used for `keep_frames` frames.
    void end_frame();
    std::size_t size() const { return entries_.size(); }
    /// Textures made so far.
    long long made() const { return made_; }
    /// How many font sizes are open.
    std::size_t open_fonts() const { return fonts_.size(); }

  private:
    TTF_Font* font(int pixel_size, bool bold);
    /// The entry of `text`, made when missing and marked used this frame.
    Entry* entry(std::string_view text, int pixel_size, bool bold);

    std::string paths_[2];
    struct Font {
        TTF_Font* font = nullptr;
        long long last_used = 0;
    };

    std::map<std::pair<int, bool>, Font> fonts_;
    std::unordered_map<std::string, Entry> entries_;
    long long frame_ = 0;
    long long made_ = 0;
    int keep_frames_;
};

}  // namespace hl::frontend
