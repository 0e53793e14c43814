// Interim bodies until the message box is built.
#include "game/app/msg_box.h"

MsgBox::MsgBox() {}
MsgBox::~MsgBox() {}
void MsgBox::GoX(String, KespPoint, bool, std::function<void(String)>) {}
void MsgBox::GoNoThrottle(String, KespPoint, bool) {}
void MsgBox::Click(String) {}
bool IsMsgBoxActive() { return false; }
