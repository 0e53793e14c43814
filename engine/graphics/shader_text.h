#pragma once
// Text helpers shared by the shader reader and its two translators.

#include <string>

#include "engine/foundation/containers.h"
#include "engine/foundation/kesp_string.h"

class Graphics;
class GraphicsBackend;

// The application's Graphics (null without one) and the backend the shader
// talks to (the default one without a Graphics).
Graphics* ShaderGraphics();
GraphicsBackend& ShaderCore();

namespace shader_text {

// ASCII case ignored.
bool SameI(const char* a, const char* b);
bool StartsI(const String& text, const char* prefix);

std::string Std(const String& s);
String FromStd(const std::string& s);

// Every occurrence of from, left to right, case significant.
void ReplaceAll(std::string& text, const char* from, const char* to);

// A declaration: the type before the first blank, the name after it (empty
// when there is no blank).
void Split(const String& piece, String& type, String& name);

// The statement pieces of a block body.
void Statements(const String& body, Array<String>& out);

// The position of the closer that matches the opener at open, or -1.
int Matching(const std::string& text, size_t open, char openChar, char closeChar);

}  // namespace shader_text
