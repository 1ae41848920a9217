/*
 * When the panel is enabled, walks its tiles, folds the records of all trucks for each tile's
 * level into one, and writes that to the tile's two labels. The records book is only read, and
 * without one the labels are left alone.
 */
#include "records/Level_Tile_Records.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "records/records.h"

namespace hl {

namespace {

/// The best of every truck's record of `level`: the best medal and the best time.
std::optional<Record> best_of_level(const RecordsBook& book, int level) {
    std::optional<Record> best;
    for (const auto& [key, r] : book.records()) {
        if (key.first != level) continue;
        if (!best) {
            best = r;
            continue;
        }
        // Medal and time are merged separately and may come from different trucks: gold in 95 s
        // and silver in 90 s give gold with 90 s. Taking the larger medal relies on the enum
        // rising from None to Gold.
        best->medal = std::max(best->medal, r.medal);
        best->best_time = std::min(best->best_time, r.best_time);
    }
    return best;
}

Color medal_color(Medal m) {
    switch (m) {
        case Medal::Gold:
            return {1.00f, 0.82f, 0.25f, 1};
        case Medal::Silver:
            return {0.82f, 0.86f, 0.92f, 1};
        case Medal::Bronze:
            return {0.85f, 0.55f, 0.30f, 1};
        case Medal::None:
            break;
    }
    return {0.62f, 0.68f, 0.75f, 1};
}

std::string medal_label(Medal m) {
    if (m == Medal::None) return "NO MEDAL";
    std::string name = medal_name(m);
    // The cast to unsigned char is needed because `toupper` is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "\u2605 " + name;
}

}  // namespace

void Level_Tile_Records::describe(Describe<Level_Tile_Records>& d) {
    d.field("Levels", &Level_Tile_Records::Levels)
        .field("Medal_Text", &Level_Tile_Records::Medal_Text)
        .field("Best_Text", &Level_Tile_Records::Best_Text);
}

void Level_Tile_Records::on_enable() {
    const RecordsBook* book = engine().system<RecordsBook>();
    if (!book) return;
    for (int i = 0; i < Levels.count(); ++i) {
        const std::optional<Record> best = best_of_level(*book, Levels[i]);
        // Skipping comes before the label lists are touched, so such a tile's color stays as well.
        if (!best) continue;
        Text& medal = *Medal_Text[i];
        medal.color = medal_color(best->medal);
        medal.set_text(medal_label(best->medal));
        Best_Text[i]->set_text(format_clock(best->best_time, true));
    }
}

}  // namespace hl
