#pragma once
// The current level format: the shared value encodings of the world, object,
// robot and run-state messages (protobuf wire format through protozero), the
// object messages with their kind messages, and the robot message. The
// World's own writer and reader are World::WriteWorld and World::ReadWorld.
//
// Every reader here may throw protozero::exception (a length past the end,
// a varint over ten bytes, a wire type that does not match the field); the
// world and run-state readers turn it into their "damaged" refusal.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <protozero/pbf_reader.hpp>
#include <protozero/pbf_writer.hpp>

#include "engine/foundation/kesp_string.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Player;
class Robot;
class World;

// A field whose wire type is not the one its number is read as.
struct WireTypeMismatch : protozero::exception {
    const char* what() const noexcept override { return "wire type mismatch"; }
};

// ---- readers of one field, each checking the wire type ----
uint32_t FieldUInt(protozero::pbf_reader& r);
int32_t FieldInt(protozero::pbf_reader& r);
bool FieldBool(protozero::pbf_reader& r);
float FieldFloat(protozero::pbf_reader& r);
protozero::data_view FieldView(protozero::pbf_reader& r);

// ---- value encodings ----
void PutInt(protozero::pbf_writer& w, uint32_t field, int32_t value);
void PutUInt(protozero::pbf_writer& w, uint32_t field, uint32_t value);
void PutBool(protozero::pbf_writer& w, uint32_t field, bool value);
void PutFloat(protozero::pbf_writer& w, uint32_t field, float value);
void PutPoint(protozero::pbf_writer& w, uint32_t field, KespPoint p);
void PutGridPoint(protozero::pbf_writer& w, uint32_t field, IPoint p);
void PutGridPointAlways(protozero::pbf_writer& w, uint32_t field, IPoint p);
void PutRect(protozero::pbf_writer& w, uint32_t field, const KespRect& r);
void PutGridRect(protozero::pbf_writer& w, uint32_t field, const KespRect& r);
// Appends a nested message, or nothing when it is empty.
void PutNested(protozero::pbf_writer& w, uint32_t field, const std::string& bytes);

KespPoint GetPoint(protozero::data_view view);
IPoint GetGridPoint(protozero::data_view view);
KespRect GetRect(protozero::data_view view, bool asInts);
// Appends a repeated uint32 field, packed or one value per occurrence.
void GetUInts(protozero::pbf_reader& r, std::vector<uint32_t>& list);

// ---- object messages ----
// {kind id, kind-message field number}, fields 20 to 47 in order.
struct KindRow {
    int32_t kind;
    uint32_t field;
};
extern const KindRow gKinds[28];

// What one object message gives the world reader.
struct ReadObject {
    Player* player = nullptr;
    bool paused = false;
    int32_t dripIndex = 0;
    bool hasCell = false;
    IPoint cell;
    bool hasHubCell = false;
    IPoint hubCell;
    bool padCellDiffers = false;
};

using ObjectIndexMap = std::map<const Player*, int32_t>;
using HubCellMap = std::map<const Player*, IPoint>;

bool Writes(World* world, Player* object);
// The kind-message field number of a written object (0 for none).
uint32_t KindField(Player* object);
void WriteKind(protozero::pbf_writer& w, Player* object, const ObjectIndexMap& index, const HubCellMap& hubs);
// One whole object message.
std::string WriteObjectMessage(World* world, Player* object, bool paused, const ObjectIndexMap& index,
                               const HubCellMap& hubs);
bool ReadObjectMessage(protozero::data_view view, ReadObject& out, World* world, std::string* reason);
bool ReadKind(protozero::pbf_reader& r, uint32_t field, Player* object, ReadObject& out);
bool IsItsBlock(int kind, int code);

// ---- the robot message ----
std::string WriteRobotMessage(Robot* robot, const ObjectIndexMap& index, int32_t coins);
void ClearRobot(Robot* robot);
void ReadRobot(protozero::data_view view, Robot* robot, int32_t* coins, uint32_t* pushed);
void RebuildPowerupOrder(Robot* robot);

// The most cells World::ReadWorld accepts; the format's 67,108,864 unless
// a fuzzer lowers it.
extern int64_t gReadWorldCellLimit;

// ---- the run-state message of a resume save ----
// The identity a run-state message carries.
struct LevelSession {
    int32_t levelNumber = -1;
    String levelPath;
    uint32_t contentHash = 0;
    String recordingName;
    int32_t saveNumber = 0;
    // The SHA-256 of the level's bytes, 64 hexadecimal digits (field 23,
    // 32 bytes; "" in the save of an older game).
    std::string contentSha256;
};
// Reads only the identity (fields 1, 2, 3, 21, 22, 23); false on damage.
bool ReadSessionIdentity(const std::string& bytes, LevelSession& session);
// Adds the level's SHA-256 (64 hexadecimal digits; nothing for "") to a
// run-state message.
void AddSessionContentSha256(std::string& session, const std::string& sha256);

// Converts an old-format level file into a World message of physics
// version 2; false with "not a .nubbo level" or "the level can't be read".
bool UpgradeNubboWorld(const String& path, std::string& world, std::string* error);
