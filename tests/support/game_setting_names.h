/*
 * Supplies one fixed, read-only list of setting names, in which position carries meaning as well
 * as spelling.
 */
#pragma once
// The names of the game's 29 settings in the order they are registered
// (after the framework's own).

#include <string>
#include <vector>

// The vector is built on the first call and shared by later ones, so the reference stays valid
// until static destruction; copy it to sort or extend it.
inline const std::vector<std::string>& GameSettingNames() {
    // Pad names can't be derived from the key names: Controls.Map pairs with Controls.Pad.Map2,
    // and the zoom entries come later in the pad group.
    static const std::vector<std::string> names = {
        "AvatarVersion",       "RestartWindow",        "TagFilter2",          "NoFlashes",
        "QVXSession",          "TouchControls",        "Controls.ZoomIn",     "Controls.ZoomOut",
        "Controls.Left",       "Controls.Right",       "Controls.Up",         "Controls.Down",
        "Controls.Jump",       "Controls.Shoot",       "Controls.Rocket",     "Controls.RocketUp",
        "Controls.Menu",       "Controls.Map",         "Controls.Pick",       "Controls.UseController",
        "Controls.Pad.Jump",   "Controls.Pad.Shoot",   "Controls.Pad.Rocket", "Controls.Pad.RocketUp",
        "Controls.Pad.ZoomIn", "Controls.Pad.ZoomOut", "Controls.Pad.Map2",   "Controls.Pad.Look",
        "Controls.Pad.Menu"};
    return names;
}
