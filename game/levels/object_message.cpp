// Value encodings, object messages with their kind messages, and the robot
// message of the current level format.

#include <cstring>

#include "game/entities/acid.h"
#include "game/entities/acid_burner.h"
#include "game/entities/blue_guy.h"
#include "game/entities/boss.h"
#include "game/entities/buzzoid.h"
#include "game/entities/coin.h"
#include "game/entities/computer.h"
#include "game/entities/computron.h"
#include "game/entities/crate.h"
#include "game/entities/crate_button.h"
#include "game/entities/drip.h"
#include "game/entities/drip_boss.h"
#include "game/entities/energy_bolt.h"
#include "game/entities/greenguy.h"
#include "game/entities/gun_target.h"
#include "game/entities/lazor.h"
#include "game/entities/lever.h"
#include "game/entities/monster_energy.h"
#include "game/entities/nubbo.h"
#include "game/entities/phage.h"
#include "game/entities/pickup.h"
#include "game/entities/radio.h"
#include "game/entities/red_baby.h"
#include "game/entities/red_boss.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "game/levels/float_to_int.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

using protozero::data_view;
using protozero::pbf_reader;
using protozero::pbf_wire_type;
using protozero::pbf_writer;

int64_t gReadWorldCellLimit = 0x4000000;

// The World whose objects are being written (its radio messages).
static thread_local World* tWritingWorld = nullptr;

// ---- readers of one field ----

uint32_t FieldUInt(pbf_reader& r) {
    // protozero checks the wire type of a getter by assertion at most, so the type is tested here
    // and a mismatch is thrown. This file doesn't catch the exception: it passes through ReadKind,
    // ReadObjectMessage and ReadRobot to whoever called them.
    if (r.wire_type() != pbf_wire_type::varint) throw WireTypeMismatch();
    // All 64 bits are read and the low 32 kept, because PutInt writes negative numbers
    // sign-extended to 64 bits. A stored -1 arrives as 0xFFFFFFFFFFFFFFFF and leaves as
    // 0xFFFFFFFF. A larger foreign value is cut the same way and raises no error.
    return static_cast<uint32_t>(r.get_uint64());
}

// The low 32 bits are reinterpreted as signed, which undoes PutInt: 0xFFFFFFFF becomes -1 again.
int32_t FieldInt(pbf_reader& r) { return static_cast<int32_t>(FieldUInt(r)); }

bool FieldBool(pbf_reader& r) {
    // The type test comes before the length test, so a field of another type is reported as a
    // mismatch even at the end of the buffer.
    if (r.wire_type() != pbf_wire_type::varint) throw WireTypeMismatch();
    // protozero's get_bool reads the first byte before checking the end.
    if (r.length() == 0) throw protozero::end_of_buffer_exception{};
    return r.get_bool();
}

float FieldFloat(pbf_reader& r) {
    // A float travels as four raw bytes, so negative zero and NaN come back as they were written.
    // Fewer than four bytes left makes protozero throw its end-of-buffer exception.
    if (r.wire_type() != pbf_wire_type::fixed32) throw WireTypeMismatch();
    return r.get_float();
}

data_view FieldView(pbf_reader& r) {
    // The view points into the message's own bytes and copies nothing, so the buffer being read
    // must outlive it and the nested readers built on it.
    if (r.wire_type() != pbf_wire_type::length_delimited) throw WireTypeMismatch();
    return r.get_view();
}

// ---- value encodings ----

static bool IsPlusZero(float v) {
    uint32_t bits;
    // The bits are compared and not the value, since -0.0f == 0.0f is true. Negative zero has the
    // bits 0x80000000, counts as non-zero here and is written, so its sign survives a save and a
    // load.
    std::memcpy(&bits, &v, sizeof bits);
    return bits == 0;
}

// Zero is left out, as protobuf does for default values, so the reading side has to start from
// zero (ZeroKind, ClearRobot). A negative value is widened with its sign before it becomes a
// varint: -1 takes ten bytes, the standard int32 encoding, and FieldInt cuts it back to 32 bits.
void PutInt(pbf_writer& w, uint32_t field, int32_t value) {
    if (value != 0) w.add_uint64(field, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// Zero is left out here as well. Values for which zero must differ from "not given" are therefore
// stored plus one by the callers: pickup types, the drip of an acid drop and the robot's pushed
// crate.
void PutUInt(pbf_writer& w, uint32_t field, uint32_t value) {
    if (value != 0) w.add_uint64(field, value);
}

void PutBool(pbf_writer& w, uint32_t field, bool value) {
    if (value) w.add_uint64(field, 1);
}

// Only positive zero is left out; -0.0f and NaN are written.
void PutFloat(pbf_writer& w, uint32_t field, float value) {
    if (!IsPlusZero(value)) w.add_float(field, value);
}

// A nested message whose fields were all left out has no bytes, and then its field is left out
// too. The reader can't tell this from a message of zeros, so use it only where both mean the
// same. Where presence itself carries meaning, add_message is called directly.
void PutNested(pbf_writer& w, uint32_t field, const std::string& bytes) {
    if (!bytes.empty()) w.add_message(field, bytes);
}

// Answers an empty string for the cell (0, 0), since PutInt leaves both numbers out. PutGridPoint
// and PutGridPointAlways differ just in what they do with that empty string.
static std::string GridPointBytes(IPoint p) {
    std::string s;
    pbf_writer w(s);
    PutInt(w, 1, p.x);
    PutInt(w, 2, p.y);
    return s;
}

void PutPoint(pbf_writer& w, uint32_t field, KespPoint p) {
    std::string s;
    {
        // The nested writer appends straight to s; its scope ends before s is handed on, so the
        // bytes are complete when PutNested copies them into the outer message.
        pbf_writer n(s);
        PutFloat(n, 1, p.x);
        PutFloat(n, 2, p.y);
    }
    PutNested(w, field, s);
}

void PutGridPoint(pbf_writer& w, uint32_t field, IPoint p) { PutNested(w, field, GridPointBytes(p)); }

// Writes the field even for (0, 0), as a message of length zero. Readers that note the presence of
// the field (hasCell, hasHubCell) thus see a cell at the origin, which PutGridPoint would have
// dropped.
void PutGridPointAlways(pbf_writer& w, uint32_t field, IPoint p) { w.add_message(field, GridPointBytes(p)); }

void PutRect(pbf_writer& w, uint32_t field, const KespRect& r) {
    std::string s;
    {
        pbf_writer n(s);
        PutFloat(n, 1, r.x);
        PutFloat(n, 2, r.y);
        PutFloat(n, 3, r.w);
        PutFloat(n, 4, r.h);
    }
    PutNested(w, field, s);
}

// The same four field numbers as PutRect, but as integer varints instead of floats. The two are
// not interchangeable when read: GetRect needs asInts true for this one, otherwise the wire types
// don't match and it throws.
void PutGridRect(pbf_writer& w, uint32_t field, const KespRect& r) {
    std::string s;
    {
        pbf_writer n(s);
        PutInt(n, 1, FloatToInt(r.x));
        PutInt(n, 2, FloatToInt(r.y));
        PutInt(n, 3, FloatToInt(r.w));
        PutInt(n, 4, FloatToInt(r.h));
    }
    PutNested(w, field, s);
}

KespPoint GetPoint(data_view view) {
    KespPoint p(0.0f, 0.0f);
    pbf_reader r(view);
    // protozero wants each field either read or skipped before the next call of next(), hence the
    // skip for unknown tags. A coordinate that is missing stays 0, and of a repeated one the last
    // wins.
    while (r.next()) {
        if (r.tag() == 1)
            p.x = FieldFloat(r);
        else if (r.tag() == 2)
            p.y = FieldFloat(r);
        else
            r.skip();
    }
    return p;
}

IPoint GetGridPoint(data_view view) {
    IPoint p(0, 0);
    pbf_reader r(view);
    // Works as GetPoint does, with varints for the coordinates: an empty view gives (0, 0), the
    // counterpart of what GridPointBytes leaves out.
    while (r.next()) {
        if (r.tag() == 1)
            p.x = FieldInt(r);
        else if (r.tag() == 2)
            p.y = FieldInt(r);
        else
            r.skip();
    }
    return p;
}

// asInts says which writer made the bytes: true for PutGridRect, false for PutRect. Nothing in the
// message itself names the form.
KespRect GetRect(data_view view, bool asInts) {
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    pbf_reader r(view);
    while (r.next()) {
        uint32_t t = r.tag();
        // Tags 1 to 4 are x, y, w and h, so tag 3 lands in v[2], the width. The range test is also
        // what keeps the index inside the array.
        if (t >= 1 && t <= 4)
            v[t - 1] = asInts ? static_cast<float>(FieldInt(r)) : FieldFloat(r);
        else
            r.skip();
    }
    return KespRect(v[0], v[1], v[2], v[3]);
}

// Takes both protobuf forms of a repeated number: one packed block, or a field per number. It
// handles one occurrence of the field and appends to the list, so a caller that meets the field
// several times can gather them all in the same list.
void GetUInts(pbf_reader& r, std::vector<uint32_t>& list) {
    if (r.wire_type() == pbf_wire_type::length_delimited) {
        for (uint32_t v : r.get_packed_uint32()) list.push_back(v);
    } else {
        list.push_back(FieldUInt(r));
    }
}

// ---- object messages ----

const KindRow gKinds[28] = {
    {kKindPickup, 20},   {kKindComputron, 21},  {kKindRedGuy, 22},        {kKindBlueGuy, 23},
    {kKindDrip, 24},     {kKindAcid, 25},       {kKindBoss, 26},          {kKindComputer, 27},
    {kKindRedBoss, 28},  {kKindRedBaby, 29},    {kKindTelematic, 30},     {kKindTelematicSlot, 31},
    {kKindTelepad, 32},  {kKindDripBoss, 33},   {kKindAcidBurner, 34},    {kKindGunTarget, 35},
    {kKindGreenguy, 36}, {kKindBuzzoid, 37},    {kKindCoin, 38},          {kKindLever, 39},
    {kKindRadio, 40},    {kKindPhage, 41},      {kKindMonsterEnergy, 42}, {kKindEnergyBolt, 43},
    {kKindLazor, 44},    {kKindAcidBurner, 45}, {kKindCrate, 46},         {kKindCrateButton, 47},
};

// These kinds stand on a block of their own, and IsItsBlock holds the block codes for the same
// four. A kind added to one of the two functions needs its case in the other.
static bool OwnsBlock(int kind) {
    return kind == kKindTelematic || kind == kKindTelematicSlot || kind == kKindGunTarget || kind == kKindMonsterEnergy;
}

uint32_t KindField(Player* object) {
    // A Phage is recognised by its class before its kind number is looked at, and Writes and
    // WriteKind do the same. The three have to agree, or the field number would announce another
    // kind than the bytes inside it.
    if (dynamic_cast<Phage*>(object)) return 41;
    // The acid burner has two rows in gKinds, and a search by kind would stop at the first, 34.
    // The waiting flag picks between them: 45 for a waiting burner, whose message is empty, and 34
    // for one at work.
    if (object->kind == kKindAcidBurner) {
        auto* burner = dynamic_cast<AcidBurner*>(object);
        return burner && burner->waiting ? 45 : 34;
    }
    for (const KindRow& row : gKinds)
        if (row.kind == object->kind) return row.field;
    // Zero is no valid protobuf field number. WriteObjectMessage uses the answer as it is, so it
    // may be given only objects whose kind has a row.
    return 0;
}

// Decides which objects belong in the object list at all. The positions in ObjectIndexMap are
// stored in files as references between objects, so the list they count has to be made of the same
// objects that are written.
bool Writes(World* world, Player* object) {
    if (!object || object->IsKilled()) return false;
    if (object->kind == kKindPlayer) return false;
    // The robot and the nubbo are told by identity, not by kind. Without a world this test is
    // passed over. The robot's state goes into a message of its own, made by WriteRobotMessage.
    if (world && (object == static_cast<Player*>(world->robot) || object == static_cast<Player*>(world->nubbo)))
        return false;
    if (!dynamic_cast<Phage*>(object)) {
        int k = object->kind;
        // The range relies on the order of the kind constants: whatever lies from kKindPickup to
        // kKindCrateButton passes, and kKindLazor is named apart. A Phage skips the test because
        // its class already decides.
        if (!(k == kKindLazor || (k >= kKindPickup && k <= kKindCrateButton))) return false;
    }
    // A pickup already taken, and a coin whose rise has gone below zero, are left out, so they are
    // not there after a load.
    if (auto* pickup = dynamic_cast<Pickup*>(object); pickup && pickup->taken) return false;
    if (auto* coin = dynamic_cast<Coin*>(object); coin && coin->rise < 0.0f) return false;
    return true;
}

// Fields 1 to 13 are the same for RedGuy and RedBoss, hence the template; the boss adds 14 and 15
// after the call. ReadRedGuyField holds the same numbers for reading and has to change together
// with this.
template <class T>
static void WriteRedGuy(pbf_writer& w, T* g, bool boss) {
    PutFloat(w, 1, g->facing);
    PutFloat(w, 2, g->stridePhase);
    PutFloat(w, 3, g->walkPhase);
    PutFloat(w, 4, g->walkRate);
    PutBool(w, 5, g->doomed);
    PutInt(w, 6, g->deathTimer);
    PutBool(w, 7, g->hatched);
    PutInt(w, 8, g->reserved);
    PutBool(w, 9, g->falling);
    PutFloat(w, 10, g->fallSpeed);
    PutInt(w, 11, g->stepCounter);
    PutInt(w, 12, g->family);
    PutBool(w, 13, g->killedWithFamily);
    (void)boss;
}

// The field numbers here are the file format: ReadKind takes them back by the same numbers, and
// ZeroKind supplies the zeros that the Put functions leave out. A new field needs a place in all
// three and a number of its own within its kind. index and hubs serve just the references: an acid
// drop's drip and a telepad's hub.
void WriteKind(pbf_writer& w, Player* object, const ObjectIndexMap& index, const HubCellMap& hubs) {
    if (auto* p = dynamic_cast<Phage*>(object)) {
        PutFloat(w, 1, p->heading);
        PutFloat(w, 2, p->speed);
        PutFloat(w, 3, p->topSpeed);
        PutFloat(w, 4, p->turnRate);
        PutInt(w, 5, p->chasing);
        PutInt(w, 6, p->awakeTicks);
        PutFloat(w, 7, p->size);
        PutInt(w, 8, p->frame);
        PutInt(w, 9, p->beat);
        PutFloat(w, 10, p->squash);
        return;
    }
    // The casts below are unchecked and trust kind to agree with the object's real class.
    switch (object->kind) {
        case kKindPickup: {
            auto* p = static_cast<Pickup*>(object);
            // The type is stored plus one so that type 0 differs from a missing field: type 0 goes
            // out as 1, type 35 as 36, and -1, no type, is not written. ReadKind subtracts the one
            // again.
            if (p->type != -1) PutUInt(w, 1, static_cast<uint32_t>(p->type + 1));
            break;
        }
        case kKindComputron: {
            auto* c = static_cast<Computron*>(object);
            PutBool(w, 1, c->active);
            PutBool(w, 2, c->robotInside);
            break;
        }
        case kKindRedGuy:
            WriteRedGuy(w, static_cast<RedGuy*>(object), false);
            break;
        case kKindRedBoss: {
            auto* b = static_cast<RedBoss*>(object);
            WriteRedGuy(w, b, true);
            PutInt(w, 14, b->layCountdown);
            PutInt(w, 15, b->layCooldown);
            break;
        }
        case kKindBlueGuy: {
            auto* b = static_cast<BlueGuy*>(object);
            PutFloat(w, 1, b->verticalSpeed);
            PutBool(w, 2, b->doomed);
            PutInt(w, 3, b->deathTimer);
            break;
        }
        case kKindDrip: {
            auto* d = static_cast<Drip*>(object);
            PutInt(w, 1, d->dropCountdown);
            PutInt(w, 2, d->dropAnimation);
            PutBool(w, 3, d->doomed);
            PutInt(w, 4, d->deathTimer);
            PutInt(w, 5, d->tickCounter);
            // Field 6 is repeated, one nested message per drop. Their order in the file is the
            // order of the list, and the reader appends them in that order.
            for (const Drip::VirtualDrop& drop : d->virtualDrops) {
                std::string s;
                {
                    pbf_writer n(s);
                    PutInt(n, 1, drop.tickFallen);
                    PutInt(n, 2, drop.energyLevel);
                }
                PutNested(w, 6, s);
            }
            break;
        }
        case kKindAcid: {
            auto* a = static_cast<Acid*>(object);
            PutFloat(w, 1, a->speed);
            // A pointer can't be stored, so the drip is named by its place in the object list plus
            // one: the drip at place 4 is written as 5. A drip that is not in the index leaves the
            // field out, and the drop is then read back without one.
            if (a->drip) {
                auto it = index.find(a->drip);
                if (it != index.end()) PutUInt(w, 2, static_cast<uint32_t>(it->second + 1));
            }
            PutBool(w, 3, a->hitRobot);
            break;
        }
        case kKindBoss: {
            auto* b = static_cast<Boss*>(object);
            PutFloat(w, 1, b->direction);
            PutFloat(w, 2, b->pace);
            PutInt(w, 3, b->calmCountdown);
            PutBool(w, 4, b->doomed);
            PutInt(w, 5, b->deathCountdown);
            PutInt(w, 6, b->shotCountdown);
            PutBool(w, 7, b->falling);
            PutFloat(w, 8, b->fallSpeed);
            break;
        }
        case kKindComputer: {
            auto* c = static_cast<Computer*>(object);
            PutBool(w, 1, c->hacked);
            PutInt(w, 2, c->fireCountdown);
            break;
        }
        case kKindRedBaby: {
            auto* b = static_cast<RedBaby*>(object);
            PutPoint(w, 1, b->velocity);
            PutFloat(w, 2, b->fallAcceleration);
            PutInt(w, 3, b->bounces);
            PutInt(w, 4, b->family);
            break;
        }
        case kKindTelematic: {
            auto* t = static_cast<Telematic*>(object);
            PutInt(w, 1, t->neededCrystals);
            PutInt(w, 2, t->crystalCount);
            PutBool(w, 3, t->on);
            PutGridPoint(w, 4, t->lastDepartureCell);
            // A departure cell of (0, 0) is not written, which loses nothing: ZeroKind sets
            // exactly that cell before reading.
            break;
        }
        case kKindTelematicSlot: {
            auto* s = static_cast<Telematic_Slot*>(object);
            PutBool(w, 1, s->filled);
            PutGridPoint(w, 2, s->hubCell);
            PutBool(w, 3, s->robotNear);
            break;
        }
        case kKindTelepad: {
            auto* t = static_cast<Telepad*>(object);
            PutInt(w, 1, t->facing);
            PutBool(w, 2, t->enabled);
            // The hub's cell comes from the map and not from the pad. It is written even when it
            // is (0, 0), because the presence of field 3 is what tells the reader that the pad has
            // a hub.
            auto it = hubs.find(object);
            if (it != hubs.end()) PutGridPointAlways(w, 3, it->second);
            PutFloat(w, 4, t->charge);
            PutInt(w, 5, t->arrivalCooldown);
            // Records that the pad's own hubCell is not the one in field 3, or that the map knows
            // no hub for it. With (5, 2) in the map and (5, 3) in the pad the flag is true; the
            // pad's own value is not stored. The reader hands the flag on in padCellDiffers.
            bool differs = it == hubs.end() || it->second.x != t->hubCell.x || it->second.y != t->hubCell.y;
            PutBool(w, 6, differs);
            break;
        }
        case kKindDripBoss: {
            auto* d = static_cast<DripBoss*>(object);
            PutPoint(w, 1, d->direction);
            PutFloat(w, 2, d->speed);
            PutFloat(w, 3, d->speedDecay);
            PutPoint(w, 4, d->axisFactors);
            PutPoint(w, 5, d->sparePoint);
            PutInt(w, 6, d->stuckCount);
            PutInt(w, 7, d->acidCountdown);
            PutInt(w, 8, d->acidPeriod);
            PutBool(w, 9, d->doomed);
            PutInt(w, 10, d->deathCountdown);
            break;
        }
        case kKindAcidBurner: {
            auto* b = static_cast<AcidBurner*>(object);
            // A waiting burner writes nothing: its field number, 45, already says all that the
            // reader restores.
            if (b->waiting) break;
            PutGridPoint(w, 1, b->startCell);
            PutBool(w, 2, b->dropping);
            PutInt(w, 3, b->countdown);
            PutInt(w, 4, b->state);
            PutFloat(w, 5, b->fallSpeed);
            PutInt(w, 6, b->blocksLeft);
            PutInt(w, 7, b->endCountdown);
            PutFloat(w, 8, b->fade);
            PutInt(w, 9, b->stage);
            break;
        }
        case kKindGunTarget: {
            auto* g = static_cast<GunTarget*>(object);
            PutBool(w, 1, g->armed);
            PutInt(w, 2, g->countdown);
            break;
        }
        case kKindGreenguy: {
            auto* g = static_cast<Greenguy*>(object);
            PutFloat(w, 1, g->reach);
            PutFloat(w, 2, g->targetReach);
            PutInt(w, 3, g->holdTicks);
            PutBool(w, 4, g->doomed);
            PutInt(w, 5, g->tickCycle);
            break;
        }
        case kKindBuzzoid: {
            auto* b = static_cast<Buzzoid*>(object);
            PutFloat(w, 1, b->direction);
            PutFloat(w, 2, b->speed);
            PutInt(w, 3, b->turnTicks);
            PutBool(w, 4, b->firstUpdate);
            PutBool(w, 5, b->doomed);
            PutInt(w, 6, b->dieTicks);
            break;
        }
        case kKindLever: {
            auto* l = static_cast<Lever*>(object);
            PutBool(w, 1, l->on);
            PutBool(w, 2, l->touched);
            break;
        }
        case kKindRadio: {
            auto* r = static_cast<Radio*>(object);
            String text = r->text;
            // A radio without text of its own takes the message the world keeps for its cell. That
            // world comes through tWritingWorld, which WriteObjectMessage sets around the call;
            // when it is null the radio's empty text stands and no field is written.
            if (std::strlen(text.c()) == 0 && tWritingWorld) text = tWritingWorld->GetRadioMessage(object->cell);
            const char* bytes = text.c();
            size_t n = std::strlen(bytes);
            if (n) w.add_bytes(1, bytes, n);
            break;
        }
        case kKindEnergyBolt:
            PutPoint(w, 1, static_cast<EnergyBolt*>(object)->velocity);
            break;
        case kKindLazor: {
            auto* l = static_cast<Lazor*>(object);
            PutFloat(w, 1, l->direction);
            PutFloat(w, 2, l->speedFactor);
            PutInt(w, 3, l->hitCountdown);
            PutBool(w, 4, l->deadly);
            PutInt(w, 5, l->damage);
            PutBool(w, 6, l->doomed);
            break;
        }
        case kKindCrate: {
            auto* c = static_cast<Crate*>(object);
            PutFloat(w, 1, c->pushSpeed);
            // Number 2 is not in use for crates, and a reader that meets it skips it. The numbers
            // after it can't be moved up without changing what existing files mean.
            PutBool(w, 3, c->falling);
            PutFloat(w, 4, c->fallSpeed);
            PutFloat(w, 5, c->sinkDepth);
            // ReadKind accepts just 0, 59 and 60 here and refuses the whole object for another
            // code, so a new belt code has to be admitted there too.
            PutUInt(w, 6, static_cast<uint32_t>(c->beltCode));
            PutFloat(w, 7, c->fallDistance);
            break;
        }
        case kKindCrateButton:
            PutBool(w, 1, static_cast<CrateButton*>(object)->pressed);
            break;
        default:
            break;  // coins and monster energy: empty
    }
}

// Writes what all kinds share in fields 1 to 8 and the kind's own message after them, under the
// number KindField gives. It does not ask Writes itself, and object must not be null.
std::string WriteObjectMessage(World* world, Player* object, bool paused, const ObjectIndexMap& index,
                               const HubCellMap& hubs) {
    std::string s;
    pbf_writer w(s);
    PutPoint(w, 1, object->position);
    // Health goes out even when it is 0, past PutInt. The reader does not zero health before
    // reading, so a missing field would leave the object with the health it was created with.
    w.add_uint64(2, static_cast<uint64_t>(static_cast<int64_t>(object->health)));
    PutInt(w, 3, object->energyLevel);
    // Key 0 means no key and is left out. The reader refuses a key field that is present and holds
    // 0.
    PutUInt(w, 4, object->key);
    PutBool(w, 5, paused);
    PutInt(w, 6, object->outsideCount);
    // For kinds that stand on their own block the cell is worked out from the position, not taken
    // from object->cell, and it is written even at (0, 0), so that hasCell is true for them on
    // reading. For an acid burner the same field 7 carries meltCell, and the reader has to make
    // the same distinction.
    if (OwnsBlock(object->kind)) {
        PutGridPointAlways(w, 7, World::WorldToGrid(object->position));
    } else if (auto* burner = dynamic_cast<AcidBurner*>(object)) {
        PutGridPoint(w, 7, burner->meltCell);
    } else {
        PutGridPoint(w, 7, object->cell);
    }
    PutRect(w, 8, object->box);
    std::string kindBytes;
    {
        // WriteKind has no world parameter, so the world is lent to it through the thread-local
        // pointer, with gWorld standing in for null. The earlier value is put back afterwards, and
        // other threads have a pointer of their own.
        World* before = tWritingWorld;
        tWritingWorld = world ? world : gWorld;
        pbf_writer k(kindBytes);
        WriteKind(k, object, index, hubs);
        tWritingWorld = before;
    }
    // add_message and not PutNested: the field must be there even with no bytes in it, as for a
    // coin, because its number is the one thing that tells the reader which kind to create.
    w.add_message(KindField(object), kindBytes);
    return s;
}

// Zeroes what a kind message can hold.
static void ZeroKind(Player* object, uint32_t field) {
    // The writer leaves out zeros, so whatever a new object starts with has to be cleared first.
    // Otherwise a telepad saved with enabled false would keep whatever its constructor chose.
    // field has to be the one the object was created for, since the casts are unchecked. A field
    // added to ReadKind needs its zero here.
    switch (field) {
        case 20:
            break;  // the pickup's type stays -1 unless given
        case 21: {
            auto* c = static_cast<Computron*>(object);
            c->active = false;
            c->robotInside = false;
            break;
        }
        case 22:
        case 28: {
            auto zero = [](auto* g) {
                g->facing = g->stridePhase = g->walkPhase = g->walkRate = 0.0f;
                g->doomed = false;
                g->deathTimer = 0;
                g->hatched = false;
                g->reserved = 0;
                g->falling = false;
                g->fallSpeed = 0.0f;
                g->stepCounter = 0;
                g->family = 0;
                g->killedWithFamily = false;
            };
            if (field == 22) {
                zero(static_cast<RedGuy*>(object));
            } else {
                auto* b = static_cast<RedBoss*>(object);
                zero(b);
                b->layCountdown = 0;
                b->layCooldown = 0;
            }
            break;
        }
        case 23: {
            auto* b = static_cast<BlueGuy*>(object);
            b->verticalSpeed = 0.0f;
            b->doomed = false;
            b->deathTimer = 0;
            break;
        }
        case 24: {
            auto* d = static_cast<Drip*>(object);
            d->dropCountdown = d->dropAnimation = d->deathTimer = d->tickCounter = 0;
            d->doomed = false;
            // ReadKind appends to this list, so drops left in it from creation would mix with
            // those of the file.
            d->virtualDrops.clear();
            break;
        }
        case 25: {
            auto* a = static_cast<Acid*>(object);
            a->speed = 0.0f;
            a->hitRobot = false;
            // The drip can't be set while its own message may still be unread. It stays null here,
            // and ReadKind passes the stored number out in dripIndex.
            a->drip = nullptr;
            break;
        }
        case 26: {
            auto* b = static_cast<Boss*>(object);
            b->direction = b->pace = b->fallSpeed = 0.0f;
            b->calmCountdown = b->deathCountdown = b->shotCountdown = 0;
            b->doomed = b->falling = false;
            break;
        }
        case 27: {
            auto* c = static_cast<Computer*>(object);
            c->hacked = false;
            c->fireCountdown = 0;
            break;
        }
        case 29: {
            auto* b = static_cast<RedBaby*>(object);
            b->velocity = KespPoint(0.0f, 0.0f);
            b->fallAcceleration = 0.0f;
            b->bounces = b->family = 0;
            break;
        }
        case 30: {
            auto* t = static_cast<Telematic*>(object);
            t->neededCrystals = t->crystalCount = 0;
            t->on = false;
            t->lastDepartureCell = IPoint(0, 0);
            break;
        }
        case 31: {
            auto* s = static_cast<Telematic_Slot*>(object);
            s->filled = s->robotNear = false;
            s->hubCell = IPoint(0, 0);
            break;
        }
        case 32: {
            auto* t = static_cast<Telepad*>(object);
            t->facing = 0;
            t->enabled = false;
            t->charge = 0.0f;
            t->arrivalCooldown = 0;
            // ReadKind does not fill hubCell from the file; it reports the hub through ReadObject.
            // The pad keeps (0, 0) until the caller assigns the cell.
            t->hubCell = IPoint(0, 0);
            break;
        }
        case 33: {
            auto* d = static_cast<DripBoss*>(object);
            d->direction = d->axisFactors = d->sparePoint = KespPoint(0.0f, 0.0f);
            d->speed = d->speedDecay = 0.0f;
            d->stuckCount = d->acidCountdown = d->acidPeriod = d->deathCountdown = 0;
            d->doomed = false;
            break;
        }
        // The waiting flag is not among these: ReadObjectMessage sets it when the kind field is
        // 45, a number that falls to the default here.
        case 34: {
            auto* b = static_cast<AcidBurner*>(object);
            b->startCell = IPoint(0, 0);
            b->dropping = false;
            b->countdown = b->state = b->blocksLeft = b->endCountdown = 0;
            b->fallSpeed = b->fade = 0.0f;
            b->stage = 0;
            break;
        }
        case 35: {
            auto* g = static_cast<GunTarget*>(object);
            g->armed = false;
            g->countdown = 0;
            break;
        }
        case 36: {
            auto* g = static_cast<Greenguy*>(object);
            g->reach = g->targetReach = 0.0f;
            g->holdTicks = 0;
            g->doomed = false;
            g->tickCycle = 0;
            break;
        }
        case 37: {
            auto* b = static_cast<Buzzoid*>(object);
            b->direction = b->speed = 0.0f;
            b->turnTicks = b->dieTicks = 0;
            b->firstUpdate = b->doomed = false;
            break;
        }
        case 39: {
            auto* l = static_cast<Lever*>(object);
            l->on = l->touched = false;
            break;
        }
        case 41: {
            auto* p = static_cast<Phage*>(object);
            p->heading = p->speed = p->topSpeed = p->turnRate = p->size = p->squash = 0.0f;
            p->chasing = p->awakeTicks = p->frame = 0;
            p->beat = 0;
            break;
        }
        case 43:
            static_cast<EnergyBolt*>(object)->velocity = KespPoint(0.0f, 0.0f);
            break;
        case 44: {
            auto* l = static_cast<Lazor*>(object);
            l->direction = l->speedFactor = 0.0f;
            l->hitCountdown = l->damage = 0;
            l->deadly = l->doomed = false;
            break;
        }
        case 46: {
            auto* c = static_cast<Crate*>(object);
            c->pushSpeed = c->fallSpeed = c->sinkDepth = c->fallDistance = 0.0f;
            c->falling = false;
            c->beltCode = 0;
            break;
        }
        case 47:
            static_cast<CrateButton*>(object)->pressed = false;
            break;
        default:
            break;
    }
}

// False means that the tag is not one of the shared fields and that nothing has been consumed, so
// the caller still has to skip the value. ReadKind does that through its taken flag.
template <class T>
static bool ReadRedGuyField(pbf_reader& r, T* g) {
    switch (r.tag()) {
        case 1:
            g->facing = FieldFloat(r);
            return true;
        case 2:
            g->stridePhase = FieldFloat(r);
            return true;
        case 3:
            g->walkPhase = FieldFloat(r);
            return true;
        case 4:
            g->walkRate = FieldFloat(r);
            return true;
        case 5:
            g->doomed = FieldBool(r);
            return true;
        case 6:
            g->deathTimer = FieldInt(r);
            return true;
        case 7:
            g->hatched = FieldBool(r);
            return true;
        case 8:
            g->reserved = FieldInt(r);
            return true;
        case 9:
            g->falling = FieldBool(r);
            return true;
        case 10:
            g->fallSpeed = FieldFloat(r);
            return true;
        case 11:
            g->stepCounter = FieldInt(r);
            return true;
        case 12:
            g->family = FieldInt(r);
            return true;
        case 13:
            g->killedWithFamily = FieldBool(r);
            return true;
        default:
            return false;
    }
}

// Reads a kind message into an object that ZeroKind has prepared. Bad content shows in two ways: a
// pickup type or belt code out of range answers false, while a wrong wire type or a message cut
// short throws. In both cases the fields read before it are already in the object. Unknown tags
// are passed over.
bool ReadKind(pbf_reader& r, uint32_t field, Player* object, ReadObject& out) {
    if (field < 20 || field > 47) return true;
    while (r.next()) {
        const uint32_t t = r.tag();
        // Stays true when a branch consumed the value; a branch that clears it leaves the value to
        // the one skip below the switch. Reading and also clearing the flag would lose the next
        // field.
        bool taken = true;
        switch (field) {
            case 20:
                if (t == 1) {
                    // Widened to 64 bits before the one is subtracted, so that a stored 0 becomes
                    // -1 and is refused instead of wrapping round. A stored 1 gives type 0, 36
                    // gives 35, and 37 gives 36, which is refused.
                    int64_t type = static_cast<int64_t>(FieldUInt(r)) - 1;
                    if (type < 0 || type > 35) return false;
                    static_cast<Pickup*>(object)->type = static_cast<int32_t>(type);
                } else {
                    taken = false;
                }
                break;
            case 21: {
                auto* c = static_cast<Computron*>(object);
                if (t == 1)
                    c->active = FieldBool(r);
                else if (t == 2)
                    c->robotInside = FieldBool(r);
                else
                    taken = false;
                break;
            }
            case 22:
                taken = ReadRedGuyField(r, static_cast<RedGuy*>(object));
                break;
            case 28: {
                auto* b = static_cast<RedBoss*>(object);
                // The boss's two own fields are tried first, and the remaining tags go to the
                // reader it shares with RedGuy, which answers false for those it doesn't know.
                if (t == 14)
                    b->layCountdown = FieldInt(r);
                else if (t == 15)
                    b->layCooldown = FieldInt(r);
                else
                    taken = ReadRedGuyField(r, b);
                break;
            }
            case 23: {
                auto* b = static_cast<BlueGuy*>(object);
                if (t == 1)
                    b->verticalSpeed = FieldFloat(r);
                else if (t == 2)
                    b->doomed = FieldBool(r);
                else if (t == 3)
                    b->deathTimer = FieldInt(r);
                else
                    taken = false;
                break;
            }
            case 24: {
                auto* d = static_cast<Drip*>(object);
                switch (t) {
                    case 1:
                        d->dropCountdown = FieldInt(r);
                        break;
                    case 2:
                        d->dropAnimation = FieldInt(r);
                        break;
                    case 3:
                        d->doomed = FieldBool(r);
                        break;
                    case 4:
                        d->deathTimer = FieldInt(r);
                        break;
                    case 5:
                        d->tickCounter = FieldInt(r);
                        break;
                    case 6: {
                        Drip::VirtualDrop drop;
                        pbf_reader n(FieldView(r));
                        while (n.next()) {
                            if (n.tag() == 1)
                                drop.tickFallen = FieldInt(n);
                            else if (n.tag() == 2)
                                drop.energyLevel = FieldInt(n);
                            else
                                n.skip();
                        }
                        // One occurrence of field 6 is one drop, so the list grows in file order.
                        // A number missing from the nested message leaves the drop's own initial
                        // value.
                        d->virtualDrops.push_back(drop);
                        break;
                    }
                    default:
                        taken = false;
                }
                break;
            }
            case 25: {
                auto* a = static_cast<Acid*>(object);
                // Tag 2 is kept as the raw stored number, the drip's place in the object list plus
                // one. It can be turned into a pointer only when the objects of the list exist, so
                // that step is the caller's.
                if (t == 1)
                    a->speed = FieldFloat(r);
                else if (t == 2)
                    out.dripIndex = static_cast<int32_t>(FieldUInt(r));
                else if (t == 3)
                    a->hitRobot = FieldBool(r);
                else
                    taken = false;
                break;
            }
            case 26: {
                auto* b = static_cast<Boss*>(object);
                switch (t) {
                    case 1:
                        b->direction = FieldFloat(r);
                        break;
                    case 2:
                        b->pace = FieldFloat(r);
                        break;
                    case 3:
                        b->calmCountdown = FieldInt(r);
                        break;
                    case 4:
                        b->doomed = FieldBool(r);
                        break;
                    case 5:
                        b->deathCountdown = FieldInt(r);
                        break;
                    case 6:
                        b->shotCountdown = FieldInt(r);
                        break;
                    case 7:
                        b->falling = FieldBool(r);
                        break;
                    case 8:
                        b->fallSpeed = FieldFloat(r);
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 27: {
                auto* c = static_cast<Computer*>(object);
                if (t == 1)
                    c->hacked = FieldBool(r);
                else if (t == 2)
                    c->fireCountdown = FieldInt(r);
                else
                    taken = false;
                break;
            }
            case 29: {
                auto* b = static_cast<RedBaby*>(object);
                switch (t) {
                    case 1:
                        b->velocity = GetPoint(FieldView(r));
                        break;
                    case 2:
                        b->fallAcceleration = FieldFloat(r);
                        break;
                    case 3:
                        b->bounces = FieldInt(r);
                        break;
                    case 4:
                        b->family = FieldInt(r);
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 30: {
                auto* h = static_cast<Telematic*>(object);
                switch (t) {
                    case 1:
                        h->neededCrystals = FieldInt(r);
                        break;
                    case 2:
                        h->crystalCount = FieldInt(r);
                        break;
                    case 3:
                        h->on = FieldBool(r);
                        break;
                    case 4:
                        h->lastDepartureCell = GetGridPoint(FieldView(r));
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 31: {
                auto* s = static_cast<Telematic_Slot*>(object);
                switch (t) {
                    case 1:
                        s->filled = FieldBool(r);
                        break;
                    case 2:
                        s->hubCell = GetGridPoint(FieldView(r));
                        break;
                    case 3:
                        s->robotNear = FieldBool(r);
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 32: {
                auto* p = static_cast<Telepad*>(object);
                switch (t) {
                    case 1:
                        p->facing = FieldInt(r);
                        break;
                    case 2:
                        p->enabled = FieldBool(r);
                        break;
                    case 3:
                        // Set by the presence of the field alone, so an empty message means a hub
                        // at (0, 0). The cell goes to out and not to the pad, together with the
                        // flag from tag 6, and the caller decides what the pad's own hubCell
                        // becomes.
                        out.hasHubCell = true;
                        out.hubCell = GetGridPoint(FieldView(r));
                        break;
                    case 4:
                        p->charge = FieldFloat(r);
                        break;
                    case 5:
                        p->arrivalCooldown = FieldInt(r);
                        break;
                    case 6:
                        out.padCellDiffers = FieldBool(r);
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 33: {
                auto* d = static_cast<DripBoss*>(object);
                switch (t) {
                    case 1:
                        d->direction = GetPoint(FieldView(r));
                        break;
                    case 2:
                        d->speed = FieldFloat(r);
                        break;
                    case 3:
                        d->speedDecay = FieldFloat(r);
                        break;
                    case 4:
                        d->axisFactors = GetPoint(FieldView(r));
                        break;
                    case 5:
                        d->sparePoint = GetPoint(FieldView(r));
                        break;
                    case 6:
                        d->stuckCount = FieldInt(r);
                        break;
                    case 7:
                        d->acidCountdown = FieldInt(r);
                        break;
                    case 8:
                        d->acidPeriod = FieldInt(r);
                        break;
                    case 9:
                        d->doomed = FieldBool(r);
                        break;
                    case 10:
                        d->deathCountdown = FieldInt(r);
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 34: {
                auto* b = static_cast<AcidBurner*>(object);
                switch (t) {
                    case 1:
                        b->startCell = GetGridPoint(FieldView(r));
                        break;
                    case 2:
                        b->dropping = FieldBool(r);
                        break;
                    case 3:
                        b->countdown = FieldInt(r);
                        break;
                    case 4:
                        b->state = FieldInt(r);
                        break;
                    case 5:
                        b->fallSpeed = FieldFloat(r);
                        break;
                    case 6:
                        b->blocksLeft = FieldInt(r);
                        break;
                    case 7:
                        b->endCountdown = FieldInt(r);
                        break;
                    case 8:
                        b->fade = FieldFloat(r);
                        break;
                    case 9:
                        // Just the low 8 bits are kept, as a signed number: 3 stays 3, while 200
                        // would become -56. The tick cycle of a greenguy and the beat of a phage
                        // are cut the same way.
                        b->stage = static_cast<int8_t>(FieldInt(r));
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 35: {
                auto* g = static_cast<GunTarget*>(object);
                if (t == 1)
                    g->armed = FieldBool(r);
                else if (t == 2)
                    g->countdown = FieldInt(r);
                else
                    taken = false;
                break;
            }
            case 36: {
                auto* g = static_cast<Greenguy*>(object);
                switch (t) {
                    case 1:
                        g->reach = FieldFloat(r);
                        break;
                    case 2:
                        g->targetReach = FieldFloat(r);
                        break;
                    case 3:
                        g->holdTicks = FieldInt(r);
                        break;
                    case 4:
                        g->doomed = FieldBool(r);
                        break;
                    case 5:
                        g->tickCycle = static_cast<int8_t>(FieldInt(r));
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 37: {
                auto* b = static_cast<Buzzoid*>(object);
                switch (t) {
                    case 1:
                        b->direction = FieldFloat(r);
                        break;
                    case 2:
                        b->speed = FieldFloat(r);
                        break;
                    case 3:
                        b->turnTicks = FieldInt(r);
                        break;
                    case 4:
                        b->firstUpdate = FieldBool(r);
                        break;
                    case 5:
                        b->doomed = FieldBool(r);
                        break;
                    case 6:
                        b->dieTicks = FieldInt(r);
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 39: {
                auto* l = static_cast<Lever*>(object);
                if (t == 1)
                    l->on = FieldBool(r);
                else if (t == 2)
                    l->touched = FieldBool(r);
                else
                    taken = false;
                break;
            }
            case 40:
                if (t == 1) {
                    data_view v = FieldView(r);
                    // The text ends at its first zero byte, as on the writing side, where strlen
                    // measures it. The view has no terminator of its own, so the bytes are copied
                    // into a std::string before c_str() is used.
                    size_t n = 0;
                    while (n < v.size() && v.data()[n] != 0) ++n;
                    static_cast<Radio*>(object)->text = String(std::string(v.data(), n).c_str());
                } else {
                    taken = false;
                }
                break;
            case 41: {
                auto* p = static_cast<Phage*>(object);
                switch (t) {
                    case 1:
                        p->heading = FieldFloat(r);
                        break;
                    case 2:
                        p->speed = FieldFloat(r);
                        break;
                    case 3:
                        p->topSpeed = FieldFloat(r);
                        break;
                    case 4:
                        p->turnRate = FieldFloat(r);
                        break;
                    case 5:
                        p->chasing = FieldInt(r);
                        break;
                    case 6:
                        p->awakeTicks = FieldInt(r);
                        break;
                    case 7:
                        p->size = FieldFloat(r);
                        break;
                    case 8:
                        p->frame = FieldInt(r);
                        break;
                    case 9:
                        p->beat = static_cast<int8_t>(FieldInt(r));
                        break;
                    case 10:
                        p->squash = FieldFloat(r);
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 43:
                if (t == 1)
                    static_cast<EnergyBolt*>(object)->velocity = GetPoint(FieldView(r));
                else
                    taken = false;
                break;
            case 44: {
                auto* l = static_cast<Lazor*>(object);
                switch (t) {
                    case 1:
                        l->direction = FieldFloat(r);
                        break;
                    case 2:
                        l->speedFactor = FieldFloat(r);
                        break;
                    case 3:
                        l->hitCountdown = FieldInt(r);
                        break;
                    case 4:
                        l->deadly = FieldBool(r);
                        break;
                    case 5:
                        l->damage = FieldInt(r);
                        break;
                    case 6:
                        l->doomed = FieldBool(r);
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 46: {
                auto* c = static_cast<Crate*>(object);
                switch (t) {
                    case 1:
                        c->pushSpeed = FieldFloat(r);
                        break;
                    case 3:
                        c->falling = FieldBool(r);
                        break;
                    case 4:
                        c->fallSpeed = FieldFloat(r);
                        break;
                    case 5:
                        c->sinkDepth = FieldFloat(r);
                        break;
                    case 6: {
                        uint32_t code = FieldUInt(r);
                        // A code outside these three fails the whole object rather than falling
                        // back to 0; ReadObjectMessage then gives its reason as wrong fields.
                        if (code != 0 && code != 59 && code != 60) return false;
                        c->beltCode = static_cast<int32_t>(code);
                        break;
                    }
                    case 7:
                        c->fallDistance = FieldFloat(r);
                        break;
                    default:
                        taken = false;
                }
                break;
            }
            case 47:
                if (t == 1)
                    static_cast<CrateButton*>(object)->pressed = FieldBool(r);
                else
                    taken = false;
                break;
            default:
                taken = false;  // coins, monster energy, a waiting burner
        }
        // Passes over the value of an unknown tag, so that fields this reader doesn't know do no
        // harm to those after them.
        if (!taken) r.skip();
    }
    return true;
}

// Goes through the message twice: first for the kind, then for the values. The object has to exist
// before a value can be stored, and the writer puts the kind field after the shared ones. On
// false, reason holds the words when it was given; a malformed message throws instead and leaves
// reason alone.
bool ReadObjectMessage(data_view view, ReadObject& out, World* world, std::string* reason) {
    uint32_t kindField = 0;
    {
        pbf_reader r(view);
        while (r.next()) {
            // If several kind fields are there the last one counts, and the second pass skips
            // those with other numbers.
            if (r.tag() >= 20 && r.tag() <= 47) kindField = r.tag();
            r.skip();
        }
    }
    const char* unknown = "an object of a kind this game doesn't know";
    if (kindField == 0) {
        if (reason) *reason = unknown;
        return false;
    }
    // The row is found by position, not searched: field 20 is row 0 and field 46 is row 26. gKinds
    // therefore has to stay in order of field number, without gaps. Fields 34 and 45 lead to the
    // same kind.
    const KindRow& row = gKinds[kindField - 20];
    // A missing world and a kind the world can't create end alike, with the same answer as an
    // unknown field number.
    Player* object = world ? world->CreatePlayerByID(row.kind) : nullptr;
    if (!object) {
        if (reason) *reason = unknown;
        return false;
    }
    // Set before any field is read, so the caller can still reach the created object when a later
    // field makes the answer false or a reader throws.
    out.player = object;
    // Comes before the second pass, since it would wipe what that pass reads. Health is not reset
    // here; the writer puts it into each message.
    ZeroKind(object, kindField);
    object->outsideCount = 0;
    object->position = KespPoint(0.0f, 0.0f);
    object->cell = IPoint(0, 0);
    object->energyLevel = 0;
    object->key = 0;
    auto* burner = dynamic_cast<AcidBurner*>(object);
    // A waiting burner's kind message is empty, so the flag is taken from the field number.
    if (kindField == 45 && burner) burner->waiting = true;

    pbf_reader r(view);
    while (r.next()) {
        const uint32_t t = r.tag();
        switch (t) {
            case 1:
                object->position = GetPoint(FieldView(r));
                break;
            case 2:
                object->health = FieldInt(r);
                break;
            case 3:
                // The low byte as a signed number: -1 is written sign-extended, its low byte is
                // 0xFF, and that becomes -1 again.
                object->energyLevel = static_cast<int8_t>(FieldUInt(r) & 0xFF);
                break;
            case 4: {
                uint32_t key = FieldUInt(r);
                // Zero is refused along with values over 255: an object without a key has no key
                // field at all, and keeps the 0 set above. The test comes before the narrowing to
                // one byte, in which 256 would turn into 0.
                if (key < 1 || key > 255) {
                    if (reason) *reason = "a key outside 1-255";
                    return false;
                }
                object->key = static_cast<uint8_t>(key);
                break;
            }
            case 5:
                out.paused = FieldBool(r);
                break;
            case 6:
                object->outsideCount = FieldInt(r);
                break;
            case 7:
                out.hasCell = true;
                out.cell = GetGridPoint(FieldView(r));
                break;
            case 8:
                object->box = GetRect(FieldView(r), false);
                break;
            default:
                if (t == kindField) {
                    // The kind message gets a reader of its own over its bytes, so its small tag
                    // numbers don't meet the shared fields 1 to 8 of the outer message.
                    pbf_reader k(FieldView(r));
                    if (!ReadKind(k, kindField, object, out)) {
                        if (reason) *reason = "an object's fields are wrong";
                        return false;
                    }
                } else {
                    r.skip();
                }
        }
    }
    if (out.hasCell) {
        // Field 7 was written from meltCell for a burner and from the cell for other objects, so
        // it goes back to the same place. out.cell holds it in either case, and a burner's own
        // cell stays (0, 0).
        if (burner)
            burner->meltCell = out.cell;
        else
            object->cell = out.cell;
    }
    return true;
}

// Tells whether the block code found at an object's cell is one its kind can stand on. Only the
// four kinds of OwnsBlock are bound to codes, the telematic to either of two; any other kind fits
// any block.
bool IsItsBlock(int kind, int code) {
    switch (kind) {
        case kKindTelematic:
            return code == 0x2B || code == 0x26;
        case kKindTelematicSlot:
            return code == 0x27;
        case kKindGunTarget:
            return code == 0x30;
        case kKindMonsterEnergy:
            return code == 0x49;
        default:
            return true;
    }
}

// ---- the robot message ----

// The app flag of each app number 1 to 11.
static const int kAppOfNumber[11] = {kAppJump,   kAppJumpAddon, kAppDefense, kAppZoom,   kAppLaunch, kAppDefenseAddon,
                                     kAppHelmet, kAppExplozor,  kAppHaxxor,  kAppVelcro, kAppTracks};

// The Put functions leave out zeros here too, so ReadRobot has to be given a robot that ClearRobot
// has prepared. coins is handed in, as the count is not taken from the robot. Like the kind
// messages, the numbers 1 to 34 are the file format and must keep their meaning.
std::string WriteRobotMessage(Robot* robot, const ObjectIndexMap& index, int32_t coins) {
    std::string s;
    pbf_writer w(s);
    PutPoint(w, 1, robot->position);
    PutInt(w, 2, robot->health);
    {
        std::string inv;
        {
            pbf_writer n(inv);
            std::vector<uint32_t> held;
            // An app is stored as its place in kAppOfNumber plus one, not as the game's own
            // constant: kAppDefense, third in the table, is written as 3. The constants may thus
            // change without harm to files, but the order of the table may not.
            for (int i = 0; i < 11; ++i)
                if (robot->apps[kAppOfNumber[i]]) held.push_back(static_cast<uint32_t>(i + 1));
            if (!held.empty()) n.add_packed_uint32(1, held.begin(), held.end());
            PutInt(n, 2, robot->lazorPower);
            // The three colour keys sit in the same apps array but are not in kAppOfNumber; they
            // travel as flags of their own, fields 3 to 5.
            PutBool(n, 3, robot->apps[kAppRedKey]);
            PutBool(n, 4, robot->apps[kAppGreenKey]);
            PutBool(n, 5, robot->apps[kAppBlueKey]);
            PutInt(n, 6, robot->goldKeys);
            PutInt(n, 7, robot->crystals);
            PutInt(n, 8, coins);
            PutInt(n, 9, robot->maxHealth);
        }
        // A robot that holds nothing, with no coins and a maxHealth of 0, has no inventory field
        // at all.
        PutNested(w, 3, inv);
    }
    PutFloat(w, 4, robot->facing);
    PutFloat(w, 5, robot->lookDir);
    PutFloat(w, 6, robot->speed);
    PutFloat(w, 7, robot->vy);
    PutBool(w, 8, robot->jumped);
    PutInt(w, 9, robot->airJumps);
    PutInt(w, 10, robot->onGround);
    PutInt(w, 11, robot->graceTicks);
    PutBool(w, 12, robot->walking);
    PutBool(w, 13, robot->zoinged);
    PutFloat(w, 14, robot->gravityScale);
    PutBool(w, 15, robot->inThrob);
    PutBool(w, 16, robot->wasInThrob);
    PutInt(w, 17, robot->velcroSide);
    PutGridPoint(w, 18, robot->deathCell);
    PutFloat(w, 19, robot->burn);
    PutInt(w, 20, robot->fastFallTicks);
    PutInt(w, 21, robot->invulnerableTicks);
    PutInt(w, 22, robot->stunTicks);
    PutInt(w, 23, robot->respawnTicks);
    PutInt(w, 24, robot->shotDelay);
    PutBool(w, 25, robot->shootHeld);
    PutInt(w, 26, robot->rocketTicks);
    PutBool(w, 27, robot->rocketSpent);
    PutInt(w, 28, robot->upRocketTicks);
    PutBool(w, 29, robot->upRocketSpent);
    PutBool(w, 30, robot->wantLeft);
    PutBool(w, 31, robot->wantRight);
    PutBool(w, 32, robot->fellFast);
    if (robot->pushedCrate) {
        // Stored as the crate's place in the object list plus one, so the first object is 1. A
        // crate that is not in the index is left out, and the robot then comes back pushing
        // nothing.
        auto it = index.find(reinterpret_cast<const Player*>(robot->pushedCrate));
        if (it != index.end()) PutUInt(w, 33, static_cast<uint32_t>(it->second + 1));
    }
    // Unordered comparisons (NaN) count as different.
    if (!(robot->tickStart.x == robot->position.x) || !(robot->tickStart.y == robot->position.y))
        PutPoint(w, 34, robot->tickStart);
    return s;
}

// Sets to zero what WriteRobotMessage leaves out when it is zero, and so belongs before ReadRobot.
// It does not touch the position, the apps, lazorPower, goldKeys or crystals: the caller has to
// reset those if a missing field is to mean none.
void ClearRobot(Robot* robot) {
    robot->health = 0;
    robot->maxHealth = 0;
    robot->facing = robot->lookDir = robot->speed = robot->vy = 0.0f;
    robot->jumped = false;
    robot->airJumps = robot->onGround = robot->graceTicks = 0;
    robot->walking = robot->zoinged = false;
    robot->gravityScale = 0.0f;
    robot->inThrob = robot->wasInThrob = false;
    robot->velcroSide = 0;
    robot->deathCell = IPoint(0, 0);
    robot->burn = 0.0f;
    robot->fastFallTicks = robot->invulnerableTicks = robot->stunTicks = robot->respawnTicks = 0;
    robot->shotDelay = 0;
    robot->shootHeld = false;
    robot->rocketTicks = 0;
    robot->rocketSpent = false;
    robot->upRocketTicks = 0;
    robot->upRocketSpent = false;
    robot->wantLeft = robot->wantRight = robot->fellFast = false;
    // ReadRobot does not set the pointer; it hands out the crate's stored number, which the caller
    // resolves once the objects exist.
    robot->pushedCrate = nullptr;
}

// coins and pushed may be null, and their fields are then skipped. They are written just when the
// field is there, so the caller has to give them a starting value: a stored count of 0 is a
// missing field. Wrong wire types and cut-off messages throw, with the robot partly filled.
void ReadRobot(data_view view, Robot* robot, int32_t* coins, uint32_t* pushed) {
    bool hasTickStart = false;
    pbf_reader r(view);
    while (r.next()) {
        switch (r.tag()) {
            case 1:
                robot->position = GetPoint(FieldView(r));
                break;
            case 2:
                robot->health = FieldInt(r);
                break;
            case 3: {
                pbf_reader n(FieldView(r));
                while (n.next()) {
                    switch (n.tag()) {
                        case 1: {
                            std::vector<uint32_t> list;
                            GetUInts(n, list);
                            // App numbers outside 1 to 11 are ignored, unlike a bad pickup type,
                            // which fails its object. The list can only switch apps on; one that
                            // was already on before reading stays on.
                            for (uint32_t app : list)
                                if (app >= 1 && app <= 11) robot->apps[kAppOfNumber[app - 1]] = true;
                            break;
                        }
                        case 2:
                            robot->lazorPower = FieldInt(n);
                            break;
                        case 3:
                            robot->apps[kAppRedKey] = FieldBool(n);
                            break;
                        case 4:
                            robot->apps[kAppGreenKey] = FieldBool(n);
                            break;
                        case 5:
                            robot->apps[kAppBlueKey] = FieldBool(n);
                            break;
                        case 6:
                            robot->goldKeys = FieldInt(n);
                            break;
                        case 7:
                            robot->crystals = FieldInt(n);
                            break;
                        case 8:
                            if (coins)
                                *coins = FieldInt(n);
                            else
                                n.skip();
                            break;
                        case 9:
                            robot->maxHealth = FieldInt(n);
                            break;
                        default:
                            n.skip();
                    }
                }
                break;
            }
            case 4:
                robot->facing = FieldFloat(r);
                break;
            case 5:
                robot->lookDir = FieldFloat(r);
                break;
            case 6:
                robot->speed = FieldFloat(r);
                break;
            case 7:
                robot->vy = FieldFloat(r);
                break;
            case 8:
                robot->jumped = FieldBool(r);
                break;
            case 9:
                robot->airJumps = FieldInt(r);
                break;
            case 10:
                robot->onGround = FieldInt(r);
                break;
            case 11:
                robot->graceTicks = FieldInt(r);
                break;
            case 12:
                robot->walking = FieldBool(r);
                break;
            case 13:
                robot->zoinged = FieldBool(r);
                break;
            case 14:
                robot->gravityScale = FieldFloat(r);
                break;
            case 15:
                robot->inThrob = FieldBool(r);
                break;
            case 16:
                robot->wasInThrob = FieldBool(r);
                break;
            case 17:
                // One signed byte is kept, so a side of -1, written as a ten-byte varint, comes
                // back as -1.
                robot->velcroSide = static_cast<int8_t>(FieldUInt(r) & 0xFF);
                break;
            case 18:
                robot->deathCell = GetGridPoint(FieldView(r));
                break;
            case 19:
                robot->burn = FieldFloat(r);
                break;
            case 20:
                robot->fastFallTicks = FieldInt(r);
                break;
            case 21:
                robot->invulnerableTicks = FieldInt(r);
                break;
            case 22:
                robot->stunTicks = FieldInt(r);
                break;
            case 23:
                robot->respawnTicks = FieldInt(r);
                break;
            case 24:
                robot->shotDelay = FieldInt(r);
                break;
            case 25:
                robot->shootHeld = FieldBool(r);
                break;
            case 26:
                robot->rocketTicks = FieldInt(r);
                break;
            case 27:
                robot->rocketSpent = FieldBool(r);
                break;
            case 28:
                robot->upRocketTicks = FieldInt(r);
                break;
            case 29:
                robot->upRocketSpent = FieldBool(r);
                break;
            case 30:
                robot->wantLeft = FieldBool(r);
                break;
            case 31:
                robot->wantRight = FieldBool(r);
                break;
            case 32:
                robot->fellFast = FieldBool(r);
                break;
            case 33:
                if (pushed)
                    *pushed = FieldUInt(r);
                else
                    r.skip();
                break;
            case 34:
                robot->tickStart = GetPoint(FieldView(r));
                hasTickStart = true;
                break;
            default:
                r.skip();
        }
    }
    // The writer leaves tickStart out when it equals the position, so a missing field means "the
    // same as the position" and not (0, 0). This waits for the end of the loop, because the
    // position may stand anywhere in the message.
    if (!hasTickStart) robot->tickStart = robot->position;
}

// The robot message does not hold appOrder, so the list is made anew from what the robot has, in
// the fixed order below and not the order of collecting. Call it after ReadRobot has filled the
// apps and lazorPower. It clears the list first, so a second call gives the same result.
void RebuildPowerupOrder(Robot* robot) {
    robot->appOrder.clear();
    struct Step {
        int app;  // -1: lazorPower above 0
        int type;
    };
    // The second number is the pickup type handed to Pickup::PowerupID, rising from row to row. A
    // robot with kAppJump, kAppHelmet and a lazorPower of 2 gets the entries of types 0, 6 and 20,
    // in that order.
    static const Step kOrder[12] = {{kAppJump, 0},    {kAppJumpAddon, 1},    {kAppDefense, 2}, {kAppZoom, 3},
                                    {kAppLaunch, 4},  {kAppDefenseAddon, 5}, {kAppHelmet, 6},  {kAppExplozor, 10},
                                    {kAppHaxxor, 11}, {kAppVelcro, 19},      {-1, 20},         {kAppTracks, 21}};
    for (const Step& step : kOrder) {
        // The test for -1 has to come first: that row has no app flag, and -1 must not be used as
        // an index into apps.
        bool held = step.app < 0 ? robot->lazorPower > 0 : robot->apps[step.app];
        if (held) robot->appOrder.push_back(Pickup::PowerupID(step.type));
    }
}
