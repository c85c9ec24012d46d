/*
 * Runs GroupCountStore::resolveGate over a table of sign-in status, loaded, failed and web-screen
 * flags. The rows fix an order of weight: the web screen or an anonymous user gives None whatever
 * else holds, a loaded list beats a failure, and just then do Failed and Loading apply.
 */
#include "app/features/frame/group_count_store.h"

#include <gtest/gtest.h>

using plix::app::GroupCountStore;
using Gate = GroupCountStore::Gate;
using Status = plix::app::AuthStore::Status;

TEST(GroupCountGate, Table) {
    struct Case {
        Status auth;
        bool loaded;
        bool failed;
        bool onWeb;
        Gate gate;
    };
    const Case cases[] = {
        {Status::Loading, false, false, false, Gate::Loading},
        {Status::Authed, false, false, false, Gate::Loading},
        {Status::Authed, false, true, false, Gate::Failed},
        {Status::Authed, true, false, false, Gate::None},
        {Status::Authed, true, true, false, Gate::None}, // kept islands stay usable offline
        {Status::Anon, false, true, false, Gate::None},
        {Status::Anon, false, false, false, Gate::None},
        {Status::Authed, false, true, true, Gate::None}, // never over the in-app web screen
        {Status::Loading, false, false, true, Gate::None},
    };
    for (const Case &c : cases) {
        // The inputs are streamed because a failed row would otherwise show just the two gates.
        EXPECT_EQ(GroupCountStore::resolveGate(c.auth, c.loaded, c.failed, c.onWeb), c.gate)
            << int(c.auth) << c.loaded << c.failed << c.onWeb;
    }
}
