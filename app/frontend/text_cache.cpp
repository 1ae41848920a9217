/*
 * Turns strings into GL textures once and hands the same texture back while it stays in use. Both
 * get and keep go through entry, which looks the string up and, on a miss, takes a face from font,
 * draws the string, trims it to its ink and uploads it. Faces and textures carry the number of the
 * frame that last used them, and end_frame advances that number and drops what has aged out.
 * Making and freeing textures are GL calls, so the context must be current.
 */
#include "app/frontend/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/frontend/error.h"
#include "app/frontend/files.h"

namespace hl::frontend {

namespace {

// The letter ends the digits of the size, so keys cannot run together: size 12 with "3" gives
// "12r3", size 1 with "23" gives "1r23".
std::string key_of(std::string_view text, int pixel_size, bool bold) {
    std::string key = std::to_string(pixel_size);
    key += bold ? 'b' : 'r';
    key += text;
    return key;
}

}  // namespace

// At least one frame is kept: with 0, end_frame would drop a texture in the very frame that used
// it.
TextCache::TextCache(std::string regular_path, std::string bold_path, int keep_frames)
    : paths_{std::move(regular_path), std::move(bold_path)},
      keep_frames_(std::max(keep_frames, 1)) {
    if (TTF_Init() != 0)
        throw FrontendError(std::string("cannot start SDL2_ttf: ") + TTF_GetError());
    // Open both faces now, so that a missing font is reported at start-up.
    try {
        font(24, false);
        font(24, true);
    } catch (...) {
        // The destructor does not run when a constructor throws, so a face already open is closed
        // here, before TTF_Quit.
        for (auto& [k, f] : fonts_) TTF_CloseFont(f.font);
        TTF_Quit();
        throw;
    }
}

TextCache::~TextCache() {
    entries_.clear();
    for (auto& [k, f] : fonts_) TTF_CloseFont(f.font);
    TTF_Quit();
}

// Only a texture miss or a measure comes here, so a face may be closed while its strings are still
// being drawn; it is opened again when next needed.
TTF_Font* TextCache::font(int pixel_size, bool bold) {
    pixel_size = std::clamp(pixel_size, 4, 512);
    auto key = std::make_pair(pixel_size, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) {
        it->second.last_used = frame_;
        return it->second.font;
    }
    const std::string& path = paths_[bold ? 1 : 0];
    SDL_RWops* file = open_for_reading(path);
    // The 1 hands the file over to SDL2_ttf, which closes it even when opening the font fails.
    TTF_Font* f = file ? TTF_OpenFontRW(file, 1, pixel_size) : nullptr;
    if (!f)
        throw FrontendError("cannot open the font " + path + ": " + TTF_GetError() +
                            " (the DejaVu fonts come with the fonts-dejavu-core package)");
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    fonts_.emplace(key, Font{f, frame_});
    return f;
}

glm::ivec2 TextCache::measure(std::string_view text, int pixel_size, bool bold) {
    if (text.empty()) return {0, 0};
    TTF_Font* f = font(pixel_size, bold);
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    int widest = 0;
    std::size_t start = 0;
    // The <= lets the empty line after a final newline take its turn; start then passes the size
    // and the loop ends. For "ab\ncd" start goes 0, 3, 6.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0)
            widest = std::max(widest, w);
        start = end + 1;
    }
    return {widest, lines * TTF_FontLineSkip(f)};
}

const TextCache::Entry* TextCache::get(std::string_view text, int pixel_size, bool bold) {
    Entry* e = entry(text, pixel_size, bold);
    // Once drawn, a kept entry ages like the others.
    if (e) e->kept = false;
    return e;
}

void TextCache::keep(std::string_view text, int pixel_size, bool bold) {
    if (Entry* e = entry(text, pixel_size, bold)) e->kept = true;
}

TextCache::Entry* TextCache::entry(std::string_view text, int pixel_size, bool bold) {
    if (text.empty()) return nullptr;
    std::string key = key_of(text, pixel_size, bold);
    if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.last_used = frame_;
        return &it->second;
    }
    TTF_Font* f = font(pixel_size, bold);
    std::string str(text);
    SDL_Color white{255, 255, 255, 255};
    // A wrap width of 0 breaks lines at newlines only.
    SDL_Surface* drawn = str.find('\n') == std::string::npos
                             ? TTF_RenderUTF8_Blended(f, str.c_str(), white)
                             : TTF_RenderUTF8_Blended_Wrapped(f, str.c_str(), white, 0);
    // Nothing is stored on failure, so the next call tries again.
    if (!drawn) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (!rgba) return nullptr;
    // The string is drawn white, so its coverage is all there is to keep: one
    // byte a pixel instead of four, read back as white with that alpha.
    Entry e;
    e.width = rgba->w;
    e.height = rgba->h;
    e.last_used = frame_;
    // RGBA32 puts alpha in the fourth byte on any byte order; rows are pitch bytes apart, which
    // may exceed width * 4.
    auto coverage = [&](int x, int y) {
        return static_cast<const unsigned char*>(
            rgba->pixels)[static_cast<std::ptrdiff_t>(y) * rgba->pitch + x * 4 + 3];
    };
    // The bounds start inside out, so a string without ink leaves x1 below x0. Ink in columns 2 to
    // 7 gives an ink_width of 6.
    int x0 = e.width, y0 = e.height, x1 = -1, y1 = -1;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x)
            if (coverage(x, y) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 >= x0) {
        e.ink_x = x0;
        e.ink_y = y0;
        e.ink_width = x1 - x0 + 1;
        e.ink_height = y1 - y0 + 1;
    }
    std::vector<unsigned char> alpha(static_cast<std::size_t>(e.ink_width) *
                                     static_cast<std::size_t>(e.ink_height));
    for (int y = 0; y < e.ink_height; ++y)
        for (int x = 0; x < e.ink_width; ++x)
            alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(e.ink_width) +
                  static_cast<std::size_t>(x)] = coverage(e.ink_x + x, e.ink_y + y);
    SDL_FreeSurface(rgba);
    // A string without ink gets no texture but is still stored, with its box size, so it is not
    // drawn again at each call.
    if (!alpha.empty()) {
        e.texture = gl::make_texture();
        glBindTexture(GL_TEXTURE_2D, e.texture);
        // Rows are packed bytes; at the default alignment of 4, a row 5 wide would be read as 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, e.ink_width, e.ink_height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, alpha.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        const GLint white_with_alpha[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_alpha);
        // Drawn at whole pixels, a texel each: the nearest texel is the one a
        // filter would give, for less work a pixel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    ++made_;
    // Map nodes do not move on a rehash, so the pointer holds until end_frame erases the entry.
    auto [it, inserted] = entries_.emplace(std::move(key), std::move(e));
    return &it->second;
}

void TextCache::release_kept() {
    for (auto& [key, e] : entries_)
        if (e.kept) {
            e.kept = false;
            // Age counts from now; otherwise an entry made long ago would go at the next
            // end_frame.
            e.last_used = frame_;
        }
}

void TextCache::end_frame() {
    // With keep_frames_ 2, an entry last used in frame 5 survives the steps to 6 and 7 and goes at
    // 8.
    ++frame_;
    std::erase_if(entries_, [&](const auto& kv) {
        return !kv.second.kept && frame_ - kv.second.last_used > keep_frames_;
    });
    // Each size is a face of its own with its glyphs and shaping tables (about
    // 0.2 MB), and screens use sizes of their own: the menu's are let go while
    // the loading panel is up, before the level needs the memory.
    std::erase_if(fonts_, [&](const auto& kv) {
        if (frame_ - kv.second.last_used <= keep_frames_) return false;
        TTF_CloseFont(kv.second.font);
        return true;
    });
}

}  // namespace hl::frontend
