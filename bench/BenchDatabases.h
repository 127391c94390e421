#pragma once
// Generated databases for the benchmarks, made once and kept: SQLite files in a cache folder,
// PostgreSQL databases on the server named by TT_PG_HOST, TT_PG_PORT, TT_PG_USER.

#include "server/Sql.h"

#include <QString>
#include <optional>

namespace tt::bench {

struct BenchDatabase {
    DbTarget target;
    int lessons = 0;
};

// The database of `lessons` generated lessons on the engine, generating it when it is missing.
// Nothing when the engine is not available (PostgreSQL without TT_PG_HOST).
std::optional<BenchDatabase> benchDatabase(Engine engine, int lessons);

}  // namespace tt::bench
