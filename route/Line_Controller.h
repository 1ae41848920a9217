// The route line: copies the world positions of a list of transforms into the
// line drawer every frame, so the line follows them as they move.
#pragma once

#include <memory>

#include "platform/core/script.h"
#include "platform/packs/packs.h"

namespace hl {

/// A list of transforms that several scripts hold as one object: a change made
/// through one holder is seen by all of them.
using SharedTransforms = std::shared_ptr<List<Ref<Object>>>;

class Line_Controller : public Script {
  public:
    static constexpr const char* kTypeName = "Line_Controller";
    static void describe(Describe<Line_Controller>& d);

    /// The drawer other scripts reach; the first one to start keeps it while it lives.
    static inline Ref<Line_Controller> Inst;

    /// The line drawer on this object, fetched at creation.
    Ref<LineDrawer> lr;
    /// The transforms whose positions make the line, in order: the very list
    /// last given to SetUpLine, so writes into it reach its other holders.
    SharedTransforms points;
    /// Set 0.5 s after the first frame; the line is written only from then on.
    bool ok = false;
    /// Index of the point being written; the number of points after a pass.
    int i = 0;

    Line_Controller();
    Line_Controller(const Line_Controller& o);

    void awake() override;
    void first_frame() override;
    void update() override;

    /// Sets the drawer's point count to the length of `list` and keeps `list`
    /// itself (not a copy) as `points`.
    void SetUpLine(SharedTransforms list);

    Routine Delay_Call();

  private:
    // What a scene binds under "points"; it seeds the live list at creation.
    List<Ref<Object>> scene_points_;
};

}  // namespace hl
