// Files the front end reads (fonts, sounds, music, pictures) opened
// close-on-exec: a font or a music stream stays open for as long as it is
// used, and a program the game starts must not inherit it.
#pragma once

#include <cstdio>
#include <string>

struct SDL_RWops;

namespace hl::frontend {

/// `std::fopen` with close-on-exec; `mode` as fopen's ("rb", "wb").
std::FILE* open_file(const std::string& path, const char* mode);

/// `path` opened for reading as an SDL stream that closes the file when it
/// is closed; nullptr, with SDL_GetError() saying why, when it cannot be.
SDL_RWops* open_for_reading(const std::string& path);

}  // namespace hl::frontend
