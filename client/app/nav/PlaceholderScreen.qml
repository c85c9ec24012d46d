// A screen whose feature has not landed on the desktop yet.
RouteScreen {
    phoneApp: false
}
