// The one error type of the database layer: the server's interpreted status vector and its code, or a
// French explanation of it with the server's own text kept as the detail.
#pragma once

#include <stdexcept>
#include <string>

class ErreurBase : public std::runtime_error {
public:
    explicit ErreurBase(const std::string& message, long gdscode = 0, int sqlcode = 0, std::string detail = {})
        : std::runtime_error(message), gdscode_(gdscode), sqlcode_(sqlcode), detail_(std::move(detail)) {}

    long gdscode() const noexcept { return gdscode_; }
    int sqlcode() const noexcept { return sqlcode_; }
    // The server's own text when the message explains it; empty when the message is that text.
    const std::string& detail() const noexcept { return detail_; }
    std::string texteServeur() const { return detail_.empty() ? std::string(what()) : detail_; }

private:
    long gdscode_;
    int sqlcode_;
    std::string detail_;
};
