// The one error type of the database layer: the server's interpreted status vector and its code, or a
// French explanation of it with the server's own text kept as the detail.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class ErreurBase : public std::runtime_error {
public:
    // codes: every error code of the status vector, the first one (gdscode) leading.
    explicit ErreurBase(const std::string& message, std::vector<long> codes = {}, int sqlcode = 0,
                        std::string detail = {})
        : std::runtime_error(message), codes_(std::move(codes)), sqlcode_(sqlcode), detail_(std::move(detail)) {}

    long gdscode() const noexcept { return codes_.empty() ? 0 : codes_.front(); }
    const std::vector<long>& codes() const noexcept { return codes_; }
    int sqlcode() const noexcept { return sqlcode_; }
    // The server's own text when the message explains it; empty when the message is that text.
    const std::string& detail() const noexcept { return detail_; }
    std::string texteServeur() const { return detail_.empty() ? std::string(what()) : detail_; }
    // On a lock conflict, the number of the other user's transaction that holds the row, when the server
    // gives it.
    std::optional<long> transactionConcurrente() const noexcept { return concurrente_; }
    void setTransactionConcurrente(std::optional<long> numero) noexcept { concurrente_ = numero; }
    // A call the server did not answer within the connection's delay: interrupted, its link cut.
    struct SansReponse {
        std::string serveur;  // the attachment string
        int secondes = 0;
    };
    const std::optional<SansReponse>& sansReponse() const noexcept { return sansReponse_; }
    void setSansReponse(SansReponse sansReponse) { sansReponse_ = std::move(sansReponse); }

private:
    std::vector<long> codes_;
    int sqlcode_;
    std::string detail_;
    std::optional<long> concurrente_;
    std::optional<SansReponse> sansReponse_;
};
