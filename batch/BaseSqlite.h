// A small owning wrapper over SQLite, for the files a run keeps beside its report: the connection and its
// prepared statements, each owned once; every failing call throws ErreurSqlite with SQLite's own message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

class ErreurSqlite : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BaseSqlite {
public:
    enum class Ouverture { Creer, Ecrire, Lire };
    // Creer makes a new file (one already there is an error); Ecrire and Lire open one that exists.
    BaseSqlite(const std::filesystem::path& chemin, Ouverture ouverture);
    ~BaseSqlite();
    BaseSqlite(const BaseSqlite&) = delete;
    BaseSqlite& operator=(const BaseSqlite&) = delete;

    void executer(const std::string& sql);
    sqlite3* poignee() const { return base_; }

private:
    sqlite3* base_ = nullptr;
};

class InstructionSqlite {
public:
    InstructionSqlite(BaseSqlite& base, const std::string& sql);
    ~InstructionSqlite();
    InstructionSqlite(const InstructionSqlite&) = delete;
    InstructionSqlite& operator=(const InstructionSqlite&) = delete;

    // Binds by position, from 1.
    InstructionSqlite& lier(int position, std::int64_t valeur);
    InstructionSqlite& lier(int position, const std::string& texte);
    InstructionSqlite& lierOctets(int position, const std::string& octets);
    InstructionSqlite& lierNul(int position);
    // Steps once: true while a row is there to read.
    bool pas();
    // Runs it to its end and makes it ready for new values.
    void executer();
    void reinitialiser();

    bool estNul(int colonne) const;
    std::int64_t entier(int colonne) const;
    std::string texte(int colonne) const;  // a blob's bytes too

private:
    void verifier(int code) const;
    BaseSqlite& base_;
    sqlite3_stmt* instruction_ = nullptr;
};
