// The World message of the current level format: World::WriteWorld and
// World::ReadWorld with every check of the format.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "game/entities/acid.h"
#include "game/entities/acid_burner.h"
#include "game/entities/coin.h"
#include "game/entities/crate.h"
#include "game/entities/drip.h"
#include "game/entities/nubbo.h"
#include "game/entities/phage.h"
#include "game/entities/pickup.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/entities/telepad.h"
#include "game/levels/level_file.h"
#include "game/levels/tubes.h"
#include "game/levels/world_format.h"
#include "game/world/script.h"
#include "game/world/world.h"

using protozero::data_view;
using protozero::pbf_reader;
using protozero::pbf_writer;

namespace {

// Stops at the first NUL, so the text written is cut in the same way as the one ReadWorld keeps.
std::string Bytes(const String& text) { return std::string(text.c(), std::strlen(text.c())); }

// Writes one belt entry, for the plain belts (field 18) or a key's belts (field 19). Speed and
// target go out even when zero, because ReadBelts starts from 0.5 and -999 and would take a
// missing zero for those.
void WriteBelts(pbf_writer& w, uint32_t field, int key, float speed, float target, float phase, bool withKey) {
    std::string s;
    {
        pbf_writer n(s);
        if (withKey) PutUInt(n, 1, static_cast<uint32_t>(key));
        n.add_float(2, speed);
        n.add_float(3, target);
        PutFloat(n, 4, phase);
    }
    PutNested(w, field, s);
}

}  // namespace

// Builds the whole message from the live World. DecodeTop and DecodeGrid read the same field
// numbers back, so both sides must change together. The object list is fixed before anything that
// refers to an object by index is written. objectBytes, when given, receives a copy of each object
// message in list order.
std::string World::WriteWorld(uint32_t hash, std::vector<std::string>* objectBytes) {
    std::string out;
    pbf_writer w(out);
    w.add_uint64(1, 1);
    w.add_uint64(2, static_cast<uint32_t>(physics));
    // A zero hash is left out; ReadWorld then derives one from the bytes of the message.
    if (hash != 0) w.add_fixed32(3, hash);

    // Grid.
    {
        std::string g;
        {
            pbf_writer n(g);
            n.add_uint64(1, static_cast<uint32_t>(gridWidth));
            n.add_uint64(2, static_cast<uint32_t>(gridHeight));
            const size_t count = cells ? static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight) : 0;
            if (count > 0) {
                std::string tiles(count, '\0'), map(count, '\0');
                std::vector<uint32_t> paint(count, 0);
                bool anyTile = false, anyPaint = false, anyMap = false;
                for (size_t i = 0; i < count; ++i) {
                    // A cell word holds the block in bits 0-6, the paint tile in bits 7-15 and bit
                    // 23 as the sign that it is painted. The file stores the paint tile plus one
                    // so that 0 can mean none: 0x800105 gives block 5 and paint tile 2, stored as
                    // 3.
                    uint32_t word = cells[i];
                    tiles[i] = static_cast<char>(word & 0x7F);
                    anyTile |= (word & 0x7F) != 0;
                    map[i] = static_cast<char>(mapMemory ? mapMemory[i] : 0);
                    anyMap |= map[i] != 0;
                    if (word >= 0x800000u) {
                        paint[i] = ((word >> 7) & 0x1FF) + 1;
                        anyPaint = true;
                    }
                }
                // Layers that are all zero are left out. ReadWorld accepts a layer that is absent
                // or has exactly one value per cell, and nothing between.
                if (anyTile) n.add_bytes(3, tiles);
                if (anyPaint) n.add_packed_uint32(4, paint.begin(), paint.end());
                if (anyMap) n.add_bytes(5, map);
                if (objectMarks.size() == count &&
                    std::any_of(objectMarks.begin(), objectMarks.end(), [](uint8_t b) { return b != 0; }))
                    n.add_bytes(9, reinterpret_cast<const char*>(objectMarks.data()), count);
                if (tubeMarks && std::any_of(tubeMarks, tubeMarks + count, [](uint8_t b) { return b != 0; }))
                    n.add_bytes(6, reinterpret_cast<const char*>(tubeMarks), count);
            }
            for (int i = 0; i < cracks.mCount; ++i) {
                std::string c;
                {
                    pbf_writer m(c);
                    PutGridPoint(m, 1, cracks[i]->cell);
                    PutInt(m, 2, cracks[i]->hits);
                }
                PutNested(n, 7, c);
            }
            if (count > 0 && keyLayer.size() == count) {
                for (size_t i = 0; i < count; ++i) {
                    if (keyLayer[i] == 0) continue;
                    std::string k;
                    {
                        pbf_writer m(k);
                        // Written also for (0, 0), as an empty point.
                        PutGridPointAlways(m, 1,
                                           IPoint(static_cast<int>(i % static_cast<size_t>(gridWidth)),
                                                  static_cast<int>(i / static_cast<size_t>(gridWidth))));
                        PutUInt(m, 2, keyLayer[i]);
                    }
                    PutNested(n, 8, k);
                }
            }
        }
        w.add_message(6, g);
    }

    // The object list: the manager's objects, then the parked ones.
    std::vector<Player*> list;
    // A place is the number of written objects that come before the robot or nubbo, which have
    // messages of their own. With object A, then the robot, then B, the robot's place is 1, and
    // ReadWorld puts it in just before B.
    int32_t robotPlace = -1, nubboPlace = -1;
    bool nubboParked = false;
    for (int i = 0; i < objects.mCount; ++i) {
        Player* p = dynamic_cast<Player*>(objects[i]);
        if (!p) continue;
        if (p == static_cast<Player*>(robot)) robotPlace = static_cast<int32_t>(list.size());
        if (p == static_cast<Player*>(nubbo)) nubboPlace = static_cast<int32_t>(list.size());
        if (Writes(this, p)) list.push_back(p);
    }
    // What is added after this point is parked, so i >= activeCount later marks an object as
    // paused, and a parked nubbo's place counts from here.
    const size_t activeCount = list.size();
    for (int i = 0; i < parked.mCount; ++i) {
        Player* p = parked[i];
        if (!p) continue;
        if (p == static_cast<Player*>(nubbo)) {
            nubboPlace = static_cast<int32_t>(list.size() - activeCount);
            nubboParked = true;
        }
        if (Writes(this, p)) list.push_back(p);
    }
    ObjectIndexMap index;
    HubCellMap hubs;
    // Objects are referred to by their index in this list. Both maps must be complete before the
    // first object message is written, since an object can refer to one that comes later.
    for (size_t i = 0; i < list.size(); ++i) index[list[i]] = static_cast<int32_t>(i);
    for (Player* p : list) {
        if (p->kind != kKindTelematic) continue;
        auto* hub = dynamic_cast<Telematic*>(p);
        if (!hub) continue;
        IPoint cell = WorldToGrid(hub->position);
        // Lets a pad be saved with its hub's cell, by which ReadWorld joins the two again.
        for (int k = 0; k < hub->pads.mCount; ++k) hubs[hub->pads[k]] = cell;
    }

    if (robot) w.add_message(7, WriteRobotMessage(robot, index, coins));
    // A nubbo that is gone gets no message, and ReadWorld turns the missing message back into a
    // gone one.
    if (nubbo && !nubbo->gone) {
        std::string s;
        {
            pbf_writer n(s);
            PutPoint(n, 1, nubbo->position);
            PutBool(n, 2, nubbo->falling);
            PutFloat(n, 3, nubbo->fallSpeed);
            PutBool(n, 4, nubbo->settlePending);
            PutBool(n, 5, nubboParked);
        }
        w.add_message(8, s);
    }
    for (size_t i = 0; i < list.size(); ++i) {
        std::string s = WriteObjectMessage(this, list[i], i >= activeCount, index, hubs);
        // add_message writes even an empty message. PutNested would drop it, and the indices of
        // the objects after it would no longer fit.
        w.add_message(9, s);
        if (objectBytes) objectBytes->push_back(s);
    }
    {
        std::vector<uint32_t> order;
        for (int i = 0; i < gPhageList.mCount; ++i) {
            auto it = index.find(gPhageList[i]);
            if (it != index.end()) order.push_back(static_cast<uint32_t>(it->second));
        }
        if (!order.empty()) w.add_packed_uint32(10, order.begin(), order.end());
    }
    // All three texts are written or none, because the reader numbers them by order of appearance.
    // With only the second set, the file holds an empty text, that text and another empty one.
    if (!Bytes(songTexts[0]).empty() || !Bytes(songTexts[1]).empty() || !Bytes(songTexts[2]).empty())
        for (int i = 0; i < 3; ++i) w.add_bytes(12, Bytes(songTexts[i]));
    PutUInt(w, 13, static_cast<uint32_t>(song));
    PutUInt(w, 14, static_cast<uint32_t>(respawnSong));
    // A nonzero value here is what tells ReadWorld that a change is pending, so the next song is
    // left out otherwise.
    if (songChangePending) PutUInt(w, 15, static_cast<uint32_t>(nextSong));
    PutInt(w, 16, songChangeDelay);
    PutPoint(w, 17, respawnPoint);
    WriteBelts(w, 18, 0, beltSpeed, beltTarget, beltPhase, false);
    for (int i = 0; i < exploders.mCount; ++i) {
        std::string s;
        {
            pbf_writer n(s);
            PutGridPoint(n, 1, exploders[i]->cell);
            PutInt(n, 2, exploders[i]->ticksLeft);
        }
        PutNested(w, 20, s);
    }
    for (int i = 0; i < bossDeaths.mSize; ++i) PutGridPoint(w, 21, bossDeaths[i]);
    PutInt(w, 22, bossBlockDelay);
    PutInt(w, 23, coinBlockDelay);
    PutInt(w, 24, redBossSerial);
    PutInt(w, 25, gRedChildren);
    for (int i = 0; i < computerDoors.GetCount(); ++i) PutGridRect(w, 26, computerDoors.GetRect(i));
    for (int i = 0; i < virusDoors.GetCount(); ++i) PutGridRect(w, 27, virusDoors.GetRect(i));
    PutBool(w, 28, nubboLost);
    // A robot that isn't in the objects list gets the place after the last active object.
    PutUInt(w, 29, static_cast<uint32_t>(robotPlace >= 0 ? robotPlace : static_cast<int32_t>(activeCount)));
    // Place 0 is what the reader assumes without the field; a nubbo found in neither list (-1) is
    // left out as well.
    if (nubboPlace > 0) PutUInt(w, 30, static_cast<uint32_t>(nubboPlace));
    PutGridPoint(w, 31, lastTouchCell);
    for (const Entity& e : scripts) {
        // An entry whose kind the reader didn't know was kept as raw bytes and goes back
        // unchanged, so saving doesn't lose it.
        if (!e.stored.empty()) {
            w.add_message(11, e.stored);
            continue;
        }
        std::string s;
        {
            pbf_writer n(s);
            PutUInt(n, 1, e.key);
            std::string inner;
            {
                pbf_writer m(inner);
                if (e.program) {
                    if (!e.source.empty()) m.add_bytes(1, e.source);
                } else {
                    PutUInt(m, 1, static_cast<uint32_t>(e.song));
                }
            }
            // Field 3 marks a script and field 2 a song; the reader tells the two apart by which
            // one is present.
            PutNested(n, e.program ? 3 : 2, inner);
        }
        PutNested(w, 11, s);
    }
    for (const KeyedBelts& b : keyedBelts) WriteBelts(w, 19, b.key, b.speed, b.target, b.phase, true);
    for (const KeyDue& k : keysDue) {
        std::string s;
        {
            pbf_writer n(s);
            PutUInt(n, 1, k.key);
            PutInt(n, 2, k.ticksLeft);
            PutGridPoint(n, 3, k.cell);
        }
        PutNested(w, 32, s);
    }
    return out;
}

namespace {

// A refusal: its text is the reader's answer.
struct Refusal {
    std::string text;
};

struct BeltEntry {
    // 0 stands for no key. Real keys are 1 to 255, because they end up in a single byte.
    uint32_t key = 0;
    float speed = 0.5f;
    // -999 means that no target was given. The speed then takes its place, in DecodeTop for keyed
    // belts and in ReadWorld for the plain ones.
    float target = -999.0f;
    float phase = 0.0f;
};

BeltEntry ReadBelts(data_view view, bool keyed) {
    BeltEntry b;
    pbf_reader r(view);
    while (r.next()) {
        switch (r.tag()) {
            case 1:
                if (!keyed) {
                    // A pbf_reader needs each field's value read or skipped before next() is
                    // called again, so even an ignored field has to be skipped.
                    r.skip();
                    break;
                }
                b.key = FieldUInt(r);
                if (b.key < 1 || b.key > 255) throw Refusal{"a key outside 1-255"};
                break;
            case 2:
                b.speed = FieldFloat(r);
                break;
            case 3:
                b.target = FieldFloat(r);
                break;
            case 4:
                b.phase = FieldFloat(r);
                break;
            default:
                r.skip();
        }
    }
    return b;
}

struct GridValues {
    uint32_t width = 0;
    uint32_t height = 0;
    // Views point into the bytes given to ReadWorld and copy nothing, so they are good only as
    // long as that string is.
    data_view tiles, mapMemory, marks, tubes, crates;
    std::vector<uint32_t> paint;
    std::vector<World::CrackRecord> cracks;
    std::vector<std::pair<IPoint, uint8_t>> keyed;
};

// Everything the top level gives before it is checked.
struct TopValues {
    uint32_t format = 0;
    uint32_t physics = 0;
    uint32_t hash = 0;
    // The flags tell a missing message from an empty one, which a view's size can't.
    bool hasGrid = false, hasRobot = false, hasNubbo = false;
    data_view grid, robot, nubbo;
    std::vector<data_view> objects;
    std::vector<uint32_t> phageOrder;
    std::vector<std::string> songs;
    std::vector<World::Exploder> exploders;
    std::vector<IPoint> bossQueue;
    std::vector<KespRect> computerRects, virusRects;
    // Set by either kind of rectangle. One door area in the file is enough for ReadWorld to take
    // both lists from it, even if the other is empty.
    bool areas = false;
    std::vector<World::Entity> scripts;
    std::vector<World::KeyedBelts> keyedBelts;
    std::vector<World::KeyDue> keysDue;
    uint32_t song = 0, respawnSong = 0, pendingSong = 0;
    int32_t songCooldown = 0;
    bool hasRespawn = false;
    KespPoint respawn;
    BeltEntry belts;
    int32_t bossTimer = 0, coinChime = 0, redBoss = 0, redChildren = 0;
    bool goalLost = false;
    uint32_t robotPlace = 0, nubboPlace = 0;
    IPoint lastTouch;
};

// Reads the top level in one pass. A repeated field adds to its list; a single one that comes
// twice keeps the last value. The grid, robot, nubbo and object messages are only kept as views,
// to be decoded once the versions have been checked. Scripts, belts and due keys are decoded at
// once, so a bad key among them is reported before an unknown format.
void DecodeTop(const std::string& bytes, TopValues& v) {
    pbf_reader r(bytes);
    while (r.next()) {
        switch (r.tag()) {
            case 1:
                v.format = FieldUInt(r);
                break;
            case 2:
                v.physics = FieldUInt(r);
                break;
            case 3:
                // The Field readers check the wire type themselves, but there is none for fixed32.
                if (r.wire_type() != protozero::pbf_wire_type::fixed32) throw WireTypeMismatch();
                v.hash = r.get_fixed32();
                break;
            case 6:
                v.grid = FieldView(r);
                v.hasGrid = true;
                break;
            case 7:
                v.robot = FieldView(r);
                v.hasRobot = true;
                break;
            case 8:
                v.nubbo = FieldView(r);
                v.hasNubbo = true;
                break;
            case 9:
                v.objects.push_back(FieldView(r));
                break;
            case 10:
                GetUInts(r, v.phageOrder);
                break;
            case 11: {
                data_view whole = FieldView(r);
                World::Entity e;
                bool isScript = false, isSong = false;
                pbf_reader n(whole);
                while (n.next()) {
                    switch (n.tag()) {
                        case 1: {
                            uint32_t key = FieldUInt(n);
                            if (key < 1 || key > 255) throw Refusal{"a key outside 1-255"};
                            e.key = static_cast<uint8_t>(key);
                            break;
                        }
                        case 2: {
                            isSong = true;
                            pbf_reader m(FieldView(n));
                            while (m.next()) {
                                if (m.tag() == 1)
                                    e.song = FieldInt(m);
                                else
                                    m.skip();
                            }
                            break;
                        }
                        case 3: {
                            isScript = true;
                            pbf_reader m(FieldView(n));
                            while (m.next()) {
                                if (m.tag() == 1) {
                                    data_view t = FieldView(m);
                                    e.source.assign(t.data(), t.size());
                                } else {
                                    m.skip();
                                }
                            }
                            break;
                        }
                        default:
                            n.skip();
                    }
                }
                // A script wins when an entry holds both kinds. It is compiled here, while
                // loading, from the last source text read.
                if (isScript) {
                    e.program = std::make_shared<Script::Program>(Script::Compile(e.source));
                } else if (isSong) {
                    if (e.song < 1 || e.song > 3) throw Refusal{"a song that isn't 1, 2 or 3"};
                } else {
                    // Neither kind was found. The whole entry is copied, since the view is only
                    // good while the input lives, and WriteWorld writes it back as it came.
                    e.stored.assign(whole.data(), whole.size());
                }
                v.scripts.push_back(std::move(e));
                break;
            }
            case 12: {
                data_view t = FieldView(r);
                v.songs.emplace_back(t.data(), t.size());
                break;
            }
            case 13:
                v.song = FieldUInt(r);
                break;
            case 14:
                v.respawnSong = FieldUInt(r);
                break;
            case 15:
                v.pendingSong = FieldUInt(r);
                break;
            case 16:
                v.songCooldown = FieldInt(r);
                break;
            case 17:
                v.respawn = GetPoint(FieldView(r));
                v.hasRespawn = true;
                break;
            case 18:
                v.belts = ReadBelts(FieldView(r), false);
                break;
            case 19: {
                BeltEntry b = ReadBelts(FieldView(r), true);
                if (b.key == 0) throw Refusal{"keyed belts without a key"};
                // The target has to be filled in before the limit is tested, or -999 would be
                // refused as too fast. A speed of 0.5 without a target gives 0.5 for both. The
                // limit holds in both directions.
                if (b.target == -999.0f) b.target = b.speed;
                if (std::fabs(b.speed) > 1.1f || std::fabs(b.target) > 1.1f) throw Refusal{"belts faster than 1.1"};
                World::KeyedBelts k;
                k.key = static_cast<uint8_t>(b.key);
                k.speed = b.speed;
                k.target = b.target;
                k.phase = b.phase;
                v.keyedBelts.push_back(k);
                break;
            }
            case 20: {
                World::Exploder e;
                pbf_reader n(FieldView(r));
                while (n.next()) {
                    if (n.tag() == 1)
                        e.cell = GetGridPoint(FieldView(n));
                    else if (n.tag() == 2)
                        e.ticksLeft = FieldInt(n);
                    else
                        n.skip();
                }
                v.exploders.push_back(e);
                break;
            }
            case 21:
                v.bossQueue.push_back(GetGridPoint(FieldView(r)));
                break;
            case 22:
                v.bossTimer = FieldInt(r);
                break;
            case 23:
                v.coinChime = FieldInt(r);
                break;
            case 24:
                v.redBoss = FieldInt(r);
                break;
            case 25:
                v.redChildren = FieldInt(r);
                break;
            case 26:
                v.computerRects.push_back(GetRect(FieldView(r), true));
                v.areas = true;
                break;
            case 27:
                v.virusRects.push_back(GetRect(FieldView(r), true));
                v.areas = true;
                break;
            case 28:
                v.goalLost = FieldBool(r);
                break;
            case 29:
                v.robotPlace = FieldUInt(r);
                break;
            case 30:
                v.nubboPlace = FieldUInt(r);
                break;
            case 31:
                v.lastTouch = GetGridPoint(FieldView(r));
                break;
            case 32: {
                World::KeyDue k;
                pbf_reader n(FieldView(r));
                while (n.next()) {
                    switch (n.tag()) {
                        case 1: {
                            uint32_t key = FieldUInt(n);
                            if (key < 1 || key > 255) throw Refusal{"a key outside 1-255"};
                            k.key = static_cast<uint8_t>(key);
                            break;
                        }
                        case 2:
                            k.ticksLeft = FieldInt(n);
                            break;
                        case 3:
                            k.cell = GetGridPoint(FieldView(n));
                            break;
                        default:
                            n.skip();
                    }
                }
                if (k.key == 0) throw Refusal{"a key due without a key"};
                v.keysDue.push_back(k);
                break;
            }
            default:
                r.skip();
        }
    }
}

// Sorts the grid's fields into g without comparing sizes, because width and height may come after
// the layers. ReadWorld compares them once all is read, before it indexes into a layer.
void DecodeGrid(data_view view, GridValues& g) {
    pbf_reader r(view);
    while (r.next()) {
        switch (r.tag()) {
            case 1:
                g.width = FieldUInt(r);
                break;
            case 2:
                g.height = FieldUInt(r);
                break;
            case 3:
                g.tiles = FieldView(r);
                break;
            case 5:
                g.mapMemory = FieldView(r);
                break;
            case 6:
                g.tubes = FieldView(r);
                break;
            case 9:
                g.marks = FieldView(r);
                break;
            case 10:
                // Crate marks, one byte per cell. WriteWorld has no such field; ReadWorld turns
                // the marks into crates through AddCrate.
                g.crates = FieldView(r);
                break;
            case 4:
                GetUInts(r, g.paint);
                break;
            case 7: {
                World::CrackRecord c;
                pbf_reader n(FieldView(r));
                while (n.next()) {
                    if (n.tag() == 1)
                        c.cell = GetGridPoint(FieldView(n));
                    else if (n.tag() == 2)
                        c.hits = FieldInt(n);
                    else
                        n.skip();
                }
                g.cracks.push_back(c);
                break;
            }
            case 8: {
                // A keyed cell without a cell field is (0, 0): writers that
                // leave out an all-zero point write it so.
                IPoint cell(0, 0);
                uint32_t key = 0;
                pbf_reader n(FieldView(r));
                while (n.next()) {
                    if (n.tag() == 1) {
                        cell = GetGridPoint(FieldView(n));
                    } else if (n.tag() == 2) {
                        key = FieldUInt(n);
                        if (key < 1 || key > 255) throw Refusal{"a key outside 1-255"};
                    } else {
                        n.skip();
                    }
                }
                if (key == 0) throw Refusal{"a keyed cell without a key"};
                g.keyed.emplace_back(cell, static_cast<uint8_t>(key));
                break;
            }
            default:
                r.skip();
        }
    }
}

// Destroys the objects made so far.
void DestroyObjects(std::vector<ReadObject>& list) {
    // Runs in each catch of ReadWorld. An entry whose read failed before it got a player holds
    // null, which delete accepts.
    for (ReadObject& o : list) {
        delete o.player;
        o.player = nullptr;
    }
}

}  // namespace

// Fills this World from a message in numbered stages. Sizes are checked before layers are indexed,
// and all objects exist before links between them are resolved. A refusal is thrown and caught at
// the end, where the objects, robot and nubbo made so far are deleted, false is returned and
// reason, if not null, gets the text. Physics, grid and levelHash are not put back after a
// refusal.
bool World::ReadWorld(const std::string& bytes, std::string* reason) {
    std::vector<ReadObject> made;
    bool madeRobot = false;
    TopValues v;
    ResetHitDirection();
    try {
        // Stage 1, 2.
        DecodeTop(bytes, v);
        if (v.format != 1) throw Refusal{"a level format this game doesn't know"};
        if (v.physics == 0) throw Refusal{"a level without a physics version"};
        // Versions 1 and 2 are known. The file's own number is tested here, before an override can
        // replace it.
        if (v.physics >= 3) throw Refusal{"a newer physics version than this game knows: update the game"};
        if (!v.hasGrid) throw Refusal{"the level has no grid"};
        if (!v.hasRobot) throw Refusal{"the level has no robot"};
        // From here on the checks use physics, not v.physics, so an override also decides which
        // objects are allowed.
        physics = gPhysicsVersionOverride != 0 ? gPhysicsVersionOverride : static_cast<int32_t>(v.physics);

        // Stages 3, 4.
        GridValues g;
        DecodeGrid(v.grid, g);
        // Each side is limited first, so the product is at most 2^40 and can't overflow 64 bits.
        // With the usual limit of 67,108,864 cells, 8192 by 8192 passes and 8193 by 8192 doesn't.
        // The test has to stand before InitializeGrid, which is given this size.
        if (g.width < 1 || g.width > 0x100000 || g.height < 1 || g.height > 0x100000 ||
            static_cast<int64_t>(g.width) * g.height > std::min<int64_t>(0x4000000, gReadWorldCellLimit))
            throw Refusal{"the grid's size is wrong"};
        const size_t count = static_cast<size_t>(g.width) * g.height;
        // Each layer is absent or has one value for each cell; the loops below index it without
        // further tests.
        if (!g.tiles.empty() && g.tiles.size() != count) throw Refusal{"the grid's blocks don't fit its size"};
        if (!g.paint.empty() && g.paint.size() != count) throw Refusal{"the grid's paint doesn't fit its size"};
        if (!g.mapMemory.empty() && g.mapMemory.size() != count) throw Refusal{"the grid's map doesn't fit its size"};
        if (!g.marks.empty() && g.marks.size() != count)
            throw Refusal{"the grid's map of objects doesn't fit its size"};
        if (!g.tubes.empty() && g.tubes.size() != count) throw Refusal{"the grid's tubes don't fit its size"};
        if (!g.crates.empty()) {
            if (g.crates.size() != count) throw Refusal{"the grid's crates don't fit its size"};
            if (physics == 1) throw Refusal{"crates in a level of the original physics"};
        }

        // Stage 5.
        InitializeGrid(static_cast<int>(g.width), static_cast<int>(g.height));
        for (size_t i = 0; i < count; ++i) {
            // The block is assigned before the paint is or'ed in; the other way round would wipe
            // the paint.
            if (!g.tiles.empty()) cells[i] = static_cast<uint8_t>(g.tiles.data()[i]) & 0x7Fu;
            if (!g.paint.empty()) {
                uint32_t paint = g.paint[i];
                if (paint >= 513) throw Refusal{"a paint tile this game doesn't have"};
                // Undoes the plus one of WriteWorld: 3 becomes 2 << 7 with bit 23 set, 0x800100.
                // The largest allowed value, 512, gives tile 511, which just fills the nine bits.
                if (paint != 0) cells[i] |= ((paint - 1) << 7) | 0x800000u;
            }
            if (!g.mapMemory.empty()) mapMemory[i] = static_cast<uint8_t>(g.mapMemory.data()[i]);
            if (!g.marks.empty()) {
                uint8_t m = static_cast<uint8_t>(g.marks.data()[i]);
                uint8_t low = m & 0x7F;
                // The top bit is kept as it is and the low seven bits only below 14: 0x8D stays,
                // 0x8E becomes 0x80.
                objectMarks[i] = static_cast<uint8_t>((m & 0x80) | (low < 14 ? low : 0));
            }
        }
        if (!g.keyed.empty()) {
            keyLayer.assign(count, 0);
            for (const auto& [cell, key] : g.keyed) {
                if (cell.x < 0 || cell.y < 0 || static_cast<uint32_t>(cell.x) >= g.width ||
                    static_cast<uint32_t>(cell.y) >= g.height)
                    throw Refusal{"a keyed cell outside the grid"};
                keyLayer[CellIndex(cell.x, cell.y)] = key;
            }
        }
        delete[] tubeMarks;
        // The pointer is cleared before the new allocation, so it doesn't point at freed memory if
        // that throws.
        tubeMarks = nullptr;
        if (!g.tubes.empty()) {
            tubeMarks = new uint8_t[count];
            std::memcpy(tubeMarks, g.tubes.data(), count);
        }
        for (const CrackRecord& c : g.cracks) cracks.Add(new CrackRecord(c));

        // Stage 6.
        uint32_t seed = v.hash != 0 ? v.hash : LevelContentHash(bytes);
        // Keeps 30 bits, so that the cast to int can't turn negative: 0xC0000001 becomes 1. The
        // masked value, not the file's, is stored as levelHash.
        seed &= 0x3FFFFFFFu;
        gPhysicsRand.Seed(static_cast<int>(seed));
        levelHash = static_cast<int32_t>(seed);

        // Stage 7.
        robot = new Robot();
        // From here on the robot pointer is this call's own, and a refusal has to delete it.
        madeRobot = true;
        ClearRobot(robot);
        int32_t coinsRead = 0;
        uint32_t pushed = 0;
        ReadRobot(v.robot, robot, &coinsRead, &pushed);
        // A maximum health of zero or less becomes 1. The gravity test below is for exactly 0, so
        // a negative scale stays.
        if (robot->maxHealth <= 0) robot->maxHealth = 1;
        if (robot->gravityScale == 0.0f) robot->gravityScale = 1.0f;
        RebuildPowerupOrder(robot);
        coins = coinsRead;

        // Stage 8.
        nubbo = new Nubbo();
        bool nubboParked = false;
        if (v.hasNubbo) {
            // Cleared first, so that a message without field 4 means false whatever the
            // constructor set.
            nubbo->settlePending = false;
            pbf_reader n(v.nubbo);
            while (n.next()) {
                switch (n.tag()) {
                    case 1:
                        nubbo->position = GetPoint(FieldView(n));
                        break;
                    case 2:
                        nubbo->falling = FieldBool(n);
                        break;
                    case 3:
                        nubbo->fallSpeed = FieldFloat(n);
                        break;
                    case 4:
                        nubbo->settlePending = FieldBool(n);
                        break;
                    case 5:
                        nubboParked = FieldBool(n);
                        break;
                    default:
                        n.skip();
                }
            }
        } else {
            // Matches WriteWorld, which leaves out a nubbo that is gone; the position puts it far
            // outside the grid.
            nubbo->position = KespPoint(-9999.0f, -9999.0f);
            nubbo->gone = true;
        }

        // Stage 9.
        made.reserve(v.objects.size());
        for (data_view o : v.objects) {
            // The entry is added before the read, so that DestroyObjects also finds a player made
            // by a read that then fails.
            made.emplace_back();
            std::string text;
            if (!ReadObjectMessage(o, made.back(), this, &text)) throw Refusal{text};
        }

        // Stage 10: every check is made; the last failure is reported.
        std::string pending;
        const size_t n = made.size();
        for (ReadObject& o : made) {
            Player* p = o.player;
            int kind = p->kind;
            if (kind == kKindTelematic || kind == kKindTelematicSlot || kind == kKindGunTarget ||
                kind == kKindMonsterEnergy) {
                IPoint at = WorldToGrid(p->position);
                // The cell in the file must be the one the object's position lies in, and a
                // missing cell fails as well. Only then is the block under it looked up.
                if (!o.hasCell || o.cell.x != at.x || o.cell.y != at.y) {
                    pending = "an object that owns a block isn't in its cell";
                } else {
                    int code = GetGrid(at.x, at.y);
                    if (!IsItsBlock(kind, code)) pending = "an object that owns a block isn't on it";
                    // Besides the check, this takes the hub's pad order from its block: code 0x2B
                    // gives 1, the others 0.
                    if (auto* hub = dynamic_cast<Telematic*>(p)) hub->padOrder = code == 0x2B ? 1 : 0;
                }
            }
            // Drip indices count from 1, with 0 for none, so an index equal to n is the last
            // object.
            if (o.dripIndex > 0 && static_cast<size_t>(o.dripIndex) > n) pending = "an acid drop's drip isn't there";
            if (physics == 1) {
                if (kind == kKindCrate) pending = "crates in a level of the original physics";
                if (kind == kKindCrateButton) pending = "a crate button in a level of the original physics";
                if (auto* pickup = dynamic_cast<Pickup*>(p); pickup && kind == kKindPickup && pickup->type >= 21)
                    pending = "a Physics 2 app (tracks, a cancel) in a level of the original physics";
            }
        }
        // pushed also counts from 1. The range is tested before made is indexed, which relies on
        // the order of the conditions.
        if (pushed != 0 && (pushed > n || made[pushed - 1].player->kind != kKindCrate))
            pending = "the robot pushes something that isn't a crate";
        for (uint32_t place : v.phageOrder) {
            // Unlike the two above, these places count from 0, so n itself is already too large.
            if (place >= n || !(dynamic_cast<Phage*>(made[place].player) || made[place].player->kind == kKindPhage))
                pending = "the phages' order is wrong";
        }
        // Skipped after an earlier failure: the result is assigned to pending, and a passing check
        // would wipe the text.
        if (pending.empty() && physics >= 2) {
            std::vector<TeleporterPiece> pieces;
            pieces.reserve(n);
            for (const ReadObject& o : made) {
                TeleporterPiece piece;
                piece.kind = o.player->kind;
                piece.hasCell = o.hasCell;
                piece.cell = o.cell;
                piece.position = o.player->position;
                pieces.push_back(piece);
            }
            pending = CheckTeleporterCells(this, pieces, static_cast<int>(g.width), static_cast<int>(g.height));
        }
        if (!pending.empty()) throw Refusal{pending};

        // Stage 11: set-up.
        for (ReadObject& o : made) {
            if (o.player->kind != kKindAcid) continue;
            auto* acid = dynamic_cast<Acid*>(o.player);
            if (!acid) continue;
            // All objects exist now, so a drop may name a drip that comes after it. An index that
            // leads to something other than a drip gives null.
            acid->drip = o.dripIndex > 0 ? dynamic_cast<Drip*>(made[o.dripIndex - 1].player) : nullptr;
        }
        std::vector<Player*> active, paused;
        for (ReadObject& o : made) (o.paused ? paused : active).push_back(o.player);
        const size_t activeCount = active.size();
        // A place beyond the end is cut down to it, so the robot and nubbo are put in even then.
        const size_t robotAt = std::min<size_t>(v.robotPlace, activeCount);
        const size_t nubboAt = std::min<size_t>(v.nubboPlace, nubboParked ? paused.size() : activeCount);
        // One step more than there are objects, so that a place at the end is met too. With A, B
        // and both places 1 the order is A, robot, nubbo, B.
        for (size_t i = 0; i <= activeCount; ++i) {
            if (i == robotAt) objects += robot;
            if (!nubboParked && i == nubboAt) objects += nubbo;
            if (i < activeCount) objects += active[i];
        }
        for (size_t i = 0; i <= paused.size(); ++i) {
            if (nubboParked && i == nubboAt) parked.Add(nubbo);
            if (i < paused.size()) parked.Add(paused[i]);
        }
        // Everything stands in the World's lists now; nothing below refuses.
        std::vector<Player*> players;
        players.reserve(n);
        for (ReadObject& o : made) players.push_back(o.player);
        std::vector<ReadObject> placed = std::move(made);
        // made is emptied, so a catch below can no longer delete objects that the World's lists
        // hold. placed keeps the read details that the telepads need.
        made.clear();

        for (Player* p : players) {
            if (auto* phage = dynamic_cast<Phage*>(p)) {
                // Takes the phages read here out of the global list, however they got there, so
                // that the next loop alone decides which of them are in it and in what order. A
                // phage that the file's order doesn't name stays out.
                gPhageList.Remove(phage);
                phage->inPhageList = false;
            }
        }
        for (uint32_t place : v.phageOrder) {
            if (auto* phage = dynamic_cast<Phage*>(players[place])) {
                gPhageList.Add(phage);
                phage->inPhageList = true;
            }
        }
        for (int i = 0; i < 3; ++i) {
            std::string text = i < static_cast<int>(v.songs.size()) ? v.songs[static_cast<size_t>(i)] : std::string();
            text = text.substr(0, std::strlen(text.c_str()));
            songTexts[i] = String(text.c_str());
        }
        // song has to be set first, because the other two fall back on it. A file with only song 2
        // gives respawn song 2, no pending change and next song 2; a file with none gives song 1.
        song = v.song != 0 ? static_cast<int32_t>(v.song) : 1;
        respawnSong = v.respawnSong != 0 ? static_cast<int32_t>(v.respawnSong) : song;
        songChangePending = v.pendingSong != 0;
        nextSong = v.pendingSong != 0 ? static_cast<int32_t>(v.pendingSong) : song;
        songChangeDelay = v.songCooldown;
        musicStateLoaded = true;
        // Needs the robot already read: without a field of its own the respawn point is where the
        // robot stands.
        respawnPoint = v.hasRespawn ? v.respawn : robot->position;
        beltSpeed = v.belts.speed;
        beltTarget = v.belts.target == -999.0f ? v.belts.speed : v.belts.target;
        beltPhase = v.belts.phase;
        keyedBelts = std::move(v.keyedBelts);
        scripts = std::move(v.scripts);
        keysDue = std::move(v.keysDue);
        for (const Exploder& e : v.exploders) exploders.Add(new Exploder(e));
        bossDeaths = Array<IPoint>();
        for (const IPoint& c : v.bossQueue) bossDeaths.Add(c);
        bossBlockDelay = v.bossTimer;
        coinBlockDelay = v.coinChime;
        redBossSerial = v.redBoss;
        gRedChildren = v.redChildren;
        nubboLost = v.goalLost;
        lastTouchCell = v.lastTouch;
        int32_t coinObjects = 0;
        for (Player* p : players)
            if (p->kind == kKindCoin) ++coinObjects;
        // The robot message's coins plus the coin objects in the level, parked ones included: 3
        // and 7 give 10.
        coinsTotal = coins + coinObjects;
        SetUpLoadedGrid(v.areas);
        robot->pushedCrate = pushed != 0 ? dynamic_cast<Crate*>(players[pushed - 1]) : nullptr;
        // Crates from this layer aren't in players, so they don't shift the indices of the file's
        // objects. Each stands in the middle of a cell of 40 units: cell (3, 2) gives (140, 100).
        if (!g.crates.empty()) {
            for (size_t i = 0; i < count; ++i) {
                if (g.crates.data()[i] == 0) continue;
                int x = static_cast<int>(i % g.width), y = static_cast<int>(i / g.width);
                AddCrate(KespPoint(static_cast<float>(x * 40 + 20), static_cast<float>(y * 40 + 20)));
            }
        }
        if (v.areas) {
            for (const KespRect& r : v.computerRects) computerDoors.Add(r.x, r.y, r.w, r.h);
            for (const KespRect& r : v.virusRects) virusDoors.Add(r.x, r.y, r.w, r.h);
        }
        std::vector<Telematic*> hubs;
        for (Player* p : players)
            if (p->kind == kKindTelematic)
                if (auto* hub = dynamic_cast<Telematic*>(p)) {
                    hub->pads.Clear();
                    hubs.push_back(hub);
                }
        for (ReadObject& o : placed) {
            if (o.player->kind != kKindTelepad || !o.hasHubCell) continue;
            auto* pad = dynamic_cast<Telepad*>(o.player);
            if (!pad) continue;
            // A pad flagged as different keeps its own hubCell, yet is still joined to the hub at
            // the cell in the file.
            if (!o.padCellDiffers) pad->hubCell = o.hubCell;
            for (Telematic* hub : hubs) {
                IPoint at = WorldToGrid(hub->position);
                // The first hub in file order at that cell takes the pad; with none there the pad
                // joins no hub.
                if (at.x == o.hubCell.x && at.y == o.hubCell.y) {
                    hub->pads.Add(pad);
                    break;
                }
            }
        }
        // Only now does each hub have all its pads, so the sorting and the step after it come
        // behind the joining.
        for (Telematic* hub : hubs) hub->SortTelepads();
        SwitchOffBrokenTeleporters();
        return true;
    } catch (const Refusal& refusal) {
        DestroyObjects(made);
        if (reason) *reason = refusal.text;
    } catch (const protozero::exception&) {
        DestroyObjects(made);
        if (reason) *reason = "the level is damaged";
    } catch (const std::bad_alloc&) {
        DestroyObjects(made);
        // A failed allocation and a container length beyond its maximum get the same answer.
        if (reason) *reason = kLevelTooBig;
    } catch (const std::length_error&) {
        DestroyObjects(made);
        if (reason) *reason = kLevelTooBig;
    }
    // The robot and the goal made for a refused level stand in no list.
    if (madeRobot) {
        delete robot;
        robot = nullptr;
        delete nubbo;
        nubbo = nullptr;
    }
    return false;
}
