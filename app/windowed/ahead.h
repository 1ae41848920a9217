// What the front end makes ahead on worker threads for a scene that will
// load later (SceneDraw::prepare, UiDraw::prepare): the bookkeeping both share.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <vector>

namespace hl::app {

/// Drops the preparations of `jobs` that `done` says are over. What their
/// workers made lived in the workers' own heaps, which keep what the main
/// thread freed into them unless asked to give it back: it is given back
/// once a preparation is over. True while some are left.
template <class Job, class Done>
bool drop_finished(std::vector<Job>& jobs, Done done) {
    const std::size_t before = jobs.size();
    std::erase_if(jobs, done);
    if (jobs.size() < before) malloc_trim(0);
    return !jobs.empty();
}

}  // namespace hl::app
