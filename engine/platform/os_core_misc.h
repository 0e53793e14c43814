#pragma once
// Minor platform services: local time, clipboard, message boxes, opening
// URLs, user and system names, the two log files, the hooks that other
// platforms fill, and the game-service connection (none on this platform).

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/foundation/kesp_string.h"

namespace OS_Core {

// The local time of now + offset seconds: hour 0-23, minute 0-59, second
// 0-60, month 1-12, day 1-31, year with century, weekday 0-6 (0 Sunday).
// A null pointer skips its value.
void GetTime(int offset, int* hour, int* minute, int* second, int* month, int* day, int* year, int* weekday);

void CopyToClipboard(const char* text);
// The clipboard text (empty when there is none).
String PasteFromClipboard();

// A modal information box. kind 0: "OK" (1); kind 1: "Yes" (1) and "No"
// (0); other kinds also "Cancel" (-1, Escape). The pressed button's id, 1
// when SDL reports none; when no box can be shown (also in headless runs,
// ZTP_HIDDEN or ZTP_PADTEST set) 1 for kind 0 and 0 for the others.
int MessageBox(const char* title, const char* message, int kind);
// The buttons of a box of that kind, in order.
std::vector<SDL_MessageBoxButtonData> MessageBoxButtons(int kind);

// Opens an http:// or https:// URL with the desktop's URL opener (no
// shell); false when that was started. Any other text opens nothing: true.
bool Execute(const char* text);

// "USER" when set and not empty, else "Anonymous"; decided once per run.
const char* GetLocalName();
// The distribution name (getLinuxDistributionName) into out (2048 bytes).
void GetOSVersion(char* out);
const char* GetOSQuarantine();

// Reads the PRETTY_NAME value of os-release text: one leading and one
// trailing double quote removed; empty when there is no such line. False
// with error set for text that is not os-release text (zero bytes, control
// characters in the value, a value of 2048 bytes or more).
bool ParseOSRelease(const char* text, int count, std::string& name, std::string& error);

// Switches Log on or off (off at start).
void LogEnable(bool on);
// While on, appends one printf-formatted line to the application-storage
// folder's "log.txt" (deleted and headed on the first line of a run).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends line and "\r\n" to a log that starts over (the old one kept as
// path + "_backup") when it is above 64000 bytes at the first call of a run
// that finds it.
void SecureLog(const char* path, const char* line);
// Forgets the run's log decisions (the log path, the size check done).
void ResetLogState();

// ---- hooks that have no effect here ----
void CatchCrashes(const char* text);
void SetWindowAsTool();
void MakeTrayApp(const char* text);
void SetTrayTooltip(const char* text);
void SetTrayBubble(const char* title, const char* text);
void Archive(const char* folder, const std::vector<std::string>& files, const char* archive, float* progress);
void UnArchive(const char* archive, const char* folder, float* progress);
// "" (no file dialog here).
const char* GetFilename(const char* title, const char* filter, bool save);
// Leaves out untouched.
void GetAppID(char* out);
// The partner query hooks: 0, 0, null, nothing.
long long PartnerQuery(long long code);
long long PartnerQuery(const char* text, void* data);
const char* PartnerQueryString(const char* text, void* data);
void PartnerQueryBytes(const char* text, char** data, int* length);

}  // namespace OS_Core

// The distribution name: the PRETTY_NAME of the os-release file, "" when it
// has none, "Unknown" when it cannot be read or is not os-release text.
String getLinuxDistributionName(const char* file = "/etc/os-release");

void InitKUtility();
void ShutdownKUtility();
void WriteKUtility(const char* text);
void ClearKUtility();
void QueueCleanup();
// Ends the process at once with that exit status.
[[noreturn]] void QueueCrashCatcher(int status);

// The platform's game-service connection: none on this platform.
namespace Social_Core {
void Startup();
void Shutdown();
void SignOut();
void Pump();
bool IsConnected();
bool IsConnecting();
const char* GetPlayerName();
void ShowScores();
void ShowAchievements();
void SubmitScore(const char* name, int value);
void SubmitAchievement(const char* name, float progress);
}  // namespace Social_Core
