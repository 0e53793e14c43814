#pragma once
// The box that says why the game can't start: a window of its own with the
// text in the project's pixel font, wrapped to the screen, and one OK button.
// It takes the keyboard focus (also without a window manager, where nothing
// else would give it) and stays over the game's window when there is one.

#include <string>
#include <vector>

struct SDL_Window;

namespace OS_Core {

enum class BoxEnd {
    kAnswered,    // Enter, keypad Enter, Space, Escape, a click on OK, or the window closed
    kQuitSignal,  // SIGTERM, SIGINT or SIGHUP came while it was shown
    kNotShown,    // no display to show it on
};

// Shows the box until it is answered or a quit signal comes (the caller then
// ends as it was going to), on SDL's video (started for the box and stopped
// again when the program has not started it). The quit signals are the
// box's while it is shown, blocked or not before; their handling before is
// back afterwards. Main thread only.
BoxEnd ShowFailureBox(const std::string& title, const std::string& text, SDL_Window* over = nullptr);

// The text cut into lines of at most columns characters: at blanks, a word
// longer than a line after its last '/' that fits, else anywhere; line
// breaks in the text are kept.
std::vector<std::string> WrapBoxText(const std::string& text, int columns);

}  // namespace OS_Core
