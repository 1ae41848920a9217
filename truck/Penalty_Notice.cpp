/*
 * Shows a penalty text on a banner and hides it after a wait, unless shown_ has moved on by then.
 */
#include "truck/Penalty_Notice.h"

namespace hl {

void Penalty_Notice::describe(Describe<Penalty_Notice>& d) {
    d.field("Banner", &Penalty_Notice::Banner).field("Message", &Penalty_Notice::Message);
}

void Penalty_Notice::show(const std::string& what, int count, int limit) {
    if (Text* t = Message.get_or_null())
        t->set_text(what + ": " + std::to_string(count) + "/" + std::to_string(limit));
    if (Object* b = Banner.get_or_null()) b->set_active(true);
    start(hide_later(++shown_));
}

Routine Penalty_Notice::hide_later(int shown) {
    co_await wait(kShownSeconds);
    // After two quick calls shown_ is 2, so the routine holding 1 ends here.
    if (shown != shown_) co_return;
    if (Object* b = Banner.get_or_null()) b->set_active(false);
}

}  // namespace hl
