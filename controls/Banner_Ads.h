// Put on a panel: while the panel is shown, all sound is paused and a
// rectangle banner and an interstitial are asked for; when it goes away
// (hidden, or its scene left), sound resumes and every banner is hidden.
#pragma once

#include "platform/core/script.h"

namespace hl {

class Banner_Ads : public Script {
  public:
    static constexpr const char* kTypeName = "Banner_Ads";
    static void describe(Describe<Banner_Ads>&) {}

    void on_enable() override;
    void on_disable() override;
};

}  // namespace hl
