#pragma once
// A scoped guard: a variable gets back the value it had when the guard was
// made, however the scope is left.
//
// State record: ScopedRestore (the variable and its saved value).
namespace verno::support {

template <class T>
class ScopedRestore {
public:
    explicit ScopedRestore(T& variable) : variable_(variable), saved_(variable) {}
    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;
    ~ScopedRestore() { variable_ = saved_; }

private:
    T& variable_;  // restored on destruction
    T saved_;      // its value at construction
};

}  // namespace verno::support
