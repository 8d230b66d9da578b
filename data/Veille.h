// Internal to the data layer: the watch over the calls to the servers. A call that runs past its attachment's
// delay is interrupted, then its link to the server cut, so that a server that no longer answers (stopped,
// overloaded for good, or out of reach) never holds the program without bound; the call then fails and says so.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "ApiFirebird.h"
#include "ErreurBase.h"

namespace veille {

// From now on the attachment's calls are watched with that delay (0: not watched); chaine names its server.
void surveiller(std::uint32_t attachement, std::chrono::seconds delai, const std::string& chaine);
// The attachment is gone.
void oublier(std::uint32_t attachement) noexcept;

// One call to the server in hand on this thread, for as long as it lives.
class Appel {
public:
    explicit Appel(std::uint32_t attachement);
    ~Appel();
    Appel(const Appel&) = delete;
    Appel& operator=(const Appel&) = delete;

    // The call's error as the status vector gives it, or nothing when it holds none; a call that ran past its
    // delay fails as a server without answer, whatever the library says.
    void verifier(const ISC_STATUS* statut) const;

private:
    std::uint64_t numero_;
};

}  // namespace veille
