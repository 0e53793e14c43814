#pragma once
// While held, settings files (the application's settings and every other
// file kept in the settings format) are not written: a tool mode that reads
// the player's files must leave them as they are.

void HoldSettingsWrites(bool held);
bool SettingsWritesHeld();
