// The tables the stock application keeps, as the test, demo and benchmark databases create them: only the
// columns the program reads or writes, as every customer's database holds them (theirs may hold more), with
// indexes of our own.
#pragma once

// The company list: one row per company.
extern const char* const kSchemaSocietes;
// One company's database: stores, products, families, stock rows, documents, with their indexes.
extern const char* const kSchemaSociete;
