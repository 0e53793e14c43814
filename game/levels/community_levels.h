#pragma once
// The community levels the game downloaded: each content of a level of the
// sharing service in a file of its own, named by the level's id and the
// SHA-256 of the bytes, "sandbox://COMMUNITY64\12-<sha256>.quorlet"
// (".nubbo" for a level in the older format). The level's resume save,
// "sandbox://PZRESUME-12.sav", names that file and its SHA-256, so it is
// dropped only when that level's own content changed.

#include <string>
#include <vector>

#include "engine/foundation/kesp_string.h"

extern const char kCommunityFolder[];  // "sandbox://COMMUNITY64\"

// The path of the id's file of that content.
String CommunityLevelFile(int id, const std::string& sha256, bool currentFormat);
// The id's file of that content whose bytes still are it (bytes, when
// given, receive them); "" when there is none.
String FindCommunityLevel(int id, const std::string& sha256, std::string* bytes = nullptr);
// Keeps downloaded bytes as the id's file of their content (written once:
// a file that already holds them stays); its path, or "" with why in words.
String KeepCommunityLevel(int id, const std::string& bytes, std::string* why);
// Whether path names a community level's file: its id and SHA-256 then.
bool CommunityLevelOf(const std::string& path, int* id, std::string* sha256);
// Deletes the id's files of content other than those kept.
void DropOtherCommunityContents(int id, const std::vector<std::string>& kept);
// "sandbox://PZRESUME-12.sav".
String CommunityResumeSave(int id);

// What the id's resume save is to a play of the content sha256 (the file
// kept for it): none; one that resumes it; or one of other content, which
// is deleted then (told says so, for the player, naming the level as
// name).
enum class CommunitySave { kNone, kResumes, kDropped };
CommunitySave CheckCommunitySave(int id, const std::string& sha256, const std::string& name, std::string* told);
