// Checked handles. Each engine keeps its objects and components in a slot
// table of its own; a handle names the table, a slot in it and the
// generation the slot had when the handle was made. A handle to a destroyed
// entity reads as empty, and using an empty handle raises a Fault. Two
// engines in one process never reach each other's entities: a handle made in
// one resolves only through that engine's table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/fault.h"

namespace hl {

class Engine;
class Entity;
class Object;

/// One engine's slot table: the entity each slot holds now, and a generation
/// per slot that grows each time the slot is freed. An engine takes a table
/// when it is made and gives it back when it ends; tables are never freed but
/// kept for the next engine, with every slot empty and every generation as it
/// was. So a handle that outlives its engine (a class-wide instance kept in a
/// static) reads as empty, and never reaches freed memory or an entity of a
/// later engine. One engine, and so one thread, uses a table at a time.
class Slots {
  public:
    /// Gives a table back for a later engine (the lease's deleter).
    struct GiveBack {
        void operator()(Slots* table) const;
    };
    /// An engine's hold on its table; ending it gives the table back.
    using Lease = std::unique_ptr<Slots, GiveBack>;
    /// A table for a new engine, every slot free: one given back earlier, or
    /// a new one. When the lease ends, the table waits for a later engine; one
    /// that still holds an entity then is never handed out again. Safe to
    /// call from any thread.
    static Lease take();

    /// A slot for `e`: its index and its current generation (never 0).
    std::pair<uint32_t, uint32_t> acquire(Entity* e);
    /// Frees slot `index`; handles made for it read as empty from now on.
    void release(uint32_t index);
    /// The entity in slot `index` if the slot still has generation `gen`,
    /// else nullptr (the entity was destroyed, or the slot does not exist).
    Entity* resolve(uint32_t index, uint32_t gen) const {
        if (index >= slots_.size()) return nullptr;
        const Slot& s = slots_[index];
        return s.gen == gen ? s.ptr : nullptr;
    }
    /// Slots that hold an entity now.
    std::size_t in_use() const { return slots_.size() - free_.size(); }

  private:
    Slots() = default;
    struct Slot {
        Entity* ptr = nullptr;
        uint32_t gen = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

/// Base of everything a handle can point to (objects and components). An
/// entity is reachable through handles once it has a slot in its engine's
/// table: an object from its creation, a component from the moment it is
/// added to an object. A component not (yet) on an object gives empty handles.
class Entity {
  public:
    /// A copy is a new entity: it gets a slot of its own when it joins an engine.
    Entity(const Entity&) {}
    /// Assigning copies nothing: each entity keeps its own slot.
    Entity& operator=(const Entity&) { return *this; }
    /// Frees the entity's slot, so handles to it read as empty.
    virtual ~Entity() {
        if (table_) table_->release(slot_);
    }

    /// The table of the engine the entity belongs to; nullptr before it joins one.
    const Slots* table() const { return table_; }
    /// Its slot in table(), and the generation that handles to it carry.
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return gen_; }

  protected:
    Entity() = default;

  private:
    friend class Engine;
    friend class Object;
    /// Takes a slot in `table`; an entity joins one engine once.
    void join(Slots& table) {
        table_ = &table;
        std::tie(slot_, gen_) = table.acquire(this);
    }

    Slots* table_ = nullptr;
    uint32_t slot_ = 0, gen_ = 0;
};

/// A checked reference to an object or component of type T. The field name
/// it was bound under travels with it, so a fault says which field was empty.
/// It carries its target's engine (that engine's slot table), so it resolves
/// in that engine only, whichever engine asks.
template <class T>
class Ref {
  public:
    /// An empty handle.
    Ref() = default;
    Ref(std::nullptr_t) {}
    /// A handle to `p` (empty when `p` is null or has no slot yet), bound
    /// under `field`.
    Ref(T* p, const char* field = nullptr) : field_(field) {
        if (p && p->table()) {
            table_ = p->table();
            slot_ = p->slot();
            gen_ = p->generation();
        }
    }
    /// `o`'s target seen as a T (T a base of U, or U a base of T with the
    /// caller sure of the type), keeping `o`'s field; empty when `o` reads empty.
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get_or_null()), o.field()) {}

    /// The target, or nullptr when empty or destroyed.
    T* get_or_null() const {
        if (!table_) return nullptr;
        return static_cast<T*>(table_->resolve(slot_, gen_));
    }
    /// The target; raises a Fault when empty or destroyed.
    T& get() const {
        T* p = get_or_null();
        if (!p) fault_empty(field_ ? field_ : "reference");
        return *p;
    }
    /// As get(): a Fault when empty or destroyed.
    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    /// True while the target lives.
    explicit operator bool() const { return get_or_null() != nullptr; }
    /// Same target; two handles that read empty are equal.
    bool operator==(const Ref& o) const { return get_or_null() == o.get_or_null(); }
    bool operator==(const T* p) const { return get_or_null() == p; }

    /// The field name faults use, or nullptr ("reference" in the message).
    const char* field() const { return field_; }
    /// Names the field; `f` must outlive the handle (a string of the class info).
    void set_field(const char* f) { field_ = f; }
    /// Empties the handle; its field name stays.
    void reset() {
        table_ = nullptr;
        slot_ = gen_ = 0;
    }

  private:
    const Slots* table_ = nullptr;  // the target's engine's table; nullptr when empty
    uint32_t slot_ = 0, gen_ = 0;
    const char* field_ = nullptr;
};

/// A list field with checked indexing. `at` and `[]` raise a Fault naming the
/// field when the index is out of range.
template <class T>
class List {
  public:
    /// An empty list, or one holding `init` or `v`, with no field name yet.
    List() = default;
    List(std::initializer_list<T> init) : items_(init) {}
    explicit List(std::vector<T> v) : items_(std::move(v)) {}

    /// Element `i`; a Fault naming the field, the index and the size when `i`
    /// is negative or past the end. The two spellings are the same.
    T& operator[](long long i) { return items_[check(i)]; }
    const T& operator[](long long i) const { return items_[check(i)]; }
    T& at(long long i) { return items_[check(i)]; }
    const T& at(long long i) const { return items_[check(i)]; }

    /// The number of elements, as a size and as the scripts' int.
    std::size_t size() const { return items_.size(); }
    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    /// Adds `v` at the end.
    void push_back(T v) { items_.push_back(std::move(v)); }
    /// Removes every element; the field name stays.
    void clear() { items_.clear(); }
    /// Unchecked iteration over the elements in order.
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    /// The elements themselves, for the loader and the engine.
    std::vector<T>& items() { return items_; }
    const std::vector<T>& items() const { return items_; }

    /// The field name faults use, or nullptr ("list" in the message).
    const char* field() const { return field_; }
    /// Names the field; `f` must outlive the list (a string of the class info).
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
