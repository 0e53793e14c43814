// Interim bodies until the swipe box is built: the CPU's own behaviour.
#include "engine/ui/kesp_swipe_box.h"

SwipeBox::SwipeBox() {}
SwipeBox::~SwipeBox() {}
void SwipeBox::Core_Update() { CPU::Core_Update(); }
void SwipeBox::Core_Draw() { CPU::Core_Draw(); }
void SwipeBox::Core_TouchStart(int x, int y) { CPU::Core_TouchStart(x, y); }
void SwipeBox::Core_TouchMove(int x, int y) { CPU::Core_TouchMove(x, y); }
void SwipeBox::Core_TouchEnd(int x, int y) { CPU::Core_TouchEnd(x, y); }
void SwipeBox::Spin(int step) { CPU::Spin(step); }
void SwipeBox::Core_DrawUnder() {}
void SwipeBox::SwipeAreaResized() {}
void SwipeBox::SetPos(float x, float y) { mScroll = KespPoint(x, y); }
void SwipeBox::Clamp() {}
KespRect SwipeBox::GetVisibleArea() { return KespRect(mScroll.x, mScroll.y, 0.0f, 0.0f); }
KespPoint SwipeBox::ConvertVisibleToWorld(float x, float y) { return KespPoint(x, y); }
KespPoint SwipeBox::ConvertWorldToVisible(float x, float y) { return KespPoint(x, y); }
void SwipeBox::GuaranteeVisible(float, float) {}

SwipePages::SwipePages() {}
SwipePages::~SwipePages() {}
void SwipePages::Core_Update() { SwipeBox::Core_Update(); }
void SwipePages::Core_TouchStart(int x, int y) { SwipeBox::Core_TouchStart(x, y); }
void SwipePages::Core_TouchMove(int x, int y) { SwipeBox::Core_TouchMove(x, y); }
void SwipePages::Core_TouchEnd(int x, int y) { SwipeBox::Core_TouchEnd(x, y); }
void SwipePages::ScrollTo(int, int) {}
