/*
 * Holds the SQL that creates the two tables, which the migration in AppDatabase runs inside one
 * transaction. A file at version 0 gets both statements, a file at version 1 only the usage_events
 * one. Because a table that already exists is left as it is, editing a column here reaches new
 * files only; existing files also need a higher kSchemaVersion and a migration step that alters
 * them.
 */
#include "core/database/tables.h"

namespace tables {

// IF NOT EXISTS keeps the migration safe to repeat on a file whose version
// number was not written (for example after an interrupted first start).
const char* const kCreateTransformHistory = "CREATE TABLE IF NOT EXISTS transform_history ("
                                            "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                            "transform_id TEXT NOT NULL, "
                                            "transform_name TEXT NOT NULL, "
                                            "input_text TEXT NOT NULL, "
                                            "output_text TEXT NOT NULL, "
                                            "input_length INTEGER NOT NULL, "
                                            "output_length INTEGER NOT NULL, "
                                            "created_at TEXT NOT NULL)";

// An insert must supply each column except id, which SQLite assigns, and extra, which falls back
// to an empty JSON object.
const char* const kCreateUsageEvents = "CREATE TABLE IF NOT EXISTS usage_events ("
                                       "id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                                       "timestamp TEXT NOT NULL, "
                                       "provider TEXT NOT NULL, "
                                       "model_id TEXT NOT NULL, "
                                       "input_tokens INTEGER NOT NULL, "
                                       "output_tokens INTEGER NOT NULL, "
                                       "cost_usd REAL NOT NULL, "
                                       "task_label TEXT NOT NULL, "
                                       "extra TEXT NOT NULL DEFAULT '{}')";

} // namespace tables
