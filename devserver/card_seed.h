#pragma once

namespace plix {
class Clock;
}

namespace plix::devserver {

class Database;

// Attaches the demo cards to agent messages of the demo islands.
void seedDemoCards(Database &db, Clock &clock);

} // namespace plix::devserver
