// The notice a connection gives just before one of its transactions ends, which closes the cursors open in it;
// when the attachment ends with it, the statements prepared on it go too. Statements and queries hear it for
// as long as they keep their subscription.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class AvisFinTransaction {
public:
    using Reaction = std::function<void(std::uint32_t transaction, bool finAttachement)>;

    // Hears the notice until it goes.
    class Abonnement {
    public:
        Abonnement() noexcept = default;
        Abonnement(AvisFinTransaction& avis, std::uint64_t numero) noexcept : avis_(&avis), numero_(numero) {}
        ~Abonnement() {
            if (avis_) avis_->retirer(numero_);
        }
        Abonnement(Abonnement&& autre) noexcept
            : avis_(std::exchange(autre.avis_, nullptr)), numero_(autre.numero_) {}
        Abonnement& operator=(Abonnement&& autre) noexcept {
            if (this != &autre) {
                if (avis_) avis_->retirer(numero_);
                avis_ = std::exchange(autre.avis_, nullptr);
                numero_ = autre.numero_;
            }
            return *this;
        }
        Abonnement(const Abonnement&) = delete;
        Abonnement& operator=(const Abonnement&) = delete;

    private:
        AvisFinTransaction* avis_ = nullptr;
        std::uint64_t numero_ = 0;
    };

    AvisFinTransaction() = default;
    AvisFinTransaction(const AvisFinTransaction&) = delete;
    AvisFinTransaction& operator=(const AvisFinTransaction&) = delete;

    // The reaction must not throw.
    [[nodiscard]] Abonnement ecouter(Reaction reaction) {
        reactions_.emplace_back(++dernier_, std::move(reaction));
        return Abonnement(*this, dernier_);
    }
    // By position, so that a listener a reaction adds does not upset the walk.
    void annoncer(std::uint32_t transaction, bool finAttachement) const noexcept {
        for (std::size_t i = 0; i < reactions_.size(); ++i) reactions_[i].second(transaction, finAttachement);
    }

private:
    void retirer(std::uint64_t numero) noexcept {
        std::erase_if(reactions_, [numero](const auto& entree) { return entree.first == numero; });
    }

    std::vector<std::pair<std::uint64_t, Reaction>> reactions_;
    std::uint64_t dernier_ = 0;
};
