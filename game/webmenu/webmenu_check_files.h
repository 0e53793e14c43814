#pragma once
// The pages' self-test and tour keep their folder as they found it:
// "check.stock" notes every file and folder of the sandbox (it only looks),
// and "check.tidy" removes what came since, but the files of the levels the
// page names in "keep" (left for the next start). Both answer only while a
// self-test runs (QVX_WEBMENU_CHECK or QVX_WEBMENU_TOUR set).

#include <optional>
#include <set>
#include <string>

struct Json;

// Runs cmd when it is one of the two, with the stock the bridge keeps (paths
// below the sandbox folder, a folder's ending in '/'); false for any other
// command.
bool WebMenuCheckFilesCommand(const std::string& cmd, const Json& args, std::optional<std::set<std::string>>& stock,
                              std::string& result, std::string& error);
