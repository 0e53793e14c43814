// What the application asks of the drawing side: the page and its letterbox
// margins, the frame's begin and end, and the fullscreen switch.

#include "engine/app/kesp_app.h"
#include "engine/platform/graphics_core.h"

void App::PageAndLetterbox(int& width, int& height, float& marginX, float& marginY) {
    width = Graphics_Core::GetPageWidth();
    height = Graphics_Core::GetPageHeight();
    marginX = 0.0f;
    marginY = 0.0f;
}

void App::DrawFrame() {
    PreRender();
    Render();
    PostRender();
}

void App::PreRender() { TranslateForVisibility(); }

void App::PostRender() { UnTranslateForVisibility(); }

void App::TranslateForVisibility() {}

void App::UnTranslateForVisibility() {}

void App::ToggleFullscreen() {}
