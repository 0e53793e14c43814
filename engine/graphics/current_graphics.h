#pragma once
// The application's Graphics object as the parts of the drawing layer that
// are not handed one (the debug overlay, shaders) reach it. App::Go sets it;
// tests set their own with ScopedCurrentGraphics.

class Graphics;

// The Graphics in force; null until one is set.
Graphics* GetCurrentGraphics();
// Sets it (null: none). The caller keeps ownership.
void SetCurrentGraphics(Graphics* graphics);

class ScopedCurrentGraphics {
public:
    explicit ScopedCurrentGraphics(Graphics* graphics);
    ~ScopedCurrentGraphics();
    ScopedCurrentGraphics(const ScopedCurrentGraphics&) = delete;
    ScopedCurrentGraphics& operator=(const ScopedCurrentGraphics&) = delete;

private:
    Graphics* mPrevious;
};
