// Checked handles. Objects and components live in one process-wide slot table;
// a handle is a slot index and the generation it was made for. A handle to a
// destroyed entity reads as empty, and using an empty handle raises a Fault.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/fault.h"

namespace hl {

class Entity;

/// The slot table. Slots are reused with a new generation once freed.
class Slots {
public:
    static Slots& get();
    std::pair<uint32_t, uint32_t> acquire(Entity* e);
    void release(uint32_t index);
    Entity* resolve(uint32_t index, uint32_t gen) const {
        if (index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.gen == gen ? s.ptr : nullptr;
    }

private:
    struct Slot {
        Entity* ptr = nullptr;
        uint32_t gen = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

/// Base of everything a handle can point to (objects and components).
class Entity {
public:
    Entity() { std::tie(slot_, gen_) = Slots::get().acquire(this); }
    Entity(const Entity&) : Entity() {}
    Entity& operator=(const Entity&) { return *this; }
    virtual ~Entity() { Slots::get().release(slot_); }

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return gen_; }

private:
    uint32_t slot_ = 0, gen_ = 0;
};

/// A checked reference to an object or component of type T. The field name
/// it was bound under travels with it, so a fault says which field was empty.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p, const char* field = nullptr) : field_(field) {
        if (p) {
            slot_ = p->slot();
            gen_ = p->generation();
        }
    }
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get_or_null()), o.field()) {}

    /// The target, or nullptr when empty or destroyed.
    T* get_or_null() const {
        if (!gen_) return nullptr;
        return static_cast<T*>(Slots::get().resolve(slot_, gen_));
    }
    /// The target; raises a Fault when empty or destroyed.
    T& get() const {
        T* p = get_or_null();
        if (!p) fault_empty(field_ ? field_ : "reference");
        return *p;
    }
    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    explicit operator bool() const { return get_or_null() != nullptr; }
    bool operator==(const Ref& o) const { return get_or_null() == o.get_or_null(); }
    bool operator==(const T* p) const { return get_or_null() == p; }

    const char* field() const { return field_; }
    void set_field(const char* f) { field_ = f; }
    void reset() { slot_ = gen_ = 0; }

private:
    uint32_t slot_ = 0, gen_ = 0;
    const char* field_ = nullptr;
};

/// A list field with checked indexing. `at` and `[]` raise a Fault naming the
/// field when the index is out of range.
template <class T>
class List {
public:
    List() = default;
    List(std::initializer_list<T> init) : items_(init) {}
    explicit List(std::vector<T> v) : items_(std::move(v)) {}

    T& operator[](long long i) { return items_[check(i)]; }
    const T& operator[](long long i) const { return items_[check(i)]; }
    T& at(long long i) { return items_[check(i)]; }
    const T& at(long long i) const { return items_[check(i)]; }

    std::size_t size() const { return items_.size(); }
    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    void push_back(T v) { items_.push_back(std::move(v)); }
    void clear() { items_.clear(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::vector<T>& items() { return items_; }
    const std::vector<T>& items() const { return items_; }

    const char* field() const { return field_; }
    void set_field(const char* f) { field_ = f; }

private:
    std::size_t check(long long i) const {
        if (i < 0 || static_cast<std::size_t>(i) >= items_.size())
            fault_index(field_ ? field_ : "list", i, items_.size());
        return static_cast<std::size_t>(i);
    }
    std::vector<T> items_;
    const char* field_ = nullptr;
};

}  // namespace hl
