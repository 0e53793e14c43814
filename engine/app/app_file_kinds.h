#pragma once
// The kinds of the player's files the application framework itself keeps,
// declared with the door of the player's files (file_stamp.h): the
// settings, achievements and leaderboards, the folder's own checks and
// logs, and the cloud folder's files. The game declares its own beside
// them.

void DeclareAppFileKinds();
