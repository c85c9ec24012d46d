// An area the desktop client leaves to the phone app.
RouteScreen {
    phoneApp: true
}
