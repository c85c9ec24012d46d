#pragma once

namespace plix::devserver {

class Database;

// Brings the schema to the newest version: each numbered migration runs in
// one transaction together with the version bump, so a kill mid-way leaves
// the previous version intact.
void migrate(Database &db);

// The version migrate() leads to.
int latestSchemaVersion();

} // namespace plix::devserver
