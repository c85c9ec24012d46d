#pragma once

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;
class Messages;
class Users;

// Demo accounts, islands, agents and conversations for `--seed demo`. Runs
// once per database (in one transaction); later runs change nothing.
// Returns false when the database was already seeded.
bool seedDemo(Database &db, Users &users, Messages &messages, Clock &clock);

// `count` more two-person islands of the demo user (with 200 messages each)
// for `--seed scale:N`, after the demo data. Once per database, like the demo.
bool seedScale(Database &db, Users &users, Messages &messages, Clock &clock, int count);

} // namespace plix::devserver
