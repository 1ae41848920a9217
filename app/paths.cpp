#include "app/paths.h"

#include <unistd.h>

#include <cstdlib>

namespace hl::app {

namespace fs = std::filesystem;

namespace {
fs::path xdg(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    if (v && *v && fs::path(v).is_absolute()) return fs::path(v) / "haulage";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / fallback / "haulage";
    return fs::current_path() / ".haulage";
}

fs::path executable_dir() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p.parent_path();
}
}  // namespace

fs::path data_dir() {
    return xdg("XDG_DATA_HOME", ".local/share");
}
fs::path config_dir() {
    return xdg("XDG_CONFIG_HOME", ".config");
}
fs::path state_dir() {
    return xdg("XDG_STATE_HOME", ".local/state");
}

std::vector<fs::path> content_candidates() {
    const fs::path exe = executable_dir();
    if (exe.empty()) return {};
    // Installed: bin/haulage beside share/haulage. In a build tree the build
    // links content/ next to the program.
    return {(exe / "../share/haulage").lexically_normal(), exe / "content"};
}

fs::path content_dir() {
    if (const char* v = std::getenv("HAULAGE_CONTENT"); v && *v) return v;
    const std::vector<fs::path> candidates = content_candidates();
    for (const fs::path& p : candidates)
        if (fs::is_directory(p / "scenes")) return p;
    // Nothing found: the installed place, which the "no scenes" error names.
    return candidates.empty() ? fs::path("share/haulage") : candidates.front();
}

}  // namespace hl::app
