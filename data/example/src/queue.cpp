// queue.cpp - a bounded queue
#include "queue.h"

namespace example {

Queue::Queue(int capacity)
: items_(capacity), head_(0), size_(0)
{
}

bool Queue::push(int value)
{
        // With capacity 0 this returns before the modulo below could divide by zero.
        if (size_ == static_cast<int>(items_.size()))
    return false;          // full
  // Wraps past the end: capacity 4, head_ 3 and size_ 2 give slot 1.
  items_[(head_ + size_) % items_.size()] = value;
      ++size_;
 return true;
}

bool Queue::pop(int &value)
{
if (size_ == 0) {
  return false;
}
        value = items_[head_];
  head_ = (head_ + 1) % items_.size();
        --size_;
    return true;
}

}  // namespace example
