// Faults: what scene data can get wrong at run time (an empty reference, a list
// index out of range). A fault is thrown where it is found and caught by the
// engine at the callback or routine boundary, which logs it with the script and
// object and lets the game go on.
//
// That is the one policy for scene data a script needs: it asks for what it
// needs (`*ref`, `list[i]`, `Object::require<T>(what)`) and the first thing
// missing throws, so the rest of that callback or routine step does not run on
// half a state. Where the rest of the step is still worth doing without it (a
// passenger who walks on without an animation), the script tests for it
// (`get_or_null`, `Object::get`), reports it with `Engine::report_fault` and
// goes on, and says so where it does.
#pragma once

#include <stdexcept>
#include <string>

namespace hl {

class Fault : public std::runtime_error {
  public:
    explicit Fault(const std::string& what) : std::runtime_error(what) {}
};

/// Throws a Fault naming the field that was empty.
[[noreturn]] void fault_empty(const char* field);
/// Throws a Fault naming the list field, the index and the list's size.
[[noreturn]] void fault_index(const char* field, long long index, std::size_t size);

}  // namespace hl
