#pragma once

// The database schema. Only the access objects (HistoryDao, UsageDao) and the
// migration in AppDatabase use these; nothing else touches SQL.
namespace tables {

// Stored in PRAGMA user_version. Version 1 had only transform_history.
inline constexpr int kSchemaVersion = 2;

inline constexpr char kTransformHistory[] = "transform_history";
inline constexpr char kUsageEvents[] = "usage_events";

// One row per accepted transform step. Lengths are UTF-16 code units;
// created_at is local wall-clock ISO 8601 text without zone designator.
extern const char* const kCreateTransformHistory;

// One row per AI request. timestamp is UTC ISO 8601 text ending in "Z";
// extra is a JSON object.
extern const char* const kCreateUsageEvents;

} // namespace tables
