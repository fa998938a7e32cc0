// How much a property list may decode to. A settings file is small, and
// objects shared by reference must not let a small file expand into a large
// tree: the strings and data decoded, with a small charge for every object,
// may not exceed a few times the size of the file.
#ifndef ZORVIK_COMLOG_PLIST_BUDGET_H
#define ZORVIK_COMLOG_PLIST_BUDGET_H

#include <cstddef>

namespace comlog {

// Larger property lists are refused unread.
constexpr size_t kMaxPropertyListSize = 1024 * 1024;

class DecodeBudget {
public:
    // Room for kFactor times the file, and kFloor more for the smallest files.
    static constexpr size_t kFactor = 4;
    static constexpr size_t kFloor = 4096;
    // What every object costs besides its text or bytes.
    static constexpr size_t kObjectCost = 8;

    // fileSize is at most kMaxPropertyListSize, so the product cannot overflow.
    explicit DecodeBudget(size_t fileSize) : left_(fileSize * kFactor + kFloor) {}

    // Takes size bytes; false once the budget would be exceeded, and from then on.
    bool take(size_t size) {
        if (size > left_) {
            left_ = 0;
            exhausted_ = true;
            return false;
        }
        left_ -= size;
        return !exhausted_;
    }

private:
    size_t left_;
    bool exhausted_ = false;
};

}  // namespace comlog

#endif
