/*
 * Converts text between Windows-1252 bytes and UTF-8 in both directions, sharing one table for the
 * 0x80..0x9F range. Reading maps each byte to one code point and encodes it. Writing decodes each
 * UTF-8 sequence and maps its code point back to one byte, or to '?' when there is none. Because
 * undefined bytes are read as their own value, they survive a round trip.
 */
#include "Texte1252.h"

#include <array>
#include <cstdint>

namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the five bytes Windows-1252 leaves undefined.
constexpr std::array<char32_t, 32> kPlage80 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Emits one to three bytes. The code points it gets come from a byte or from the table, so they
// are at most 0x2122 and never need the four-byte form.
void ajouterUtf8(std::string& sortie, char32_t c) {
    if (c < 0x80) {
        sortie += static_cast<char>(c);
    } else if (c < 0x800) {
        sortie += static_cast<char>(0xC0 | (c >> 6));
        sortie += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        sortie += static_cast<char>(0xE0 | (c >> 12));
        sortie += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        sortie += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char octetPour(char32_t c) {
    // Bytes below 0x80 and 0xA0..0xFF have the same value as their code point. For the rest, the
    // loop below searches the table: 0x20AC is found at index 0 and gives byte 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    // An undefined byte was read as the code point of its value: it goes back as that byte.
    if (c < 0xA0 && kPlage80[c - 0x80] == 0) return static_cast<char>(c);
    for (std::size_t i = 0; i < kPlage80.size(); ++i)
        if (kPlage80[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string depuisWindows1252(std::string_view octets) {
    std::string sortie;
    sortie.reserve(octets.size());
    for (unsigned char b : octets) {
        if (b < 0x80) {
            sortie += static_cast<char>(b);
        } else if (b < 0xA0) {
            char32_t c = kPlage80[b - 0x80];
            ajouterUtf8(sortie, c ? c : b);
        } else {
            ajouterUtf8(sortie, b);
        }
    }
    return sortie;
}

std::string versWindows1252(std::string_view utf8) {
    std::string sortie;
    sortie.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[i]);
        // Counts the trailing bytes the lead byte announces: 0xC3 gives 1, 0xE2 gives 2, 0xF0
        // gives 3. A stray continuation byte, or a byte of 0xF8 or above, gives 4.
        std::size_t suite = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : 4;
        if (suite == 4 || i + suite >= utf8.size()) {  // bad lead byte or cut sequence
            sortie += '?';
            ++i;
            continue;
        }
        // Keeps the lead's payload bits with 0x3F >> suite, which is 0x1F for two bytes. For "é",
        // C3 A9: 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is written back as byte
        // 0xE9.
        char32_t c = suite == 0 ? b : (b & (0x3F >> suite));
        bool valide = true;
        for (std::size_t k = 1; k <= suite; ++k) {
            auto s = static_cast<unsigned char>(utf8[i + k]);
            valide = valide && (s & 0xC0) == 0x80;
            c = (c << 6) | (s & 0x3F);
        }
        sortie += valide ? octetPour(c) : '?';
        // After a bad continuation byte only the lead is skipped, so the next byte is read again
        // as a lead of its own.
        i += valide ? suite + 1 : 1;
    }
    return sortie;
}
