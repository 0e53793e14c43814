#pragma once
// The kinds of the player's files the game keeps, each declared once with
// the door of the player's files (file_stamp.h): its paths, its reader, its
// merge, what a kept copy of it is called and how that copy comes back.

void DeclareGameFileKinds();
