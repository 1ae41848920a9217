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

fs::path data_dir() { return xdg("XDG_DATA_HOME", ".local/share"); }
fs::path config_dir() { return xdg("XDG_CONFIG_HOME", ".config"); }
fs::path state_dir() { return xdg("XDG_STATE_HOME", ".local/state"); }

fs::path content_dir() {
    if (const char* v = std::getenv("HAULAGE_CONTENT"); v && *v) return v;
    fs::path exe = executable_dir();
    for (fs::path p : {exe / "content", exe / "../share/haulage/content"})
        if (fs::is_directory(p / "scenes")) return p;
    return HL_SOURCE_CONTENT_DIR;
}

}  // namespace hl::app
