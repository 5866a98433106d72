// The keyboard buffer of the PC: up to 15 waiting keys, further keys dropped. A key is its text:
// one character, or a zero character followed by the scan code for a key without a character.
#pragma once

#include <deque>
#include <string>

namespace gx {

class Keyboard {
  public:
    static constexpr size_t kCapacity = 15;

    // Host side: a key was pressed. Returns false when the buffer was full and the key dropped.
    bool push(std::string key) {
        if (keys_.size() >= kCapacity) return false;
        keys_.push_back(std::move(key));
        return true;
    }
    // Program side: the oldest waiting key, or an empty text when none is waiting.
    std::string pop() {
        if (keys_.empty()) return {};
        std::string k = std::move(keys_.front());
        keys_.pop_front();
        return k;
    }
    size_t waiting() const { return keys_.size(); }
    // Power-on: no key waiting.
    void clear() { keys_.clear(); }

    // The keys waiting, oldest first.
    using State = std::deque<std::string>;
    State save() const { return keys_; }
    void restore(const State& keys) { keys_ = keys; }

  private:
    std::deque<std::string> keys_;
};

// The texts of keys without a character: a zero, then the PC scan code.
inline std::string scanKey(int scanCode) {
    return std::string(1, '\0') + static_cast<char>(scanCode);
}

}  // namespace gx
