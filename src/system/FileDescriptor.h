#pragma once

#include <unistd.h>

#include <utility>

namespace System {

// One open file descriptor, closed when its owner goes. A negative value owns
// nothing, so the result of open() can be taken as it is and tested after.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int value) : value_(value) {}
    FileDescriptor(FileDescriptor&& other) noexcept : value_(std::exchange(other.value_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) reset(std::exchange(other.value_, -1));
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return value_; }
    explicit operator bool() const { return value_ >= 0; }

    // Closes the descriptor now, for a writer that must know whether the
    // close succeeded (a full disk can show only here). False on failure,
    // with errno set; the descriptor is given up either way.
    bool close() { return ::close(std::exchange(value_, -1)) == 0; }

private:
    void reset(int value = -1) {
        if (value_ >= 0) ::close(value_);
        value_ = value;
    }

    int value_ = -1;
};

}  // namespace System
