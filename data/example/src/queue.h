// queue.h - a bounded queue of integers
#pragma once
#include <vector>

namespace example {

class Queue {
  public:
      explicit Queue(int capacity);
  bool push(int value);
        bool pop(int &value);
    int size() const { return size_; }

private:
  std::vector<int> items_;
      int head_;
   int size_;
};

}  // namespace example
