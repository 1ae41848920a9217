// Writes the man page haulage.6 from the command line's option table.
//   gen_man VERSION DATE OUT_FILE
#include <cstdio>
#include <fstream>

#include "app/cli.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_man VERSION DATE OUT_FILE\n");
        return 2;
    }
    std::ofstream out(argv[3], std::ios::trunc);
    out << hl::app::man_page(argv[1], argv[2]);
    if (!out.flush()) {
        std::fprintf(stderr, "gen_man: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
