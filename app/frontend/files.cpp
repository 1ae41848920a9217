/*
 * Opens files through stdio, where close-on-exec can be requested, and wraps them as SDL streams.
 */
#include "app/frontend/files.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>

namespace hl::frontend {

std::FILE* open_file(const std::string& path, const char* mode) {
    // glibc's "e": the descriptor is opened with O_CLOEXEC.
    return std::fopen(path.c_str(), (std::string(mode) + "e").c_str());
}

SDL_RWops* open_for_reading(const std::string& path) {
    std::FILE* f = open_file(path, "rb");
    if (!f) {
        SDL_SetError("%s: %s", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
    // SDL takes over the file only if the wrapper was made; otherwise it is closed here.
    if (!rw) std::fclose(f);
    return rw;
}

}  // namespace hl::frontend
