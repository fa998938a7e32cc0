// Ref<T>: owns one reference of an engine node and gives it up when it goes.
#ifndef ZORVIK_ENGINE_REF_H
#define ZORVIK_ENGINE_REF_H

#include <new>
#include <utility>

namespace zorvik {
namespace engine {

template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(const Ref& other) noexcept : node_(other.node_) { retainNode(); }
    Ref(Ref&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    template <class U>
    Ref(Ref<U>&& other) noexcept : node_(other.leak()) {}
    ~Ref() { releaseNode(); }

    Ref& operator=(Ref other) noexcept {
        std::swap(node_, other.node_);
        return *this;
    }

    // Takes over a reference the caller already owns.
    static Ref adopt(T* node) noexcept { return Ref(node); }
    // Adds a reference of its own.
    static Ref retain(T* node) noexcept {
        Ref ref(node);
        ref.retainNode();
        return ref;
    }

    T* get() const noexcept { return node_; }
    T* operator->() const noexcept { return node_; }
    T& operator*() const noexcept { return *node_; }
    explicit operator bool() const noexcept { return node_ != nullptr; }

    // Hands the reference to the caller.
    T* leak() noexcept { return std::exchange(node_, nullptr); }

private:
    explicit Ref(T* node) noexcept : node_(node) {}
    void retainNode() noexcept {
        if (node_ != nullptr) node_->retain();
    }
    void releaseNode() noexcept {
        if (node_ != nullptr) node_->release();
    }

    T* node_ = nullptr;
};

// A node that must exist: an empty reference (a failed allocation) throws.
template <class T>
Ref<T> orThrow(Ref<T> node) {
    if (!node) throw std::bad_alloc();
    return node;
}

}  // namespace engine
}  // namespace zorvik

#endif
