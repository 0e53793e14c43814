#pragma once
// Environment variables set for the life of an object.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

// Sets variables for the life of the object and puts the old values back.
class ScopedEnv {
public:
    ~ScopedEnv() {
        for (auto& [name, value] : mSaved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const char* value) {
        if (!mSaved.count(name)) {
            const char* old = std::getenv(name.c_str());
            mSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value, 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> mSaved;
};
