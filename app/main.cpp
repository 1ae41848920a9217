/*
 * Turns the command line into one run and its exit status: 2 for a parse error, 0 after help or
 * version, otherwise what the chosen mode returns.
 */
#include <iostream>

#include "app/cli.h"
#include "app/headless.h"
#include "app/validate.h"
#include "app/windowed.h"

int main(int argc, char** argv) {
    auto parsed = hl::app::parse_command_line(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << "haulage: " << parsed.error << "\n\n" << hl::app::usage();
        return 2;
    }
    const auto& o = parsed.options;
    if (o.help) {
        std::cout << hl::app::usage();
        return 0;
    }
    if (o.version) {
        std::cout << "haulage " HL_VERSION "\n";
        return 0;
    }
    // Validation wins when headless is set too.
    if (o.validate) return hl::app::run_validate(o);
    if (!o.headless) return hl::app::run_windowed(o);
    return hl::app::run_headless(o);
}
