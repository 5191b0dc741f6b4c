#pragma once
// A real solo game whose traffic is recorded and then turned against its own roles. Every
// resource the game's data lists (data/manifest.tsv) is present as a plain stand-in (textures
// of the listed frame sizes, muted sounds and music, block-glyph fonts), the game flow runs as
// it does in play (waves, bosses; no cut-scenes), and a hand-driven ship sweeps the field and
// fires. `record` keeps every command message each role processed; `feed` hands one hostile
// message to a role and reports how it was taken: dropped (the packet's error flag), the
// WARNING lines logged meanwhile, and the text of any fatal error (thrown in tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio/QovAudio.h"
#include "audio/Sound.h"
#include "audio/SoundStream.h"
#include "engine/BasicLinkIterator.h"
#include "engine/ErrorManager.h"
#include "engine/RuntimeClassManager.h"
#include "engine/StringHelpers.h"
#include "game/PlayerInfo.h"
#include "net/NetRecorder.h"
#include "platform/win32/CRandom.h"
#include "net/Node.h"
#include "net/RPC.h"
#include "support/NetFixture.h"
#include "support/SoloSession.h"

// How a role took one message.
struct FeedVerdict {
  bool dropped = false;
  int warnings = 0;
  std::string fatal;
};

// Hostile variants of recorded messages, from one seeded generator.
class TrafficMutator {
public:
  explicit TrafficMutator(uint32_t seed) : rng(seed) {}

  uint32_t below(uint32_t n) { return n ? static_cast<uint32_t>(rng() % n) : 0; }
  uint8_t byte() { return static_cast<uint8_t>(rng()); }
  Bytes randomBytes(uint32_t maxLength) {
    Bytes out(below(maxLength + 1));
    for (uint8_t& b : out) b = byte();
    return out;
  }
  // One to three flipped bits.
  Bytes flipBits(Bytes b) {
    if (b.empty()) return b;
    for (uint32_t i = 0, n = 1 + below(3); i < n; i++) b[below(b.size())] ^= static_cast<uint8_t>(1u << below(8));
    return b;
  }
  // The message cut short.
  Bytes truncate(Bytes b) {
    b.resize(below(b.size()));
    return b;
  }
  // One to four random bytes put in somewhere.
  Bytes insertBytes(Bytes b) {
    const size_t at = below(b.size() + 1);
    Bytes extra = randomBytes(3);
    extra.push_back(byte());
    b.insert(b.begin() + static_cast<long>(at), extra.begin(), extra.end());
    return b;
  }
  // The head of one message joined to the tail of another.
  Bytes splice(const Bytes& a, const Bytes& b) {
    Bytes out(a.begin(), a.begin() + static_cast<long>(below(a.size() + 1)));
    out.insert(out.end(), b.begin() + static_cast<long>(below(b.size() + 1)), b.end());
    return out;
  }
  // One of the above, chosen at random; `pool` gives the splice partner.
  Bytes mutate(const Bytes& b, const std::vector<Bytes>& pool) {
    switch (below(4)) {
      case 0: return flipBits(b);
      case 1: return truncate(b);
      case 2: return insertBytes(b);
      default: return splice(b, pool[below(pool.size())]);
    }
  }

  std::mt19937 rng;
};

// Writers of single commands, as the roles' streams carry them.
namespace hostile {

inline void command(Packet& w, int code) {
  uint8_t bits = static_cast<uint8_t>(code);
  w.doBit(bits, 0);
  w.doBit(bits, 1);
}
// The command written so far, then `tail`. The flag byte that carries the command's two bits
// also carries the first bits its fields read: `flagBits` fills them (bits 0 and 1 stay).
inline Bytes withTail(Packet& w, const Bytes& tail, uint8_t flagBits = 0) {
  Bytes out = contentOf(w);
  out[0] |= static_cast<uint8_t>(flagBits & 0xFC);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}
// A spawn of the class ID under the UID (a named spawn when uid > 0).
inline Bytes spawn(uint32_t classId, int32_t uid) {
  Packet w;
  command(w, uid > 0 ? NetRole::SPAWNNAMED : NetRole::SPAWNOBJ);
  w.doUInt(classId);
  if (uid > 0) w.doUInt(uid);
  return contentOf(w);
}
// A copy of the object UID with the given replicated bytes.
inline Bytes copy(int32_t uid, const Bytes& fields, uint8_t flagBits = 0) {
  Packet w;
  command(w, NetRole::COPYOBJ);
  w.doUInt(uid);
  return withTail(w, fields, flagBits);
}
// A copy of a plain node (a scene layer) that names `child` as a child of it.
inline Bytes adopt(int32_t node, int32_t child) {
  Packet w;
  command(w, NetRole::COPYOBJ);
  w.doUInt(node);
  bool hasChildren = true;
  w.doBool(hasChildren);
  int32_t terminator = 0;
  w.doUInt(child);
  w.doUInt(terminator);
  return contentOf(w);
}
// A call of the class ID on the target UID with the given argument bytes.
inline Bytes call(uint32_t classId, int32_t target, const Bytes& args, uint8_t flagBits = 0) {
  Packet w;
  command(w, NetRole::RPCCALL);
  w.doUInt(classId);
  w.doUInt(target);
  return withTail(w, args, flagBits);
}

inline std::string hex(const Bytes& b) {
  std::string out;
  char digits[4];
  for (uint8_t v : b) {
    std::snprintf(digits, sizeof(digits), "%02x", v);
    out += digits;
  }
  return out;
}

}  // namespace hostile

class HostileTraffic : public SoloSession {
protected:
  void SetUp() override {
    SoloSession::SetUp();
    crtSrand(1);  // the same game every run
    engine.engine->config->setString("QovAudio", "bMute", "Yes");
    qov->audio = new QovAudio();
    addManifestStandIns();
    // The application's fonts, as its loader sets them.
    for (auto [member, name] : {std::pair{&Global::fontTiny, "fontTiny"}, {&Global::fontSmall, "fontSmall"},
                                {&Global::fontSmallOutline, "fontSmallOutline"}, {&Global::fontMedium, "fontMedium"},
                                {&Global::fontLarge, "fontLarge"}})
      app.get()->*member = static_cast<FontQuad*>(qov->resourceManager->find(name));
    // The flow runs as in play: its entry actions start waves and bosses.
    GameController::hooks.onStateChange = nullptr;
  }
  void TearDown() override {
    SoloSession::TearDown();
    delete qov->audio;
    qov->audio = nullptr;
  }

  // Every resource of the game's data that the session has not entered yet, as a stand-in.
  void addManifestStandIns() {
    std::ifstream in(std::string(QZ5_SOURCE_DIR).append("/data/manifest.tsv"));
    ASSERT_TRUE(in.good());
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> cols;
      std::stringstream row(line);
      for (std::string col; std::getline(row, col, '\t');) cols.push_back(col);
      if (cols.size() < 2) continue;
      const std::string& name = cols[0];
      if (qov->resourceManager->find(name, false) || qov->resourceManager->find(name + ":0", false)) continue;
      if (cols[1] == "texture" && cols.size() >= 6)
        addTexture(name, standInTexture(frameCells(cols)));
      else if (cols[1] == "sound")
        add(name, new Sound(name, false, 4));
      else if (cols[1] == "music")
        add(name, new SoundStream("", true));
      else if (cols[1] == "font")
        addFont(name, 8, 12);
    }
  }
  // A small blank texture whose frames have the given sizes.
  static Texture* standInTexture(const std::vector<GlyphCellSize>& cells) {
    Texture* texture = new Texture(16, 16);
    for (Skin* frame : texture->frames) delete frame;
    texture->frames.clear();
    for (const GlyphCellSize& cell : cells) {
      Quad* quad = new Quad(texture);
      quad->setTextureRect(0, 0, 16, 16);
      quad->setSize(static_cast<float>(cell.width), static_cast<float>(cell.height));
      texture->frames.push_back(quad);
    }
    return texture;
  }
  // The frame sizes of a texture row: "sizes=WxH,..." when given, else the frame count of the
  // row's one size.
  static std::vector<GlyphCellSize> frameCells(const std::vector<std::string>& cols) {
    auto size = [](const std::string& text) {
      int w = 16, h = 16;
      std::sscanf(text.c_str(), "%dx%d", &w, &h);
      return GlyphCellSize{std::max(w, 1), std::max(h, 1)};
    };
    std::vector<GlyphCellSize> cells;
    if (cols.size() > 6)
      if (size_t at = cols[6].find("sizes="); at != std::string::npos) {
        std::stringstream list(cols[6].substr(at + 6, cols[6].find(' ', at) - at - 6));
        for (std::string one; std::getline(list, one, ',');) cells.push_back(size(one));
        return cells;
      }
    const int frames = std::max(1, std::atoi(cols[4].c_str()));
    return std::vector<GlyphCellSize>(static_cast<size_t>(frames), size(cols[5]));
  }

  // The client's own player record.
  PlayerInfo* localPlayer() {
    MyRootObject* root = clientRoot();
    if (!root || !root->playerInfoList) return nullptr;
    for (BasicLinkIterator it(root->playerInfoList); !it.bEnd; it.next())
      if (QovBase* o = QovBase::fromLink(it.current); o && o->getClass()->isDerivedFrom(&PlayerInfo::classRecord))
        if (static_cast<PlayerInfo*>(o)->hostUID == manager->client->hostUID) return static_cast<PlayerInfo*>(o);
    return nullptr;
  }

  // Plays the started game for `seconds`: the ship sweeps the field from side to side, fires
  // all the time and launches a missile now and then. Every message each role processed is
  // kept in toClient / toServer.
  void record(double seconds) {
    const std::string clientFile = engine.folder() + "/toClient.rec", serverFile = engine.folder() + "/toServer.rec";
    manager->client->recorder = new NetRecorder(clientFile);
    manager->server->recorder = new NetRecorder(serverFile);
    constexpr double FRAME = 0.04;
    const int count = static_cast<int>(seconds / FRAME);
    for (int i = 0; i < count && manager->client; i++) {
      if (PlayerInfo* me = localPlayer()) {
        me->bFireHeld = true;
        me->bMissileHeld = i % 30 == 0;
        me->localMotion.x += (i / 45) % 2 ? -12.0f : 12.0f;
        me->localMotion.y += (i / 23) % 2 ? -6.0f : 6.0f;
      }
      frame(FRAME);
    }
    toClient = finishRecording(manager->client, clientFile);
    toServer = finishRecording(manager->server, serverFile);
  }

  // The messages of one finished recording (records without a header: time, length, bytes).
  static std::vector<Bytes> finishRecording(NetRole* role, const std::string& fileName) {
    EXPECT_TRUE(role->recorder->finish());
    delete role->recorder;
    role->recorder = nullptr;
    const std::string all = readWholeFile(fileName);
    std::vector<Bytes> out;
    for (size_t at = 0; at + 12 <= all.size();) {
      uint32_t length = 0;
      std::memcpy(&length, all.data() + at + 8, 4);
      at += 12;
      if (at + length > all.size()) break;
      if (length) out.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + length));
      at += length;
    }
    return out;
  }

  // Hands one message to the role as its active role (from `source`; null: no peer to drop).
  FeedVerdict feed(NetRole* role, const Bytes& bytes, Node* source = nullptr) {
    std::unique_ptr<Packet> p(readerOf(bytes));
    p->sourceNode = source;
    const size_t logStart = logSize();
    FeedVerdict verdict;
    withRole(role, [&] {
      try {
        role->processPacket(p.get());
      } catch (const FatalError& e) {
        verdict.fatal = e.what();
        role->bExecutesOnServer = role->bExecutesOnClient = false;
      }
    });
    verdict.dropped = p->hasError();
    verdict.warnings = warningsSince(logStart);
    return verdict;
  }

  // One network step of a role alone (its tree ticks and draws; nothing reaches the other).
  void stepAlone(NetRole* role, double dt = 0.02) {
    advanceEngineClock(clock, dt);
    qov->frameNumber++;
    withRole(role, [&] {
      try {
        role->tick(qov->timer.last, dt);
        role->render();
      } catch (const FatalError& e) {
        ADD_FAILURE() << "fatal error while the role ran on: " << e.what();
      }
    });
  }

  std::string logPath() const { return engine.folder() + "/" + kGameShortNameText + ".log"; }
  size_t logSize() const {
    std::ifstream in(logPath(), std::ios::binary | std::ios::ate);
    return in ? static_cast<size_t>(in.tellg()) : 0;
  }
  int warningsSince(size_t start) const {
    std::ifstream in(logPath(), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(start));
    int count = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find("WARNING: ") != std::string::npos) count++;
    return count;
  }

  // The class's name as spelled in the code (hash-named classes are looked up among the
  // identifiers of the sources), for messages.
  static std::string readableName(const RuntimeClass* c) {
    static const std::unordered_map<uint32_t, std::string> identifiers = [] {
      std::unordered_map<uint32_t, std::string> out;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(QZ5_SOURCE_DIR) + "/src")) {
        if (!entry.is_regular_file()) continue;
        const std::string text = readWholeFile(entry.path().string());
        for (size_t i = 0; i < text.size();) {
          if (!std::isalpha(static_cast<unsigned char>(text[i]))) {
            i++;
            continue;
          }
          size_t end = i;
          while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) end++;
          const std::string word = text.substr(i, end - i);
          out.emplace(hashString(word.c_str()), word);
          i = end;
        }
      }
      return out;
    }();
    if (!c) return "(none)";
    auto found = identifiers.find(c->hash);
    return found != identifiers.end() && c->name[0] == '_' ? found->second : c->name;
  }

  // Registered classes of a kind, in class-ID order.
  static std::vector<RuntimeClass*> classesOf(const RuntimeClass* kind, bool creatableOnly) {
    std::vector<RuntimeClass*> out;
    for (RuntimeClass* c : RuntimeClassManager::getInstance()->classArray)
      if (c->isDerivedFrom(kind) && (!creatableOnly || c->factory)) out.push_back(c);
    return out;
  }
  // UIDs of the role's registered objects, ascending.
  static std::vector<int32_t> uidsOf(NetRole* role) {
    std::vector<int32_t> out;
    for (const auto& entry : role->objectMap) out.push_back(entry.first);
    std::sort(out.begin(), out.end());
    return out;
  }

  std::vector<Bytes> toClient;
  std::vector<Bytes> toServer;
};
