#pragma once

#include <QtCore/QString>

namespace plix {

// The market a client serves. Its rules take it as a value; the build only
// chooses the default that the composition roots pass in.
enum class Market { Overseas, Cn };

// Overseas for a configuration that says exactly "overseas"; every other
// value, or none, is the cn market.
Market marketFromConfig(const QString &configured);

// The market this binary was built for. Read only where a front end is
// composed (the shell, the command-line tool).
Market defaultMarket();

// "overseas" or "cn": the endpoint table's and the request query's name.
QString marketRegion(Market market);

// Telephone country code (without "+") that sign-in forms start with.
QString defaultLoginAreaCode(Market market);

// Zone suffix for the service's zone-less timestamps.
QString naiveTimestampOffset(Market market);

// Sign-in starts with the choice of method (e-mail, phone, Google) overseas,
// on the phone form in cn.
bool offersSignInMethodChoice(Market market);

// The user may switch the display language (when the service allows it)
// overseas; cn always shows zh-CN.
bool offersDisplayLanguageSwitch(Market market);

// Docks and public social content exist only in cn.
bool hasDocks(Market market);

} // namespace plix
