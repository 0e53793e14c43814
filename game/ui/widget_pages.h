#pragma once
// The pages of the widget demo: each fills the application with the widgets
// of one kind over the game's play and dialog sheets (which must be loaded):
// "buttons", "text", "rows", "minor", "popup", "console".

#include <string>

class CPU;
class DialogWidgetBundle;
class Graphics;
class RenderToSprite;

// The page names, in order; null-terminated.
extern const char* const kWidgetPages[];

// True for a page name the demo knows.
bool IsWidgetPage(const std::string& page);

// Adds the page's widgets to parent (the application); false for an unknown
// page. look serves the dialog rows; its number buttons are the caller's.
bool BuildWidgetPage(const std::string& page, CPU* parent, DialogWidgetBundle* look);

// Draws one of the number row's two 18 x 18 frames (a plus or a minus) into
// target: the game's own look has none, so the demo supplies them.
void DrawNumberFrame(Graphics& g, RenderToSprite& target, bool plus);
