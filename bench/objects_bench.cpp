// A crowded stage frame: 2000 live objects in the eight pools, each running
// a short motion program that steers it round in circles, then the
// collision pass over the thirteen family pairs with blocking, attacks,
// knockback and event routines, the moves committed and the dead cleared.
// Nothing dies, so every frame is as busy as the first. Also the collision
// pass alone, and the pass testing every pair one by one for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "game/frame/draw_list.h"
#include "game/frame/services.h"
#include "game/objects/collision.h"
#include "game/objects/motion_opcodes.h"
#include "game/objects/motion_table.h"
#include "game/objects/object_frame.h"
#include "game/objects/object_manager.h"
#include "game/play/player_status.h"
#include "game/resources/game_parameters.h"
#include "game/resources/sound_table.h"

namespace {

// Live objects per family, 2000 in all.
constexpr int32_t kPopulation[kFamilyCount] = {
    1,    // sc
    300,  // sb
    300,  // ec
    700,  // eb
    100,  // ea
    100,  // mo
    100,  // it
    399,  // ef
};

class BenchStage : public CObjectStage {
 public:
  BenchStage() {
    for (int family = 0; family < kFamilyCount; ++family) {
      pools_[family].SetStage(this);
      pools_[family].SetDrawList(&drawList_);
      pools_[family].SetFamilyFlags(kFamilyPoolFlags[family]);
    }
  }
  CObjectManager* GetObjectManager(int family) override {
    return family >= 0 && family < kFamilyCount ? &pools_[family] : nullptr;
  }
  CObjectManager& Pool(int family) { return pools_[family]; }

 private:
  CDrawList drawList_;
  CObjectManager pools_[kFamilyCount];
};

void Put(CMotionProgram& program, int32_t index, int32_t opcode, int32_t a0 = 0, int32_t a1 = 0) {
  program.instructions[static_cast<size_t>(index)].opcode = opcode;
  program.instructions[static_cast<size_t>(index)].a[0] = a0;
  program.instructions[static_cast<size_t>(index)].a[1] = a1;
}

// Motion 0: turn a little, keep the speed along the new facing, count the
// frame, stop. Its hit and damage routines count contacts in register 10.
void BuildMotions(CMotionTable& motions) {
  motions.Create(1);
  CMotionProgram& program = *motions.GetProgram(0);
  program.Allocate(10);
  Put(program, 0, motion::kTurn, 3);
  Put(program, 1, motion::kSetVectorToAngle);
  Put(program, 2, motion::kAddRegister, 11, 1);
  Put(program, 3, motion::kStop);
  Put(program, 4, motion::kFlagHit);
  Put(program, 5, motion::kAddRegister, 10, 1);
  Put(program, 6, motion::kStop);
  Put(program, 7, motion::kFlagDamage);
  Put(program, 8, motion::kAddRegister, 10, 1);
  Put(program, 9, motion::kStop);
  program.flagEntries[static_cast<int>(MotionEntry::kHit)] = 4;
  program.flagEntries[static_cast<int>(MotionEntry::kDamage)] = 7;
}

// Every family's single type: a box, long life, kind 3 so bullets live on
// anywhere, a reaction table that attacks, blocks and runs routines.
void DefineType(CObjectManager& pool, int family, std::mt19937& random) {
  pool.InitializeList(kPopulation[family] + 16);
  pool.CreateTypes(1);
  ObjectType& type = *pool.GetType(0);
  type.motion = 0;
  type.sprite = -1;
  type.kind = 3;
  type.life = 1000000000;
  type.maxLife = type.life;
  type.attack = 2;
  type.shock = 1;
  type.impact = 20;
  type.recovery = 1;
  type.sputter = -1;
  type.directions = 16;
  type.shapeKind = 1;
  type.blockSides = family == kFamilyMo ? 15 : 0;
  type.hitClass = static_cast<int16_t>(family);
  type.attractRadius = 40;
  type.attracts = family == kFamilySc ? 1 : 0;
  type.attractable = family == kFamilyIt ? 1 : 0;
  type.registers[0] = 20000;
  type.registers[1] = 40;
  for (int16_t& code : type.reactions) {
    code = static_cast<int16_t>(random() % 32 & ~0x01);
  }
  const int16_t half = static_cast<int16_t>(4 + random() % 6);
  type.boxLeft = static_cast<int16_t>(-half);
  type.boxRight = half;
  type.boxTop = static_cast<int16_t>(-half);
  type.boxBottom = half;
}

struct Scene {
  CMotionTable motions;
  CGameParameters parameters;
  CPlayerStatus status;
  BenchStage stage;
  CSoundTable sounds;  // without sounds: hits play nothing
  ScopedGameServices services;

  Scene() {
    BuildMotions(motions);
    status.Initialize(&parameters);
    services.Table().motionTable = &motions;
    services.Table().gameParameters = &parameters;
    services.Table().playerStatus = &status;
    services.Table().soundTable = &sounds;
    std::mt19937 random(1998);
    for (int family = 0; family < kFamilyCount; ++family) {
      CObjectManager& pool = stage.Pool(family);
      DefineType(pool, family, random);
      // Within the camera box, clear of the wrap band's edges.
      for (int32_t n = 0; n < kPopulation[family]; ++n) {
        const int32_t slot = pool.Create(0, 120 + static_cast<int32_t>(random() % 560),
                                         11640 + static_cast<int32_t>(random() % 720),
                                         static_cast<int32_t>(random() % 512), 0);
        if (slot >= 0) pool.GetObject(slot)->SetVelocity(256 + random() % 512, 0);
      }
    }
    if (stage.Pool(kFamilySc).GetObject(0) != nullptr)
      status.player = stage.Pool(kFamilySc).GetObject(0);
  }
};

void BM_StageFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    AdvanceStageObjects(scene.stage, true);
    benchmark::ClobberMemory();
  }
  int64_t alive = 0;
  for (int family = 0; family < kFamilyCount; ++family)
    for (int32_t slot = 0; slot < scene.stage.Pool(family).GetCapacity(); ++slot)
      alive += scene.stage.Pool(family).GetObject(slot)->alive;
  state.counters["objects"] = static_cast<double>(alive);
}
BENCHMARK(BM_StageFrame)->Unit(benchmark::kMicrosecond);

// The collision pass alone, on the scene as the frames leave it.
template <bool kPlain>
void BM_CollisionPass(benchmark::State& state) {
  Scene scene;
  for (int frame = 0; frame < 10; ++frame) AdvanceStageObjects(scene.stage, true);
  for (auto _ : state) {
    if constexpr (kPlain) {
      for (const CollisionPair& pair : kCollisionPairs)
        CollidePairPlain(scene.stage.Pool(pair.first), scene.stage.Pool(pair.second),
                         pair.firstReacts, pair.secondReacts);
    } else {
      RunCollisionPass(scene.stage);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CollisionPass<false>)->Name("BM_CollisionPass")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollisionPass<true>)
    ->Name("BM_CollisionPassPairByPair")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
