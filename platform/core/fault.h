// Faults: what scene data can get wrong at run time (an empty reference, a list
// index out of range). A fault is thrown where it is found and caught by the
// engine at the callback or routine boundary, which logs it with the script and
// object and lets the game go on.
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
