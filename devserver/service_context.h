/*
 * Bundles references to the parts that Service owns, so that route handlers can use them without
 * owning them.
 */
#pragma once

#include <QtCore/QString>

namespace plix::devserver {

struct ServerOptions;
class OffsetClock;
class Database;
class TokenService;
class OtpService;
class Users;
class Spaces;
class Messages;
class IslandPins;
class ReadPool;
class RealtimeHub;
class FaultTable;
class OAuthProvider;
class RequestLog;

// The service's parts, handed to each family of routes.
struct ServiceContext {
    // Service fills this struct by position, so a field added or moved here needs the same change
    // in its constructor.
    const ServerOptions &options;
    OffsetClock &clock;
    Database &db;
    TokenService &tokens;
    OtpService &otp;
    Users &users;
    Spaces &spaces;
    Messages &messages;
    IslandPins &pins;
    RealtimeHub &hub;
    FaultTable &faults;
    RequestLog &requests;
    OAuthProvider &oauth;
    ReadPool &reads;
};

} // namespace plix::devserver
