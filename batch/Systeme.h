// What the batch needs of the system beyond the standard library: a file descriptor that closes itself, and
// the reason of a failed file operation in French, as the user reads it.
#pragma once

#include <unistd.h>

#include <string>
#include <utility>

// From errno's value.
std::string raisonSysteme(int code);

// Closes the descriptor when it goes.
class Descripteur {
public:
    explicit Descripteur(int fd = -1) : fd_(fd) {}
    ~Descripteur() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descripteur(Descripteur&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
    Descripteur& operator=(Descripteur&& autre) noexcept {
        std::swap(fd_, autre.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int fermer() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};
