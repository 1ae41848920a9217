// The records on a panel of level tiles: each completed level's tile shows
// its best medal ("★ GOLD") and its best time, the best of every truck,
// beside the tick that says it is done. A tile of a level with no record
// keeps its labels as the scene left them (empty), so a new player's menu
// is unchanged.
#pragma once

#include "platform/core/script.h"
#include "platform/ui/ui.h"

namespace hl {

class Level_Tile_Records : public Script {
  public:
    static constexpr const char* kTypeName = "Level_Tile_Records";
    static void describe(Describe<Level_Tile_Records>& d);

    /// The level index of each tile, and its two labels, entry for entry.
    List<int> Levels;
    List<Ref<Text>> Medal_Text;
    List<Ref<Text>> Best_Text;

    /// Fills the labels from the records each time the panel shows.
    void on_enable() override;
};

}  // namespace hl
